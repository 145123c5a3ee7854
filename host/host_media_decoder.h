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

// What one DecodeStream call did.
enum class DecodeResult : uint8_t {
  kDecoded,  // a packet was decoded (its output may be empty)
  // Nothing read: the packets read ahead for the other stream fill their
  // bound, and that stream must be decoded first. Reading resumes after.
  kBlocked,
  kEnded,  // the stream has been drained to its end (or has none)
};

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
  // The size the pictures are shown at: the coded size stretched by the
  // sample aspect and turned by the rotation the file asks for (pictures come
  // out turned). 0 until known; a stream whose size the probe did not find
  // takes it from its first picture.
  int32_t Width() const;
  int32_t Height() const;

  // Decodes the next packet of one stream: stereo 44100 Hz frames are
  // appended to audio, pictures to frames. Packets of the other stream read
  // on the way are held for it, so neither stream waits on the other however
  // the file interleaves them, up to a bound (then kBlocked). Both streams
  // are timed from the file's start: pictures carry their time from it, and
  // audio is placed by its own time stamps (silence before a sound that
  // starts later than the file and in a gap inside it; a frame overlapping
  // what came before is dropped).
  DecodeResult DecodeStream(MediaStream stream, std::vector<int16_t>* audio, std::vector<MediaFrame>* frames);
  // Pictures over before this time (microseconds from the file's start) are
  // late: from a late one on, the video's packets are skipped without being
  // decoded up to the next key picture that is not late, also those read
  // ahead while decoding the audio, so that reading for the sound goes on
  // and the pictures catch up with the clock. At the file's end the last key
  // picture skipped is shown. A rewind forgets it.
  void SetLateBefore(int64_t microseconds);
  // While pictures come out later than they are due, the pictures nothing
  // refers to are not decoded at all, so that the decoding catches up.
  void SetSkipUnreferenced(bool skip);
  // Back to the beginning, so that the first pass's first picture and sample
  // come again; false when the source cannot seek.
  bool Rewind();

 private:
  std::unique_ptr<DecoderState> s_;
};

}  // namespace host::detail
