// The media in the running engine (real start-up over the dummy drivers):
// cues load at start-up, one purge and one music idle per pass, the host's
// idle callbacks reach the media, a pause sends the music to the background,
// and shutdown ends it all.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/app/game_state.h"
#include "host/host_media_player.h"
#include "host/host_test_hooks.h"
#include "platform/files/plat_files.h"
#include "presentation/media/movie_clip.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"
#include "tests/fixtures/aiff_builder.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/wait_for.h"

namespace {

using kqtest::WaitFor;

std::string Sound(int32_t frames) {
  kqtest::AiffSpec spec;
  spec.rate = 44100;
  spec.samples = kqtest::Samples16(std::vector<int16_t>(static_cast<size_t>(frames), 100));
  return kqtest::BuildAiff(spec);
}

PlatError ChooserThatIdles(const PlatChooserRequest* request, char*, size_t) {
  if (request->idle != nullptr) request->idle(request->idleUser);
  return kPlatErrCancelled;
}

TEST(MediaWiring, TheRunningEngineGivesTheMediaTheirTime) {
  kqtest::EngineHarness harness;
  kqtest::HarnessScenario scenario;
  scenario.config.title = "Media Quest::mq-1";
  harness.WriteScenario(scenario);
  ASSERT_TRUE(kqtest::WriteFileBytes(harness.Folder() + "/Data/Sounds/kq_buy.aiff", Sound(441)));
  ASSERT_TRUE(kqtest::WriteFileBytes(harness.Folder() + "/Data/Music/tune.aiff", Sound(13230)));
  ASSERT_EQ(harness.Start(), 0);
  ASSERT_NE(gSoundManager, nullptr) << "the dummy audio driver is expected";
  for (int i = 0; i < kSoundCueCount; ++i) EXPECT_EQ(gSoundCues[static_cast<size_t>(i)] != nullptr, i == 8) << i;

  // At most one finished, unused sound goes per pass.
  PlaySoundByName("kq_buy");
  PlaySoundByName("kq_buy");
  ASSERT_EQ(gSoundCache.size(), 2u);
  for (SoundEffect* s : gSoundCache) s->Stop();
  harness.RunFrames(1);
  EXPECT_EQ(gSoundCache.size(), 1u);
  harness.RunFrames(1);
  EXPECT_TRUE(gSoundCache.empty());

  PlayMusicByName("tune");
  ASSERT_NE(gCurrentMusic, nullptr);
  ASSERT_TRUE(gCurrentMusic->playing);
  host::MediaPlayer& player = *gCurrentMusic->movie;
  // The main loop's pass loops the track...
  ASSERT_TRUE(WaitFor([&] { return player.IsDone(); }));
  harness.RunFrames(1);
  EXPECT_FALSE(player.IsDone());
  // ...and so do the host's own loops and the file choosers.
  ASSERT_TRUE(WaitFor([&] { return player.IsDone(); }));
  EXPECT_TRUE(host::test::RunIdleCallback());
  EXPECT_FALSE(player.IsDone());
  ASSERT_TRUE(WaitFor([&] { return player.IsDone(); }));
  PlatSetFileChooser(ChooserThatIdles);
  PlatDirRef folder = 0;
  char name[kPlatMaxName + 1] = {};
  EXPECT_EQ(PlatChooseFileToOpen("Open", PlatChooseKind::kFile, 0, &folder, name), kPlatErrCancelled);
  PlatSetFileChooser(nullptr);
  EXPECT_FALSE(player.IsDone());

  // A pause sends the music to the background; resuming brings it back.
  PauseGame(true, false);
  EXPECT_TRUE(IsMusicInBackground());
  EXPECT_FALSE(gCurrentMusic->playing);
  EXPECT_EQ(GetMusicName(), "");
  PauseGame(false, false);
  EXPECT_FALSE(IsMusicInBackground());
  EXPECT_EQ(GetMusicName(), "tune");

  EXPECT_EQ(harness.Finish(), 0);
  EXPECT_EQ(gSoundManager, nullptr);
  EXPECT_EQ(gCurrentMusic, nullptr);
  for (SoundEffect* cue : gSoundCues) EXPECT_EQ(cue, nullptr);
}

TEST(MediaWiring, TheSampleLoadsItsCuesAndThemeUnderTheDummyDriver) {
  kqtest::EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  ASSERT_NE(gSoundManager, nullptr);
  EXPECT_NE(gSoundCues[0], nullptr);
  EXPECT_NE(gSoundCues[5], nullptr);
  EXPECT_NE(gSoundCues[9], nullptr);  // ima4
  EXPECT_EQ(gSoundCues[8], nullptr);
  PlaySoundCue(9);
  // The sample's "StartGame" starts its theme.
  EXPECT_EQ(GetMusicName(), "theme");
  harness.RunFrames(3);
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace
