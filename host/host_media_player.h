#pragma once
// Music and movie files through a decoder of the host's own: the first audio
// and video streams of a file, decoded ahead on one thread per open player
// into bounded queues; every decision (start, stop, rewind, volume, the end)
// is the caller's, on the main thread. Audio goes to an AudioStream; pictures
// come out as 32-bit BGRA frames due by the player's clock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The clock players follow when no audio output drives them, in microseconds
// (monotonic by default). Tests set their own; empty puts the default back.
void SetMediaClock(std::function<int64_t()> clock);
int64_t MediaClockMicroseconds();

enum class MediaKind : uint8_t {
  kAudio,          // music: the first audio stream only
  kAudioAndVideo,  // movies: the first audio and video streams
};

// What a player does at the end of its file.
enum class MediaLoop : uint8_t {
  kStopAtEnd,
  // Decodes on into the next pass ahead of the output, so that a loop has no
  // silence: IsDone reports the end of the pass being played, and the Rewind
  // that follows goes on into the pass already queued. Audio-only players.
  kRunOnIntoNextPass,
};

struct MediaFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;  // width × height × 4, rows without padding
  int64_t ptsMicroseconds = 0;
  int64_t endMicroseconds = 0;  // when the next picture is due
};

class MediaPlayerImpl;

class MediaPlayer {
 public:
  // Opens a file on disk (a path the file layer resolved). Only the host's
  // own reader touches the file; no other path or protocol is opened. Null
  // when the file holds nothing of the kind that can be played.
  // The loop is fixed here, before decoding begins (a player with video
  // always stops at its end).
  static std::unique_ptr<MediaPlayer> OpenFile(const std::string& path, MediaKind kind,
                                               MediaLoop loop = MediaLoop::kStopAtEnd);
  // The same over a descriptor of a regular file, which the player takes
  // over (and closes, also when it returns null).
  static std::unique_ptr<MediaPlayer> OpenDescriptor(int fd, MediaKind kind,
                                                     MediaLoop loop = MediaLoop::kStopAtEnd);
  // The same over bytes in memory, which must outlive the player.
  static std::unique_ptr<MediaPlayer> OpenMemory(const uint8_t* data, size_t size, MediaKind kind,
                                                 MediaLoop loop = MediaLoop::kStopAtEnd);
  // Stops the decoder thread and joins it.
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  bool HasAudio() const;
  bool HasVideo() const;
  // Whether an open audio output plays the audio (then its samples played are
  // the clock); false without audio or without an output.
  bool AudioIsOutput() const;
  // Audio decoded ahead and not yet played, in output frames.
  int32_t AudioFramesAhead() const;
  // Every sample of the pass has been decoded and handed to the output (true
  // without audio): what is ahead is all there is to come.
  bool AudioAllQueued() const;
  // The size the pictures are shown at, their sample aspect and rotation
  // applied (0 without video).
  int32_t Width() const;
  int32_t Height() const;

  // Plays on from the current position; Stop keeps it.
  void Start();
  void Stop();
  bool IsPlaying() const;
  // Back to the beginning (playing or not as before); the picture shown
  // stays until the first of the new pass is due.
  void Rewind();
  // Every stream has been played to its end (running on: the pass played).
  bool IsDone();
  // 0 to 256.
  void SetVolume(int32_t volume);
  // The position by the player's clock.
  int64_t PositionMicroseconds();
  // The newest frame due by the clock (older ones are dropped); before the
  // first is due, the first. Null only for a file without pictures.
  const MediaFrame* CurrentFrame();

 private:
  explicit MediaPlayer(std::unique_ptr<MediaPlayerImpl> impl);
  std::unique_ptr<MediaPlayerImpl> impl_;
};

// Decodes bytes in memory on the calling thread with the players' whitelists
// and caps: at most maxFrames pictures and maxAudioMicroseconds of audio, cut
// off after timeoutMicroseconds. Returns the frames decoded (for fuzzing).
int32_t DecodeMediaInMemory(const uint8_t* data, size_t size, int32_t maxFrames, int64_t maxAudioMicroseconds,
                            int64_t timeoutMicroseconds);

}  // namespace host
