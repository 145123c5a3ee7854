#pragma once
// Sound effects: AIFF sounds of the scenario's (or an active plugin's)
// "Sounds/" folder, decoded whole and played from memory; the cache of named
// sounds shared through reference counts; the ten fixed cues. Main thread only.
// Without an audio output every load gives null and every play does nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class SoundManager;
class SoundObject;
}  // namespace host
struct NativeHandles;

class SoundEffect {
 public:
  SoundEffect(std::string name, std::unique_ptr<host::SoundObject> sound);
  // Stops the sound when it plays.
  ~SoundEffect();
  SoundEffect(const SoundEffect&) = delete;
  SoundEffect& operator=(const SoundEffect&) = delete;

  // Plays once from the start; a sound still playing goes on. False when
  // there is nothing to play or the output refused.
  bool Play();
  // Stops and rewinds.
  void Stop();
  bool IsPlaying() const;
  const std::string& GetName() const { return name; }

  std::string name;
  int32_t referenceCount = 1;

 private:
  std::unique_ptr<host::SoundObject> sound;
};

// The idle callback of a sound wait (IdleMedia); it gets 0.
using SoundIdleProc = void (*)(int32_t);

inline constexpr int32_t kSoundCueCount = 10;
extern const std::array<const char*, kSoundCueCount> gSoundCueNames;
// The open audio output (owned; ShutdownSound closes it), or null: silence.
extern host::SoundManager* gSoundManager;
extern std::vector<SoundEffect*> gSoundCache;
extern std::array<SoundEffect*, kSoundCueCount> gSoundCues;

// The largest sound file read, and the largest decoded sound.
inline constexpr uint32_t kMaxSoundFileBytes = uint32_t{64} << 20;
inline constexpr uint64_t kMaxSoundPcmBytes = uint64_t{256} << 20;

// Opens the audio output for the window and loads the ten cues.
void InitSound(const NativeHandles& handles);
// Destroys the cues and the finished unused sounds of the cache, then closes
// the output; every sound still held stays valid and silent.
void ShutdownSound();

// A new sound (count 1, the caller's): each active plugin's folder first, then
// the scenario's.
SoundEffect* LoadSoundByName(std::string_view name);
// The sound of one file, read against the program's folder.
SoundEffect* LoadSoundFile(const std::string& path, std::string_view name);
// The cached sound of that exact name with its count raised, or a new one
// added to the cache; null when it cannot be loaded.
SoundEffect* GetSoundEffect(std::string_view name);
// Plays a fresh load once; the cache drops it once it has finished.
void PlaySoundByName(std::string_view name);
// Plays a fresh load and returns when it has ended or the game stops running,
// calling idle (with 0) and pumping the window meanwhile.
void PlaySoundAndWait(std::string_view name, SoundIdleProc idle);
// Plays cue 0 to 9 when it was loaded; another index plays nothing.
void PlaySoundCue(int32_t index);
// Destroys the first cached sound that has finished and has no user.
void PurgeFinishedSounds();
