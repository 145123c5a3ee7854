// The host's player over clips written by the test encoder with the linked
// libraries: both streams timed from the file's start, streams the probe
// meets late, a looping transport stream's first pictures, every container
// the libraries read, the box of an anamorphic or turned movie, and a movie
// whose pictures nobody takes keeping its sound. The clock is injected, or
// it is the manual mixer's samples pulled by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_audio.h"
#include "host/host_media_encoder.h"
#include "host/host_media_player.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/wait_for.h"

namespace {

using host::test::TestClipSpec;
using kqtest::WaitFor;

int64_t gNow = 0;

class MediaTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 0;
    host::SetMediaClock([] { return gNow; });
  }
  void TearDown() override { host::SetMediaClock(nullptr); }
  kqtest::TempDir dir;
};

std::vector<uint8_t> ToBgra(const std::vector<uint8_t>& bgr) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bgr.size(); i += 3) out.insert(out.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 255});
  return out;
}

// What the manual mixer plays of a player: every sample the player hands
// over, pulled a block at a time once it is queued, so that no block is cut
// short by a decoder that has not caught up.
struct Heard {
  int64_t pulled = 0;      // frames pulled from the mixer
  int64_t firstSound = -1;  // the first frame that was not silent
  int64_t sounding = 0;    // frames that were not silent
};

Heard PullToTheEnd(host::SoundManager& manager, host::MediaPlayer& player, int64_t limitFrames) {
  constexpr int32_t kBlock = 441;
  Heard heard;
  std::vector<int16_t> out(kBlock * 2);
  while (heard.pulled < limitFrames) {
    if (!WaitFor([&] { return player.AudioFramesAhead() >= kBlock || player.AudioAllQueued(); })) break;
    if (player.AudioFramesAhead() == 0) break;  // the end
    manager.Pull(out.data(), kBlock);
    for (int32_t i = 0; i < kBlock; ++i) {
      if (out[static_cast<size_t>(i) * 2] != 0) {
        if (heard.firstSound < 0) heard.firstSound = heard.pulled + i;
        ++heard.sounding;
      }
    }
    heard.pulled += kBlock;
  }
  return heard;
}

TestClipSpec Clip(const std::string& container, const std::string& video, const std::string& audio) {
  TestClipSpec spec;
  spec.container = container;
  spec.videoCodec = video;
  spec.audioCodec = audio;
  spec.width = 64;
  spec.height = 48;
  spec.fps = 25;
  spec.frames = 25;
  spec.audioSeconds = 1.0;
  return spec;
}

bool EncodersPresent(const TestClipSpec& spec, std::string* missing) {
  for (const std::string& name : {spec.videoCodec, spec.audioCodec}) {
    if (!host::test::HasEncoder(name)) {
      *missing = name;
      return false;
    }
  }
  return true;
}

// A stream that starts 2 s after the other waits for its time: the audio
// begins with silence, the pictures with their first one held, both timed
// from the file's start.
TEST_F(MediaTimingTest, TheLaterStreamWaitsForItsTime) {
  const struct {
    const char* what;
    const char* container;
    const char* video;
    const char* audio;
    bool audioLate;
  } rows[] = {
      {"mp4, audio late", "mp4", "mpeg4", "aac", true},
      {"mp4, video late", "mp4", "mpeg4", "aac", false},
      {"mpegts, audio late", "mpegts", "mpeg2video", "mp2", true},
      {"mpegts, video late", "mpegts", "mpeg2video", "mp2", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TestClipSpec spec = Clip(row.container, row.video, row.audio);
    (row.audioLate ? spec.audioStartSeconds : spec.videoStartSeconds) = 2.0;
    const std::string path = dir.Join(std::string("late.") + row.container);
    ASSERT_TRUE(host::test::WriteTestClip(path, spec));
    auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
    ASSERT_NE(manager, nullptr);
    auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->HasAudio());
    ASSERT_TRUE(player->HasVideo());
    const host::MediaFrame* first = player->CurrentFrame();
    ASSERT_NE(first, nullptr);
    // The first picture is due at the video's start; before it, it is held.
    EXPECT_NEAR(first->ptsMicroseconds, row.audioLate ? 0 : 2000000, 60000);
    player->Start();
    const Heard heard = PullToTheEnd(*manager, *player, 10 * host::kMixRate);
    // The sound comes at the audio's start, and all of it.
    EXPECT_NEAR(heard.firstSound, row.audioLate ? 2 * host::kMixRate : 0, host::kMixRate * 6 / 100);
    EXPECT_GE(heard.sounding, host::kMixRate * 98 / 100);
    player.reset();
    manager.reset();
  }
}

// A transport stream whose one stream comes 5 s ahead of the other in the
// file: the probe meets the other late, and both still play.
TEST_F(MediaTimingTest, AStreamMetFarIntoTheFileIsPlayed) {
  for (const double ahead : {5.0, -5.0}) {
    SCOPED_TRACE(ahead > 0 ? "video ahead" : "audio ahead");
    TestClipSpec spec = Clip("mpegts", "mpeg2video", "mp2");
    spec.frames = 200;
    spec.audioSeconds = 8.0;
    spec.videoAheadSeconds = ahead;
    const std::string path = dir.Join("ahead.ts");
    ASSERT_TRUE(host::test::WriteTestClip(path, spec));
    auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
    ASSERT_NE(manager, nullptr);
    auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->HasAudio());
    EXPECT_TRUE(player->HasVideo());
    EXPECT_EQ(player->Width(), 64);
    EXPECT_EQ(player->Height(), 48);
    player->Start();
    const Heard heard = PullToTheEnd(*manager, *player, 12 * host::kMixRate);
    EXPECT_LT(heard.firstSound, host::kMixRate / 10);
    EXPECT_GE(heard.sounding, host::kMixRate * 79 / 10);
    // After the sound the clock runs on to the last picture's end.
    gNow += 1000000;
    EXPECT_TRUE(WaitFor([&] { return player->IsDone(); }));
    const host::MediaFrame* last = player->CurrentFrame();
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->ptsMicroseconds, 199 * 40000, 60000);
    player.reset();
    manager.reset();
  }
}

// The pictures of one pass, stepped through by the clock one at a time.
std::vector<int64_t> PlayPass(host::MediaPlayer& player, int32_t frames, std::vector<uint8_t>* firstPicture) {
  std::vector<int64_t> shown;
  const int64_t start = gNow;
  for (int32_t i = 0; i < frames; ++i) {
    gNow = start + int64_t{i} * 40000;
    const host::MediaFrame* frame = nullptr;
    WaitFor([&] {
      frame = player.CurrentFrame();
      return frame != nullptr && std::llabs(frame->ptsMicroseconds - int64_t{i} * 40000) < 20000;
    });
    if (frame == nullptr) break;
    if (i == 0 && firstPicture != nullptr) *firstPicture = frame->bgra;
    if (shown.empty() || frame->ptsMicroseconds != shown.back()) shown.push_back(frame->ptsMicroseconds);
  }
  gNow = start + int64_t{frames} * 40000;
  WaitFor([&] { return player.IsDone(); });
  return shown;
}

// An h264 transport stream with groups of 25 pictures loops whole: each
// pass after a rewind begins with the first pass's first picture.
TEST_F(MediaTimingTest, ALoopingTransportStreamKeepsItsFirstPictures) {
  TestClipSpec spec = Clip("mpegts", "libx264", "mp2");
  spec.audioSeconds = 0;
  spec.frames = 60;
  spec.gopSize = 25;
  std::string missing;
  if (!EncodersPresent(spec, &missing)) GTEST_SKIP() << "the linked libavcodec has no " << missing << " encoder";
  const std::string path = dir.Join("loop.ts");
  ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
  ASSERT_NE(player, nullptr);
  player->Start();
  std::vector<uint8_t> firstPicture;
  const std::vector<int64_t> first = PlayPass(*player, spec.frames, &firstPicture);
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first.front(), 0);
  for (int pass = 2; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(player->IsDone());
    player->Rewind();
    std::vector<uint8_t> picture;
    const std::vector<int64_t> again = PlayPass(*player, spec.frames, &picture);
    EXPECT_EQ(again, first);
    EXPECT_EQ(picture, firstPicture);
  }
}

struct ContainerRow {
  const char* name;  // the file written
  const char* container;
  const char* video;  // "" for none
  const char* audio;  // "" for none
  int32_t audioRate;
};

void PrintTo(const ContainerRow& row, std::ostream* out) { *out << row.name; }

class ContainerTest : public ::testing::TestWithParam<ContainerRow> {};

// Each container and codec pair the libraries read, written and played.
TEST_P(ContainerTest, Plays) {
  const ContainerRow& row = GetParam();
  TestClipSpec spec;
  spec.container = row.container;
  spec.videoCodec = row.video;
  spec.audioCodec = row.audio;
  spec.audioRate = row.audioRate;
  if (*row.video != 0) {
    spec.width = 64;
    spec.height = 48;
    spec.frames = 10;
  }
  if (*row.audio != 0) spec.audioSeconds = 0.5;
  for (const char* name : {row.video, row.audio}) {
    if (*name != 0 && !host::test::HasEncoder(name)) {
      GTEST_SKIP() << "the linked libavcodec has no " << name << " encoder";
    }
  }
  kqtest::TempDir dir;
  const std::string path = dir.Join(row.name);
  ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  const std::string bytes = kqtest::ReadFileBytes(path);
  EXPECT_EQ(host::DecodeMediaInMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64, 2000000,
                                      5000000),
            spec.frames);
  auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->HasAudio(), spec.audioSeconds > 0);
  EXPECT_EQ(player->HasVideo(), spec.frames > 0);
  if (spec.frames > 0) {
    EXPECT_EQ(player->Width(), 64);
    EXPECT_EQ(player->Height(), 48);
  }
  if (spec.audioSeconds > 0) {
    auto music = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudio);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->HasAudio());
  }
}

INSTANTIATE_TEST_SUITE_P(
    MediaTiming, ContainerTest,
    ::testing::Values(ContainerRow{"clip.mkv", "matroska", "mpeg4", "flac", 44100},
                      ContainerRow{"vp8.webm", "webm", "libvpx", "libvorbis", 44100},
                      ContainerRow{"vp9.webm", "webm", "libvpx-vp9", "libopus", 48000},
                      ContainerRow{"clip.ogv", "ogg", "libtheora", "libvorbis", 44100},
                      ContainerRow{"tone.flac", "flac", "", "flac", 44100},
                      ContainerRow{"tone.aac", "adts", "", "aac", 44100},
                      ContainerRow{"clip.nut", "nut", "rawvideo", "pcm_s16le", 44100}),
    [](const ::testing::TestParamInfo<ContainerRow>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == '.') c = '_';
      }
      return name;
    });

// The box is the size the movie is shown at: the sample aspect stretches
// it, a quarter turn swaps its sides and turns the pictures.
TEST_F(MediaTimingTest, TheBoxIsTheShownSize) {
  TestClipSpec anamorphic = Clip("mov", "rawvideo", "");
  anamorphic.audioSeconds = 0;
  anamorphic.width = 90;
  anamorphic.height = 60;
  anamorphic.frames = 2;
  anamorphic.aspectNum = 32;
  anamorphic.aspectDen = 27;
  const std::string wide = dir.Join("wide.mov");
  ASSERT_TRUE(host::test::WriteTestClip(wide, anamorphic));
  auto player = host::MediaPlayer::OpenFile(wide, host::MediaKind::kAudioAndVideo);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Width(), 107);  // 90 × 32 / 27, rounded
  EXPECT_EQ(player->Height(), 60);
  const host::MediaFrame* frame = player->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 90);  // the picture as coded, stretched into the box

  TestClipSpec turned = Clip("mov", "rawvideo", "");
  turned.audioSeconds = 0;
  turned.frames = 2;
  turned.rotationDegrees = 90;  // a quarter turn clockwise
  const std::string upright = dir.Join("turned.mov");
  ASSERT_TRUE(host::test::WriteTestClip(upright, turned));
  player = host::MediaPlayer::OpenFile(upright, host::MediaKind::kAudioAndVideo);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Width(), 48);
  EXPECT_EQ(player->Height(), 64);
  frame = player->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->width, 48);
  ASSERT_EQ(frame->height, 64);
  const std::vector<uint8_t> coded = ToBgra(host::test::TestClipPicture(turned, 0));
  // The coded picture's bottom-left corner is the shown picture's top-left.
  for (int32_t y = 0; y < 64; y += 7) {
    for (int32_t x = 0; x < 48; x += 5) {
      const size_t shown = (static_cast<size_t>(y) * 48 + x) * 4;
      const size_t from = (static_cast<size_t>(47 - x) * 64 + y) * 4;
      ASSERT_EQ(frame->bgra[shown], coded[from]) << x << "," << y;
      ASSERT_EQ(frame->bgra[shown + 1], coded[from + 1]) << x << "," << y;
    }
  }
}

// Pictures nobody takes (a menu open over a one-shot movie) neither stop
// nor end the sound: the read-ahead of pictures fills past its bound of
// 32 MiB (raw 640 × 480 pictures, 0.9 MB each) and the sound plays to its
// end, the pictures passed by the clock given way.
TEST_F(MediaTimingTest, PicturesNotTakenKeepTheSoundToItsEnd) {
  TestClipSpec spec = Clip("avi", "rawvideo", "pcm_s16le");
  spec.width = 640;
  spec.height = 480;
  spec.fps = 10;
  spec.frames = 50;
  spec.audioSeconds = 5.0;
  const std::string path = dir.Join("big.avi");
  ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
  ASSERT_NE(manager, nullptr);
  auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
  ASSERT_NE(player, nullptr);
  player->Start();
  Heard heard;
  constexpr int32_t kBlock = 441;
  std::vector<int16_t> out(kBlock * 2);
  // Only the sound is pulled; no picture is asked for until it has played.
  while (heard.pulled < 5 * host::kMixRate) {
    ASSERT_TRUE(WaitFor([&] { return player->AudioFramesAhead() >= kBlock; }))
        << "the sound stopped after " << heard.pulled << " frames";
    manager->Pull(out.data(), kBlock);
    for (int32_t i = 0; i < kBlock; ++i) heard.sounding += out[static_cast<size_t>(i) * 2] != 0 ? 1 : 0;
    heard.pulled += kBlock;
  }
  EXPECT_EQ(heard.sounding, 5 * host::kMixRate);
  EXPECT_TRUE(WaitFor([&] { return player->IsDone(); }));
  ASSERT_NE(player->CurrentFrame(), nullptr);
  EXPECT_EQ(player->CurrentFrame()->ptsMicroseconds, 4900000);
  player.reset();
  manager.reset();
}

}  // namespace
