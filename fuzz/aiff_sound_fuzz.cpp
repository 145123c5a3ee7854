// Parses untrusted bytes as an AIFF or AIFF-C sound and decodes what it
// accepts; the decoded size must match what the samples promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "presentation/media/aiff_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  SoundSamples parsed;
  if (ReadAiffSound(data, size, &parsed) != kPlatErrNone) return 0;
  if (parsed.data < data || parsed.data + parsed.byteCount > data + size) std::abort();
  std::vector<uint8_t> pcm;
  SoundSamples decoded;
  DecodeIma4Sound(parsed, &pcm, &decoded);
  if (decoded.byteCount != pcm.size()) std::abort();
  return 0;
}
