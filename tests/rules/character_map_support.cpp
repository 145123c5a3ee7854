/*
 * Sets up a small world for the map tests and takes it down again. Picture loading is tied to an
 * archive held in memory, then a scene is created, then a map whose layers are added to that
 * scene. The end runs the other way round: the player goes first, then the map, then the scene,
 * and the picture pools last. The helpers below build sprites and spells for that world and run
 * script actions as a one-off event.
 */
#include "tests/fixtures/grid_map.h"
#include "tests/fixtures/picture_pools.h"
#include "tests/rules/character_map_support.h"

#include "core/data/data_files.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {

namespace {

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

}  // namespace

void MapRulesTest::SetUp() {
  RulesTest::SetUp();
  SetPictureLoader(&LoadFromData);
  gPermanentPicturePool = CreatePicturePool(kPicturePoolKindPermanent);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
  SetScenarioArchive(std::make_unique<DataArchive>(MemoryStreamOf(BuildArchive({{"pictures", CharacterMapPictures()}}).bytes)));

  scene = std::make_unique<Scene>();
  ASSERT_EQ(scene->Create(640, 480, 24, 0), 0);
  // The floating texts' colours are fonts 2 to 4, as at start-up.
  for (int i = 0; i < 6; ++i) scene->AddFont("", 12, {255, 255, 255, 255}, 1);
  scene->currentFont = scene->GetFont(0);

  auto stream = MemoryStreamOf("");
  // The stream is empty, so the size, cells, levels and layers are filled in by hand below.
  map = std::make_unique<Map>(*stream);
  map->width = map->height = 20;
  map->cellWidth = map->cellHeight = 32;
  map->cells.assign(20, std::vector<MapCell>(20, MapCell{.walkable = 1}));
  GiveThreeEmptyLevels(*map);
  for (int i = 0; i < 3; ++i) map->levelLayers.push_back(scene->AddLayer(kLayerWorldSorted));
  map->topLayer = scene->AddLayer(kLayerWorldSorted);
}

void MapRulesTest::TearDown() {
  // The player's sprite goes while its map is still there.
  DeletePlayer();
  // Retired objects are deleted only here. This first drain frees the player while the map still
  // stands, and the second takes whatever the map and the scene retired as they went.
  DrainRetired();
  map.reset();
  scene.reset();
  DrainRetired();
  kqtest::DeletePicturePoolsAndLoader();
  RulesTest::TearDown();
}

// The sprite comes from a bare new, so the caller must hand it to an owner, as the tests do with
// SetSprite.
MapSprite* MapRulesTest::MakeSprite(const std::string& picture, int32_t x, int32_t y) {
  auto* sprite = new MapSprite;
  sprite->SetImageSlot(new ImageSlot(picture), SlotOwnership::kOwned);
  sprite->SetPosition(x, y);
  return sprite;
}

SpellSpec MapSpell(int16_t cost, int16_t duration, int16_t targetKind, int16_t effectKind, int16_t rangeMin,
                   int16_t rangeMax, int16_t amountMin, int16_t amountMax, const std::string& picture) {
  SpellSpec spec;
  spec.head = {1, cost, duration, 0, targetKind, 0, amountMin, amountMax, 0, effectKind};
  spec.ranges = {0, 0, rangeMin, rangeMax};
  spec.picture = picture;
  return spec;
}

void RunActions(const std::vector<ActionSpec>& actions) {
  EventSpec spec;
  for (ActionSpec action : actions) {
    // The loop works on a copy, so the caller's list keeps its length. Missing parameters become
    // empty, and resize would also cut off surplus ones.
    action.parameters.resize(GetActionParameterCount(GetActionTypeIndex(action.type)));
    spec.main.push_back(action);
  }
  auto stream = MemoryStreamOf(BuildEventBytes(spec));
  Event event(*stream);
  event.Run();
}

}  // namespace kqtest
