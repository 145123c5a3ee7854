// The map location: where an arriving player stands, and the three ways out
// of Enter (no file, a damaged map, a loaded one) with its quick return.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/locations/map_location.h"
#include "core/locations/picture_location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/locations/map_location_records.h"
#include "tests/locations/traced_location.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/small_map.h"
#include "world/map.h"
#include "world/map_file.h"

extern uint8_t gMouseClicked;

namespace kqtest {
namespace {

TEST(MapArrival, ThePlayerStandsInsideTheEdgeItCameThrough) {
  struct Row {
    int32_t edge, x, y, width, height;
    Arrival expected;
  };
  const Row rows[] = {
      {0, 5, 3, 20, 15, {5, 13, 1}},   // through the top: next to the bottom
      {0, 25, 3, 20, 15, {18, 13, 1}}, // past the right: two in
      {1, 4, 9, 20, 15, {4, 1, 5}},
      {2, 7, 30, 20, 15, {1, 14, 3}},  // the last row, not two in
      {3, 7, 30, 20, 15, {18, 13, 7}},
      {4, 7, 9, 20, 15, {7, 9, 1}},    // placed by an event: kept
      {3, 0, 0, 1, 1, {0, 0, 7}},      // one cell: clamped into it
      {0, 0, 0, 3, 1, {0, 0, 1}},
  };
  for (const Row& row : rows) {
    const Arrival a = ArrivalCell(row.edge, row.x, row.y, row.width, row.height);
    EXPECT_EQ(a.x, row.expected.x) << row.edge << " " << row.width << "x" << row.height;
    EXPECT_EQ(a.y, row.expected.y) << row.edge << " " << row.width << "x" << row.height;
    EXPECT_EQ(a.facing, row.expected.facing) << row.edge;
  }
}

class MapLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    SetScenarioFolders(dir_.path(), false);
    ASSERT_EQ(scene_.Create(640, 480, 24, 0), 0);
    gMainScene = &scene_;
    gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
    gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
    SelectPicturePool(gGamePicturePool);
    SetMapLoadingFrame([] { return 0; });
    InitInput();
    ClearAllRecordLists();
    ClearGlobalVariables();
    auto log = std::make_unique<GlobalVariable>();
    log->name = "Log";
    gGlobalVariables.push_back(std::move(log));
    gGlobalVariableCount = 1;
    gGameState |= kGameRunning;
    CreatePlayer();
    gPlayer->SetTilePosition(2, 2);
    gMapExitEdge = 4;
  }
  void TearDown() override {
    for (auto it = GetLocationListBegin(); it != GetLocationListEnd(); ++it) (*it)->Leave();
    SetCurrentLocation(nullptr);
    DeletePlayer();
    DrainRetired();
    ClearAllRecordLists();
    ClearGlobalVariables();
    ShutdownInput();
    SetMapLoadingFrame(nullptr);
    DeletePicturePool(gGamePicturePool);
    DeletePicturePool(gGroundPicturePool);
    gMainScene = nullptr;
    scene_.ReleaseAll();
    gGameState &= ~static_cast<uint32_t>(kGameRunning);
    SetScenarioFolders("", true);
    PlatShutdownFiles();
  }
  MapLocation* AddMap(const std::string& name, const std::string& mapBytes, bool hasLayout = false) {
    auto stream = MemoryStreamOf(MapLocationRecord(name, hasLayout));
    stream->SetPath("Locations/Defs/" + name);
    AddLocationFromStream(*stream);
    if (!mapBytes.empty()) {
      EXPECT_TRUE(WriteFileBytes(dir_.Join("Maps/" + name + ".zma"), mapBytes));
    }
    return static_cast<MapLocation*>(FindLocationByName(name));
  }
  static std::string GoodMap() { return SmallMapBytes(8, 6); }
  std::string LogText() const { return FindGlobalVariable("Log")->value; }
  // What every way out of Enter must give back.
  void ExpectBalanced(size_t pools) {
    EXPECT_EQ(scene_.backdropDepth, 0);
    EXPECT_EQ(gPicturePoolStack.size(), pools);
  }

  TempDir dir_;
  Scene scene_;
};

TEST_F(MapLocationTest, EnterLoadsOnceAndShowsAnActiveMapAgain) {
  MapLocation* field = AddMap("Field", GoodMap());
  auto title = MemoryStreamOf(PictureLocationRecord());
  title->SetPath("Locations/Defs/Title");
  AddLocationFromStream(*title);
  Location* before = FindLocationByName("Title");
  before->Enter();
  const size_t pools = gPicturePoolStack.size();
  EXPECT_EQ(field->Enter(), 0);
  ExpectBalanced(pools);
  EXPECT_FALSE(before->IsActive());
  EXPECT_EQ(GetCurrentLocation(), field);
  EXPECT_EQ(gOpenMapLocation, field);
  ASSERT_NE(field->GetMap(), nullptr);
  EXPECT_EQ(gCurrentMap, field->GetMap());
  EXPECT_EQ(field->GetMap()->edgeExits[0], "North");
  EXPECT_EQ(LogText(), "Field;");
  int32_t x = 0, y = 0;
  gPlayer->GetTilePosition(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
  // Entered again while active: nothing reloads and no event runs.
  const Map* loaded = field->GetMap();
  EXPECT_EQ(field->Enter(), 0);
  ExpectBalanced(pools);
  EXPECT_EQ(field->GetMap(), loaded);
  EXPECT_EQ(LogText(), "Field;");
  field->Leave();
  EXPECT_EQ(gCurrentMap, nullptr);
  EXPECT_FALSE(field->IsActive());
}

TEST_F(MapLocationTest, ArrivingOverAnEdgeOntoABlockedCellTakesAFreeOne) {
  // Cell (3, 4), where the party lands coming in over the top, is blocked.
  MapLocation* field = AddMap("Field", SmallMapBytes(8, 6, 3, 4));
  gPlayer->SetTilePosition(3, 0);
  gMapExitEdge = 0;
  ASSERT_EQ(field->Enter(), 0);
  int32_t x = 0, y = 0;
  gPlayer->GetTilePosition(x, y);
  ASSERT_FALSE(field->GetMap()->IsCellWalkable(3, 4));
  EXPECT_FALSE(x == 3 && y == 4);
  EXPECT_TRUE(field->GetMap()->IsCellWalkable(x, y));
  EXPECT_EQ(gPlayer->GetFacing(), 1);
  EXPECT_EQ(gMapExitEdge, 4);
}

TEST_F(MapLocationTest, AMissingOrDamagedMapBalancesWhatEnterTook) {
  MapLocation* missing = AddMap("Missing", "");
  MapLocation* damaged = AddMap("Damaged", "not a map");
  MapLocation* field = AddMap("Field", GoodMap());
  field->Enter();
  const size_t pools = gPicturePoolStack.size();
  EXPECT_EQ(missing->Enter(), 1);
  ExpectBalanced(pools);
  EXPECT_EQ(GetCurrentLocation(), field);
  EXPECT_TRUE(field->IsActive());
  EXPECT_NE(damaged->Enter(), 0);
  ExpectBalanced(pools);
  EXPECT_EQ(GetCurrentLocation(), nullptr);
  EXPECT_FALSE(field->IsActive());
  EXPECT_EQ(gCurrentMap, nullptr);
  EXPECT_EQ(LogText(), "Field;");
}

// The party walks off the top edge, whose exit is "North": the exit is taken
// once for that arrival on the edge, whatever the place there does. A place
// shown over the map (a picture location, a shop) comes back to it, an Enter
// that fails (a map whose file is missing) leaves the party on it, and a
// name of no place leads nowhere; none of them is entered again in the
// frames after.
TEST_F(MapLocationTest, AnEdgeExitIsTakenOncePerArrivalOnTheEdge) {
  const struct {
    const char* what;
    bool registered;
    int16_t kind;
    int32_t enterResult;
    size_t enters;
  } rows[] = {
      {"a picture location over the map", true, kPictureLocationKind, 0, 1},
      {"a shop", true, kShopLocationKind, 0, 1},
      {"a map whose Enter fails", true, kMapLocationKind, 1, 1},
      {"no place of the name", false, 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ClearAllRecordLists();
    gPlaceCalls.clear();
    MapLocation* field = AddMap("Field", GoodMap());
    if (row.registered) AddPlace("North", row.kind, {}, row.enterResult);
    ASSERT_EQ(field->Enter(), 0);
    Map* map = field->GetMap();
    ASSERT_NE(map, nullptr);
    gPlayer->SetTilePosition(3, 0);
    map->SnapPlayerSprite();
    map->Update();  // the arrival's turn plays out
    map->StepPlayer(1);
    ASSERT_EQ(gMapExitEdge, 0) << "pushed beyond the top edge";
    for (int32_t frame = 0; frame < 5; ++frame) {
      map->Update();
      // A place shown over the map goes back to it, as leaving it does.
      if (GetCurrentLocation() != field) {
        ASSERT_EQ(field->Enter(), 0);
      }
      ASSERT_EQ(field->GetMap(), map);
      EXPECT_EQ(gMapExitEdge, 4) << "frame " << frame;
    }
    EXPECT_EQ(std::count(gPlaceCalls.begin(), gPlaceCalls.end(), "enter North"), static_cast<ptrdiff_t>(row.enters));
    field->Leave();
  }
}

// Back on a map that stayed active the party stands where it stood: an edge
// it was leaving by when an event took it away is not left again.
TEST_F(MapLocationTest, ComingBackToAnActiveMapForgetsTheEdgeBeingLeft) {
  MapLocation* field = AddMap("Field", GoodMap());
  ASSERT_EQ(field->Enter(), 0);
  gMapExitEdge = 0;
  ASSERT_EQ(field->Enter(), 0);
  EXPECT_EQ(gMapExitEdge, 4);
  field->Leave();
}

TEST_F(MapLocationTest, AnInterfaceClickCountsOnlyAfterThePointerRestedThere) {
  UseMapLayout();
  // The frame's picture and mask are built already: the lowest 100 rows.
  gInterfacePictureName = "frame";
  gInterfacePicture = std::make_shared<PixelBuffer>();
  gInterfacePicture->Allocate(640, 100, kPixelFormatOpaque24);
  gInterfaceMask = std::make_unique<BitMask>(640, 100, MaskFill::kSet);
  gInterfaceMask->SetOrigin(0, 380);
  gInterfaceMask->ComputeSetBounds();
  for (const char* hook : {"MapPortrait", "MapButton2", "MapButton6"}) {
    ASSERT_TRUE(WriteFileBytes(dir_.Join(std::string("Events/Defs/") + hook + ".zet"), LoggingEventBytes(hook)));
  }
  MapLocation* field = AddMap("Field", GoodMap(), true);
  ASSERT_EQ(field->Enter(), 0);
  ASSERT_TRUE(field->HasLayout());
  struct Frame {
    int32_t x, y;
    bool click;
  };
  struct Row {
    const char* what;
    std::vector<Frame> frames;
    const char* log;
  };
  const Row rows[] = {
      {"rested, then clicked on area 35", {{210, 400, false}, {210, 400, true}}, "MapButton6;"},
      {"clicked in the first frame over it", {{100, 100, false}, {210, 400, true}}, ""},
      {"areas 0 and 31 both", {{60, 400, false}, {60, 400, true}}, "MapPortrait;MapButton2;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FindGlobalVariable("Log")->value.clear();
    for (const Frame& frame : row.frames) {
      SetMousePosition(frame.x, frame.y);
      UpdateInput();
      if (frame.click) gMouseClicked = 1;
      field->Step();
    }
    EXPECT_EQ(LogText(), row.log);
  }
  field->Leave();
  FreeInterfaceLayouts();
  ResetInterfaceLayouts();
}

// A place with a frame shows the player's sheet on it, and each frame's Draw
// brings the texts up to date: a change in the player shows at once.
TEST_F(MapLocationTest, ThePlacesWithAFrameKeepTheSheetTextsUpToDate) {
  std::vector<LayoutSpec> layouts(34);
  for (const int32_t index : {kPictureLocationLayout, kMapLocationLayout}) {
    layouts[static_cast<size_t>(index)].picture = "frame";
    layouts[static_cast<size_t>(index)].areas.resize(40);
  }
  auto section = MemoryStreamOf(BuildLayoutSection(layouts));
  ReadInterfaceLayouts(*section);
  gInterfacePictureName = "frame";
  gInterfacePicture = std::make_shared<PixelBuffer>();
  gInterfacePicture->Allocate(640, 480, kPixelFormatOpaque24);
  gInterfaceMask.reset();

  LocationSpec framed;
  framed.hasLayout = 1;
  auto hallRecord = MemoryStreamOf(BuildLocationBytes(framed));
  hallRecord->SetPath("Locations/Defs/Hall");
  AddLocationFromStream(*hallRecord);
  Location* hall = FindLocationByName("Hall");
  Location* field = AddMap("Field", GoodMap(), true);
  const struct {
    Location* place;
    int32_t layout;
  } rows[] = {{hall, kPictureLocationLayout}, {field, kMapLocationLayout}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.place->GetName());
    gPlayer->gold = 9871;
    row.place->Enter();
    ASSERT_TRUE(row.place->HasLayout());
    const InterfaceLayout* layout = GetInterfaceLayout(row.layout);
    ASSERT_NE(layout, nullptr);
    auto shows = [layout](const std::string& text) {
      const auto& texts = layout->GetTexts();
      return std::any_of(texts.begin(), texts.end(), [&](const LayoutText& t) { return t.text == text; });
    };
    EXPECT_TRUE(shows("9871"));
    gPlayer->gold = 4321;
    row.place->Draw();
    EXPECT_TRUE(shows("4321"));
    EXPECT_FALSE(shows("9871"));
    row.place->Leave();
  }
  FreeInterfaceLayouts();
  ResetInterfaceLayouts();
  gInterfacePicture.reset();
  gInterfacePictureName.clear();
}

}  // namespace
}  // namespace kqtest
