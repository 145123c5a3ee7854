/*
 * Builds the in-memory world the tests run against and ties it to the fixture's life. Set-up
 * installs a loader that reads pictures by name through the data layer, then selects the game
 * pool. Mount turns folder lists into archive bytes and installs them as the scenario archive.
 * Tear-down drains the retired objects, deletes the pools and loader, removes the archive and then
 * counts the data files still open.
 */
#include "tests/fixtures/grid_map.h"
#include "tests/fixtures/picture_pools.h"
#include "tests/world/world_test_support.h"

#include <memory>

#include "core/data/data_files.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "world/map.h"

namespace kqtest {

namespace {

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

}  // namespace

std::unique_ptr<Map> OpenFieldMap(int32_t width, int32_t height) {
  auto stream = MemoryStreamOf("");
  auto map = std::make_unique<Map>(*stream);
  map->width = width;
  map->height = height;
  map->cellWidth = map->cellHeight = 32;
  map->solidMargin = 16;
  // Columns come first, so a cell is cells[x][y]: a map 3 wide and 2 high gets 3 vectors of 2
  // cells.
  map->cells.assign(static_cast<size_t>(width), std::vector<MapCell>(static_cast<size_t>(height)));
  for (auto& column : map->cells) {
    for (MapCell& cell : column) cell.walkable = 1;
  }
  GiveThreeEmptyLevels(*map);
  return map;
}

MemberSpec PictureFile(const std::string& name, int32_t width, int32_t height) {
  return {name, BuildBitmapPicture(width, height, 200, 100, 50)};
}

void WorldTest::SetUp() {
  SetPictureLoader(&LoadFromData);
  gPermanentPicturePool = CreatePicturePool(kPicturePoolKindPermanent);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
}

void WorldTest::TearDown() {
  DrainRetired();
  kqtest::DeletePicturePoolsAndLoader();
  RemoveScenarioArchive();
  // Counted after the archive is removed, so that its own files are not mistaken for ones a test
  // left open.
  EXPECT_EQ(CountOpenDataFiles(), 0);
}

void WorldTest::Mount(const std::vector<MemberSpec>& pictures, const std::vector<NamedEvent>& events,
                      std::vector<FolderSpec> more) {
  more.push_back({"pictures", pictures});
  if (!events.empty()) more.push_back(EventDefsFolder(events));
  SetScenarioArchive(std::make_unique<DataArchive>(MemoryStreamOf(BuildArchive(more).bytes)));
}

size_t WorldTest::PooledPictures() { return gGamePicturePool->pictures.size(); }

}  // namespace kqtest
