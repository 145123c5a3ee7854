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
// A stream starting this long after the file's start is damage: its lead is
// not made up with silence.
constexpr int64_t kMaxLeadMicroseconds = int64_t{3600} * 1000000;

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

// Turns a BGRA picture clockwise by quarter turns.
void TurnPicture(MediaFrame* picture, int turns) {
  if (turns == 0) return;
  const int32_t w = picture->width, h = picture->height;
  const int32_t outW = turns == 2 ? w : h, outH = turns == 2 ? h : w;
  std::vector<uint8_t> out(picture->bgra.size());
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      int32_t tx = x, ty = y;
      if (turns == 1) {
        tx = h - 1 - y;
        ty = x;
      } else if (turns == 2) {
        tx = w - 1 - x;
        ty = h - 1 - y;
      } else {
        tx = y;
        ty = w - 1 - x;
      }
      std::memcpy(&out[(static_cast<size_t>(ty) * outW + tx) * 4], &picture->bgra[(static_cast<size_t>(y) * w + x) * 4],
                  4);
    }
  }
  picture->bgra = std::move(out);
  picture->width = outW;
  picture->height = outH;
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
  // Set once the size is known (maybe from the first picture, on the
  // decoder thread) and read by the player's owner.
  std::atomic<int32_t> width{0};
  std::atomic<int32_t> height{0};
  int turns = 0;
  int64_t nextVideoPts = 0;
  // The file's start in microseconds: the earliest start of the streams in play.
  int64_t fileStart = 0;
  // Silence that leads the audio of a pass when it starts after the file
  // does, in output frames: the lead, and what of it is still to come.
  int64_t leadFrames = 0;
  int64_t silenceDue = 0;
  // Where the first packet of the file was read: a rewind by bytes goes back
  // there for formats whose own seek lands past the first pictures.
  int64_t firstPacketPosition = -1;
  bool firstPacketSeen = false;
  bool demuxEnded = false;
  // Per stream (audio, video): drained to its end, and the packets read ahead for it.
  bool drained[2] = {false, false};
  std::deque<AVPacket*> held[2];
  int64_t heldBytes[2] = {0, 0};

  ~DecoderState() {
    DropHeld();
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
    // One decoder thread per player: no threads of the codec's own.
    ctx->thread_count = 1;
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
    Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, out);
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
    picture.width = frame->width;
    picture.height = frame->height;
    picture.bgra.assign(static_cast<size_t>(frame->width) * frame->height * 4, 0);
    uint8_t* planes[4] = {picture.bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 4, 0, 0, 0};
    if (sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) return;
    AVStream* stream = format->streams[videoIndex];
    if (width == 0 || height == 0) SetDisplaySize(stream, frame->width, frame->height, frame);
    TurnPicture(&picture, turns);
    int64_t pts = ToMicroseconds(frame->best_effort_timestamp, stream->time_base);
    if (pts != AV_NOPTS_VALUE) pts = std::max<int64_t>(pts - fileStart, 0);
    if (pts == AV_NOPTS_VALUE) pts = nextVideoPts;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{25, 1};
    nextVideoPts = pts + av_rescale_q(1, av_inv_q(rate), AVRational{1, 1000000});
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

  // Appends up to count frames of the silence still due before the audio.
  bool TakeSilence(std::vector<int16_t>* out, int64_t count) {
    if (silenceDue <= 0) return false;
    const int64_t n = std::min(silenceDue, count);
    out->insert(out->end(), static_cast<size_t>(n) * kMixChannels, 0);
    silenceDue -= n;
    return true;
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
      if (stream->codecpar->width > 0) s.SetDisplaySize(stream, stream->codecpar->width, stream->codecpar->height, nullptr);
    }
  }
  if (s.audioIndex < 0 && s.videoIndex < 0) return false;
  // Both streams are timed from the earliest start of the two; the later
  // one waits (its lead in silence for the audio, the first picture held for
  // the pictures).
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
  if (starts[0] != AV_NOPTS_VALUE) {
    const int64_t lead = starts[0] - s.fileStart;
    if (lead > 0 && lead <= kMaxLeadMicroseconds) s.leadFrames = lead * kMixRate / 1000000;
  }
  s.silenceDue = s.leadFrames;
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
  // A tenth of a second of the lead at a time, as a packet would give.
  if (which == 0 && s.TakeSilence(audio, kMixRate / 10)) return DecodeResult::kDecoded;
  if (!s.held[which].empty()) {
    AVPacket* p = s.TakeHeld(which);
    s.Feed(which, p, audio, frames);
    av_packet_free(&p);
    return DecodeResult::kDecoded;
  }
  while (!s.demuxEnded) {
    if (s.HeldFull(other)) return DecodeResult::kBlocked;
    if (av_read_frame(s.format, s.packet) < 0) {
      // The end (or data that cannot be read on).
      s.demuxEnded = true;
      break;
    }
    if (!s.firstPacketSeen) {
      s.firstPacketSeen = true;
      s.firstPacketPosition = s.packet->pos;
    }
    const int index = s.packet->stream_index;
    if (index == s.IndexOf(which)) {
      s.Feed(which, s.packet, audio, frames);
      av_packet_unref(s.packet);
      return DecodeResult::kDecoded;
    }
    if (index == s.IndexOf(other) && !s.drained[other]) s.Hold(other, s.packet);
    av_packet_unref(s.packet);
  }
  // Nothing more in the file for this stream: drain its decoder.
  AVCodecContext* ctx = s.ContextOf(which);
  avcodec_send_packet(ctx, nullptr);
  s.Receive(ctx, audio, frames);
  if (which == 0) s.Convert(nullptr, 0, audio);
  s.drained[which] = true;
  return DecodeResult::kDecoded;
}

void MediaDecoder::SetSkipUnreferenced(bool skip) {
  if (s_->video != nullptr) s_->video->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

bool MediaDecoder::Rewind() {
  DecoderState& s = *s_;
  if (s.format == nullptr) return false;
  // Formats of self-contained packets whose time stamps may jump (MPEG
  // transport and program streams) seek by time to the nearest key picture
  // at or after the time asked, past the first group of pictures when the
  // file does not begin with one: those go back to the first packet's bytes.
  const bool byBytes = (s.format->iformat->flags & AVFMT_TS_DISCONT) != 0 &&
                       (s.format->iformat->flags & AVFMT_NO_BYTE_SEEK) == 0 && s.firstPacketPosition >= 0;
  if (byBytes) {
    if (avformat_seek_file(s.format, -1, INT64_MIN, s.firstPacketPosition, s.firstPacketPosition,
                           AVSEEK_FLAG_BYTE) < 0) {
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
  s.nextVideoPts = 0;
  s.silenceDue = s.leadFrames;
  s.demuxEnded = false;
  s.drained[0] = s.drained[1] = false;
  return true;
}

}  // namespace host::detail
