// The host's player over clips written by the test encoder with the linked
// libraries: both streams timed from the file's start, streams the probe
// meets late, sound stamped over what was already played, a looping
// transport stream's first pictures, every container the libraries read, the
// box of an anamorphic or turned movie, and a movie whose pictures nobody
// takes keeping its sound. The clock is injected, or
// it is the manual mixer's samples pulled by the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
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
  // The longest silence between two sounds: its first frame and its length.
  int64_t quietAt = -1;
  int64_t quietFrames = 0;
  int64_t lastSound = -1;  // the last frame that was not silent
  int64_t loud = 0;  // frames louder than the pull was told to count
};

Heard PullToTheEnd(host::SoundManager& manager, host::MediaPlayer& player, int64_t limitFrames,
                   int32_t loudAbove = INT16_MAX) {
  constexpr int32_t kBlock = 441;
  Heard heard;
  std::vector<int16_t> out(kBlock * 2);
  int64_t& lastSound = heard.lastSound;
  while (heard.pulled < limitFrames) {
    if (!WaitFor([&] { return player.AudioFramesAhead() >= kBlock || player.AudioAllQueued(); })) break;
    if (player.AudioFramesAhead() == 0) break;  // the end
    manager.Pull(out.data(), kBlock);
    for (int32_t i = 0; i < kBlock; ++i) {
      if (out[static_cast<size_t>(i) * 2] != 0) {
        const int64_t at = heard.pulled + i;
        if (heard.firstSound < 0) heard.firstSound = at;
        if (lastSound >= 0 && at - lastSound - 1 > heard.quietFrames) {
          heard.quietAt = lastSound + 1;
          heard.quietFrames = at - lastSound - 1;
        }
        lastSound = at;
        ++heard.sounding;
        if (std::abs(out[static_cast<size_t>(i) * 2]) > loudAbove) ++heard.loud;
      }
    }
    heard.pulled += kBlock;
  }
  return heard;
}

// A clip written by the test encoder and opened for its sound and pictures,
// with the manual mixer that plays its sound.
struct HeardClip {
  std::unique_ptr<host::SoundManager> manager;
  std::unique_ptr<host::MediaPlayer> player;
};

void WriteAndOpen(const std::string& path, const TestClipSpec& spec, HeardClip& out) {
  ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  out.manager = host::SoundManager::Open(host::AudioOutput::kManual);
  ASSERT_NE(out.manager, nullptr);
  out.player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
  ASSERT_NE(out.player, nullptr);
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
    double late;  // seconds
  } rows[] = {
      {"mp4, audio late", "mp4", "mpeg4", "aac", true, 2.0},
      {"mp4, video late", "mp4", "mpeg4", "aac", false, 2.0},
      {"mpegts, audio late", "mpegts", "mpeg2video", "mp2", true, 2.0},
      {"mpegts, video late", "mpegts", "mpeg2video", "mp2", false, 2.0},
      // Sound first met after the probe has read its 5 s of pictures: the
      // probe gives its stream the pictures' start.
      {"mpegts, audio 8 s late", "mpegts", "mpeg2video", "mp2", true, 8.0},
      {"mpeg-ps, audio 8 s late", "mpeg", "mpeg1video", "mp2", true, 8.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TestClipSpec spec = Clip(row.container, row.video, row.audio);
    (row.audioLate ? spec.audioStartSeconds : spec.videoStartSeconds) = row.late;
    if (row.late > 5.0) spec.frames = 250;  // pictures from 0 s to 10 s
    const std::string path = dir.Join(std::string("late.") + row.container);
    HeardClip clip;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(path, spec, clip));
    auto& manager = clip.manager;
    auto& player = clip.player;
    ASSERT_TRUE(player->HasAudio());
    ASSERT_TRUE(player->HasVideo());
    const host::MediaFrame* first = player->CurrentFrame();
    ASSERT_NE(first, nullptr);
    // The first picture is due at the video's start; before it, it is held.
    EXPECT_NEAR(first->ptsMicroseconds, row.audioLate ? 0 : row.late * 1000000, 60000);
    player->Start();
    const Heard heard = PullToTheEnd(*manager, *player, 12 * host::kMixRate);
    // The sound comes at the audio's start, and all of it.
    EXPECT_NEAR(heard.firstSound, row.audioLate ? row.late * host::kMixRate : 0, host::kMixRate * 6 / 100);
    EXPECT_GE(heard.sounding, host::kMixRate * 98 / 100);
    player.reset();
    manager.reset();
  }
}

// The clips of the tests of sound joined inside a movie: 3 s of sound in 5 s
// of pictures, joined at 1 s, in containers that keep each stretch's stamps.
struct JoinedSoundClip {
  const char* what;
  const char* extension;
  const char* container;
  const char* video;
  const char* audio;
  int32_t frameSamples;  // the encoder's audio frame
};
constexpr JoinedSoundClip kJoinedSoundClips[] = {
    {"matroska, flac", ".mkv", "matroska", "mpeg4", "flac", 4608},
    {"mpegts, mp2", ".ts", "mpegts", "mpeg2video", "mp2", 1152},
};

// Writes the clip with the join the caller sets, plays it to its end and
// tells what was heard (samples above `loud` counted as loud).
template <class Join>
void HearJoined(const JoinedSoundClip& row, const kqtest::TempDir& dir, const std::string& kind, Join join, int32_t loud,
                Heard* heard) {
  TestClipSpec spec = Clip(row.container, row.video, row.audio);
  spec.frames = 125;  // 5 s of pictures
  spec.audioSeconds = 3.0;
  spec.audioGapAtSeconds = 1.0;
  join(spec);
  HeardClip clip;
  ASSERT_NO_FATAL_FAILURE(WriteAndOpen(dir.Join(kind + row.extension), spec, clip));
  clip.player->Start();
  *heard = PullToTheEnd(*clip.manager, *clip.player, 8 * host::kMixRate, loud);
  clip.player.reset();
  clip.manager.reset();
}

// A 2 s gap inside the sound stays a gap: the sound after it plays at its own
// time, not 2 s early, and none of it is lost.
TEST_F(MediaTimingTest, AGapInsideTheSoundIsSilence) {
  for (const JoinedSoundClip& row : kJoinedSoundClips) {
    SCOPED_TRACE(row.what);
    Heard heard;
    ASSERT_NO_FATAL_FAILURE(HearJoined(
        row, dir, "gap", [](TestClipSpec& spec) { spec.audioGapSeconds = 2.0; }, INT16_MAX, &heard));
    EXPECT_LT(heard.firstSound, host::kMixRate / 100);
    // The gap begins at the end of the encoder's frame holding the first
    // second's end (flac frames are 4608 samples long, mp2 ones 1152).
    EXPECT_GE(heard.quietAt, host::kMixRate - 50);
    EXPECT_LE(heard.quietAt, host::kMixRate + 4608);
    EXPECT_NEAR(heard.quietFrames, 2 * host::kMixRate, host::kMixRate * 3 / 100);
    EXPECT_GE(heard.sounding, host::kMixRate * 298 / 100);
    EXPECT_NEAR(heard.pulled, 5 * host::kMixRate, host::kMixRate * 5 / 100);
  }
}

// Sound whose stamps step back 0.5 s at 1 s, as where two recordings were
// joined, is placed by its stamps: the stretch stamped over what was played
// is dropped, and the rest plays at its own time, not 0.5 s late. The
// dropped stretch is louder than the rest, so that hearing it, or hearing it
// added to what it overlaps, shows.
TEST_F(MediaTimingTest, SoundStampedOverWhatWasPlayedIsDropped) {
  for (const JoinedSoundClip& row : kJoinedSoundClips) {
    SCOPED_TRACE(row.what);
    Heard heard;
    // Louder than the ordinary level (0.25) can ring to, short of the overlap's (0.5).
    ASSERT_NO_FATAL_FAILURE(HearJoined(
        row, dir, "overlap",
        [](TestClipSpec& spec) {
          spec.audioOverlapSeconds = 0.5;
          spec.audioOverlapLevel = 0.5;
        },
        3 * 32767 / 8, &heard));
    const int64_t frame = row.frameSamples;
    EXPECT_LT(heard.firstSound, host::kMixRate / 100);
    // The sound is 2.5 s long without the overlap, and goes on to its end,
    // padded to a whole encoder frame.
    EXPECT_GE(heard.sounding, host::kMixRate * 5 / 2 - frame);
    EXPECT_LE(heard.sounding, host::kMixRate * 5 / 2 + frame);
    EXPECT_GE(heard.lastSound, host::kMixRate * 5 / 2 - frame);
    EXPECT_LE(heard.lastSound, host::kMixRate * 5 / 2 + frame);
    // At most what a frame overlapping the sound before, dropped whole, leaves.
    EXPECT_LE(heard.quietFrames, frame);
    EXPECT_LE(heard.loud, host::kMixRate / 100) << "the overlapped stretch was heard";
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
    HeardClip clip;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(path, spec, clip));
    auto& manager = clip.manager;
    auto& player = clip.player;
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

// The pictures of one pass, stepped through by the clock one at a time: the
// time and the picture of each one shown.
struct Pass {
  std::vector<int64_t> times;
  std::vector<std::vector<uint8_t>> pictures;
};

// The pictures are due from offset on (an MPEG program stream's sound may
// begin a little before its first picture).
Pass PlayPass(host::MediaPlayer& player, int32_t frames, int64_t offset) {
  Pass pass;
  const int64_t start = gNow;
  for (int32_t i = 0; i < frames; ++i) {
    const int64_t due = offset + int64_t{i} * 40000;
    gNow = start + due;
    const host::MediaFrame* frame = nullptr;
    // A picture that never comes ends the pass (the test then fails).
    if (!WaitFor([&] {
          frame = player.CurrentFrame();
          return frame != nullptr && std::llabs(frame->ptsMicroseconds - due) < 20000;
        })) {
      break;
    }
    if (pass.times.empty() || frame->ptsMicroseconds != pass.times.back()) {
      pass.times.push_back(frame->ptsMicroseconds);
      pass.pictures.push_back(frame->bgra);
    }
  }
  gNow = start + offset + int64_t{frames} * 40000;
  WaitFor([&] { return player.IsDone(); });
  return pass;
}

// A looping movie plays every picture of each pass: an MPEG program stream
// whose first sound packet lies past its first pictures, and h264 transport
// streams, with sound and without. Each pass after a rewind shows the first
// pass's pictures, from the first.
TEST_F(MediaTimingTest, ALoopKeepsEveryPictureOfEachPass) {
  const struct {
    const char* what;
    const char* file;
    const char* container;
    const char* video;
    const char* audio;  // "" for none
    int32_t width, height;
  } rows[] = {
      // Pictures of more than a pack's 2048 bytes: the demuxer gives the
      // sound packet of the second pack before the first picture is whole.
      {"program stream, mpeg-1 and mp2", "loop.mpg", "mpeg", "mpeg1video", "mp2", 320, 240},
      {"transport stream, h264 and mp2", "loop.ts", "mpegts", "libx264", "mp2", 64, 48},
      {"transport stream, h264 alone", "alone.ts", "mpegts", "libx264", "", 64, 48},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TestClipSpec spec = Clip(row.container, row.video, row.audio);
    spec.width = row.width;
    spec.height = row.height;
    spec.frames = 60;
    spec.gopSize = 25;
    spec.audioSeconds = *row.audio != 0 ? 2.4 : 0.0;
    if (!host::test::HasEncoder(row.video) || (*row.audio != 0 && !host::test::HasEncoder(row.audio))) {
      GTEST_SKIP() << "the linked libavcodec lacks an encoder of " << row.what;
    }
    const std::string path = dir.Join(row.file);
    ASSERT_TRUE(host::test::WriteTestClip(path, spec));
    auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->HasAudio(), *row.audio != 0);
    gNow = 0;
    player->Start();
    // The first picture shows from the first look.
    ASSERT_NE(player->CurrentFrame(), nullptr);
    const int64_t offset = player->CurrentFrame()->ptsMicroseconds;
    const Pass first = PlayPass(*player, spec.frames, offset);
    ASSERT_EQ(first.times.size(), 60u);
    EXPECT_LT(first.times.front(), 40000);
    EXPECT_EQ(first.pictures.front().size(), size_t{4} * row.width * row.height);
    for (int pass = 2; pass <= 3; ++pass) {
      SCOPED_TRACE(pass);
      ASSERT_TRUE(player->IsDone());
      player->Rewind();
      const Pass again = PlayPass(*player, spec.frames, offset);
      EXPECT_EQ(again.times, first.times);
      EXPECT_TRUE(again.pictures == first.pictures);
    }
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

  // A picture whose sides are no multiple of the turn's blocks, turned by
  // each quarter: every shown pixel is the coded one it comes from.
  for (const int32_t degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    TestClipSpec turned = Clip("mov", "rawvideo", "");
    turned.audioSeconds = 0;
    turned.width = 150;
    turned.height = 70;
    turned.frames = 2;
    turned.rotationDegrees = degrees;  // clockwise
    const std::string path = dir.Join("turned.mov");
    ASSERT_TRUE(host::test::WriteTestClip(path, turned));
    player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
    ASSERT_NE(player, nullptr);
    const int32_t w = degrees == 180 ? 150 : 70, h = degrees == 180 ? 70 : 150;
    EXPECT_EQ(player->Width(), w);
    EXPECT_EQ(player->Height(), h);
    frame = player->CurrentFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width, w);
    ASSERT_EQ(frame->height, h);
    const std::vector<uint8_t> coded = ToBgra(host::test::TestClipPicture(turned, 0));
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // Clockwise by 90 the coded bottom-left corner comes to the top-left.
        int32_t cx = y, cy = 69 - x;
        if (degrees == 180) {
          cx = 149 - x;
          cy = 69 - y;
        } else if (degrees == 270) {
          cx = 149 - y;
          cy = x;
        }
        const size_t shown = (static_cast<size_t>(y) * w + x) * 4;
        const size_t from = (static_cast<size_t>(cy) * 150 + cx) * 4;
        ASSERT_EQ(std::vector<uint8_t>(frame->bgra.begin() + shown, frame->bgra.begin() + shown + 4),
                  std::vector<uint8_t>(coded.begin() + from, coded.begin() + from + 4))
            << x << "," << y;
      }
    }
  }
}

// A sound that stalls (its output took more than was decoded, as when the
// decoding falls behind) holds the clock: however long the stall lasts by
// the wall clock, the sound goes on where it stopped and none of it is
// passed over, and the clock is the sound heard.
TEST_F(MediaTimingTest, AStalledSoundGoesOnWhereItStopped) {
  TestClipSpec spec = Clip("avi", "rawvideo", "pcm_s16le");
  spec.frames = 75;
  spec.audioSeconds = 3.0;
  const std::string path = dir.Join("stall.avi");
  HeardClip clip;
  ASSERT_NO_FATAL_FAILURE(WriteAndOpen(path, spec, clip));
  auto& manager = clip.manager;
  auto& player = clip.player;
  player->Start();
  int64_t sounding = 0;
  auto pull = [&](int32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    manager->Pull(out.data(), frames);
    for (int32_t i = 0; i < frames; ++i) sounding += out[static_cast<size_t>(i) * 2] != 0 ? 1 : 0;
  };
  constexpr int32_t kBlock = 441;
  for (int32_t heard = 0; heard < host::kMixRate; heard += kBlock) {
    ASSERT_TRUE(WaitFor([&] { return player->AudioFramesAhead() >= kBlock; }));
    pull(kBlock);
  }
  // More than the output holds: the sound runs dry, then 5 s pass.
  pull(host::AudioStream::kCapacity * 2);
  const int64_t stalledAt = player->PositionMicroseconds();
  gNow += 5000000;
  EXPECT_EQ(player->PositionMicroseconds(), stalledAt);
  while (true) {
    ASSERT_TRUE(WaitFor([&] { return player->AudioFramesAhead() >= kBlock || player->AudioAllQueued(); }));
    if (player->AudioFramesAhead() == 0) break;
    pull(kBlock);
  }
  EXPECT_GE(sounding, 3 * host::kMixRate - kBlock);
  // The clock is the sound heard, to its end, and the movie ends there.
  EXPECT_EQ(player->PositionMicroseconds(), 3000000);
  EXPECT_TRUE(WaitFor([&] { return player->IsDone(); }));
  player.reset();
  manager.reset();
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
  HeardClip clip;
  ASSERT_NO_FATAL_FAILURE(WriteAndOpen(path, spec, clip));
  auto& manager = clip.manager;
  auto& player = clip.player;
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
