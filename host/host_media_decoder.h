#pragma once
// The players' demuxing and decoding, one packet at a time, over a reader of
// the host's own (a file descriptor or bytes in memory). Used by one thread
// at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/host_media_player.h"

namespace host::detail {

// Where the bytes come from: a file (fd) or memory.
struct MediaSource {
  int fd = -1;
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t position = 0;
  ~MediaSource();
};

struct DecoderState;

class MediaDecoder {
 public:
  MediaDecoder();
  ~MediaDecoder();
  MediaDecoder(const MediaDecoder&) = delete;
  MediaDecoder& operator=(const MediaDecoder&) = delete;

  // Opens the source; interrupt (may be null) cuts blocking reads short.
  bool Open(std::unique_ptr<MediaSource> source, MediaKind kind, const std::atomic<bool>* interrupt);
  bool HasAudio() const;
  bool HasVideo() const;
  int32_t Width() const;
  int32_t Height() const;

  // Reads and decodes the next packet: stereo 44100 Hz frames are appended
  // to audio, pictures to frames. False once everything has been drained
  // (or the data cannot be read on).
  bool DecodeNext(std::vector<int16_t>* audio, std::vector<MediaFrame>* frames);
  // Back to the beginning; false when the source cannot seek.
  bool Rewind();

 private:
  std::unique_ptr<DecoderState> s_;
};

}  // namespace host::detail
