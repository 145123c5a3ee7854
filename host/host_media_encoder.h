#pragma once
// Writes small music and movie files for tests, with the same libraries the
// players read them with: pictures of a known pattern and audio of a known
// level, in the containers the players accept.
#include <cstdint>
#include <string>
#include <vector>

namespace host::test {

struct TestClipSpec {
  std::string container = "mov";  // an FFmpeg muxer: "mov", "mpeg", "mp3", "avi", "wav", "aiff"
  std::string videoCodec = "rawvideo";  // "rawvideo" or "mpeg1video"
  std::string audioCodec = "pcm_s16le";  // "pcm_s16le", "pcm_s16be", "mp2", "libmp3lame" ...
  int32_t width = 0;  // 0: no video
  int32_t height = 0;
  int32_t frames = 0;
  int32_t fps = 25;
  double audioSeconds = 0.0;  // 0: no audio
  int32_t audioRate = 44100;
  int32_t audioChannels = 1;
  double audioLevel = 0.25;  // a square wave of this amplitude (0 to 1), period 100 samples
  // Each stream's first time stamp, in seconds after 0.
  double videoStartSeconds = 0.0;
  double audioStartSeconds = 0.0;
  // Pictures written this far ahead of the audio of the same time (packets
  // written in this order, not interleaved by the muxer).
  double videoAheadSeconds = 0.0;
  int32_t gopSize = 1;  // pictures from one key picture to the next
  int32_t aspectNum = 0;  // the sample aspect (0: none given)
  int32_t aspectDen = 1;
  int32_t rotationDegrees = 0;  // a display matrix turning the pictures clockwise
  // The video encoder's own options ("preset=ultrafast:tune=zerolatency").
  std::string videoOptions;
  // A stretch of the audio left out: its time stamps jump over gapSeconds at
  // gapAtSeconds of the sound (0: none). The sound's length stays audioSeconds.
  double audioGapAtSeconds = 0.0;
  double audioGapSeconds = 0.0;
  // The audio's time stamps step back by this at audioGapAtSeconds of the
  // sound (0: none), as where two recordings were joined: the sound stamped
  // over what came before lasts this long and is at audioOverlapLevel (0:
  // audioLevel). A transport stream is written as two files joined end to
  // end; other containers keep each packet's stamp, with the decoding stamps
  // before the step held back so that they still rise.
  double audioOverlapSeconds = 0.0;
  double audioOverlapLevel = 0.0;
};

// False when the container or a codec is not available, or writing failed.
bool WriteTestClip(const std::string& path, const TestClipSpec& spec);
// The picture of frame i as written (24-bit, blue first, rows without padding);
// no two pixels of a picture up to 1024 × 256 are alike.
std::vector<uint8_t> TestClipPicture(const TestClipSpec& spec, int32_t frame);
// Whether this build of the libraries has the encoder.
bool HasEncoder(const std::string& name);

}  // namespace host::test
