// The host's player over files written by the test encoder: what opens, the
// frame due by an injected clock, the end, the rewind, and in-memory decoding.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>
#include <thread>

#include "host/host_audio.h"
#include "host/host_media_encoder.h"
#include "host/host_media_player.h"
#include "tests/fixtures/aiff_builder.h"
#include "tests/fixtures/fifo_guard.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/wait_for.h"

namespace {

int64_t gNow = 0;

using kqtest::WaitFor;

std::vector<uint8_t> ToBgra(const std::vector<uint8_t>& bgr) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bgr.size(); i += 3) out.insert(out.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 255});
  return out;
}

class MediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 0;
    host::SetMediaClock([] { return gNow; });
  }
  void TearDown() override { host::SetMediaClock(nullptr); }
  kqtest::TempDir dir;
};

host::test::TestClipSpec RawClip() {
  host::test::TestClipSpec spec;
  spec.container = "mov";
  spec.width = 64;
  spec.height = 48;
  spec.frames = 4;
  spec.fps = 25;
  return spec;
}

TEST_F(MediaPlayerTest, FramesComeDueByTheClockExactly) {
  const host::test::TestClipSpec spec = RawClip();
  const std::string path = dir.Join("clip.mov");
  ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->HasVideo());
  EXPECT_FALSE(player->HasAudio());
  EXPECT_EQ(player->Width(), 64);
  EXPECT_EQ(player->Height(), 48);
  player->Start();
  const host::MediaFrame* frame = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (frame = player->CurrentFrame()) != nullptr; }));
  EXPECT_EQ(frame->ptsMicroseconds, 0);
  EXPECT_EQ(frame->bgra, ToBgra(host::test::TestClipPicture(spec, 0)));
  gNow = 80000;  // frame 2 at 25 frames a second
  ASSERT_TRUE(WaitFor([&] { return player->CurrentFrame()->ptsMicroseconds == 80000; }));
  EXPECT_EQ(player->CurrentFrame()->bgra, ToBgra(host::test::TestClipPicture(spec, 2)));
  EXPECT_FALSE(player->IsDone());
  // Stopped, the clock does not move the clip.
  player->Stop();
  gNow = 10000000;
  EXPECT_EQ(player->PositionMicroseconds(), 80000);
  player->Start();
  gNow += 79999;  // just before the end of frame 3 (160 ms)
  EXPECT_FALSE(player->IsDone());
  gNow += 1;
  ASSERT_TRUE(WaitFor([&] { return player->IsDone(); }));
  EXPECT_EQ(player->CurrentFrame()->ptsMicroseconds, 120000);
  player->Rewind();
  EXPECT_FALSE(player->IsDone());
  ASSERT_TRUE(WaitFor([&] { const auto* f = player->CurrentFrame(); return f && f->ptsMicroseconds == 0; }));
}

TEST_F(MediaPlayerTest, AudioWithoutAnOutputPlaysByTheClock) {
  kqtest::AiffSpec aiff;
  aiff.rate = 22050;
  aiff.samples = kqtest::Samples16(std::vector<int16_t>(2205, 1000));  // 0.1 s
  const std::string path = dir.Join("tone.aiff");
  ASSERT_TRUE(kqtest::WriteFileBytes(path, kqtest::BuildAiff(aiff)));
  auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudio);
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->HasAudio());
  EXPECT_FALSE(player->HasVideo());
  player->Start();
  EXPECT_FALSE(player->IsDone());
  gNow = 200000;
  ASSERT_TRUE(WaitFor([&] { return player->IsDone(); }));
}

TEST_F(MediaPlayerTest, AudioFollowsTheMixerWhenAnOutputIsOpen) {
  auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
  ASSERT_NE(manager, nullptr);
  kqtest::AiffSpec aiff;
  aiff.rate = 44100;
  aiff.samples = kqtest::Samples16(std::vector<int16_t>(4410, 8000));
  const std::string path = dir.Join("tone.aiff");
  ASSERT_TRUE(kqtest::WriteFileBytes(path, kqtest::BuildAiff(aiff)));
  auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudio);
  ASSERT_NE(player, nullptr);
  player->SetVolume(128);
  std::vector<int16_t> out(200);
  manager->Pull(out.data(), 100);
  EXPECT_EQ(out[0], 0);  // not started
  player->Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int64_t pulled = 0;
  bool heard = false;
  ASSERT_TRUE(WaitFor([&] {
    manager->Pull(out.data(), 100);
    pulled += 100;
    heard = heard || out[0] == 4000;
    return player->IsDone();
  }));
  EXPECT_TRUE(heard);
  EXPECT_EQ(player->PositionMicroseconds(), 100000);
  player.reset();
  manager.reset();
}

// MPEG-PS as FFmpeg's muxer writes it puts video packets well ahead of the
// audio of the same time. Through an open device (the dummy driver pulls in
// real time) the audio is the clock: the decoder must reach the audio behind
// the video without waiting for the picture queue, so pictures move on with
// the clock and the end is reported, also when one stream ends first.
TEST_F(MediaPlayerTest, VideoAheadOfAudioPlaysThroughAnOpenDevice) {
  host::SetMediaClock(nullptr);
  auto manager = host::SoundManager::Open(host::AudioOutput::kDevice);
  ASSERT_NE(manager, nullptr) << "the dummy audio driver is expected";
  ASSERT_EQ(host::CurrentSoundManager(), manager.get());
  ASSERT_EQ(manager->Output(), host::AudioOutput::kDevice);
  const struct {
    const char* what;
    int32_t frames;
    double audioSeconds;
  } rows[] = {
      {"as long", 25, 1.0},
      {"the audio ends first", 25, 0.3},
      {"the pictures end first", 5, 1.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    host::test::TestClipSpec spec = RawClip();
    spec.container = "mpeg";
    spec.videoCodec = "mpeg1video";
    spec.audioCodec = "mp2";
    spec.frames = row.frames;
    spec.audioSeconds = row.audioSeconds;
    const std::string path = dir.Join("ahead.mpg");
    ASSERT_TRUE(host::test::WriteTestClip(path, spec));
    auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->HasAudio());
    ASSERT_TRUE(player->HasVideo());
    EXPECT_TRUE(player->AudioIsOutput());
    player->Start();
    std::vector<int64_t> shown;
    int64_t lastPosition = 0;
    ASSERT_TRUE(WaitFor([&] {
      const host::MediaFrame* frame = player->CurrentFrame();
      const int64_t position = player->PositionMicroseconds();
      EXPECT_GE(position, lastPosition);
      lastPosition = position;
      if (frame != nullptr && (shown.empty() || shown.back() != frame->ptsMicroseconds)) {
        shown.push_back(frame->ptsMicroseconds);
      }
      return player->IsDone();
    })) << "position " << lastPosition << ", pictures shown " << shown.size();
    // Both streams played out by the device's clock, and the pictures moved
    // on with it to the last one (how many show depends on how often this
    // loop looks). The muxer starts the pictures a little after the sound,
    // and they are timed from the file's start: the first one held first.
    const int64_t longest = std::max<int64_t>(row.frames * 40000, static_cast<int64_t>(row.audioSeconds * 1e6));
    EXPECT_GE(lastPosition, longest - 100000);
    ASSERT_GE(shown.size(), std::min<size_t>(3, static_cast<size_t>(row.frames)));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown.front(), 40000);
    EXPECT_EQ(shown.back() - shown.front(), (row.frames - 1) * 40000);
  }
  manager.reset();
}

TEST_F(MediaPlayerTest, RefusesWhatItMayNotOpen) {
  const std::string junk = dir.Join("junk.mov");
  ASSERT_TRUE(kqtest::WriteFileBytes(junk, std::string(4096, 'x')));
  EXPECT_EQ(host::MediaPlayer::OpenFile(junk, host::MediaKind::kAudioAndVideo), nullptr);
  EXPECT_EQ(host::MediaPlayer::OpenFile(dir.Join("missing.mov"), host::MediaKind::kAudio), nullptr);
  EXPECT_EQ(host::MediaPlayer::OpenFile(dir.path(), host::MediaKind::kAudio), nullptr);
  // A FIFO is no file to play, and opening it does not wait for a writer.
  const std::string fifo = dir.Join("pipe.mov");
  ASSERT_TRUE(kqtest::MakeFifo(fifo));
  EXPECT_TRUE(kqtest::FinishesWithoutHanging(fifo, [&] {
    EXPECT_EQ(host::MediaPlayer::OpenFile(fifo, host::MediaKind::kAudioAndVideo), nullptr);
  }));
  // Music takes no picture: a video-only file is no track.
  const std::string video = dir.Join("clip.mov");
  ASSERT_TRUE(host::test::WriteTestClip(video, RawClip()));
  EXPECT_EQ(host::MediaPlayer::OpenFile(video, host::MediaKind::kAudio), nullptr);
}

TEST_F(MediaPlayerTest, EveryAcceptedContainerDecodes) {
  struct Case {
    const char* name;
    host::test::TestClipSpec spec;
    int32_t frames;
  };
  std::vector<Case> cases;
  host::test::TestClipSpec mov = RawClip();
  mov.audioSeconds = 0.2;
  cases.push_back({"clip.mov", mov, 4});
  host::test::TestClipSpec mpg = RawClip();
  mpg.container = "mpeg";
  mpg.videoCodec = "mpeg1video";
  mpg.audioCodec = "mp2";
  mpg.audioSeconds = 0.2;
  cases.push_back({"clip.mpg", mpg, 4});
  host::test::TestClipSpec avi = RawClip();
  avi.container = "avi";
  cases.push_back({"clip.avi", avi, 4});
  host::test::TestClipSpec wav;
  wav.container = "wav";
  wav.audioSeconds = 0.2;
  cases.push_back({"tone.wav", wav, 0});
  if (host::test::HasEncoder("libmp3lame")) {
    host::test::TestClipSpec mp3;
    mp3.container = "mp3";
    mp3.audioCodec = "libmp3lame";
    mp3.audioSeconds = 0.3;
    cases.push_back({"tone.mp3", mp3, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Join(c.name);
    ASSERT_TRUE(host::test::WriteTestClip(path, c.spec));
    const std::string bytes = kqtest::ReadFileBytes(path);
    EXPECT_EQ(host::DecodeMediaInMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64, 2000000,
                                        1000000),
              c.frames);
    auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->HasAudio(), c.spec.audioSeconds > 0);
    EXPECT_EQ(player->HasVideo(), c.frames > 0);
  }
}

}  // namespace

namespace {

// A mono 16-bit PCM WAV file of the given sample rate and 2000 samples.
std::string WavBytes(uint32_t rate) {
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  const std::string samples(4000, '\x10');
  std::string fmt = u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
  std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(static_cast<uint32_t>(samples.size())) + samples;
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

// A rate of millions of samples a second is damage: such a stream is not
// played (its resampler alone took seconds to build), an ordinary one is.
TEST(MediaPlayer, AudioOfAnAbsurdSampleRateIsRefused) {
  const struct {
    uint32_t rate;
    bool played;
  } rows[] = {{22050, true}, {384000, true}, {384001, false}, {100707396, false}};
  kqtest::TempDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rate);
    const std::string path = dir.Join("tone" + std::to_string(row.rate) + ".wav");
    ASSERT_TRUE(kqtest::WriteFileBytes(path, WavBytes(row.rate)));
    auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudio);
    EXPECT_EQ(player != nullptr && player->HasAudio(), row.played);
  }
}

}  // namespace
