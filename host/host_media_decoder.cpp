// Demuxing and decoding with FFmpeg over the host's own reader. FFmpeg opens
// no path or protocol itself (any of its demuxers may take the data, but none
// may reach another file or the network), frames are held to a size no
// scenario's movie reaches, and no single allocation may exceed what the
// largest such frame needs.
#include "host/host_media_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

#include "host/host_audio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace host::detail {

namespace {

constexpr int kReadBufferBytes = 32 * 1024;
constexpr int32_t kMaxSide = 16384;
// 16 Mpixels (4096 x 4096): a movie shows in a window of the screen's size.
constexpr int64_t kMaxPixels = int64_t{16} << 20;
// The most one allocation may take: the largest frame at 4 bytes a pixel,
// with room for the decoders' alignment. A size read from a damaged header
// (a 56-byte WAV may declare an info chunk of 1.6 GB, which the demuxer
// allocates and zeroes) fails against it like any allocation that fails,
// and the file is refused.
constexpr size_t kMaxAllocBytes = size_t{96} << 20;
// Rates above this are damage: building a resampler for a rate of millions of
// samples a second takes seconds.
constexpr int32_t kMaxSampleRate = 384000;
// Packets held for the stream not being decoded. Past this much, reading
// waits until that stream has been decoded, so memory stays bounded whatever
// the interleaving and neither stream loses anything.
constexpr int64_t kMaxHeldBytes = int64_t{32} << 20;
constexpr size_t kMaxHeldPackets = 16384;
// Audio is placed by its own time stamps. A frame within this of where the
// sound before it ends follows on directly (time stamps rounded by the
// container); further on, silence fills the gap; further back, the frame
// overlaps what was already played and is dropped.
constexpr int64_t kPlacementSlackFrames = kMixRate / 50;
// A jump of the time stamps beyond this (forwards or back) is a break in
// the file's clock or damage, not a gap: the sound follows on, and the
// frames after it are placed from there.
constexpr int64_t kMaxJumpFrames = int64_t{3600} * kMixRate;

int ReadSource(void* opaque, uint8_t* buffer, int size) {
  auto* src = static_cast<MediaSource*>(opaque);
  if (size <= 0) return 0;
  if (src->fd >= 0) {
    ssize_t n = 0;
    do {
      n = pread(src->fd, buffer, static_cast<size_t>(size), src->position);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(EIO);
    if (n == 0) return AVERROR_EOF;
    src->position += n;
    return static_cast<int>(n);
  }
  const int64_t left = src->size - src->position;
  if (left <= 0) return AVERROR_EOF;
  const int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buffer, src->data + src->position, static_cast<size_t>(n));
  src->position += n;
  return n;
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
  auto* src = static_cast<MediaSource*>(opaque);
  int64_t size = src->size;
  if (src->fd >= 0) {
    const off_t end = lseek(src->fd, 0, SEEK_END);
    size = end < 0 ? -1 : end;
  }
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += src->position; break;
    case SEEK_END:
      if (size < 0) return AVERROR(EINVAL);
      offset += size;
      break;
    default: return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  src->position = offset;
  return offset;
}

// Nothing inside a file may make FFmpeg open another one.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

int Interrupted(void* opaque) {
  const auto* flag = static_cast<const std::atomic<bool>*>(opaque);
  return flag != nullptr && flag->load() ? 1 : 0;
}

bool SizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         int64_t{width} * height <= kMaxPixels;
}

bool RateAllowed(int rate) { return rate > 0 && rate <= kMaxSampleRate; }

// A stream the probe found without its parameters is still taken: its
// decoder finds them in its packets.
bool StreamUsable(const AVCodecParameters* par) {
  if (par->codec_id == AV_CODEC_ID_NONE) return false;
  if (par->codec_type == AVMEDIA_TYPE_AUDIO) return par->sample_rate == 0 || RateAllowed(par->sample_rate);
  return (par->width == 0 && par->height == 0) || SizeAllowed(par->width, par->height);
}

int64_t ToMicroseconds(int64_t ts, AVRational base) {
  if (ts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q(ts, base, AVRational{1, 1000000});
}

// The quarter turns (0 to 3, clockwise) the stream's display matrix asks for.
int QuarterTurns(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix == nullptr || size < 9 * sizeof(int32_t)) return 0;
  const double counterclockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  if (counterclockwise != counterclockwise) return 0;  // not a rotation
  const long turns = std::lround(-counterclockwise / 90.0);
  return static_cast<int>(((turns % 4) + 4) % 4);
}

// Turns a w × h BGRA picture clockwise by quarter turns (1 to 3) into out.
// A quarter turn goes in square blocks of 64 × 64 pixels (16 KiB, which the
// first-level cache holds beside the block they land in), four rows at a
// time so that each column written takes 16 bytes at once: reading down the
// columns then does not fetch a cache line for every pixel, and a turned
// picture costs a few times a plain copy of it, not a cache miss a pixel.
template <bool kQuarter>
void TurnByQuarters(const uint32_t* __restrict from, int32_t w, int32_t h, uint32_t* __restrict to) {
  constexpr int32_t kBlock = 64;
  const size_t outW = static_cast<size_t>(h);
  const size_t stride = static_cast<size_t>(w);
  // Pixel (x, y) lands in row x, column h - 1 - y (a quarter clockwise), or
  // in row w - 1 - x, column y (three quarters): rows of the source run
  // right to left, or left to right, down the columns of the turned picture.
  auto target = [&](int32_t x, int32_t y) {
    return kQuarter ? to + static_cast<size_t>(x) * outW + (h - 1 - y) : to + static_cast<size_t>(w - 1 - x) * outW + y;
  };
  constexpr ptrdiff_t kStep = kQuarter ? -1 : 1;
  for (int32_t by = 0; by < h; by += kBlock) {
    const int32_t yEnd = std::min(by + kBlock, h);
    for (int32_t bx = 0; bx < w; bx += kBlock) {
      const int32_t xEnd = std::min(bx + kBlock, w);
      int32_t y = by;
      for (; y + 4 <= yEnd; y += 4) {
        const uint32_t* row = from + static_cast<size_t>(y) * stride;
        for (int32_t x = bx; x < xEnd; ++x) {
          uint32_t* dst = target(x, y);
          dst[0] = row[x];
          dst[kStep] = row[stride + x];
          dst[2 * kStep] = row[2 * stride + x];
          dst[3 * kStep] = row[3 * stride + x];
        }
      }
      for (; y < yEnd; ++y) {
        const uint32_t* row = from + static_cast<size_t>(y) * stride;
        for (int32_t x = bx; x < xEnd; ++x) *target(x, y) = row[x];
      }
    }
  }
}

void TurnPixels(const uint8_t* in, int32_t w, int32_t h, int turns, uint8_t* out) {
  const auto* from = reinterpret_cast<const uint32_t*>(in);
  auto* to = reinterpret_cast<uint32_t*>(out);
  if (turns == 2) {
    // Half a turn reverses the order of the pixels.
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) to[count - 1 - i] = from[i];
  } else if (turns == 1) {
    TurnByQuarters<true>(from, w, h, to);
  } else {
    TurnByQuarters<false>(from, w, h, to);
  }
}

}  // namespace

MediaSource::~MediaSource() {
  if (fd >= 0) close(fd);
}

struct DecoderState {
  std::unique_ptr<MediaSource> source;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* audio = nullptr;
  AVCodecContext* video = nullptr;
  int audioIndex = -1;
  int videoIndex = -1;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* swr = nullptr;
  AVChannelLayout swrLayout{};
  int swrFormat = -1;
  int swrRate = 0;
  int swrChannels = 2;
  std::vector<int16_t> converted;
  SwsContext* sws = nullptr;
  // The picture as converted, before it is turned (kept from picture to picture).
  std::vector<uint8_t> unturned;
  // Set once the size is known (maybe from the first picture, on the
  // decoder thread) and read by the player's owner.
  std::atomic<int32_t> width{0};
  std::atomic<int32_t> height{0};
  int turns = 0;
  int64_t nextVideoPts = 0;
  // The file's start in microseconds: the earliest start of the streams in play.
  int64_t fileStart = 0;
  // Where the audio stands, in output frames from the file's start: the
  // frames placed so far (given out, silence due and held), the shift of the
  // frames' own times after a break in them, the silence still to be given
  // out before the next sound, and the sound held behind that silence.
  int64_t audioPlaced = 0;
  int64_t audioShift = 0;
  int64_t silenceDue = 0;
  std::vector<int16_t> afterSilence;
  // Where the first packet of each stream in play (audio, video) was read, -1
  // until one is: a rewind by bytes goes back to the lowest of them, for
  // formats whose own seek lands past the first pictures. The first packet
  // the demuxer gives may lie past another stream's first (a program
  // stream's sound packet comes out before the picture that began before it).
  int64_t firstPosition[2] = {-1, -1};
  bool demuxEnded = false;
  // Pictures due before this time (microseconds from the file's start) are
  // late: their packets are skipped, not decoded.
  std::atomic<int64_t> lateBefore{INT64_MIN};
  // Late video packets are being skipped up to the next key picture that is
  // not late; the last key picture skipped is kept, to be shown at the end
  // of the file when no later one comes.
  bool skippingVideo = false;
  AVPacket* skippedKey = nullptr;
  // How long one picture shows, from the stream's rate.
  int64_t pictureMicroseconds = 40000;
  // Per stream (audio, video): drained to its end, and the packets read ahead for it.
  bool drained[2] = {false, false};
  std::deque<AVPacket*> held[2];
  int64_t heldBytes[2] = {0, 0};

  ~DecoderState() {
    DropHeld();
    av_packet_free(&skippedKey);
    sws_freeContext(sws);
    swr_free(&swr);
    av_channel_layout_uninit(&swrLayout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    if (format != nullptr) avformat_close_input(&format);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  AVCodecContext* OpenCodec(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (ctx == nullptr) return nullptr;
    // The codec decodes on threads of its own (pictures in parallel), up to
    // one for each core this process may run on and no more than eight, so
    // that a large picture does not hold the player's thread for long.
    ctx->thread_count = std::clamp(av_cpu_count(), 1, 8);
    ctx->max_pixels = kMaxPixels;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return nullptr;
    }
    return ctx;
  }

  void TakeAudio(std::vector<int16_t>* out) {
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame->ch_layout) == 0) {
      av_channel_layout_default(&layout, std::max(frame->ch_layout.nb_channels, 1));
    } else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0) {
      return;
    }
    if (!RateAllowed(frame->sample_rate) || frame->nb_samples <= 0) {
      av_channel_layout_uninit(&layout);
      return;
    }
    if (swr == nullptr || swrFormat != frame->format || swrRate != frame->sample_rate ||
        av_channel_layout_compare(&swrLayout, &layout) != 0) {
      swr_free(&swr);
      // Mono is resampled as mono and copied to both sides at its full level.
      AVChannelLayout target = AV_CHANNEL_LAYOUT_STEREO;
      if (layout.nb_channels == 1) target = AV_CHANNEL_LAYOUT_MONO;
      swrChannels = target.nb_channels;
      if (swr_alloc_set_opts2(&swr, &target, AV_SAMPLE_FMT_S16, kMixRate, &layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        swr_free(&swr);
        av_channel_layout_uninit(&layout);
        return;
      }
      av_channel_layout_uninit(&swrLayout);
      swrLayout = layout;
      layout = AVChannelLayout{};
      swrFormat = frame->format;
      swrRate = frame->sample_rate;
    }
    av_channel_layout_uninit(&layout);
    // Where the frame's first sound comes out: its time, less what the
    // resampler still holds of the frames before it.
    const AVRational base = format->streams[audioIndex]->time_base;
    const int64_t since = SinceStart(ToMicroseconds(frame->best_effort_timestamp, base));
    int64_t at = audioPlaced;
    if (since != AV_NOPTS_VALUE) at = av_rescale(since, kMixRate, 1000000) + audioShift - swr_get_delay(swr, kMixRate);
    const int64_t gap = at - audioPlaced;
    if (gap > kMaxJumpFrames || gap < -kMaxJumpFrames) {
      audioShift -= gap;
    } else if (gap < -kPlacementSlackFrames) {
      return;  // it overlaps what was already played
    } else if (gap > kPlacementSlackFrames) {
      silenceDue += gap;
      audioPlaced += gap;
    }
    Place(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, out);
  }

  // Converts samples (null: what the resampler still holds) and places them
  // after what came before: given out, or held while silence is due.
  void Place(const uint8_t** in, int count, std::vector<int16_t>* out) {
    std::vector<int16_t>* to = silenceDue > 0 || !afterSilence.empty() ? &afterSilence : out;
    const size_t before = to->size();
    Convert(in, count, to);
    audioPlaced += static_cast<int64_t>((to->size() - before) / kMixChannels);
  }

  // Converts samples (null: what the resampler still holds) and appends them as stereo.
  void Convert(const uint8_t** in, int count, std::vector<int16_t>* out) {
    if (swr == nullptr) return;
    const int room = swr_get_out_samples(swr, count);
    if (room <= 0) return;
    converted.resize(static_cast<size_t>(room) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(converted.data())};
    const int made = std::max(swr_convert(swr, planes, room, in, count), 0);
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(made) * kMixChannels);
    for (int i = 0; i < made; ++i) {
      const size_t to = at + static_cast<size_t>(i) * 2;
      (*out)[to] = converted[static_cast<size_t>(i) * swrChannels];
      (*out)[to + 1] = converted[static_cast<size_t>(i) * swrChannels + (swrChannels - 1)];
    }
  }

  void TakePicture(std::vector<MediaFrame>* out) {
    if (!SizeAllowed(frame->width, frame->height) || frame->format < 0) return;
    sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                               frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (sws == nullptr) return;
    MediaFrame picture;
    const size_t bytes = static_cast<size_t>(frame->width) * frame->height * 4;
    picture.bgra.assign(bytes, 0);
    // A turned picture is converted into the buffer kept for it, then turned
    // into its own.
    if (turns != 0) unturned.resize(bytes);
    uint8_t* planes[4] = {turns != 0 ? unturned.data() : picture.bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 4, 0, 0, 0};
    if (sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) return;
    AVStream* stream = format->streams[videoIndex];
    if (width == 0 || height == 0) SetDisplaySize(stream, frame->width, frame->height, frame);
    picture.width = turns % 2 == 0 ? frame->width : frame->height;
    picture.height = turns % 2 == 0 ? frame->height : frame->width;
    if (turns != 0) TurnPixels(unturned.data(), frame->width, frame->height, turns, picture.bgra.data());
    int64_t pts = SinceStart(ToMicroseconds(frame->best_effort_timestamp, stream->time_base));
    pts = pts == AV_NOPTS_VALUE ? nextVideoPts : std::max<int64_t>(pts, 0);
    nextVideoPts = pts + pictureMicroseconds;
    picture.ptsMicroseconds = pts;
    picture.endMicroseconds = nextVideoPts;
    out->push_back(std::move(picture));
  }

  // The box the pictures show in: the coded size with the sample aspect
  // applied to its width, its sides swapped by a quarter turn.
  void SetDisplaySize(AVStream* stream, int codedWidth, int codedHeight, AVFrame* decoded) {
    const AVRational aspect = av_guess_sample_aspect_ratio(format, stream, decoded);
    int64_t w = codedWidth;
    if (aspect.num > 0 && aspect.den > 0) {
      w = std::clamp<int64_t>((int64_t{codedWidth} * aspect.num + aspect.den / 2) / aspect.den, 1, kMaxSide);
    }
    height = static_cast<int32_t>(turns % 2 == 0 ? codedHeight : w);
    width = static_cast<int32_t>(turns % 2 == 0 ? w : codedHeight);
  }

  // Gives out up to count frames of the silence still due before the
  // sound, or, once it is out, the sound held behind it.
  bool TakeSilence(std::vector<int16_t>* out, int64_t count) {
    if (silenceDue > 0) {
      const int64_t n = std::min(silenceDue, count);
      out->insert(out->end(), static_cast<size_t>(n) * kMixChannels, 0);
      silenceDue -= n;
      return true;
    }
    if (afterSilence.empty()) return false;
    out->insert(out->end(), afterSilence.begin(), afterSilence.end());
    afterSilence.clear();
    return true;
  }

  void ResetPlacement() {
    audioPlaced = 0;
    audioShift = 0;
    silenceDue = 0;
    afterSilence.clear();
  }

  void Receive(AVCodecContext* ctx, std::vector<int16_t>* audioOut, std::vector<MediaFrame>* frames) {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      if (ctx == audio) {
        TakeAudio(audioOut);
      } else {
        TakePicture(frames);
      }
      av_frame_unref(frame);
    }
  }

  AVCodecContext* ContextOf(int which) const { return which == 0 ? audio : video; }
  int IndexOf(int which) const { return which == 0 ? audioIndex : videoIndex; }

  // Decodes one packet into its stream's decoder (a damaged one is skipped).
  void Feed(int which, AVPacket* p, std::vector<int16_t>* audioOut, std::vector<MediaFrame>* frames) {
    AVCodecContext* ctx = ContextOf(which);
    if (avcodec_send_packet(ctx, p) == 0) Receive(ctx, audioOut, frames);
  }

  AVPacket* TakeHeld(int which) {
    AVPacket* p = held[which].front();
    held[which].pop_front();
    heldBytes[which] -= p->size;
    return p;
  }

  // Keeps a packet read ahead for the other stream.
  void Hold(int which, AVPacket* p) {
    AVPacket* copy = av_packet_alloc();
    if (copy == nullptr) return;
    av_packet_move_ref(copy, p);
    heldBytes[which] += copy->size;
    held[which].push_back(copy);
  }

  bool HeldFull(int which) const {
    return heldBytes[which] > kMaxHeldBytes || held[which].size() > kMaxHeldPackets;
  }

  // A time stamp in microseconds as a time from the file's start; none for
  // none, or for one so far off that it cannot be told (damage).
  int64_t SinceStart(int64_t microseconds) const {
    int64_t since = 0;
    if (microseconds == AV_NOPTS_VALUE || __builtin_sub_overflow(microseconds, fileStart, &since) ||
        since > INT64_MAX / 2 || since < INT64_MIN / 2) {
      return AV_NOPTS_VALUE;
    }
    return since;
  }

  // Whether a video packet's picture is over by the clock already.
  bool Late(const AVPacket* p) const {
    const int64_t stamp = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    const int64_t t = SinceStart(ToMicroseconds(stamp, format->streams[videoIndex]->time_base));
    return t != AV_NOPTS_VALUE && t + pictureMicroseconds <= lateBefore.load();
  }

  // Decides on a video packet met while skipping: true when it is skipped.
  // A key picture that is not late ends the skipping and is decoded afresh.
  bool Skips(AVPacket* p) {
    if (!skippingVideo) return false;
    const bool key = (p->flags & AV_PKT_FLAG_KEY) != 0;
    if (key && !Late(p)) {
      skippingVideo = false;
      av_packet_free(&skippedKey);
      return false;
    }
    if (key) {
      if (skippedKey == nullptr) skippedKey = av_packet_alloc();
      if (skippedKey != nullptr) {
        av_packet_unref(skippedKey);
        if (av_packet_ref(skippedKey, p) < 0) av_packet_free(&skippedKey);
      }
    }
    return true;
  }

  // Feeds the packet to its decoder unless it is a late picture skipped
  // before decoding; true when it was fed.
  bool FeedUnlessSkipped(int which, AVPacket* p, std::vector<int16_t>* audio, std::vector<MediaFrame>* frames) {
    if (which == 1 && SkipsBeforeDecoding(p)) return false;
    Feed(which, p, audio, frames);
    return true;
  }

  // Before a video packet is decoded: a late one starts the skipping (the
  // pictures still inside the decoder are late too, and are dropped).
  bool SkipsBeforeDecoding(AVPacket* p) {
    if (!skippingVideo && Late(p)) {
      skippingVideo = true;
      avcodec_flush_buffers(video);
    }
    return Skips(p);
  }

  // Late pictures read ahead for the video are let go, up to the next key
  // picture that is not late, so that reading on for the sound finds room.
  void SkipHeldVideo() {
    std::deque<AVPacket*>& q = held[1];
    while (!q.empty() && SkipsBeforeDecoding(q.front())) {
      AVPacket* p = TakeHeld(1);
      av_packet_free(&p);
    }
  }

  void DropHeld() {
    for (int which = 0; which < 2; ++which) {
      while (!held[which].empty()) {
        AVPacket* p = TakeHeld(which);
        av_packet_free(&p);
      }
      heldBytes[which] = 0;
    }
  }
};

MediaDecoder::MediaDecoder() : s_(std::make_unique<DecoderState>()) {}
MediaDecoder::~MediaDecoder() = default;

bool MediaDecoder::Open(std::unique_ptr<MediaSource> source, MediaKind kind, const std::atomic<bool>* interrupt) {
  av_log_set_level(AV_LOG_QUIET);
  // The cap is FFmpeg's one setting for the whole process, set before the
  // first decoder (and its thread) exists.
  static std::once_flag capped;
  std::call_once(capped, [] { av_max_alloc(kMaxAllocBytes); });
  DecoderState& s = *s_;
  s.source = std::move(source);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferBytes));
  if (buffer == nullptr) return false;
  s.io = avio_alloc_context(buffer, kReadBufferBytes, 0, s.source.get(), ReadSource, nullptr, SeekSource);
  if (s.io == nullptr) {
    av_free(buffer);
    return false;
  }
  s.format = avformat_alloc_context();
  if (s.format == nullptr) return false;
  s.format->pb = s.io;
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s.format->io_open = RefuseOpen;
  s.format->interrupt_callback.callback = Interrupted;
  s.format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(interrupt);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  const int opened = avformat_open_input(&s.format, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    s.format = nullptr;  // freed by the failed open
    return false;
  }
  if (avformat_find_stream_info(s.format, nullptr) < 0) return false;
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    const AVStream* stream = s.format->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 || !StreamUsable(par)) continue;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && s.audioIndex < 0) {
      s.audioIndex = static_cast<int>(i);
    } else if (par->codec_type == AVMEDIA_TYPE_VIDEO && s.videoIndex < 0 && kind == MediaKind::kAudioAndVideo) {
      s.videoIndex = static_cast<int>(i);
    }
  }
  if (s.audioIndex >= 0) {
    s.audio = s.OpenCodec(s.format->streams[s.audioIndex]);
    if (s.audio == nullptr) s.audioIndex = -1;
  }
  if (s.videoIndex >= 0) {
    s.video = s.OpenCodec(s.format->streams[s.videoIndex]);
    if (s.video == nullptr) {
      s.videoIndex = -1;
    } else {
      AVStream* stream = s.format->streams[s.videoIndex];
      s.turns = QuarterTurns(stream);
      if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
        s.pictureMicroseconds = std::clamp<int64_t>(
            av_rescale_q(1, av_inv_q(stream->avg_frame_rate), AVRational{1, 1000000}), 1, 10000000);
      }
      if (stream->codecpar->width > 0) s.SetDisplaySize(stream, stream->codecpar->width, stream->codecpar->height, nullptr);
    }
  }
  if (s.audioIndex < 0 && s.videoIndex < 0) return false;
  // Both streams are timed from the earliest start of the two; the later
  // one waits (the audio placed by its time stamps after silence, the first
  // picture held for the pictures). A stream the probe met late may have
  // been given the other's start; the audio's own stamps place it still.
  int64_t starts[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
  for (int which = 0; which < 2; ++which) {
    const int index = s.IndexOf(which);
    if (index < 0) continue;
    const AVStream* stream = s.format->streams[index];
    starts[which] = ToMicroseconds(stream->start_time, stream->time_base);
  }
  s.fileStart = 0;
  if (starts[0] != AV_NOPTS_VALUE || starts[1] != AV_NOPTS_VALUE) {
    s.fileStart = std::min(starts[0] == AV_NOPTS_VALUE ? INT64_MAX : starts[0],
                           starts[1] == AV_NOPTS_VALUE ? INT64_MAX : starts[1]);
  }
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  return s.packet != nullptr && s.frame != nullptr;
}

bool MediaDecoder::HasAudio() const { return s_->audioIndex >= 0; }
bool MediaDecoder::HasVideo() const { return s_->videoIndex >= 0; }
int32_t MediaDecoder::Width() const { return s_->width; }
int32_t MediaDecoder::Height() const { return s_->height; }

DecodeResult MediaDecoder::DecodeStream(MediaStream stream, std::vector<int16_t>* audio,
                                        std::vector<MediaFrame>* frames) {
  DecoderState& s = *s_;
  const int which = stream == MediaStream::kAudio ? 0 : 1;
  const int other = 1 - which;
  if (s.packet == nullptr || s.IndexOf(which) < 0 || s.drained[which]) return DecodeResult::kEnded;
  // A tenth of a second of silence at a time, as a packet would give.
  if (which == 0 && s.TakeSilence(audio, kMixRate / 10)) return DecodeResult::kDecoded;
  while (!s.held[which].empty()) {
    AVPacket* p = s.TakeHeld(which);
    const bool fed = s.FeedUnlessSkipped(which, p, audio, frames);
    av_packet_free(&p);
    if (fed) return DecodeResult::kDecoded;
  }
  while (!s.demuxEnded) {
    if (other == 1 && s.videoIndex >= 0) s.SkipHeldVideo();
    if (s.HeldFull(other)) return DecodeResult::kBlocked;
    if (av_read_frame(s.format, s.packet) < 0) {
      // The end (or data that cannot be read on).
      s.demuxEnded = true;
      break;
    }
    const int index = s.packet->stream_index;
    for (int w = 0; w < 2; ++w) {
      if (index == s.IndexOf(w) && s.firstPosition[w] < 0 && s.packet->pos >= 0) s.firstPosition[w] = s.packet->pos;
    }
    if (index == s.IndexOf(which)) {
      const bool fed = s.FeedUnlessSkipped(which, s.packet, audio, frames);
      av_packet_unref(s.packet);
      if (fed) return DecodeResult::kDecoded;
      continue;
    }
    // Packets read ahead for the video while it skips are let go at once.
    if (index == s.IndexOf(other) && !s.drained[other] && !(other == 1 && s.Skips(s.packet))) s.Hold(other, s.packet);
    av_packet_unref(s.packet);
  }
  // Nothing more in the file for this stream: drain its decoder. Pictures
  // skipped to the end end on the last key picture skipped, the nearest to
  // the end that can be shown.
  AVCodecContext* ctx = s.ContextOf(which);
  if (which == 1 && s.skippingVideo) {
    s.skippingVideo = false;
    if (s.skippedKey != nullptr) s.Feed(which, s.skippedKey, audio, frames);
    av_packet_free(&s.skippedKey);
  }
  avcodec_send_packet(ctx, nullptr);
  s.Receive(ctx, audio, frames);
  if (which == 0) {
    s.Place(nullptr, 0, audio);
    // Sound still held behind silence goes out first, a tenth at a time.
    if (s.silenceDue > 0 || !s.afterSilence.empty()) return DecodeResult::kDecoded;
  }
  s.drained[which] = true;
  return DecodeResult::kDecoded;
}

void MediaDecoder::SetLateBefore(int64_t microseconds) { s_->lateBefore = microseconds; }

void MediaDecoder::SetSkipUnreferenced(bool skip) {
  if (s_->video != nullptr) s_->video->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

bool MediaDecoder::Rewind() {
  DecoderState& s = *s_;
  if (s.format == nullptr) return false;
  // Formats of self-contained packets whose time stamps may jump (MPEG
  // transport and program streams) seek by time to the nearest key picture
  // at or after the time asked, past the first group of pictures when the
  // file does not begin with one: those go back by bytes, to the first
  // packet of every stream in play, or to the data's start when a stream's
  // first position is not known.
  const bool byBytes = (s.format->iformat->flags & AVFMT_TS_DISCONT) != 0 &&
                       (s.format->iformat->flags & AVFMT_NO_BYTE_SEEK) == 0;
  if (byBytes) {
    int64_t position = INT64_MAX;
    for (int which = 0; which < 2; ++which) {
      if (s.IndexOf(which) < 0) continue;
      position = std::min(position, s.firstPosition[which] < 0 ? 0 : s.firstPosition[which]);
    }
    if (position == INT64_MAX) position = 0;
    if (avformat_seek_file(s.format, -1, INT64_MIN, position, position, AVSEEK_FLAG_BYTE) < 0) {
      return false;
    }
  } else if (av_seek_frame(s.format, -1, s.format->start_time == AV_NOPTS_VALUE ? 0 : s.format->start_time,
                           AVSEEK_FLAG_BACKWARD) < 0 &&
             avformat_seek_file(s.format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0) {
    return false;
  }
  for (AVCodecContext* ctx : {s.audio, s.video}) {
    if (ctx != nullptr) avcodec_flush_buffers(ctx);
  }
  if (s.swr != nullptr) {
    swr_free(&s.swr);
    s.swrFormat = -1;
  }
  s.DropHeld();
  s.skippingVideo = false;
  av_packet_free(&s.skippedKey);
  s.lateBefore = INT64_MIN;
  s.nextVideoPts = 0;
  s.ResetPlacement();
  s.demuxEnded = false;
  s.drained[0] = s.drained[1] = false;
  return true;
}

}  // namespace host::detail
