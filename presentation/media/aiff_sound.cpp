#include "presentation/media/aiff_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr PlatFourCharCode kFormAiff = PlatMakeFourCharCode("AIFF");
constexpr PlatFourCharCode kFormAifc = PlatMakeFourCharCode("AIFC");
constexpr PlatFourCharCode kChunkComm = PlatMakeFourCharCode("COMM");
constexpr PlatFourCharCode kChunkSsnd = PlatMakeFourCharCode("SSND");
constexpr double kMaxSampleRate = 384000.0;
// No sound device plays below this, and a slower rate stretched to the
// mixer's 44100 Hz would cost many times the file's own bytes (at 3 Hz a
// 4 KB file would become 235 MB). From here up a sound costs at most about
// 176 bytes for each byte of its file.
constexpr double kMinSampleRate = 1000.0;
constexpr size_t kImaPacketBytes = 34;
constexpr size_t kImaHeaderBytes = 2;

// The IMA standard's tables.
constexpr int8_t kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int16_t kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Finds a chunk from offset 12 with 64-bit offsets. The walk ends at the end of
// the form or when a chunk's header would pass the end of the file.
bool FindChunk(const uint8_t* file, size_t size, uint32_t formSize, PlatFourCharCode id, uint64_t* at,
               uint32_t* chunkSize) {
  const uint64_t formEnd = uint64_t{12} + formSize;
  uint64_t offset = 12;
  while (offset < formEnd && offset + 8 <= size) {
    const uint32_t length = Be32(file + offset + 4);
    if (Be32(file + offset) == id) {
      *at = offset;
      *chunkSize = length;
      return true;
    }
    // No pad byte is skipped after an odd size: stored files rely on it.
    offset += 8 + uint64_t{length};
  }
  return false;
}

}  // namespace

double ExtendedToDouble(const uint8_t bytes[10]) {
  const bool negative = (bytes[0] & 0x80) != 0;
  const int32_t exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  const uint32_t high = Be32(bytes + 2);
  const uint32_t low = Be32(bytes + 6);
  double value = 0.0;
  if (exponent == 0 && high == 0 && low == 0) {
    value = 0.0;
  } else if (exponent == 0x7FFF) {
    value = HUGE_VAL;
  } else {
    const int32_t e = exponent - 16383;
    value = std::ldexp(static_cast<double>(high), e - 31) + std::ldexp(static_cast<double>(low), e - 63);
  }
  return negative ? -value : value;
}

PlatError ReadAiffSound(const uint8_t* file, size_t size, SoundSamples* out) {
  *out = SoundSamples{};
  if (file == nullptr || size < 12) return kPlatErrUnhandled;
  const uint32_t formSize = Be32(file + 4);
  const uint32_t form = Be32(file + 8);
  if (form != kFormAiff && form != kFormAifc) return kPlatErrUnhandled;

  uint64_t comm = 0;
  uint32_t commSize = 0;
  if (!FindChunk(file, size, formSize, kChunkComm, &comm, &commSize)) return kPlatErrUnhandled;
  const uint64_t commBytes = form == kFormAifc ? 32 : 26;
  if (uint64_t{commSize} + 8 < commBytes || comm + commBytes > size) return kPlatErrUnhandled;
  const uint8_t* c = file + comm;
  const uint16_t channels = Be16(c + 8);
  const uint16_t bits = Be16(c + 14);
  const double rate = ExtendedToDouble(c + 16);
  const PlatFourCharCode compression = form == kFormAifc ? Be32(c + 26) : kSoundCompressionNone;
  if (compression != kSoundCompressionNone && compression != kSoundCompressionIma4) return kPlatErrUnhandled;
  if (channels > 1) return kPlatErrUnhandled;
  // NaN fails both tests.
  if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return kPlatErrUnhandled;

  uint64_t ssnd = 0;
  uint32_t ssndSize = 0;
  if (!FindChunk(file, size, formSize, kChunkSsnd, &ssnd, &ssndSize)) return kPlatErrUnhandled;
  if (ssndSize < 8 || ssnd + 16 > size) return kPlatErrUnhandled;
  const uint64_t present = size - (ssnd + 16);

  out->data = file + ssnd + 16;
  out->byteCount = static_cast<uint32_t>(std::min<uint64_t>(ssndSize - 8, present));
  out->sampleRate = static_cast<uint32_t>(rate);
  out->bitsPerSample = bits;
  out->channels = channels;
  out->compression = compression;
  return kPlatErrNone;
}

void DecodeImaAdpcm(const uint8_t* bytes, int16_t* output, size_t sampleCount, ImaAdpcmState* state) {
  int32_t predictor = state->predictor;
  int32_t index = state->stepIndex;
  int32_t step = kImaStepTable[index];
  for (size_t i = 0; i < sampleCount; ++i) {
    const uint8_t byte = bytes[i / 2];
    const int32_t nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
    index = std::clamp(index + kImaIndexTable[nibble], 0, 88);
    int32_t difference = step >> 3;
    if (nibble & 4) difference += step;
    if (nibble & 2) difference += step >> 1;
    if (nibble & 1) difference += step >> 2;
    predictor += (nibble & 8) ? -difference : difference;
    predictor = std::clamp(predictor, -32768, 32767);
    step = kImaStepTable[index];
    output[i] = static_cast<int16_t>(predictor);
  }
  state->predictor = static_cast<int16_t>(predictor);
  state->stepIndex = static_cast<uint8_t>(index);
}

void DecodeIma4Sound(const SoundSamples& in, std::vector<uint8_t>* pcm, SoundSamples* out) {
  pcm->clear();
  // The format fixes what "ima4" decodes to (16-bit samples), whatever the
  // sample-size field says: some writers store 16 there, others the 4 bits
  // of a coded sample.
  if (in.compression == kSoundCompressionIma4) {
    // The data bytes of every packet, nibbles swapped so that the file's low
    // nibble (the earlier sample) is decoded first; the packet headers go.
    std::vector<uint8_t> nibbles;
    nibbles.reserve(in.byteCount);
    for (size_t packet = 0; packet < in.byteCount; packet += kImaPacketBytes) {
      const size_t length = std::min<size_t>(kImaPacketBytes, in.byteCount - packet);
      // A last packet of its header alone, or less, holds no samples.
      for (size_t i = kImaHeaderBytes; i < length; ++i) {
        const uint8_t b = in.data[packet + i];
        nibbles.push_back(static_cast<uint8_t>(b << 4 | b >> 4));
      }
    }
    const size_t samples = nibbles.size() * 2;
    std::vector<int16_t> decoded(samples);
    ImaAdpcmState state;
    DecodeImaAdpcm(nibbles.data(), decoded.data(), samples, &state);
    pcm->resize(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
      const uint16_t v = static_cast<uint16_t>(decoded[i]);
      (*pcm)[i * 2] = static_cast<uint8_t>(v & 0xFF);
      (*pcm)[i * 2 + 1] = static_cast<uint8_t>(v >> 8);
    }
  } else {
    pcm->assign(in.data, in.data + in.byteCount);
    if (in.bitsPerSample == 16) {
      for (size_t i = 0; i + 1 < pcm->size(); i += 2) std::swap((*pcm)[i], (*pcm)[i + 1]);
    } else if (in.bitsPerSample == 8) {
      for (uint8_t& b : *pcm) b ^= 0x80;
    }
  }
  *out = SoundSamples{};
  out->data = pcm->data();
  out->byteCount = static_cast<uint32_t>(pcm->size());
  out->bitsPerSample = in.compression == kSoundCompressionIma4 ? 16 : in.bitsPerSample;
  out->sampleRate = in.sampleRate;
  out->channels = 1;
  out->compression = kSoundCompressionNone;
}
