#pragma once
// The audio layer's own helpers, shared by its implementation files only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/host_audio.h"

namespace host::detail {

// The largest converted sound, in bytes of output frames.
inline constexpr uint64_t kMaxConvertedBytes = uint64_t{256} << 20;

// Converts whole PCM (8-bit unsigned or 16-bit signed little-endian, one or
// two channels) to 44100 Hz 16-bit stereo; a mono sound reaches both channels
// at full level. False for a format it cannot take or a result above the cap.
bool ConvertWholePcm(const PcmFormat& format, const uint8_t* data, size_t bytes, std::vector<int16_t>* stereo);

// Registers a voice with the open mixer; null when no output is open.
std::shared_ptr<PcmVoice> AttachPcmVoice(std::vector<int16_t> stereo);

}  // namespace host::detail
