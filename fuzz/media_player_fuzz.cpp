// Untrusted bytes through the host's player as music and movie files are
// read: the same demuxer list, probing bounds and picture caps, at most 64
// pictures and 2 s of audio, cut off after 1 s. Run with -rss_limit_mb=2048.
#include <cstddef>
#include <cstdint>

#include "host/host_media_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{4} << 20)) return 0;
  host::DecodeMediaInMemory(data, size, 64, 2000000, 1000000);
  return 0;
}
