// Whole-sound conversion to the mixer's format with libswresample, done once
// when a sound is made. The sound is converted in pieces straight into the
// buffer it is kept in, so that what a conversion holds at its peak is the
// kept sound and one piece.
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

// Output frames one piece gives, about 1.5 s of sound.
constexpr int64_t kPieceOutFrames = int64_t{1} << 16;

// Input frames the resampler may hold back from one piece for the next (its
// filter's reach, with room to spare): a piece's output room covers them so
// that what it holds never grows.
constexpr int64_t kHeldFrames = 256;

struct SwrHolder {
  SwrContext* swr = nullptr;
  ~SwrHolder() { swr_free(&swr); }
};

void Release(std::vector<int16_t>* stereo) { std::vector<int16_t>().swap(*stereo); }

}  // namespace

int64_t DefaultPieceFrames(int32_t sampleRate) {
  return std::max<int64_t>(1, kPieceOutFrames * std::max(sampleRate, 1) / kMixRate);
}

bool ConvertWholePcm(const PcmFormat& format, const uint8_t* data, size_t bytes, std::vector<int16_t>* stereo) {
  return ConvertPcmInPieces(format, data, bytes, DefaultPieceFrames(format.sampleRate), stereo);
}

bool ConvertPcmInPieces(const PcmFormat& format, const uint8_t* data, size_t bytes, int64_t pieceFrames,
                        std::vector<int16_t>* stereo) {
  Release(stereo);
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
  if (format.channels != 1 && format.channels != 2) return false;
  if (format.sampleRate < kMinPcmRate || format.sampleRate > 384000) return false;
  if (pieceFrames < 1) return false;
  const int64_t frameBytes = int64_t{format.bitsPerSample / 8} * format.channels;
  const int64_t inFrames = static_cast<int64_t>(bytes) / frameBytes;
  if (inFrames == 0) return true;
  if (data == nullptr || inFrames > INT32_MAX) return false;
  // Every output frame is 4 bytes; a slow rate stretched to 44100 Hz grows.
  const int64_t outEstimate = av_rescale_rnd(inFrames, kMixRate, format.sampleRate, AV_ROUND_UP) + 64;
  const int64_t piece = std::min(pieceFrames, inFrames);
  const int64_t pieceRoom = av_rescale_rnd(piece + kHeldFrames, kMixRate, format.sampleRate, AV_ROUND_UP);
  // Beside the kept sound a piece costs the output it is written to (a mono
  // piece before it reaches both sides, or the resampler's own copy of a
  // stereo one) and the resampler's copy of its input; each is counted twice
  // for the working buffers around them.
  const uint64_t pieceBytes =
      2 * (static_cast<uint64_t>(pieceRoom) * 4 + static_cast<uint64_t>(piece + kHeldFrames) * format.channels * 4);
  if (static_cast<uint64_t>(outEstimate) * 4 + pieceBytes > kMaxConvertedBytes) return false;

  // Channels are resampled as they are; a mono piece is copied to both sides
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

  const bool mono = format.channels == 1;
  stereo->resize(static_cast<size_t>(outEstimate) * kMixChannels);
  std::vector<int16_t> monoPiece(mono ? static_cast<size_t>(pieceRoom) : 0);
  int64_t produced = 0;
  // One call of the resampler: the given input (none drains what it holds)
  // into the room left, at most one piece's; the frames it gave, or -1.
  auto convert = [&](const uint8_t* in, int64_t frames) -> int64_t {
    const int64_t room = std::min(pieceRoom, outEstimate - produced);
    int16_t* to = mono ? monoPiece.data() : stereo->data() + produced * kMixChannels;
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(to)};
    const uint8_t* inPlanes[1] = {in};
    const int got = swr_convert(holder.swr, outPlanes, static_cast<int>(room), in ? inPlanes : nullptr,
                                static_cast<int>(frames));
    if (got <= 0) return got;
    if (mono) {
      int16_t* side = stereo->data() + produced * kMixChannels;
      for (int i = 0; i < got; ++i) {
        side[2 * i] = monoPiece[static_cast<size_t>(i)];
        side[2 * i + 1] = monoPiece[static_cast<size_t>(i)];
      }
    }
    produced += got;
    return got;
  };
  for (int64_t at = 0; at < inFrames && produced < outEstimate; at += piece) {
    const int64_t frames = std::min(piece, inFrames - at);
    if (convert(data + at * frameBytes, frames) < 0) {
      Release(stereo);
      return false;
    }
  }
  // Drains what the resampler still holds.
  while (produced < outEstimate) {
    const int64_t more = convert(nullptr, 0);
    if (more < 0) {
      Release(stereo);
      return false;
    }
    if (more == 0) break;
  }
  // Shrinking keeps the buffer: it is never copied.
  stereo->resize(static_cast<size_t>(produced) * kMixChannels);
  return true;
}

}  // namespace host::detail
