// Whole-sound conversion to the mixer's format with libswresample, done once
// when a sound is made.
#include <algorithm>
#include <cstring>

#include "host/host_audio_internal.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace host::detail {
namespace {

// The slowest rate taken: no sound device plays below it, and above it the
// converted sound costs at most kMixRate / kMinPcmRate output frames (of 4
// bytes) per input frame, so that a small file never costs what only the
// largest sane sound may.
constexpr int32_t kMinPcmRate = 1000;

struct SwrHolder {
  SwrContext* swr = nullptr;
  ~SwrHolder() { swr_free(&swr); }
};

}  // namespace

bool ConvertWholePcm(const PcmFormat& format, const uint8_t* data, size_t bytes, std::vector<int16_t>* stereo) {
  stereo->clear();
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
  if (format.channels != 1 && format.channels != 2) return false;
  if (format.sampleRate < kMinPcmRate || format.sampleRate > 384000) return false;
  const int64_t frameBytes = int64_t{format.bitsPerSample / 8} * format.channels;
  const int64_t inFrames = static_cast<int64_t>(bytes) / frameBytes;
  if (inFrames == 0) return true;
  if (data == nullptr || inFrames > INT32_MAX) return false;
  // Every output frame is 4 bytes; a slow rate stretched to 44100 Hz grows.
  const int64_t outEstimate = av_rescale_rnd(inFrames, kMixRate, format.sampleRate, AV_ROUND_UP) + 64;
  if (static_cast<uint64_t>(outEstimate) * 4 > kMaxConvertedBytes) return false;

  // Channels are resampled as they are; a mono result is copied to both sides
  // afterwards so that it keeps its full level.
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, format.channels);
  const AVSampleFormat inFormat = format.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
  SwrHolder holder;
  if (swr_alloc_set_opts2(&holder.swr, &layout, AV_SAMPLE_FMT_S16, kMixRate, &layout, inFormat, format.sampleRate, 0,
                          nullptr) < 0 ||
      swr_init(holder.swr) < 0) {
    av_channel_layout_uninit(&layout);
    return false;
  }
  av_channel_layout_uninit(&layout);
  std::vector<int16_t> out(static_cast<size_t>(outEstimate) * format.channels);
  uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
  const uint8_t* inPlanes[1] = {data};
  int64_t produced = 0;
  const int first = swr_convert(holder.swr, outPlanes, static_cast<int>(outEstimate), inPlanes,
                                static_cast<int>(inFrames));
  if (first < 0) return false;
  produced = first;
  // Drains what the resampler still holds.
  while (produced < outEstimate) {
    outPlanes[0] = reinterpret_cast<uint8_t*>(out.data() + produced * format.channels);
    const int more = swr_convert(holder.swr, outPlanes, static_cast<int>(outEstimate - produced), nullptr, 0);
    if (more < 0) return false;
    if (more == 0) break;
    produced += more;
  }
  stereo->resize(static_cast<size_t>(produced) * kMixChannels);
  if (format.channels == 2) {
    std::memcpy(stereo->data(), out.data(), stereo->size() * sizeof(int16_t));
  } else {
    for (int64_t i = 0; i < produced; ++i) {
      (*stereo)[static_cast<size_t>(i) * 2] = out[static_cast<size_t>(i)];
      (*stereo)[static_cast<size_t>(i) * 2 + 1] = out[static_cast<size_t>(i)];
    }
  }
  return true;
}

}  // namespace host::detail
