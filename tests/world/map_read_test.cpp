// Reading map files: a file written byte by byte read field by field, the
// sections' rules, every cut of a file, hostile sizes and counts, and a stop
// at every frame, each followed by the map's destruction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/main_loop.h"
#include "core/data/data_files.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/watched_slot.h"
#include "tests/world/place_records.h"
#include "tests/world/world_test_support.h"
#include "world/explored_area.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_file.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

int gFrames = 0;
int gStopAt = 0;  // the frame that returns -1; 0 = none
int32_t CountingFrame() {
  ++gFrames;
  return gFrames == gStopAt ? -1 : 0;
}

// A map written byte by byte from the file layout, a distinct value in
// every field, reserved bytes too.
std::string HandWrittenMap() {
  static const char kBytes[] =
      "\x12\x34"                         // header value
      "\x00\x01" "\x05" "g.bmp"          // G = 1, ground picture
      "\x00\x01" "\x05" "s.bmp"          // S = 1, stamp
      "\x00\x02" "\x00\x02" "\x00\x10" "\x00\x08"  // W 2, H 2, cell 16 x 8
      // cells: (0,0) and (0,1) by one run, (1,0), (1,1)
      "\x00\x01" "\x0A" "Local:door" "\x00\x01"
      "\x00\x00" "\x00" "\x00\x00"
      "\x00\x07" "\x02" "ev" "\x00\x00"
      "\x00\x01"                         // N = 1
      "ABCDEF" "\x09\x09" "\x04" "main"  // reserved, mark (skipped), level name
      "\x00\x01" "\x00\x05" "\xFF\xFA" "\x00\x01" "\x00"  // one sprite (5, -6), stamp 1
      "\x00\x01" "\x00\x02" "\x00\x01" "\x00\x03" "\x03" "orc" "\x06" "unused"  // C = 1
      "\x00\x01" "\x04" "door" "\x00\x00" "\x00\x00" "\x00\x01"  // L = 1, empty event
      "\x00\x01" "\x00\x02" "\x00\x10" "\x00\x08"  // ground 1 x 2 tiles of 16 x 8
      "\x00\x01" "\x00\x00" "\x00\x05" "\x00\x00"  // picture 1, then 5 (no such picture)
      "\x00\x01" "\x00\x01" "\x00\x02" "\x00\x01" "\x03" "key" "\x01" "x" "\x01\x02";  // I = 1
  return std::string(kBytes, sizeof(kBytes) - 1);
}

class MapReadTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
    gFrames = 0;
    gStopAt = 0;
    SetMapLoadingFrame(CountingFrame);
    Mount({PictureFile("g.bmp", 16, 8), PictureFile("s.bmp", 3, 3)},
          {{"ev", EventSpec({EndAction()})}});
  }
  void TearDown() override {
    map.reset();
    SetMapLoadingFrame(nullptr);
    gGroundPicturePool = nullptr;
    WorldTest::TearDown();
    EXPECT_EQ(gCurrentMap, nullptr);
  }
  int32_t ReadMap(const std::string& bytes) {
    map.reset();
    stream = MemoryStreamOf(bytes);
    map = std::make_unique<Map>(*stream);
    return map->Read(*stream);
  }
  std::unique_ptr<DataStream> stream;
  std::unique_ptr<Map> map;
};

TEST_F(MapReadTest, HandWrittenFileReadFieldByField) {
  ASSERT_EQ(ReadMap(HandWrittenMap()), 0);
  const Map& m = *map;
  EXPECT_TRUE(m.IsLoaded());
  EXPECT_EQ(gCurrentMap, map.get());
  EXPECT_EQ(m.headerValue, 0x1234);
  ASSERT_EQ(m.stampCount, 1);
  EXPECT_EQ(m.stamps[0]->GetPath(), "Pictures/s.bmp");
  EXPECT_EQ(m.width, 2);
  EXPECT_EQ(m.height, 2);
  EXPECT_EQ(m.cellWidth, 16);
  EXPECT_EQ(m.cellHeight, 8);
  EXPECT_EQ(m.solidMargin, 8);
  EXPECT_EQ(m.cells[0][0].walkable, 1);
  EXPECT_EQ(m.cells[0][1].walkable, 1);
  EXPECT_EQ(m.cells[1][0].walkable, 0);
  EXPECT_EQ(m.cells[1][1].walkable, 1) << "any non-zero value is stored as 1";

  ASSERT_EQ(m.events.size(), 2u);
  const Event* loaded = m.events[0].get();
  const Event* local = m.events[1].get();
  EXPECT_EQ(local->GetName(), "door");
  EXPECT_TRUE(loaded->GetName().empty()) << "an event loaded by name has no name";
  EXPECT_EQ(m.cells[0][0].event, local);
  EXPECT_EQ(m.cells[0][1].event, local) << "the run's copy of a local name refers to the same event";
  EXPECT_EQ(m.cells[1][0].event, nullptr);
  EXPECT_EQ(m.cells[1][1].event, loaded);

  EXPECT_EQ(m.levelCount, 3u);
  EXPECT_EQ(m.belowLevel, 0u);
  EXPECT_EQ(m.mainLevel, 1u);
  EXPECT_EQ(m.aboveLevel, 2u);
  ASSERT_EQ(m.levelSprites[1].size(), 1u);
  const MapSprite* sprite = m.levelSprites[1][0];
  EXPECT_EQ(sprite->baseX, 5.0f);
  EXPECT_EQ(sprite->baseY, -6.0f);
  EXPECT_EQ(sprite->stampIndex, 1);
  EXPECT_EQ(sprite->GetImageSlot(), m.stamps[0].get()) << "bound to its stamp";
  EXPECT_FALSE(sprite->OwnsImageSlot());

  EXPECT_EQ(m.groundColumns, 1);
  EXPECT_EQ(m.groundRows, 2);
  EXPECT_EQ(m.groundTileWidth, 16);
  EXPECT_EQ(m.groundTileHeight, 8);
  ASSERT_EQ(m.groundGrid.size(), 2u);
  ASSERT_NE(m.groundGrid[0][0], nullptr);
  EXPECT_EQ(m.groundGrid[0][0]->width, 16);
  EXPECT_EQ(m.groundGrid[1][0], nullptr) << "picture 5 of 1";
  EXPECT_EQ(CountOpenDataFiles(), 0);
}

MapSpec SmallSpec() {
  MapSpec spec;
  spec.groundPictures = {"g.bmp", ""};
  spec.stamps = {"s.bmp", "none.png"};
  spec.width = 3;
  spec.height = 2;
  spec.cells = {{1, "ev", 2}, {0, "Local:a", 1}, {1, "", 0}};
  LevelSpec lower;
  lower.mark = 0;
  lower.sprites = {{1, 2, 1, ""}, {3, 4, 2, "named"}};
  LevelSpec main;
  main.sprites = {{5, 6, 9, ""}};
  spec.levels = {lower, main};
  spec.characters = {{1, 1, 2, "orc", "x"}};
  spec.localEvents = {{"a", EventSpec({EndAction()})}, {"b", EventSpec()}};
  spec.hasGround = true;
  spec.groundColumns = 2;
  spec.groundRows = 2;
  spec.ground = {{1, -1}};
  spec.items = {{2, 2, 1, "key", "", 4}};
  return spec;
}

TEST_F(MapReadTest, RunsCrossColumnsAndLocalNamesShareOneEvent) {
  ASSERT_EQ(ReadMap(BuildMapBytes(SmallSpec())), 0);
  const Map& m = *map;
  // Run 1: (0,0) and its two copies (0,1), (1,0); run 2: (1,1) and (2,0);
  // run 3: (2,1).
  EXPECT_EQ(m.cells[0][0].walkable, 1);
  EXPECT_EQ(m.cells[0][1].walkable, 1);
  EXPECT_EQ(m.cells[1][0].walkable, 1) << "the run goes on at the top of the next column";
  EXPECT_EQ(m.cells[1][1].walkable, 0);
  EXPECT_EQ(m.cells[2][0].walkable, 0);
  EXPECT_EQ(m.cells[2][1].walkable, 1);
  // The cells of a loaded event's run hold the head's event, each as its own.
  ASSERT_NE(m.cells[0][0].event, nullptr);
  EXPECT_EQ(m.cells[0][1].event, m.cells[0][0].event);
  EXPECT_EQ(m.cells[1][0].event, m.cells[0][0].event);
  for (const MapCell* cell : {&m.cells[0][0], &m.cells[0][1], &m.cells[1][0]}) {
    EXPECT_EQ(cell->eventKind, CellEventKind::kOwn);
  }
  EXPECT_EQ(m.cells[1][1].eventKind, CellEventKind::kSharedByName);
  // "Local:a" cells share the local event a.
  ASSERT_NE(m.cells[1][1].event, nullptr);
  EXPECT_EQ(m.cells[1][1].event->GetName(), "a");
  EXPECT_EQ(m.cells[2][0].event, m.cells[1][1].event);
  EXPECT_EQ(m.events.size(), 1u + 2u);

  // Two file levels, no end mark: one lower level, then the main level.
  EXPECT_EQ(m.levelCount, 4u);
  EXPECT_EQ(m.belowLevel, 1u);
  EXPECT_EQ(m.mainLevel, 2u);
  EXPECT_EQ(m.aboveLevel, 3u);
  ASSERT_EQ(m.levelSprites[0].size(), 2u);
  EXPECT_EQ(m.levelSprites[0][0]->GetImageSlot(), m.stamps[0].get());
  EXPECT_EQ(m.levelSprites[0][1]->GetImageSlot(), nullptr) << "a named sprite is not bound";
  EXPECT_EQ(m.levelSprites[2][0]->GetImageSlot(), nullptr) << "stamp 9 of 2 binds nothing";

  // A negative repeat fills the rest of the ground grid.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_NE(m.groundGrid[static_cast<size_t>(y)][static_cast<size_t>(x)], nullptr);
  }
}

TEST_F(MapReadTest, LevelIndicesFollowTheEndMark) {
  const struct {
    std::vector<int16_t> marks;
    uint32_t below, main, above, count;
    std::vector<size_t> spritesPerLevel;  // one sprite per file level, numbered by file order
  } rows[] = {
      {{0}, 0, 1, 2, 3, {0, 1, 0}},
      {{0, 1, 0, 0}, 2, 3, 4, 6, {1, 1, 0, 1, 0, 1}},
      {{0, 0, 0}, 2, 3, 4, 5, {1, 1, 0, 1, 0}},
      {{5, 0, 0}, 1, 2, 3, 5, {1, 0, 1, 0, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    MapSpec spec;
    spec.cells = {{1, "", 0}};
    for (int16_t mark : row.marks) {
      LevelSpec level;
      level.mark = mark;
      level.sprites = {{static_cast<int16_t>(spec.levels.size()), 0, 1, ""}};
      spec.levels.push_back(level);
    }
    ASSERT_EQ(ReadMap(BuildMapBytes(spec)), 0);
    EXPECT_EQ(map->belowLevel, row.below);
    EXPECT_EQ(map->mainLevel, row.main);
    EXPECT_EQ(map->aboveLevel, row.above);
    ASSERT_EQ(map->levelCount, row.count);
    for (size_t h = 0; h < row.count; ++h) EXPECT_EQ(map->levelSprites[h].size(), row.spritesPerLevel[h]) << h;
    // File levels keep their order.
    float last = -1;
    for (const SpriteList& level : map->levelSprites) {
      for (const MapSprite* sprite : level) {
        EXPECT_GT(sprite->baseX, last);
        last = sprite->baseX;
      }
    }
  }
}

TEST_F(MapReadTest, LongLoadsGiveTheMediaTheirIdleTime) {
  MapSpec spec = SmallSpec();
  spec.width = 9;
  spec.height = 1;
  spec.cells = {{1, "", -1}};
  const int64_t before = IdleMediaCount();
  ASSERT_EQ(ReadMap(BuildMapBytes(spec)), 0);
  // Two ground pictures, columns 0, 4 and 8, sprites 0 of both levels.
  EXPECT_EQ(IdleMediaCount() - before, 2 + 3 + 2);
}

// An object of the file whose stamp has a collision circle is solid, as the
// same stamp placed by an event is; one without a circle is not.
TEST_F(MapReadTest, ObjectsWithACollisionCircleAreSolid) {
  const std::string rock = BuildAnimationDefBytes(
      AnimationDefSpec("rock", {"s.bmp"}, {PlainAnimation("still", 0, 0, 1)}, 1, 0, 0, 12));
  Mount({PictureFile("g.bmp", 16, 8), PictureFile("s.bmp", 3, 3), {"rock.zan", rock}});
  MapSpec spec = FieldMapSpec(6, 5);
  spec.stamps = {"rock.zan", "s.bmp"};
  spec.levels[0].sprites = {{80, 80, 1, ""}, {144, 48, 2, ""}};
  ASSERT_EQ(ReadMap(BuildMapBytes(spec)), 0);
  ASSERT_EQ(map->levelSprites[map->mainLevel].size(), 2u);
  const MapSprite* solid = map->levelSprites[map->mainLevel][0];
  ASSERT_EQ(solid->GetCollisionRadius(), 12);
  EXPECT_EQ(map->solidSprites, (SpriteList{const_cast<MapSprite*>(solid)}));
  // The circle on the centre of cell (2, 2) blocks the probe of cell (3, 3).
  EXPECT_FALSE(map->CanEnterCell(3, 3, nullptr));
  EXPECT_TRUE(map->CanEnterCell(5, 1, nullptr));
  map->AddSprite("rock.zan", 80, 80, "placed", 0, "");
  EXPECT_EQ(map->solidSprites.size(), 2u) << "placed by an event, the same stamp is solid too";
}

TEST_F(MapReadTest, FileEndingAfterLocalEventsHasNoGroundAndNoItems) {
  MapSpec spec = SmallSpec();
  spec.hasGround = false;
  ASSERT_EQ(ReadMap(BuildMapBytes(spec)), 0);
  EXPECT_TRUE(map->groundGrid.empty());
  EXPECT_EQ(map->groundColumns, 3);
  EXPECT_EQ(map->groundRows, 2);
  EXPECT_EQ(map->groundTileWidth, 32);
  EXPECT_EQ(map->groundTileHeight, 32);
}

// Files cut at every byte: damaged but at the two ends a file may have, and
// a refused map leaves no explored area behind. Besides the small map, files
// whose last field is a string the cut can fall into: the last local event's
// action type (a file without ground), and long item names.
TEST_F(MapReadTest, EveryCutGivesDamagedExceptTheLegalEnds) {
  MapSpec endsInAction = SmallSpec();
  endsInAction.hasGround = false;
  endsInAction.localEvents = {{"a", EventSpec({EndAction()})}, {"b", EventSpec({EndAction(), EndAction()})}};
  MapSpec longItemNames = SmallSpec();
  longItemNames.items = {{2, 2, 1, "Greatsword", "Scabbard", 4}, {1, 1, 3, "Healing potion", "Flask of it", 5}};
  // The layers a cut map leaves in a scene are the small map's to show.
  const struct {
    const char* what;
    MapSpec spec;
    std::vector<bool> scenes;
  } fixtures[] = {{"the small map", SmallSpec(), {false, true}},
                  {"ending in an action's type", endsInAction, {false}},
                  {"long item names", longItemNames, {false}}};
  for (const auto& fixture : fixtures) {
    const std::string bytes = BuildMapBytes(fixture.spec);
    const MapEnds ends = MapLegalEnds(fixture.spec);
    for (bool withScene : fixture.scenes) {
      SCOPED_TRACE(testing::Message() << fixture.what << (withScene ? ", with a scene" : ", without a scene"));
      std::unique_ptr<Scene> scene;
      if (withScene) {
        scene = std::make_unique<Scene>();
        ASSERT_EQ(scene->Create(64, 48, 24, 0), 0);
      }
      for (size_t cut = 0; cut < bytes.size(); ++cut) {
        gExploredAreas.clear();
        const int32_t result = ReadMap(bytes.substr(0, cut));
        const bool legal = cut == ends.afterLocalEvents || cut == ends.beforeItems;
        EXPECT_EQ(result, legal ? 0 : kMapDamaged) << "cut at " << cut << " of " << bytes.size();
        if (result != 0) {
          EXPECT_TRUE(gExploredAreas.empty()) << "cut at " << cut << ": a refused map leaves no explored area";
        }
        map.reset();
        DrainRetired();
        EXPECT_EQ(gCurrentMap, nullptr);
        EXPECT_EQ(CountOpenDataFiles(), 0);
        if (scene != nullptr) {
          EXPECT_TRUE(scene->GetLayers().empty());
        }
      }
    }
  }
  gExploredAreas.clear();
}

// Items the map remembers once taken are looked up in the map's explored
// area as they are placed: a file cut anywhere, among those items too, is
// refused and leaves no area behind, while the whole file makes its area.
TEST_F(MapReadTest, ACutAmongRememberedItemsLeavesNoExploredArea) {
  // A key taken away once taken, a chest that stays, opened.
  for (const auto& [name, pickUp] : {std::pair<const char*, uint8_t>{"key", 1}, {"chest", 0}}) {
    Item* item = AddTakeItem(name, TakeItemSpec());
    ASSERT_NE(item, nullptr);
    item->rememberTaken = 1;
    item->pickUp = pickUp;
  }
  MapSpec spec = SmallSpec();
  spec.items = {{2, 2, 1, "key", "", 4}, {1, 1, 3, "chest", "lid", 5}, {3, 2, 1, "key", "", 6}};
  const std::string bytes = BuildMapBytes(spec);
  const MapEnds ends = MapLegalEnds(spec);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    gExploredAreas.clear();
    const int32_t result = ReadMap(bytes.substr(0, cut));
    const bool legal = cut == ends.afterLocalEvents || cut == ends.beforeItems || cut == bytes.size();
    EXPECT_EQ(result, legal ? 0 : kMapDamaged) << "cut at " << cut << " of " << bytes.size();
    EXPECT_EQ(gExploredAreas.size(), result == 0 ? 1u : 0u) << "cut at " << cut;
    if (cut == bytes.size()) {
      EXPECT_EQ(map->items.size(), 3u);
    }
    map.reset();
    DrainRetired();
  }
  // Taken on an earlier visit: the first key is gone, the chest lies opened.
  ASSERT_EQ(gExploredAreas.size(), 1u);
  gExploredAreas.begin()->second->MarkItemTaken(4);
  gExploredAreas.begin()->second->MarkItemTaken(5);
  ASSERT_EQ(ReadMap(bytes), 0);
  ASSERT_EQ(map->items.size(), 2u);
  EXPECT_EQ(map->items[0]->id, 5);
  EXPECT_EQ(map->items[0]->opened, 1);
  EXPECT_EQ(map->items[1]->id, 6);
  EXPECT_EQ(map->items[1]->opened, 0);
  map.reset();
  gExploredAreas.clear();
  ClearAllRecordLists();
}

TEST_F(MapReadTest, HostileSizesAndCountsAreRefusedBeforeAllocating) {
  struct Row {
    const char* what;
    MapSpec spec;
  };
  auto with = [](auto change) {
    MapSpec spec = SmallSpec();
    change(spec);
    return spec;
  };
  const Row rows[] = {
      {"no levels", with([](MapSpec& s) { s.levelCount = 0; })},
      {"negative levels", with([](MapSpec& s) { s.levelCount = -2; })},
      {"too many levels", with([](MapSpec& s) { s.levelCount = 1025; })},
      {"width 0", with([](MapSpec& s) { s.width = 0; })},
      {"negative height", with([](MapSpec& s) { s.height = -4; })},
      {"cell width 0", with([](MapSpec& s) { s.cellWidth = 0; })},
      {"negative cell height", with([](MapSpec& s) { s.cellHeight = -32; })},
      {"too many cells", with([](MapSpec& s) { s.width = s.height = 32767; })},
      {"negative ground pictures", with([](MapSpec& s) { s.groundCount = -1; })},
      {"ground pictures past the end", with([](MapSpec& s) { s.groundCount = 32767; })},
      {"negative stamps", with([](MapSpec& s) { s.stampCount = -5; })},
      {"stamps past the end", with([](MapSpec& s) { s.stampCount = 30000; })},
      {"characters past the end", with([](MapSpec& s) { s.characterCount = 32767; })},
      {"negative local events", with([](MapSpec& s) { s.localEventCount = -1; })},
      {"items past the end", with([](MapSpec& s) { s.itemCount = 999; })},
      {"ground columns 0", with([](MapSpec& s) { s.groundColumns = 0; })},
      {"ground tile height 0", with([](MapSpec& s) { s.tileHeight = 0; })},
      {"too many tiles", with([](MapSpec& s) { s.groundColumns = s.groundRows = 2000; })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ReadMap(BuildMapBytes(row.spec)), kMapDamaged);
    EXPECT_LE(map->cells.size(), 32767u);
    map.reset();
  }
}

TEST_F(MapReadTest, CellEventsHoldAtMostAMillionActions) {
  MapSpec spec;
  spec.width = 128;
  spec.height = 129;
  spec.levels = {LevelSpec()};
  Mount({}, {{"big", EventSpec(std::vector<ActionSpec>(64, EndAction()))}});
  // One run naming an event of 64 actions over every cell: one event, which
  // the run's cells share.
  spec.cells = {{1, "big", -1}};
  ASSERT_EQ(ReadMap(BuildMapBytes(spec)), 0);
  EXPECT_EQ(map->events.size(), 1u);
  map.reset();
  // A record of its own for every cell: 16,512 events, 1,056,768 actions,
  // refused.
  spec.cells.assign(128 * 129, CellRun{1, "big", 0});
  EXPECT_EQ(ReadMap(BuildMapBytes(spec)), kMapDamaged);
  map.reset();
  spec.height = 2;
  spec.cells.resize(256);
  EXPECT_EQ(ReadMap(BuildMapBytes(spec)), 0);
  EXPECT_EQ(map->events.size(), 256u);
}

TEST_F(MapReadTest, AStopAtAnyFrameEndsReadingWithItsValue) {
  const std::string bytes = BuildMapBytes(SmallSpec());
  ASSERT_EQ(ReadMap(bytes), 0);
  const int frames = gFrames;
  EXPECT_EQ(frames, 12);
  for (int k = 1; k <= frames; ++k) {
    SCOPED_TRACE(k);
    gFrames = 0;
    gStopAt = k;
    EXPECT_EQ(ReadMap(bytes), -1);
    EXPECT_EQ(gFrames, k);
    if (k == 1) {
      EXPECT_EQ(map->stampCount, 0) << "stopped before any stamp is read";
    }
    map.reset();
    EXPECT_EQ(gCurrentMap, nullptr);
  }
}

TEST_F(MapReadTest, DestroyedWithLayersInTheScene) {
  Scene scene;
  ASSERT_EQ(scene.Create(64, 48, 24, 0), 0);
  ASSERT_EQ(ReadMap(BuildMapBytes(SmallSpec())), 0);
  EXPECT_EQ(scene.GetLayers().size(), 1u + 4u + 1u) << "ground, four levels, top";
  EXPECT_EQ(map->groundLayer.added, 1);
  // Drawing: the bound sprites of each level go into that level's layer,
  // once their stamps are loaded.
  map->Draw();
  EXPECT_EQ(scene.GetLayer(map->levelLayers[0])->GetSprites().size(), 0u) << "stamps are deferred while reading";
  map->PreloadStampPictures();
  map->Draw();
  EXPECT_EQ(scene.GetCurrentLayerRef().position, map->topLayer.position);
  const auto countIn = [&](const LayerRef& ref) { return scene.GetLayer(ref)->GetSprites().size(); };
  EXPECT_EQ(countIn(map->levelLayers[0]), 1u) << "the named sprite has no picture";
  EXPECT_EQ(countIn(map->levelLayers[2]), 0u) << "stamp 9 binds nothing";
  map->BeginLoading();
  map->levelSprites[0][0]->RemoveDrawnPicture();
  map->Draw();
  EXPECT_EQ(countIn(map->levelLayers[0]), 0u) << "nothing is drawn while loading";
  map->EndLoading();
  map->DrawGround();
  EXPECT_EQ(countIn(map->groundLayer), 4u) << "2 x 2 tiles of picture 1";
  map->SetGroundRect(1, 0, 5, 0, nullptr);
  map->DrawGround();
  EXPECT_EQ(countIn(map->groundLayer), 3u);
  map.reset();
  EXPECT_TRUE(scene.GetLayers().empty());
}

}  // namespace
}  // namespace kqtest

namespace kqtest {
namespace {

TEST_F(MapReadTest, ItemAndSpellImagesAreMadeOnFirstUseAndDroppedByTheNextMap) {
  Item* item = gItemList.Add(std::make_unique<Item>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetProjectileImage(), nullptr) << "no projectile picture";
  item->projectilePicture = "Pictures/s.bmp";
  ImageSlot* image = item->GetProjectileImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(item->GetProjectileImage(), image) << "kept";
  ASSERT_NE(image->GetPicture(), nullptr);
  EXPECT_EQ(image->GetPicture()->width, 3);
  Item copy(*item);
  EXPECT_NE(copy.GetProjectileImage(), image) << "a copy makes its own";
  copy.CopyFrom(*item);
  EXPECT_NE(copy.GetProjectileImage(), nullptr);

  int gone = 0;
  item->SetProjectileImage(new WatchedSlot(&gone));
  CreatePlayer();
  Item* carried = gPlayer->AddItemCopy(item);
  ASSERT_NE(carried, nullptr);
  carried->SetProjectileImage(new WatchedSlot(&gone));
  ASSERT_EQ(ReadMap(BuildMapBytes(SmallSpec())), 0);
  EXPECT_EQ(gone, 2) << "the registered and the carried item let theirs go";
  EXPECT_NE(item->GetProjectileImage(), nullptr) << "made again";
  DeletePlayer();
  ClearAllRecordLists();
}

TEST_F(MapReadTest, ItemPicturesNamedWhileLoadingComeWithTheirPreload) {
  auto key = std::make_unique<Item>();
  key->SetName("Items/key.itm");
  key->mapPicture = "s.bmp";
  ASSERT_NE(gItemList.Add(std::move(key)), nullptr);
  stream = MemoryStreamOf(HandWrittenMap());
  map = std::make_unique<Map>(*stream);
  map->BeginLoading();
  ASSERT_EQ(map->Read(*stream), 0);
  ASSERT_EQ(map->items.size(), 1u);
  const ImageSlot* slot = map->items[0]->sprite->GetImageSlot();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetPicture(), nullptr) << "only named while loading";
  map->PreloadItemPictures();
  ASSERT_NE(slot->GetPicture(), nullptr);
  EXPECT_EQ(slot->GetPicture()->width, 3);
  map->EndLoading();
  map.reset();
  ClearAllRecordLists();
}

}  // namespace
}  // namespace kqtest
