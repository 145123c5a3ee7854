// Music: volumes, the track's states, the names tried in each place, plugins,
// resuming by name, looping, and music without an audio output.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "host/host_audio.h"
#include "host/host_media_player.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"
#include "tests/fixtures/wait_for.h"
#include "tests/media/media_test_support.h"

namespace {

using mediatest::MediaTest;

using kqtest::WaitFor;

class MusicTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    InitSound(NativeHandles{});
    InitMusic();
  }
  void TearDown() override {
    ShutdownMusic();
    MediaTest::TearDown();
  }
  // A track (AIFF data under any name: the player looks at the bytes).
  void WriteTrack(const std::string& relative, int16_t value = 1000, int32_t frames = 4410) {
    ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join(relative), kqtest::BuildAiff(Constant(value, frames))));
  }
};

TEST(MusicVolume, PlayerVolumes) {
  const std::pair<int32_t, int32_t> cases[] = {{100, 256}, {50, 128}, {1, 2}, {40, 102}, {70, 179}, {0, 0}};
  for (auto [volume, player] : cases) EXPECT_EQ(MusicPlayerVolume(volume), player) << volume;
}

TEST_F(MusicTest, VolumeIsClampedStopsAtZeroAndStartsOnTheWayUp) {
  WriteTrack("Music/a.aiff");
  SetMusicVolume(150);
  EXPECT_EQ(gMusicVolume, 100);
  SetMusicVolume(-5);
  EXPECT_EQ(gMusicVolume, 0);
  // Volume 0 at the start: the track is current but silent.
  PlayMusicByName("a");
  ASSERT_NE(gCurrentMusic, nullptr);
  EXPECT_FALSE(gCurrentMusic->playing);
  EXPECT_EQ(GetMusicName(), "");
  SetMusicVolume(40);
  EXPECT_TRUE(gCurrentMusic->playing);
  EXPECT_EQ(GetMusicName(), "a");
  StopCurrentMusic();
  EXPECT_NE(gCurrentMusic, nullptr);
  EXPECT_EQ(GetMusicName(), "");
  SetMusicVolume(70);  // not from 0: a stopped track stays stopped
  EXPECT_FALSE(gCurrentMusic->playing);
  SetMusicVolume(0);
  SetMusicVolume(70);
  EXPECT_TRUE(gCurrentMusic->playing);
  SetMusicVolume(0);
  EXPECT_FALSE(gCurrentMusic->playing);
}

TEST_F(MusicTest, BackgroundStopsAndResumesOnlyWhatPlayed) {
  WriteTrack("Music/a.aiff");
  WriteTrack("Music/b.aiff");
  PlayMusicByName("a");
  ASSERT_TRUE(gCurrentMusic->playing);
  SetMusicInBackground(true);
  EXPECT_TRUE(IsMusicInBackground());
  EXPECT_FALSE(gCurrentMusic->playing);
  EXPECT_FALSE(gCurrentMusic->movie->IsPlaying());
  EXPECT_EQ(GetMusicName(), "");
  SetMusicInBackground(false);
  EXPECT_TRUE(gCurrentMusic->playing);
  EXPECT_TRUE(gCurrentMusic->movie->IsPlaying());

  StopCurrentMusic();
  SetMusicInBackground(true);
  SetMusicInBackground(false);
  EXPECT_FALSE(gCurrentMusic->playing);

  // A new track asked for in the background starts on return.
  SetMusicInBackground(true);
  PlayMusicByName("b");
  ASSERT_NE(gCurrentMusic, nullptr);
  EXPECT_EQ(gCurrentMusic->name, "b");
  EXPECT_FALSE(gCurrentMusic->movie->IsPlaying());
  SetMusicInBackground(false);
  EXPECT_TRUE(gCurrentMusic->playing);
}

TEST_F(MusicTest, NamesTriedInEachPlacePluginsFirst) {
  // In one place the first name that opens wins, in the order B, B.aiff, B.mp3, B.mov, B.mpg.
  WriteTrack("Music/B.mpg");
  PlayMusicByName("B");
  ASSERT_NE(gCurrentMusic, nullptr);
  EXPECT_EQ(gCurrentMusic->file, dir.Join("Music/B.mpg"));
  WriteTrack("Music/B.mov");
  WriteTrack("Music/C.mp3");
  WriteTrack("Music/C.mov");
  PlayMusicByName("C");
  EXPECT_EQ(gCurrentMusic->file, dir.Join("Music/C.mp3"));
  WriteTrack("Music/D");
  WriteTrack("Music/D.aiff");
  PlayMusicByName("D");
  EXPECT_EQ(gCurrentMusic->file, dir.Join("Music/D"));

  // A plugin's track before the scenario's; plugins in their order.
  WriteTrack("Plugins/P1/Music/E.mov");
  WriteTrack("Plugins/P2/Music/E.aiff");
  WriteTrack("Music/E.aiff");
  SetPluginsEnabled(true);
  gActivePluginNames = {"P1", "P2"};
  PlayMusicByName("E");
  EXPECT_EQ(gCurrentMusic->file, dir.Join("Plugins/P1/Music/E.mov"));
  ShutdownMusic();
  gActivePluginNames = {"P2", "P1"};
  PlayMusicByName("E");
  EXPECT_EQ(gCurrentMusic->file, dir.Join("Plugins/P2/Music/E.aiff"));

  // Nothing found anywhere: no track, no music.
  PlayMusicByName("missing");
  EXPECT_EQ(gCurrentMusic, nullptr);
}

TEST_F(MusicTest, StemRule) {
  struct Case {
    const char* request;
    const char* file;
  };
  const Case cases[] = {
      {"a", "a.aiff"},
      {"a.b", "a.aiff"},
      {"x.aiff", "x.aiff.mp3"},  // an extension of four letters is kept
      {"d.x/f", "d.x/f.mov"},    // a dot in a folder is no extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ShutdownMusic();
    WriteTrack(std::string("Music/") + c.file);
    EXPECT_EQ(PlayMusic(GetMusicPath(c.request)), 0);
    ASSERT_NE(gCurrentMusic, nullptr);
    EXPECT_EQ(gCurrentMusic->file, dir.Join(std::string("Music/") + c.file));
  }
  EXPECT_EQ(OpenMusicTrack("abc"), nullptr);
}

TEST_F(MusicTest, TheSameNameResumesEvenFromAnotherFolder) {
  WriteTrack("Plugins/P/Music/a.aiff");
  WriteTrack("Music/a.aiff");
  SetPluginsEnabled(true);
  gActivePluginNames = {"P"};
  PlayMusicByName("a");
  MusicTrack* first = gCurrentMusic;
  ASSERT_NE(first, nullptr);
  StopCurrentMusic();
  EXPECT_EQ(PlayMusic(GetMusicPath("a")), 0);
  EXPECT_EQ(gCurrentMusic, first);
  EXPECT_TRUE(first->playing);
}

TEST_F(MusicTest, ATrackLoopsAtItsEnd) {
  WriteTrack("Music/loop.aiff", 2000, 441);
  PlayMusicByName("loop");
  ASSERT_NE(gCurrentMusic, nullptr);
  host::MediaPlayer& player = *gCurrentMusic->movie;
  std::vector<int16_t> out(2 * 1000);
  ASSERT_TRUE(WaitFor([&] {
    gSoundManager->Pull(out.data(), 1000);
    return player.IsDone();
  }));
  IdleMusic();
  EXPECT_FALSE(player.IsDone());
  EXPECT_TRUE(gCurrentMusic->playing);
  bool heard = false;
  ASSERT_TRUE(WaitFor([&] {
    gSoundManager->Pull(out.data(), 10);
    heard = out[0] == 2000;
    return heard;
  }));
}

// A looped track sounds as in any music player: the next pass follows the
// last sample of the one before, whenever the loop's idle call comes.
TEST_F(MusicTest, LoopsJoinWithoutSilence) {
  constexpr int32_t kChunk = 441;
  WriteTrack("Music/loop.aiff", 2000, kChunk * 10);
  PlayMusicByName("loop");
  ASSERT_NE(gCurrentMusic, nullptr);
  host::MediaPlayer& player = *gCurrentMusic->movie;
  std::vector<int16_t> out(2 * kChunk);
  int32_t silent = 0;
  int32_t passes = 0;
  for (int32_t chunk = 0; chunk < 35; ++chunk) {
    // What a device would find: the decoder has had its time.
    ASSERT_TRUE(WaitFor([&] { return player.AudioFramesAhead() >= kChunk || player.IsDone(); }));
    gSoundManager->Pull(out.data(), kChunk);
    for (int16_t v : out) silent += v == 0 ? 1 : 0;
    // The idle call comes only every third chunk, as with slow frames: two
    // of the three passes end before it.
    if (chunk % 3 == 2) {
      if (player.IsDone()) ++passes;
      IdleMusic();
    }
  }
  EXPECT_EQ(silent, 0);
  EXPECT_EQ(passes, 3);
  EXPECT_TRUE(gCurrentMusic->playing);
  EXPECT_EQ(GetMusicName(), "loop");
}

class MusicWithoutOutputTest : public MediaTest {};

TEST_F(MusicWithoutOutputTest, TracksOpenAndEndByTheClock) {
  int64_t now = 0;
  host::SetMediaClock([&now] { return now; });
  InitMusic();
  ASSERT_EQ(gSoundManager, nullptr);
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("Music/t.aiff"), kqtest::BuildAiff(Constant(5, 4410))));
  PlayMusicByName("t");
  ASSERT_NE(gCurrentMusic, nullptr);
  EXPECT_EQ(GetMusicName(), "t");
  now = 50000;
  EXPECT_FALSE(gCurrentMusic->movie->IsDone());
  now = 100000;
  EXPECT_TRUE(WaitFor([] { return gCurrentMusic->movie->IsDone(); }));
  IdleMusic();
  EXPECT_FALSE(gCurrentMusic->movie->IsDone());
  ShutdownMusic();
  EXPECT_EQ(gCurrentMusic, nullptr);
  host::SetMediaClock(nullptr);
}

}  // namespace
