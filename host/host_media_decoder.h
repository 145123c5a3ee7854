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

enum class MediaStream : uint8_t { kAudio, kVideo };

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

  // Decodes the next packet of one stream: stereo 44100 Hz frames are
  // appended to audio, pictures to frames. Packets of the other stream read
  // on the way are held for it, so neither stream waits on the other however
  // the file interleaves them. False once that stream has been drained (or
  // the data cannot be read on), and for a stream the file does not have.
  bool DecodeStream(MediaStream stream, std::vector<int16_t>* audio, std::vector<MediaFrame>* frames);
  // Back to the beginning; false when the source cannot seek.
  bool Rewind();

 private:
  std::unique_ptr<DecoderState> s_;
};

}  // namespace host::detail
