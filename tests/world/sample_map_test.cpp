// The sample scenario's map read from the sample's own archive, drawn
// headless and compared byte for byte with its golden frames: the party at
// its start, in the far corner (the camera held at the map's edge), and the
// torches' flames a few ticks on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/script/event.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/region.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/sample_world.h"
#include "tests/world/world_test_support.h"
#include "world/map.h"
#include "world/map_file.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

int32_t NoStop() { return 0; }

class SampleMapTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
    SetMapLoadingFrame(NoStop);
    SetScenarioArchive(std::make_unique<DataArchive>(MemoryStreamOf(BuildArchive(SampleFolders()).bytes)));
    ASSERT_EQ(scene.Create(640, 480, 24, 0), 0);
    CreatePlayer();
    gPlayer->SetTilePosition(kForestStartX, kForestStartY);
    SetPlayerPictureName("hero");
  }
  void TearDown() override {
    map.reset();
    DeletePlayer();
    DrainRetired();
    SetMapLoadingFrame(nullptr);
    gGroundPicturePool = nullptr;
    WorldTest::TearDown();
    EXPECT_EQ(gCurrentMap, nullptr);
  }
  // Enters the map as the map location does, without its events.
  void Load() {
    DataStream* stream = OpenDataFile(GetMapPath("Forest"));
    ASSERT_NE(stream, nullptr);
    map = std::make_unique<Map>(*stream);
    map->BeginLoading();
    const int32_t result = map->Read(*stream);
    CloseDataFile(stream);
    ASSERT_EQ(result, 0);
    map->AttachPlayer();
    map->PreloadStampPictures();
    map->PreloadCharacterPictures();
    map->PreloadItemPictures();
    map->EndLoading();
    map->SetViewRect(IntRect{0, 0, 640, 480});

    map->SnapPlayerSprite();
    map->DrawGround();
  }
  screentest::Frame Render() {
    map->Draw();
    Region out;
    scene.Render(&out);
    const PixelBuffer* b = scene.GetBackBuffer();
    screentest::Frame f{b->width, b->height, {}};
    f.bgr.assign(b->pixels, b->pixels + static_cast<size_t>(b->rowBytes) * static_cast<size_t>(b->height));
    return f;
  }

  Scene scene;
  std::unique_ptr<Map> map;
};

TEST_F(SampleMapTest, LoadsWithItsWallSignAndLevels) {
  Load();
  EXPECT_EQ(map->width, kForestWidth);
  EXPECT_EQ(map->height, kForestHeight);
  EXPECT_EQ(map->cellWidth, 32);
  for (int32_t y = kForestWallTop; y <= kForestWallBottom; ++y) EXPECT_FALSE(map->IsCellWalkable(kForestWallX, y));
  EXPECT_TRUE(map->IsCellWalkable(kForestWallX, kForestWallTop - 1));
  EXPECT_TRUE(map->IsCellWalkable(kForestWallX, kForestWallBottom + 1));
  const MapCell* sign = map->CellAt(kForestSignX, kForestSignY);
  ASSERT_NE(sign, nullptr);
  ASSERT_NE(sign->event, nullptr);
  EXPECT_EQ(sign->event->GetName(), "Sign");
  EXPECT_EQ(map->levelCount, 4u);
  EXPECT_EQ(map->mainLevel, 2u);
  EXPECT_EQ(map->animatedSprites.size(), 4u) << "the torches";
  EXPECT_NE(PlayerSprite(), nullptr);
  EXPECT_EQ(map->groundGrid.size(), static_cast<size_t>(kForestHeight));
}

TEST_F(SampleMapTest, GoldenFrames) {
  Load();
  EXPECT_EQ(map->scrollY, 96) << "the start cell's centre 336 less half the view";
  EXPECT_EQ(scene.scrollY, 96);
  EXPECT_EQ(screentest::CompareWithGolden(Render(), "world_sample_map_start.png"), "");

  // The first tick ends the start's standing motion and the second shows the
  // rest pose (the first frame again); the idle flicker then shows the tall
  // flame from the fourth tick, three ticks after the rest pose.
  for (int tick = 0; tick < 4; ++tick) {
    for (MapSprite* sprite : map->animatedSprites) sprite->Tick();
  }
  EXPECT_EQ(screentest::CompareWithGolden(Render(), "world_sample_map_torches_ticked.png"), "");

  gPlayer->SetTilePosition(kForestWidth - 1, kForestHeight - 1);
  map->SnapPlayerSprite();
  map->CenterViewOnPlayer();
  EXPECT_EQ(map->scrollX, kForestWidth * 32 - 1 - 640) << "held at the map's edge";
  EXPECT_EQ(map->scrollY, kForestHeight * 32 - 1 - 480);
  EXPECT_EQ(screentest::CompareWithGolden(Render(), "world_sample_map_far_corner.png"), "");
}

}  // namespace
}  // namespace kqtest
