#pragma once
// Audio output: one device at 44100 Hz, 16-bit stereo, fed by the host's own
// mixer. Whole sounds are converted once to the output format and played from
// memory; streams (music and movie audio) are fed by their decoder threads and
// played at a volume of 0 to 256. Without a device the game is silent.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/host_types.h"

namespace host {

inline constexpr int32_t kMixRate = 44100;
inline constexpr int32_t kMixChannels = 2;

// Where the mixer's output goes: the desktop's audio device, or nowhere until
// a caller pulls it by hand (tests).
enum class AudioOutput : uint8_t { kDevice, kManual };

// The output the engine's sound start-up asks for (kDevice unless a test
// changed it).
AudioOutput DefaultAudioOutput();
void SetDefaultAudioOutput(AudioOutput output);

// A whole sound's samples as handed to the mixer: 8-bit unsigned or 16-bit
// signed little-endian, interleaved when there are two channels.
struct PcmFormat {
  int32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  int32_t channels = 0;
};

namespace detail {
struct PcmVoice;
struct StreamVoice;
}  // namespace detail

// One whole sound held in the output format. It plays once from its start;
// Play while it plays changes nothing. Once the output has closed it stays
// valid and silent.
class SoundObject {
 public:
  explicit SoundObject(std::shared_ptr<detail::PcmVoice> voice);
  ~SoundObject();
  SoundObject(const SoundObject&) = delete;
  SoundObject& operator=(const SoundObject&) = delete;

  // False when the output has closed.
  bool Play();
  // Stops and rewinds.
  void Stop();
  // False at the end and once the output has closed.
  bool IsPlaying() const;
  // The sound's length in output frames.
  int64_t FrameCount() const;

 private:
  std::shared_ptr<detail::PcmVoice> voice_;
};

// The open audio output. At most one exists at a time.
class SoundManager {
 public:
  // Null when the output cannot start (no audio driver or device).
  static std::unique_ptr<SoundManager> Open(AudioOutput output);
  // Stops and detaches every voice left, then closes the device.
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  AudioOutput Output() const { return output_; }
  // Converts the samples to the output format once. Null for a format the
  // mixer cannot take (bits other than 8 and 16, channels other than 1 and 2,
  // a rate outside 1 to 384000 Hz), for a result above 256 MiB, or when
  // conversion fails.
  std::unique_ptr<SoundObject> CreateSound(const PcmFormat& format, const void* data, size_t bytes);
  // Mixes the next frames into out (frames × 2 values). With a device the
  // device's own callback does this, and Pull fills silence.
  void Pull(int16_t* out, int32_t frames);

 private:
  explicit SoundManager(AudioOutput output) : output_(output) {}
  AudioOutput output_;
};

// The open manager, or null.
SoundManager* CurrentSoundManager();

// A stream of output-format frames played as they come (music, a movie's
// audio). The producer pushes from its own thread; everything else is the
// owner's. Without an open output it is not attached and nothing pulls it:
// its owner drains it by the clock.
class AudioStream {
 public:
  AudioStream();
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // Producer: frames that fit now, and pushing up to count of them (stereo
  // values interleaved); returns the frames taken.
  int32_t Space() const;
  int32_t Push(const int16_t* frames, int32_t count);

  // Owner: volume 0 to 256 (clamped); a paused stream gives nothing and keeps
  // its frames; Clear drops the queued frames (a rewind).
  void SetVolume(int32_t volume);
  void SetPaused(bool paused);
  void Clear();
  // Frames handed to the output (or drained) since creation or the last Clear.
  int64_t FramesPlayed() const;
  int32_t FramesQueued() const;
  // Whether an open output pulls it.
  bool IsAttached() const;
  // Takes up to count queued frames as if played (no output); returns them.
  int32_t Drain(int32_t count);

  // The queue holds about half a second.
  static constexpr int32_t kCapacity = kMixRate / 2;

 private:
  std::shared_ptr<detail::StreamVoice> voice_;
};

}  // namespace host
