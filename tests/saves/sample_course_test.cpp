// The sample played headless through its course: the title, a new game in
// the village, a save through the hot key and a scripted chooser, quitting, a
// second run that opens the save and finds the game as it was left. Both runs
// go by the virtual frame clock from a fixed seed, so that the people's
// timers and the key presses fall on the same frames however loaded the
// machine is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/script/global_variables.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/virtual_clock.h"

namespace {

constexpr uint32_t kCourseSeed = 20261219;

std::string gChosen;
std::string gProposed;

PlatError Chooser(const PlatChooserRequest* request, char* path, size_t size) {
  if (request->mode == PlatChooserMode::kSave) gProposed = request->defaultName;
  std::strncpy(path, gChosen.c_str(), size - 1);
  return kPlatErrNone;
}

// Presses a key of the frame that follows and runs a few frames.
void Press(kqtest::EngineHarness& harness, char key) {
  harness.HoldKey(key);
  harness.RunFrames(4);
}

struct Kept {
  std::string name;
  int32_t gold = 0;
  std::vector<std::string> items;
  std::string visits;
  std::string place;
  size_t stack = 0;
};

Kept Keep() {
  Kept k;
  k.name = gPlayer->GetName();
  k.gold = gPlayer->gold;
  for (const auto& item : gPlayer->GetInventory()) k.items.push_back(item->GetName());
  k.visits = FindGlobalVariable("visits")->value;
  k.place = GetCurrentLocation() != nullptr ? GetCurrentLocation()->GetName() : "";
  k.stack = gLocationStack.size();
  return k;
}

TEST(SampleCourse, ANewGameIsSavedQuitAndOpenedAgain) {
  kqtest::TempDir data;
  std::filesystem::create_directories(data.Join("kq/saves"));
  gChosen = data.Join("kq/saves/first.qeb");
  Kept saved;
  {
    kqtest::VirtualClock clock;
    kqtest::EngineHarness harness;
    harness.WriteSample();
    harness.SetRandomSeed(kCourseSeed);
    ASSERT_EQ(harness.Start(), 0);
    PlatSetFileChooser(Chooser);
    harness.RunFrames(2);
    ASSERT_NE(GetCurrentLocation(), nullptr);
    EXPECT_EQ(GetCurrentLocation()->GetName(), "Title");
    kqtest::StartNewSampleGame(harness);
    ASSERT_TRUE(IsGameInProgress());
    EXPECT_EQ(gPlayer->GetName(), kqtest::kSampleHeroName);
    EXPECT_EQ(GetCurrentLocation()->GetName(), kqtest::walkthrough::kVillageLocation);
    gPlayer->gold = 42;
    gPlayer->AddItemCopy(FindItemByName("Sword"));
    saved = Keep();
    Press(harness, 's');
    EXPECT_EQ(gProposed, "Ada game.qeb");
    ASSERT_TRUE(std::filesystem::exists(gChosen)) << gLastSavedGamePath;
    EXPECT_EQ(gLastSavedGamePath, gChosen);
    // 'q' asks first; Return takes its first choice, Quit.
    harness.AtFrame(harness.FramesRun() + 6, [&harness] { harness.HoldKey(13, 3); });
    harness.HoldKey('q');
    harness.RunFrames(12);
    EXPECT_FALSE(harness.LoopRunning());
    EXPECT_EQ(harness.Finish(), 0);
  }
  {
    kqtest::VirtualClock clock;
    kqtest::EngineHarness harness;
    harness.WriteSample();
    harness.SetRandomSeed(kCourseSeed);
    ASSERT_EQ(harness.Start(), 0);
    PlatSetFileChooser(Chooser);
    harness.RunFrames(2);
    EXPECT_FALSE(IsGameInProgress());
    Press(harness, 'o');
    ASSERT_TRUE(IsGameInProgress());
    ASSERT_NE(gPlayer, nullptr);
    const Kept opened = Keep();
    EXPECT_EQ(opened.name, "Ada");
    EXPECT_EQ(opened.gold, saved.gold);
    EXPECT_EQ(opened.items, saved.items);
    EXPECT_EQ(opened.visits, saved.visits);
    EXPECT_EQ(opened.place, saved.place);
    EXPECT_EQ(opened.stack, saved.stack);
    EXPECT_EQ(gLastSavedGamePath, gChosen);
    EXPECT_EQ(harness.Finish(), 0);
  }
  PlatSetFileChooser(nullptr);
}

}  // namespace
