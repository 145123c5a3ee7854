#include "tests/world/world_test_support.h"

#include <memory>

#include "core/data/data_files.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"

namespace kqtest {

namespace {

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

}  // namespace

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
  while (!gPicturePools.empty()) DeletePicturePool(gPicturePools.begin()->second);
  gPicturePoolStack.clear();
  gCurrentPicturePool = nullptr;
  gPermanentPicturePool = gGamePicturePool = nullptr;
  SetPictureLoader(nullptr);
  RemoveScenarioArchive();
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
