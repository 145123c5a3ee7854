// The ambient sound slots: due every 2500 ms, staggered by 800 ms, while a
// map is shown; each due slot with a sound rolls 1..100 against its chance.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/app/ambient_sounds.h"
#include "core/app/input_state.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/record_lists.h"
#include "core/app/stopwatch.h"
#include "core/data/text_utils.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/media/media_test_support.h"

namespace {

using mediatest::MediaTest;

// The test's clock in microseconds. The stopwatches read it through FakeNow, so time moves only
// when a test calls Advance, which takes milliseconds.
int64_t gNowUs = 0;
int64_t FakeNow() { return gNowUs; }

class AmbientSoundsTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    InitSound(NativeHandles{});
    ASSERT_NE(gSoundManager, nullptr);
    WriteSound("wind.aiff", Constant(1000, 50000));
    gNowUs = 1'000'000;
    // The clock is replaced before a test makes its timers, so their starting times come from the
    // fake clock too.
    SetStopwatchClock(FakeNow);
  }
  void TearDown() override {
    // The slots own their sounds, so they are emptied while the sound system that the base class
    // takes down still exists.
    ClearAmbientSounds();
    SetStopwatchClock(nullptr);
    MediaTest::TearDown();
  }
  static void Advance(double ms) { gNowUs += static_cast<int64_t>(ms * 1000.0); }
  // The rolls of the next n draws from the engine's generator with this seed.
  static std::vector<int32_t> Rolls(uint32_t seed, int n) {
    SeedRandom(seed);
    std::vector<int32_t> rolls;
    for (int i = 0; i < n; ++i) rolls.push_back(RandomInRange(1, 100));
    // Seeding again rewinds the generator, so the code under test draws the very rolls just
    // returned.
    SeedRandom(seed);
    return rolls;
  }
};

TEST_F(AmbientSoundsTest, SlotsComeDueStaggeredAndRollTheirChance) {
  SoundEffect* wind = LoadSoundByName("wind");
  ASSERT_NE(wind, nullptr);
  SetAmbientSound(2, wind, 100);
  AmbientSoundTimers timers;
  // Slot 2 starts 2 * 800 = 1600 ms ahead, so 900 ms bring it to 2500. A slot is due only above
  // 2500, which the next millisecond reaches.
  Advance(900);
  EXPECT_EQ(timers.Step(AmbientPlay::kMapShown), 0) << "slot 2 shows exactly 2500 ms: not yet";
  Advance(1);
  EXPECT_EQ(timers.Step(AmbientPlay::kMapShown), 1) << "chance 100 always plays";
  EXPECT_TRUE(wind->IsPlaying());
  wind->Stop();
  // Without the head start the full interval applies: 2400 ms is too early, and 101 more make
  // 2501.
  Advance(2400);
  EXPECT_EQ(timers.Step(AmbientPlay::kMapShown), 0) << "restarted when it came due";
  Advance(101);
  EXPECT_EQ(timers.Step(AmbientPlay::kMapShown), 1);
}

TEST_F(AmbientSoundsTest, HeldTimersRunOnAndOnlySlotsWithASoundRoll) {
  SoundEffect* wind = LoadSoundByName("wind");
  ASSERT_NE(wind, nullptr);
  SetAmbientSound(0, wind, 0);
  AmbientSoundTimers timers;
  // 5000 ms takes all slots past their interval. The held step neither plays nor restarts them, so
  // they are still due at the next step.
  Advance(5000);
  EXPECT_EQ(timers.Step(AmbientPlay::kHeld), 0);
  // Every slot is due now; only slot 0 has a sound, and chance 0 never plays.
  const std::vector<int32_t> rolls = Rolls(7, 2);
  EXPECT_EQ(timers.Step(AmbientPlay::kMapShown), 0);
  EXPECT_EQ(RandomInRange(1, 100), rolls[1]) << "one roll was drawn, for slot 0 alone";
  EXPECT_FALSE(wind->IsPlaying());
}

TEST_F(AmbientSoundsTest, TheRollMustNotExceedTheChance) {
  const std::vector<int32_t> rolls = Rolls(11, 1);
  SetAmbientSound(0, LoadSoundByName("wind"), static_cast<int8_t>(rolls[0]));
  AmbientSoundTimers timers;
  Advance(2501);
  EXPECT_EQ(timers.Step(AmbientPlay::kMapShown), 1) << "a roll equal to the chance plays";
  // Called only to rewind the generator; the next step then meets the same roll with a chance one
  // lower.
  Rolls(11, 1);
  SetAmbientSound(0, LoadSoundByName("wind"), static_cast<int8_t>(rolls[0] - 1));
  Advance(2501);
  EXPECT_EQ(timers.Step(AmbientPlay::kMapShown), 0);
}

TEST_F(AmbientSoundsTest, SettingAndClearingOwnTheSounds) {
  // The slot takes over the sound it is given, so the test deletes none, not even those passed
  // with a slot number outside 0 to 2.
  SetAmbientSound(1, LoadSoundByName("wind"), 40);
  EXPECT_NE(GetAmbientSound(1), nullptr);
  EXPECT_EQ(GetAmbientChance(1), 40);
  SetAmbientSound(1, nullptr, 0);
  EXPECT_EQ(GetAmbientSound(1), nullptr) << "the old sound went";
  SetAmbientSound(3, LoadSoundByName("wind"), 50);  // no such slot: the sound goes
  SetAmbientSound(-1, LoadSoundByName("wind"), 50);
  SetAmbientSound(0, LoadSoundByName("wind"), 50);
  ClearAmbientSounds();
  EXPECT_EQ(GetAmbientSound(0), nullptr);
  EXPECT_EQ(GetAmbientChance(0), 0);
}

TEST_F(AmbientSoundsTest, APictureLocationGivesItsSlotsAsItIsEntered) {
  gScenarioDataFolder = dir.path() + "/";
  InitInput();
  // The slot of an empty name is emptied, not left with the last place's sound.
  SetAmbientSound(1, LoadSoundByName("wind"), 90);
  kqtest::LocationSpec spec;
  spec.kind = 0;
  // Only the low byte of a chance counts: 300 plays at 44.
  spec.ambient = {kqtest::AmbientSpec{"wind", 300}, kqtest::AmbientSpec{"", 50}, kqtest::AmbientSpec{"gone", 70}};
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildLocationBytes(spec));
  // The last part of the path becomes the location's name, by which it is found below.
  stream->SetPath("Locations/Defs/Gate");
  AddLocationFromStream(*stream);
  Location* gate = FindLocationByName("Gate");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->Enter(), 0);
  ASSERT_NE(GetAmbientSound(0), nullptr);
  EXPECT_EQ(GetAmbientSound(0)->name, "wind");
  // 300 is 0x12C, and its low byte 0x2C is 44.
  EXPECT_EQ(GetAmbientChance(0), 44);
  EXPECT_EQ(GetAmbientSound(1), nullptr);
  // The chance of 50 given with the empty name is dropped along with the sound.
  EXPECT_EQ(GetAmbientChance(1), 0);
  EXPECT_EQ(GetAmbientSound(2), nullptr) << "a sound that does not load leaves its slot silent";
  gate->Leave();
  // The location stack and the current location may still refer to the gate, so both are emptied
  // before the record lists destroy it.
  gLocationStack.clear();
  SetCurrentLocation(nullptr);
  ClearAllRecordLists();
  ShutdownInput();
  gScenarioDataFolder.clear();
}

}  // namespace
