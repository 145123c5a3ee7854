// The test clip writer: FFmpeg encoders and muxers writing to a file.
#include "host/host_media_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace host::test {
namespace {

struct Writer {
  AVFormatContext* oc = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVPacket* packet = av_packet_alloc();
  SwsContext* sws = nullptr;
  bool inOrder = false;  // packets written as they come, not interleaved
  // Audio decoding stamps are held back by this (in the stream's time base)
  // until the stamps step back, so that they rise through the step.
  int64_t audioHoldBack = 0;
  int64_t lastAudioPts = INT64_MIN;
  ~Writer() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (oc != nullptr) {
      if (oc->pb != nullptr) avio_closep(&oc->pb);
      avformat_free_context(oc);
    }
  }

  bool Drain(AVCodecContext* ctx, AVStream* stream) {
    while (true) {
      const int r = avcodec_receive_packet(ctx, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // A last picture without a duration would be cut off by the container's edit list.
      if (packet->duration == 0 && ctx->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
      av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (stream == audioStream && audioHoldBack > 0 && packet->pts != AV_NOPTS_VALUE) {
        if (packet->pts < lastAudioPts) audioHoldBack = 0;
        lastAudioPts = packet->pts;
        packet->dts = packet->pts - audioHoldBack;
      }
      if ((inOrder ? av_write_frame(oc, packet) : av_interleaved_write_frame(oc, packet)) < 0) return false;
    }
  }
};

AVPixelFormat RawFormatFor(const std::string& container) {
  return container == "avi" ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
}

// Fills the frame from sample first of the sound on; the samples stamped
// before overlapEnd (from the frame's own stamp on) are at the overlap's level.
void FillAudio(AVFrame* frame, int64_t first, const TestClipSpec& spec, int64_t overlapEnd = INT64_MIN) {
  for (int i = 0; i < frame->nb_samples; ++i) {
    const bool over = frame->pts + i < overlapEnd && spec.audioOverlapLevel > 0;
    const double level = over ? spec.audioOverlapLevel : spec.audioLevel;
    const double v = ((first + i) / 50) % 2 == 0 ? level : -level;
    for (int c = 0; c < spec.audioChannels; ++c) {
      switch (frame->format) {
        case AV_SAMPLE_FMT_S16:
          reinterpret_cast<int16_t*>(frame->data[0])[i * spec.audioChannels + c] = static_cast<int16_t>(v * 32767);
          break;
        case AV_SAMPLE_FMT_S16P:
          reinterpret_cast<int16_t*>(frame->data[c])[i] = static_cast<int16_t>(v * 32767);
          break;
        case AV_SAMPLE_FMT_S32P:
          reinterpret_cast<int32_t*>(frame->data[c])[i] = static_cast<int32_t>(v * 2147483647.0);
          break;
        case AV_SAMPLE_FMT_FLTP:
          reinterpret_cast<float*>(frame->data[c])[i] = static_cast<float>(v);
          break;
        case AV_SAMPLE_FMT_FLT:
          reinterpret_cast<float*>(frame->data[0])[i * spec.audioChannels + c] = static_cast<float>(v);
          break;
        default: break;
      }
    }
  }
}

}  // namespace

bool HasEncoder(const std::string& name) { return avcodec_find_encoder_by_name(name.c_str()) != nullptr; }

std::vector<uint8_t> TestClipPicture(const TestClipSpec& spec, int32_t frame) {
  std::vector<uint8_t> out(static_cast<size_t>(spec.width) * spec.height * 3);
  for (int32_t y = 0; y < spec.height; ++y) {
    for (int32_t x = 0; x < spec.width; ++x) {
      uint8_t* p = &out[(static_cast<size_t>(y) * spec.width + x) * 3];
      p[0] = static_cast<uint8_t>(x * 4 + frame * 50);  // blue
      p[1] = static_cast<uint8_t>(y * 5);               // green
      p[2] = static_cast<uint8_t>(frame * 60 + 20 + (x / 64) * 16);  // red, and which 64 columns
    }
  }
  return out;
}

// Writes the clip from picture firstPicture on (a part of a clip written as
// two files); the audio stamped before overlapEnd is the overlap, and
// audioEnd gets the stamp after the last sample.
bool WriteClip(const std::string& path, const TestClipSpec& spec, int32_t firstPicture, int64_t overlapEnd,
               int64_t* audioEnd) {
  av_log_set_level(AV_LOG_QUIET);
  Writer w;
  if (avformat_alloc_output_context2(&w.oc, nullptr, spec.container.c_str(), path.c_str()) < 0) return false;
  const bool withVideo = spec.width > 0 && spec.height > 0 && spec.frames > 0;
  const bool withAudio = spec.audioSeconds > 0;
  const bool globalHeader = (w.oc->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  if (withVideo) {
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.videoCodec.c_str());
    if (codec == nullptr) return false;
    w.videoStream = avformat_new_stream(w.oc, nullptr);
    w.video = avcodec_alloc_context3(codec);
    w.video->width = spec.width;
    w.video->height = spec.height;
    w.video->time_base = AVRational{1, spec.fps};
    w.video->framerate = AVRational{spec.fps, 1};
    w.video->pix_fmt = codec->id == AV_CODEC_ID_RAWVIDEO ? RawFormatFor(spec.container) : AV_PIX_FMT_YUV420P;
    w.video->gop_size = std::max(spec.gopSize, 1);
    if (spec.aspectNum > 0) w.video->sample_aspect_ratio = AVRational{spec.aspectNum, spec.aspectDen};
    if (codec->id != AV_CODEC_ID_RAWVIDEO) w.video->bit_rate = 4000000;
    if (globalHeader) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (!spec.videoOptions.empty() && av_dict_parse_string(&options, spec.videoOptions.c_str(), "=", ":", 0) < 0) {
      av_dict_free(&options);
      return false;
    }
    const int opened = avcodec_open2(w.video, codec, &options);
    av_dict_free(&options);
    if (opened < 0) return false;
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;
    w.videoStream->sample_aspect_ratio = w.video->sample_aspect_ratio;
    if (spec.rotationDegrees != 0) {
      auto* matrix = reinterpret_cast<int32_t*>(
          av_stream_new_side_data(w.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
      if (matrix == nullptr) return false;
      av_display_rotation_set(matrix, spec.rotationDegrees);
    }
  }
  if (withAudio) {
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.audioCodec.c_str());
    if (codec == nullptr) return false;
    w.audioStream = avformat_new_stream(w.oc, nullptr);
    w.audio = avcodec_alloc_context3(codec);
    w.audio->sample_rate = spec.audioRate;
    av_channel_layout_default(&w.audio->ch_layout, spec.audioChannels);
    w.audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    w.audio->time_base = AVRational{1, spec.audioRate};
    if (codec->id == AV_CODEC_ID_MP2 || codec->id == AV_CODEC_ID_MP3) w.audio->bit_rate = 128000;
    if (globalHeader) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.audio, codec, nullptr) < 0) return false;
    avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    w.audioStream->time_base = w.audio->time_base;
  }
  if (withAudio && spec.audioOverlapSeconds > 0) {
    w.audioHoldBack = av_rescale_q(std::llround(spec.audioOverlapSeconds * spec.audioRate), w.audio->time_base,
                                   w.audioStream->time_base);
  }
  if (avio_open(&w.oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(w.oc, nullptr) < 0) return false;

  AVFrame* frame = av_frame_alloc();
  bool ok = true;
  int64_t audioNext = 0;
  const int64_t audioTotal = static_cast<int64_t>(spec.audioSeconds * spec.audioRate);
  const int audioChunk = w.audio != nullptr && w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
  int32_t videoNext = 0;
  const int64_t videoFirst = std::llround(spec.videoStartSeconds * spec.fps);
  const int64_t audioFirst = std::llround(spec.audioStartSeconds * spec.audioRate);
  const int64_t gapAt = spec.audioGapSeconds > 0 ? std::llround(spec.audioGapAtSeconds * spec.audioRate) : audioTotal;
  const int64_t gapFrames = std::llround(spec.audioGapSeconds * spec.audioRate);
  const int64_t stepAt = spec.audioOverlapSeconds > 0 ? std::llround(spec.audioGapAtSeconds * spec.audioRate) : audioTotal;
  const int64_t stepFrames = std::llround(spec.audioOverlapSeconds * spec.audioRate);
  // The time stamp of the audio sample n of the sound.
  auto audioStamp = [&](int64_t n) {
    return audioFirst + n + (n >= gapAt ? gapFrames : 0) - (n >= stepAt ? stepFrames : 0);
  };
  // The stamp after the last audio sample written.
  int64_t soundEnd = audioFirst;
  w.inOrder = spec.videoAheadSeconds != 0.0;
  while (ok && ((withVideo && videoNext < spec.frames) || (withAudio && audioNext < audioTotal))) {
    const double videoTime = withVideo && videoNext < spec.frames
                                 ? double(videoNext + videoFirst) / spec.fps - spec.videoAheadSeconds
                                 : 1e30;
    const double audioTime =
        withAudio && audioNext < audioTotal ? double(audioStamp(audioNext)) / spec.audioRate : 1e30;
    av_frame_unref(frame);
    if (videoTime <= audioTime) {
      frame->format = w.video->pix_fmt;
      frame->width = spec.width;
      frame->height = spec.height;
      if (av_frame_get_buffer(frame, 0) < 0) {
        ok = false;
        break;
      }
      const std::vector<uint8_t> bgr = TestClipPicture(spec, firstPicture + videoNext);
      std::vector<uint8_t> rgb(bgr.size());
      for (size_t i = 0; i < bgr.size(); i += 3) {
        rgb[i] = bgr[i + 2];
        rgb[i + 1] = bgr[i + 1];
        rgb[i + 2] = bgr[i];
      }
      const uint8_t* src[1] = {frame->format == AV_PIX_FMT_BGR24 ? bgr.data() : rgb.data()};
      const int srcStride[1] = {spec.width * 3};
      if (frame->format == AV_PIX_FMT_RGB24 || frame->format == AV_PIX_FMT_BGR24) {
        av_image_copy(frame->data, frame->linesize, src, srcStride, static_cast<AVPixelFormat>(frame->format),
                      spec.width, spec.height);
      } else {
        w.sws = sws_getCachedContext(w.sws, spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                                     static_cast<AVPixelFormat>(frame->format), SWS_POINT, nullptr, nullptr, nullptr);
        sws_scale(w.sws, src, srcStride, 0, spec.height, frame->data, frame->linesize);
      }
      frame->pts = videoFirst + videoNext++;
      ok = avcodec_send_frame(w.video, frame) >= 0 && w.Drain(w.video, w.videoStream);
    } else {
      frame->format = w.audio->sample_fmt;
      frame->sample_rate = spec.audioRate;
      av_channel_layout_copy(&frame->ch_layout, &w.audio->ch_layout);
      frame->nb_samples = static_cast<int>(std::min<int64_t>(audioChunk, audioTotal - audioNext));
      // The frame before the gap or the step ends at it (an encoder of one
      // frame size pads it out).
      for (const int64_t edge : {gapAt, stepAt}) {
        if (audioNext < edge) {
          frame->nb_samples = static_cast<int>(std::min<int64_t>(frame->nb_samples, edge - audioNext));
        }
      }
      if (w.audio->frame_size > 0 && !(w.audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        frame->nb_samples = audioChunk;  // the last frame padded with more of the wave
      }
      if (av_frame_get_buffer(frame, 0) < 0) {
        ok = false;
        break;
      }
      frame->pts = audioStamp(audioNext);
      // What is stamped before the end of the sound written before the step overlaps it.
      if (audioNext >= stepAt && overlapEnd == INT64_MIN) overlapEnd = soundEnd;
      FillAudio(frame, audioNext, spec, overlapEnd);
      audioNext += frame->nb_samples;
      soundEnd = frame->pts + frame->nb_samples;
      ok = avcodec_send_frame(w.audio, frame) >= 0 && w.Drain(w.audio, w.audioStream);
    }
  }
  av_frame_free(&frame);
  if (audioEnd != nullptr) *audioEnd = soundEnd;
  for (auto [ctx, stream] : {std::pair{w.video, w.videoStream}, std::pair{w.audio, w.audioStream}}) {
    if (ok && ctx != nullptr) ok = avcodec_send_frame(ctx, nullptr) >= 0 && w.Drain(ctx, stream);
  }
  if (av_write_trailer(w.oc) < 0) ok = false;
  return ok;
}

// A transport stream whose audio stamps step back is two streams joined end
// to end, as files cut from two recordings are: the part before the step and
// the part after it, each written as a file of its own, the second's bytes
// after the first's.
bool WriteJoinedClip(const std::string& path, const TestClipSpec& spec) {
  const int64_t stepAt = std::llround(spec.audioGapAtSeconds * spec.audioRate);
  const int64_t total = static_cast<int64_t>(spec.audioSeconds * spec.audioRate);
  if (stepAt <= 0 || stepAt >= total) return false;
  const double stepTime = spec.audioStartSeconds + spec.audioGapAtSeconds;
  // The pictures due before the step go in the first part.
  const auto before = static_cast<int32_t>(
      std::clamp<double>(std::ceil((stepTime - spec.videoStartSeconds) * spec.fps - 1e-9), 0, spec.frames));
  TestClipSpec first = spec;
  first.audioSeconds = double(stepAt) / spec.audioRate;
  first.audioOverlapSeconds = 0;
  first.frames = before;
  TestClipSpec second = spec;
  second.audioSeconds = double(total - stepAt) / spec.audioRate;
  second.audioStartSeconds = stepTime - spec.audioOverlapSeconds;
  second.audioOverlapSeconds = 0;
  second.videoStartSeconds = spec.videoStartSeconds + double(before) / spec.fps;
  second.frames = spec.frames - before;
  int64_t firstEnd = INT64_MIN;
  const std::string secondPath = path + ".second";
  bool ok = WriteClip(path, first, 0, INT64_MIN, &firstEnd) && WriteClip(secondPath, second, before, firstEnd, nullptr);
  if (ok) {
    std::ifstream in(secondPath, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << in.rdbuf();
    ok = in.good() && out.good();
  }
  std::remove(secondPath.c_str());
  return ok;
}

bool WriteTestClip(const std::string& path, const TestClipSpec& spec) {
  // A gap and a step back at the same place would only move the sound after it.
  if (spec.audioOverlapSeconds > 0 && spec.audioGapSeconds > 0) return false;
  if (spec.audioOverlapSeconds > 0 && spec.container == "mpegts") return WriteJoinedClip(path, spec);
  return WriteClip(path, spec, 0, INT64_MIN, nullptr);
}

}  // namespace host::test
