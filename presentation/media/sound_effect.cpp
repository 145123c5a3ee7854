/*
 * Loads sound files, decodes them to PCM and plays them through the shared sound manager. Loaded
 * sounds live in one of three places: the cache, whose entries are kept while their reference
 * count is above zero; the cue array, which InitSound fills and which the purge does not touch; or
 * a local variable, for a sound the game waits on. PurgeFinishedSounds has to be called repeatedly
 * to free unheld sounds that have ended. InitSound must come before loading, because without a
 * manager every load returns null.
 */
#include "presentation/media/sound_effect.h"

#include <algorithm>

#include "core/app/game_state.h"
#include "core/app/message_pump.h"
#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "host/host.h"
#include "host/host_audio.h"
#include "platform/files/plat_files.h"
#include "platform/memory/plat_memory.h"
#include "platform/runtime/plat_runtime.h"
#include "presentation/media/aiff_sound.h"

// The position is the cue's index for PlaySoundCue: 3 plays "kq_attack_receive".
const std::array<const char*, kSoundCueCount> gSoundCueNames = {
    "kq_attack_success", "kq_rangeattack_success", "kq_attack_miss", "kq_attack_receive", "kq_block_success",
    "kq_take_gold",      "kq_armor_wear",          "kq_use_potion",  "kq_buy",            "kq_journal_log",
};
host::SoundManager* gSoundManager = nullptr;
std::vector<SoundEffect*> gSoundCache;
std::array<SoundEffect*, kSoundCueCount> gSoundCues = {};

namespace {

// Frees the file's handle on every return path of LoadSoundFile. Free unlocks it first and then
// nulls it, so an early call and the destructor do not free it twice.
struct HandleHolder {
  PlatHandle handle = nullptr;
  ~HandleHolder() { Free(); }
  void Free() {
    if (handle != nullptr) {
      PlatSetHandleLocked(handle, PlatLock::kUnlocked);
      PlatFreeHandle(handle);
      handle = nullptr;
    }
  }
};
}  // namespace

SoundEffect::SoundEffect(std::string name, std::unique_ptr<host::SoundObject> sound)
    : name(std::move(name)), sound(std::move(sound)) {}

SoundEffect::~SoundEffect() {
  if (sound != nullptr && sound->IsPlaying()) sound->Stop();
}

bool SoundEffect::Play() { return sound != nullptr && sound->Play(); }

void SoundEffect::Stop() {
  if (sound != nullptr) sound->Stop();
}

bool SoundEffect::IsPlaying() const { return sound != nullptr && sound->IsPlaying(); }

SoundEffect* LoadSoundFile(const std::string& path, std::string_view name) {
  if (path.empty()) return nullptr;
  HandleHolder file;
  if (PlatReadFileToHandle(kPlatDirProgram, path.c_str(), kMaxSoundFileBytes, PlatHandleKind::kNormal,
                           &file.handle) != kPlatErrNone) {
    return nullptr;
  }
  if (gSoundManager == nullptr) return nullptr;
  // The parsed sound points straight into the handle's bytes, so the handle stays locked until
  // decoding has copied them into pcm.
  PlatSetHandleLocked(file.handle, PlatLock::kLocked);
  SoundSamples parsed;
  if (ReadAiffSound(PlatHandleData(file.handle), PlatHandleSize(file.handle), &parsed) != kPlatErrNone) return nullptr;
  // The mixer takes 8- and 16-bit samples only; "ima4" always decodes to 16.
  if (parsed.compression != kSoundCompressionIma4 && parsed.bitsPerSample != 8 && parsed.bitsPerSample != 16) {
    return nullptr;
  }
  std::vector<uint8_t> pcm;
  SoundSamples decoded;
  DecodeIma4Sound(parsed, &pcm, &decoded);
  // The file's bytes are not needed once decoded: they are not held beside
  // the converted sound.
  file.Free();
  if (pcm.size() > kMaxSoundPcmBytes) return nullptr;
  host::PcmFormat format;
  format.sampleRate = static_cast<int32_t>(decoded.sampleRate);
  format.bitsPerSample = decoded.bitsPerSample;
  format.channels = decoded.channels;
  std::unique_ptr<host::SoundObject> sound = gSoundManager->CreateSound(format, pcm.data(), pcm.size());
  if (sound == nullptr) return nullptr;
  return new SoundEffect(std::string(name), std::move(sound));
}

SoundEffect* LoadSoundByName(std::string_view name) {
  if (GetPluginsEnabled()) {
    for (const std::string& plugin : gActivePluginNames) {
      // A plugin's file that is missing or cannot be decoded is passed over, and the next plugin
      // or the scenario's folder is tried.
      if (SoundEffect* sound = LoadSoundFile(GetSoundPath(name, plugin), name)) return sound;
    }
  }
  return LoadSoundFile(GetSoundPath(name, ""), name);
}

SoundEffect* GetSoundEffect(std::string_view name) {
  for (SoundEffect* sound : gSoundCache) {
    // This can also match a sound that PlaySoundByName put here with a count of 0; raising the
    // count to 1 then keeps the purge from deleting it.
    if (sound->name == name) {
      ++sound->referenceCount;
      return sound;
    }
  }
  SoundEffect* sound = LoadSoundByName(name);
  if (sound != nullptr) gSoundCache.push_back(sound);
  return sound;
}

void PlaySoundByName(std::string_view name) {
  if (name.empty()) return;
  SoundEffect* sound = LoadSoundByName(name);
  if (sound == nullptr) return;
  // Nobody holds this sound, so a count of 0 lets the purge delete it once it falls silent. Every
  // call loads its own instance, so the cache may hold several entries with one name.
  sound->referenceCount = 0;
  if (sound->Play()) {
    gSoundCache.push_back(sound);
  } else {
    delete sound;
  }
}

void PlaySoundAndWait(std::string_view name, SoundIdleProc idle) {
  // This sound never enters the cache, so a purge that runs during the wait cannot delete it; the
  // delete below is its only release.
  SoundEffect* sound = LoadSoundByName(name);
  if (sound == nullptr) return;
  sound->Play();
  // A quit ends the wait too, so that a long sound cannot hold the game.
  while (sound->IsPlaying() && (gGameState & kGameRunning) != 0) {
    if (idle != nullptr) idle(0);
    PumpMessages();
    PlatRunIdleTasks();
    PlatYield();
  }
  delete sound;
}

void PlaySoundCue(int32_t index) {
  if (index < 0 || index >= kSoundCueCount) return;
  if (gSoundCues[static_cast<size_t>(index)] != nullptr) gSoundCues[static_cast<size_t>(index)]->Play();
}

void PurgeFinishedSounds() {
  for (auto it = gSoundCache.begin(); it != gSoundCache.end(); ++it) {
    SoundEffect* sound = *it;
    if (!sound->IsPlaying() && sound->referenceCount == 0) {
      // At most one sound goes per call, and returning at once avoids using the iterator that
      // erase has made invalid. Three finished sounds take three calls.
      gSoundCache.erase(it);
      delete sound;
      return;
    }
  }
}

// The output is the desktop's default device; the window is not needed for it.
void InitSound(const NativeHandles&) {
  // The manager is opened once and kept on later calls, while the cues are reloaded each time. A
  // cue whose file fails to load stays null, and PlaySoundCue skips it.
  if (gSoundManager == nullptr) {
    gSoundManager = host::SoundManager::Open(host::DefaultAudioOutput()).release();
    if (gSoundManager != nullptr) host::SleepMilliseconds(1);
  }
  for (size_t i = 0; i < gSoundCues.size(); ++i) {
    delete gSoundCues[i];
    gSoundCues[i] = LoadSoundByName(gSoundCueNames[i]);
  }
}

void ShutdownSound() {
  for (SoundEffect*& cue : gSoundCues) {
    delete cue;
    cue = nullptr;
  }
  // Every sound nobody holds goes, playing or not: at exit nothing is left to
  // finish it, and one left playing would never be freed. A sound still held
  // stays valid (and silent) for its holder, who gives it back later.
  for (auto it = gSoundCache.begin(); it != gSoundCache.end();) {
    // A held sound stays in the cache too, so a later purge can still delete it once its count is
    // back at 0.
    if ((*it)->referenceCount <= 0) {
      delete *it;
      it = gSoundCache.erase(it);
    } else {
      ++it;
    }
  }
  // The manager goes last, after the cues and unheld sounds made through it.
  delete gSoundManager;
  gSoundManager = nullptr;
}
