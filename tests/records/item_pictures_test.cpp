// The default item pictures come from the pictures of layouts 24 to 32, one
// per item type, through the current picture pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/records/item_pictures.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/records/records_test_support.h"

namespace {

// Runs the default item pictures over a small archive, a layout section and a permanent pool built
// in the test. The layouts, the loader and the selected pool are global state, so the fixture puts
// them back after the test.
class ItemPicturesTest : public kqtest::RecordsTest {
 protected:
  // The default pictures go before the pool they were loaded through, and the loader is taken away
  // before the base class tears down the rest.
  void TearDown() override {
    FreeDefaultItemPictures();
    FreeInterfaceLayouts();
    ResetInterfaceLayouts();
    DeletePicturePool(pool_);
    SetPictureLoader(nullptr);
    RecordsTest::TearDown();
  }
  PicturePool* pool_ = nullptr;
};

// A plain function with the signature SetPictureLoader takes; it sends each load to the scenario
// archive the test has set.
PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

TEST_F(ItemPicturesTest, OnePicturePerTypeFromItsLayout) {
  // Type t shows layout 23 + t; each picture is t pixels wide. Type 4 has no
  // picture name, type 6 names a missing picture.
  std::vector<kqtest::LayoutSpec> layouts(34);
  std::vector<kqtest::MemberSpec> pictures;
  for (int type = 1; type <= 9; ++type) {
    if (type == 4) continue;
    const std::string name = "type" + std::to_string(type) + ".bmp";
    // Type 1 lands on layout 24 and type 9 on layout 32.
    layouts[static_cast<size_t>(23 + type)].picture = name;
    if (type != 6) pictures.push_back({name, kqtest::BuildBitmapPicture(type, 2, 10, 20, 30)});
  }
  // Layout 33 names a picture that exists, so a type 10 let through by a missing range check would
  // show up as a picture instead of null.
  layouts[33].picture = "type1.bmp";
  pictures.push_back({"potion.bmp", kqtest::BuildBitmapPicture(12, 3, 1, 1, 1)});
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive({kqtest::FolderSpec{"pictures", pictures}}).bytes)));
  auto section = kqtest::MemoryStreamOf(kqtest::BuildLayoutSection(layouts));
  ReadInterfaceLayouts(*section);
  SetPictureLoader(LoadFromData);
  pool_ = CreatePicturePool(kPicturePoolKindPermanent);
  // The pool has to be selected and the loader set before the pictures are initialised, since
  // loading goes through both.
  SelectPicturePool(pool_);

  InitDefaultItemPictures();
  for (int type = 1; type <= 9; ++type) {
    PixelBuffer* picture = GetDefaultItemPicture(type);
    if (type == 4 || type == 6) {
      EXPECT_EQ(picture, nullptr) << type;
    } else {
      ASSERT_NE(picture, nullptr) << type;
      EXPECT_EQ(picture->width, type);
    }
  }
  // By the same sum type 0 would be layout 23 and type 10 layout 33; both lie just outside the
  // nine types.
  for (const int type : {0, 10, -1, 1000}) EXPECT_EQ(GetDefaultItemPicture(type), nullptr) << type;
  ASSERT_NE(GetPictureByName("potion.bmp"), nullptr);
  EXPECT_EQ(GetPictureByName("potion.bmp")->width, 12);
  EXPECT_EQ(GetPictureByName("potion.bmp"), GetPictureByName("POTION.bmp")) << "one pooled picture";
  EXPECT_EQ(GetPictureByName(""), nullptr);
  EXPECT_EQ(GetPictureByName("../escape.bmp"), nullptr);
  // TearDown frees them a second time, so freeing has to work when nothing is held.
  FreeDefaultItemPictures();
  EXPECT_EQ(GetDefaultItemPicture(1), nullptr);
}

}  // namespace
