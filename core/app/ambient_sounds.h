#pragma once
// The three ambient sound slots, which the location last entered fills:
// while a map is shown and the game is not paused, each slot comes due every
// 2500 ms (the three staggered by 800 ms) and plays its sound when a roll of
// 1 to 100 is at most its chance.
#include <array>
#include <cstdint>

#include "core/app/stopwatch.h"

class SoundEffect;

inline constexpr int32_t kAmbientSlotCount = 3;

// The slot takes the sound (null: silent) and its chance; the old sound is
// destroyed. A slot outside 0..2 destroys the given sound and changes nothing.
void SetAmbientSound(int32_t slot, SoundEffect* sound, int8_t chance);
// Every slot silent with chance 0.
void ClearAmbientSounds();
const SoundEffect* GetAmbientSound(int32_t slot);
int8_t GetAmbientChance(int32_t slot);

// Whether the ambient slots may come due in this frame.
enum class AmbientPlay : uint8_t { kHeld, kMapShown };

// The main loop's timers of the three slots.
class AmbientSoundTimers {
 public:
  static constexpr double kIntervalMs = 2500.0;
  static constexpr double kStaggerMs = 800.0;

  // Slot i starts i x 800 ms along.
  AmbientSoundTimers();
  // With a map shown, every slot whose timer shows more than 2500 ms
  // restarts and, when it has a sound, rolls 1..100 against its chance.
  // Held, the timers run on untouched. Returns how many sounds it played.
  int32_t Step(AmbientPlay play);

 private:
  std::array<Stopwatch, kAmbientSlotCount> timers_;
};
