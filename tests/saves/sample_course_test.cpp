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
#include "core/locations/picture_location.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/script/global_variables.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_pictures.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/sample_world.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/virtual_clock.h"
#include "world/map.h"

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

// Saves with the save key; Return closes the word a written save says.
void SaveByKey(kqtest::EngineHarness& harness) {
  harness.AtFrame(harness.FramesRun() + 6, [&harness] { harness.HoldKey(13, 3); });
  Press(harness, kqtest::walkthrough::kSaveKey);
  harness.RunFrames(6);
}

// 'q' asks first; its second choice quits.
void QuitByKey(kqtest::EngineHarness& harness) {
  harness.AtFrame(harness.FramesRun() + 6, [&harness] { harness.ClickControl(2); });
  harness.HoldKey(kqtest::walkthrough::kQuitKey);
  harness.RunFrames(12);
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
    SaveByKey(harness);
    EXPECT_EQ(gProposed, "Ada game.qeb");
    ASSERT_TRUE(std::filesystem::exists(gChosen)) << gLastSavedGamePath;
    EXPECT_EQ(gLastSavedGamePath, gChosen);
    QuitByKey(harness);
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

std::string Place() { return GetCurrentLocation() != nullptr ? GetCurrentLocation()->GetName() : ""; }

// A left click at a point of the back buffer, pressed in one frame and let
// go a few frames later, through the host's event path.
void ClickAt(kqtest::EngineHarness& harness, int32_t x, int32_t y) {
  const host::ViewLayout layout = host::GetViewLayout(harness.Window());
  const host::Rect view = host::ViewRectInWindow(layout);
  const int32_t scale = layout.viewWidth > 0 ? view.width / layout.viewWidth : 1;
  const int32_t wx = view.x + x * scale;
  const int32_t wy = view.y + y * scale;
  host::test::PushMouseMotion(harness.Window(), wx, wy);
  harness.RunFrames(1);
  host::test::PushMouseButton(harness.Window(), 1, true, 1, wx, wy);
  harness.RunFrames(3);
  host::test::PushMouseButton(harness.Window(), 1, false, 1, wx, wy);
  harness.RunFrames(3);
}

// Starts the sample with the scripted chooser; the title is shown.
void StartSample(kqtest::EngineHarness& harness) {
  harness.WriteSample();
  harness.SetRandomSeed(kCourseSeed);
  ASSERT_EQ(harness.Start(), 0);
  PlatSetFileChooser(Chooser);
  harness.RunFrames(2);
  ASSERT_EQ(Place(), kqtest::walkthrough::kTitleLocation);
}

// The square is a picture location below the forest: its keys save and open
// as the village's do, and its click area is the way back into the forest.
// A game saved there opens there, with the party on the forest's cell it
// left, whether it is opened from the title or over a running game on a map
// (the forest itself, or the village); nothing of the game that ran before
// stays. A game saved in the forest opens there on its cell.
TEST(SampleCourse, GamesSavedInTheForestAndOnTheSquareOpenWhereTheyWereSaved) {
  namespace wt = kqtest::walkthrough;
  using host::test::ArrowKey;
  kqtest::TempDir data;
  std::filesystem::create_directories(data.Join("kq/saves"));
  const std::string inForest = data.Join("kq/saves/forest.qeb");
  const std::string onSquare = data.Join("kq/saves/square.qeb");
  wt::Cell forestCell;
  LocationReturn forestEntry;
  {
    kqtest::VirtualClock clock;
    kqtest::EngineHarness harness;
    ASSERT_NO_FATAL_FAILURE(StartSample(harness));
    kqtest::StartNewSampleGame(harness);
    ASSERT_EQ(Place(), wt::kVillageLocation);
    // Put on the path's east end, as the "Map P" action would.
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
    gPlayer->FreeOccupiedTiles();
    gPlayer->SetTilePosition(wt::kVillageWidth - 2, wt::kPathRow);
    gCurrentMap->SnapPlayerSprite();
    harness.RunFrames(2);
    ASSERT_TRUE(kqtest::WalkUntil(harness, ArrowKey::kRight, [] { return Place() == wt::kForestLocation; }));
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
    harness.RunFrames(2);
    // A few steps down the forest, and a save there.
    const int32_t startY = gPlayer->tileY;
    ASSERT_TRUE(kqtest::WalkUntil(harness, ArrowKey::kDown, [&] { return gPlayer->tileY >= startY + 3; }));
    harness.RunFrames(8);
    forestCell = wt::Cell{gPlayer->tileX, gPlayer->tileY};
    gChosen = inForest;
    SaveByKey(harness);
    ASSERT_TRUE(std::filesystem::exists(inForest));
    gChosen = onSquare;
    ASSERT_TRUE(kqtest::WalkUntil(harness, ArrowKey::kDown, [] { return Place() == "Square"; }));
    harness.RunFrames(4);
    ASSERT_FALSE(gLocationStack.empty());
    forestEntry = gLocationStack.back();
    ASSERT_EQ(forestEntry.placeName, wt::kForestLocation);
    EXPECT_EQ(forestEntry.y, kqtest::kForestHeight - 1) << "the party left by the bottom edge";
    SaveByKey(harness);
    ASSERT_TRUE(std::filesystem::exists(onSquare));
    // 'q' asks on the square too.
    QuitByKey(harness);
    EXPECT_FALSE(harness.LoopRunning());
    EXPECT_EQ(harness.Finish(), 0);
  }
  // Opened on the square, the way back reaches the forest in the saved
  // cell's column, one cell inside the edge.
  const auto openAndGoBack = [&](kqtest::EngineHarness& harness, const char* from) {
    SCOPED_TRACE(from);
    gChosen = onSquare;
    Press(harness, wt::kOpenKey);
    ASSERT_TRUE(IsGameInProgress());
    ASSERT_EQ(Place(), "Square");
    EXPECT_EQ(gCurrentMap, nullptr) << "no map of the game before";
    for (const char* map : {wt::kVillageLocation, wt::kForestLocation}) {
      EXPECT_FALSE(FindLocationByName(map)->IsActive()) << map;
    }
    ASSERT_EQ(gLocationStack.size(), 1u);
    EXPECT_EQ(gLocationStack[0], forestEntry);
    EXPECT_EQ(gPlayer->tileX, forestEntry.x);
    EXPECT_EQ(gPlayer->tileY, forestEntry.y);
    // The way back is a button on the square whose event returns.
    const auto* square = dynamic_cast<const PictureLocation*>(GetCurrentLocation());
    ASSERT_NE(square, nullptr);
    const kqtest::SquareButton& back = kqtest::kSquareWayBack;
    ClickAt(harness, square->GetViewOriginX() + back.x + back.width / 2,
            square->GetViewOriginY() + back.y + back.height / 2);
    ASSERT_EQ(Place(), wt::kForestLocation);
    ASSERT_NE(gCurrentMap, nullptr);
    EXPECT_EQ(gCurrentMap->GetName(), wt::kForestLocation);
    EXPECT_EQ(gPlayer->tileX, forestEntry.x);
    EXPECT_EQ(gPlayer->tileY, forestEntry.y - 1) << "one cell inside the edge left by";
    EXPECT_FALSE(FindLocationByName(wt::kVillageLocation)->IsActive());
  };
  {
    kqtest::VirtualClock clock;
    kqtest::EngineHarness harness;
    ASSERT_NO_FATAL_FAILURE(StartSample(harness));
    openAndGoBack(harness, "from the title");
    EXPECT_EQ(harness.Finish(), 0);
  }
  {
    kqtest::VirtualClock clock;
    kqtest::EngineHarness harness;
    ASSERT_NO_FATAL_FAILURE(StartSample(harness));
    gChosen = inForest;
    Press(harness, wt::kOpenKey);
    ASSERT_EQ(Place(), wt::kForestLocation);
    ASSERT_NE(gCurrentMap, nullptr);
    EXPECT_EQ(gPlayer->tileX, forestCell.x);
    EXPECT_EQ(gPlayer->tileY, forestCell.y);
    EXPECT_TRUE(gLocationStack.empty());
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
    harness.RunFrames(4);
    openAndGoBack(harness, "over a game in the forest");
    EXPECT_EQ(harness.Finish(), 0);
  }
  {
    kqtest::VirtualClock clock;
    kqtest::EngineHarness harness;
    ASSERT_NO_FATAL_FAILURE(StartSample(harness));
    kqtest::StartNewSampleGame(harness);
    ASSERT_EQ(Place(), wt::kVillageLocation);
    openAndGoBack(harness, "over a game in the village");
    EXPECT_EQ(harness.Finish(), 0);
  }
  PlatSetFileChooser(nullptr);
}

}  // namespace
