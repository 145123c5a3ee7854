#pragma once
// AIFF and AIFF-C sounds as the game reads them: mono, uncompressed 8- or
// 16-bit or IMA ADPCM ("ima4"), parsed in place and decoded whole to PCM.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/runtime/plat_error.h"
#include "platform/runtime/plat_four_char_code.h"

inline constexpr PlatFourCharCode kSoundCompressionNone = PlatMakeFourCharCode("NONE");
inline constexpr PlatFourCharCode kSoundCompressionIma4 = PlatMakeFourCharCode("ima4");

// A parsed or decoded sound. A parsed one points into the file's bytes.
struct SoundSamples {
  const uint8_t* data = nullptr;
  uint32_t sampleRate = 0;     // whole hertz
  uint16_t bitsPerSample = 0;
  uint16_t channels = 0;
  PlatFourCharCode compression = kSoundCompressionNone;
  uint32_t byteCount = 0;
};

// The state IMA ADPCM decoding carries from sample to sample.
struct ImaAdpcmState {
  int16_t predictor = 0;
  uint8_t stepIndex = 0;
};

// A big-endian 80-bit IEEE 754 extended number as a double.
double ExtendedToDouble(const uint8_t bytes[10]);

// Parses an AIFF or AIFF-C file. kPlatErrUnhandled for another form, no
// "COMM" or "SSND" chunk, chunks cut short, another compression, more than one
// channel, or a rate that is not a number or outside 1 to 384000 Hz.
PlatError ReadAiffSound(const uint8_t* file, size_t size, SoundSamples* out);

// Decodes count samples of IMA ADPCM (the high nibble of each byte first)
// into 16-bit samples, carrying the state.
void DecodeImaAdpcm(const uint8_t* bytes, int16_t* output, size_t sampleCount, ImaAdpcmState* state);

// Turns a parsed sound into PCM ready for the mixer in pcm (16-bit samples
// little-endian, 8-bit samples unsigned); out describes it and points into pcm.
void DecodeIma4Sound(const SoundSamples& in, std::vector<uint8_t>* pcm, SoundSamples* out);
