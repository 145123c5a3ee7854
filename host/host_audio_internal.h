#pragma once
// The audio layer's own helpers, shared by its implementation files only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/host_audio.h"

namespace host::detail {

// The most a sound's conversion holds at once, in bytes: the converted sound
// and the piece on its way into it, checked before anything is allocated.
inline constexpr uint64_t kMaxConvertedBytes = uint64_t{256} << 20;

// Converts whole PCM (8-bit unsigned or 16-bit signed little-endian, one or
// two channels) to 44100 Hz 16-bit stereo; a mono sound reaches both channels
// at full level. False (and the result empty) for a format it cannot take or
// a conversion above the cap.
bool ConvertWholePcm(const PcmFormat& format, const uint8_t* data, size_t bytes, std::vector<int16_t>* stereo);

// ConvertWholePcm giving the resampler pieceFrames input frames at a time
// (the result does not depend on it); ConvertWholePcm takes the default.
bool ConvertPcmInPieces(const PcmFormat& format, const uint8_t* data, size_t bytes, int64_t pieceFrames,
                        std::vector<int16_t>* stereo);
// Input frames per piece at a rate: about 1.5 s of output.
int64_t DefaultPieceFrames(int32_t sampleRate);

// Registers a voice with the open mixer; null when no output is open.
std::shared_ptr<PcmVoice> AttachPcmVoice(std::vector<int16_t> stereo);

}  // namespace host::detail
