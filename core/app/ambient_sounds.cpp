/*
 * Keeps the ambient sounds in one file-wide slot table, which the setters fill and the frame
 * timers read. Each step walks the slots, restarts the timers that have run out, and lets a random
 * roll decide whether the slot's sound plays. The table owns its sounds, so a pointer got from a
 * slot dies when that slot is refilled or cleared.
 */
#include "core/app/ambient_sounds.h"

#include <memory>

#include "core/data/text_utils.h"
#include "presentation/media/sound_effect.h"

namespace {

struct AmbientSlot {
  std::unique_ptr<SoundEffect> sound;
  int8_t chance = 0;
};

std::array<AmbientSlot, kAmbientSlotCount> gAmbientSlots;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kAmbientSlotCount; }

}  // namespace

void SetAmbientSound(int32_t slot, SoundEffect* sound, int8_t chance) {
  // Ownership is taken before the slot check, so the early return frees the sound too.
  std::unique_ptr<SoundEffect> taken(sound);
  if (!ValidSlot(slot)) return;
  AmbientSlot& s = gAmbientSlots[static_cast<size_t>(slot)];
  s.sound = std::move(taken);
  s.chance = chance;
}

void ClearAmbientSounds() {
  for (AmbientSlot& slot : gAmbientSlots) {
    slot.sound.reset();
    slot.chance = 0;
  }
}

const SoundEffect* GetAmbientSound(int32_t slot) {
  return ValidSlot(slot) ? gAmbientSlots[static_cast<size_t>(slot)].sound.get() : nullptr;
}

int8_t GetAmbientChance(int32_t slot) { return ValidSlot(slot) ? gAmbientSlots[static_cast<size_t>(slot)].chance : 0; }

AmbientSoundTimers::AmbientSoundTimers() {
  // Slot 2 starts at 1600 ms and so first comes due after about 900 ms, slot 0 after 2500.
  for (size_t i = 1; i < timers_.size(); ++i) timers_[i].SetElapsed(kStaggerMs * static_cast<double>(i));
}

int32_t AmbientSoundTimers::Step(AmbientPlay play) {
  if (play != AmbientPlay::kMapShown) return 0;
  int32_t played = 0;
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].GetElapsedMs() <= kIntervalMs) continue;
    // Restarting before the sound check keeps a silent slot's rhythm, so a sound set later waits
    // for the next due time.
    timers_[i].Restart();
    AmbientSlot& slot = gAmbientSlots[i];
    if (slot.sound == nullptr) continue;
    // Chance 0 never plays, as the lowest roll is 1; 25 plays on rolls 1 to 25.
    if (RandomInRange(1, 100) <= slot.chance) {
      slot.sound->Play();
      ++played;
    }
  }
  return played;
}
