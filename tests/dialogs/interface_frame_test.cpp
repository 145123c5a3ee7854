// Showing and hiding a location's interface frame, its picture and its mask.
#include <memory>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/pixel_ops.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/scenario_builder.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

// The view area of both frames: {100, 50, 400, 300}.
LayoutSpec FrameLayout(const std::string& picture) {
  LayoutSpec layout{picture, {}};
  // Area specs give y before x. The 28 text areas fill seven columns of four, so area 27 lies at y
  // = 360 + 3 x 20 = 420 and x = 10 + 6 x 80 = 490.
  for (int16_t i = 0; i < 28; ++i) layout.areas.push_back({"t", int16_t(360 + (i % 4) * 20), int16_t(10 + (i / 4) * 80), 70, 18});
  // The view must come after the 28 text areas: its index is then 28, which a test below
  // overwrites to move it.
  layout.areas.push_back({"view", 50, 100, 400, 300});
  return layout;
}

class InterfaceFrameTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    using kqtest::MemberSpec;
    MountPictures({MemberSpec{"frame.bmp", kqtest::BuildFramePicture(640, 480, 100, 50, 400, 300)},
                   MemberSpec{"other.bmp", kqtest::BuildFramePicture(640, 480, 100, 50, 400, 300)},
                   MemberSpec{"left.bmp", kqtest::BuildMaskPicture(640, 480, 0, 0, 100, 480)},
                   MemberSpec{"huge.bmp", kqtest::BuildMaskPicture(800, 600, 100, 50, 400, 300)}});
  }
  void TearDown() override {
    FreeInterfaceLayouts();
    RemoveScenarioArchive();
    DialogEnv::TearDown();
  }
  // Layout 20 carries only the name of the mask used when layout 17 is shown. A call installs a
  // new set of layouts, so a test that calls it twice fetches its InterfaceLayout pointers again.
  void Use(const std::string& mask, const std::string& second = "frame") {
    std::vector<LayoutSpec> layouts(34);
    layouts[16] = FrameLayout(second);
    layouts[17] = FrameLayout("frame");
    layouts[20].picture = mask;
    UseLayouts(layouts);
  }
  // Null means that the background layer is gone or has no sprite. The pointer leads into the
  // layer's own sprites, so it must not be used once Hide has removed the layer.
  const LayerSprite* Sprite(const InterfaceLayout& layout) {
    const Layer* layer = scene.GetLayer(layout.GetBackgroundLayer());
    return layer != nullptr && !layer->GetSprites().empty() ? &layer->GetSprites().front() : nullptr;
  }
};

TEST_F(InterfaceFrameTest, WithoutAMaskPictureTheViewAreaIsTheOneHole) {
  Use("");
  InterfaceLayout* frame = GetInterfaceLayout(17);
  ASSERT_TRUE(frame->Show());
  struct Row {
    int32_t x, y;
    bool on;
  };
  // The hole is half open: x runs from 100 to 100 + 400 - 1 = 499 and y from 50 to 349. Points
  // beyond the picture, such as x 640 or -1, are not on the interface either.
  const Row rows[] = {{100, 50, false}, {499, 349, false}, {99, 50, true}, {500, 200, true}, {300, 49, true},
                      {300, 350, true}, {0, 0, true},     {639, 479, true}, {640, 10, false}, {-1, 10, false}};
  for (const Row& row : rows) EXPECT_EQ(InterfaceLayout::IsOnInterface(row.x, row.y), row.on) << row.x << "," << row.y;
  ASSERT_NE(Sprite(*frame), nullptr);
  EXPECT_EQ(Sprite(*frame)->x, 0);
  EXPECT_EQ(Sprite(*frame)->picture, gInterfacePicture.get());
  // The text layer lies above the background.
  EXPECT_EQ(scene.GetLayers().back().get(), scene.GetLayer(frame->GetTextLayer()));
  // Hiding removes the layers but the mask still answers (callers ask only while shown).
  frame->Hide();
  EXPECT_EQ(frame->GetBackgroundLayer().added, 0);
  EXPECT_TRUE(InterfaceLayout::IsOnInterface(0, 0));
  // ShowLayers only makes existing layers visible; after Hide it creates none, and Show is needed
  // to bring them back.
  frame->ShowLayers();
  EXPECT_EQ(scene.GetLayer(frame->GetBackgroundLayer()), nullptr);
  ASSERT_TRUE(frame->Show());
  EXPECT_NE(scene.GetLayer(frame->GetBackgroundLayer()), nullptr);
  // Unlike Hide, this leaves the layers in the scene, so ShowLayers is enough to undo it.
  scene.HideAllLayers();
  frame->ShowLayers();
  EXPECT_EQ(scene.GetLayer(frame->GetBackgroundLayer())->visible, 1);
  EXPECT_EQ(scene.GetLayer(frame->GetTextLayer())->visible, 1);
}

TEST_F(InterfaceFrameTest, AMaskWithBlackLeftColumnsCutsThePictureThere) {
  Use("left");
  InterfaceLayout* frame = GetInterfaceLayout(17);
  ASSERT_TRUE(frame->Show());
  EXPECT_FALSE(InterfaceLayout::IsOnInterface(99, 10));
  EXPECT_TRUE(InterfaceLayout::IsOnInterface(100, 10));
  // The mask picture leaves no hole at the view area.
  EXPECT_TRUE(InterfaceLayout::IsOnInterface(200, 200));
  ASSERT_NE(Sprite(*frame), nullptr);
  // The 100 black columns are dropped from the picture, leaving 640 - 100 = 540, and the sprite
  // moves right by the same 100 so that the rest stays in place.
  EXPECT_EQ(Sprite(*frame)->x, 100);
  EXPECT_EQ(gInterfacePicture->width, 540);
}

TEST_F(InterfaceFrameTest, AMaskLargerThanThePictureIsCutToIt) {
  Use("huge");
  ASSERT_TRUE(GetInterfaceLayout(17)->Show());
  // The point lies inside the 800 x 600 mask but beyond the 640 x 480 picture, whose last pixel is
  // (639, 479).
  EXPECT_FALSE(InterfaceLayout::IsOnInterface(700, 500));
  EXPECT_FALSE(InterfaceLayout::IsOnInterface(200, 200));
  EXPECT_TRUE(InterfaceLayout::IsOnInterface(639, 479));
  EXPECT_EQ(gInterfacePicture->width, 640);
}

TEST_F(InterfaceFrameTest, AViewAreaOutsideThePictureIsCutToIt) {
  std::vector<LayoutSpec> layouts(34);
  layouts[17] = FrameLayout("frame");
  // The area starts at x 600, y 400 and would reach to 800 and 600. Only x 600 to 639 and y 400 to
  // 479 remain as the hole, so x 599 is still frame.
  layouts[17].areas[28] = {"view", 400, 600, 200, 200};
  UseLayouts(layouts);
  ASSERT_TRUE(GetInterfaceLayout(17)->Show());
  EXPECT_FALSE(InterfaceLayout::IsOnInterface(620, 450));
  EXPECT_TRUE(InterfaceLayout::IsOnInterface(599, 450));
  EXPECT_EQ(gInterfacePicture->width, 640);
}

TEST_F(InterfaceFrameTest, ThePictureIsBuiltOncePerNameAndStaysWhileALayerShowsIt) {
  Use("");
  InterfaceLayout* map = GetInterfaceLayout(17);
  InterfaceLayout* picture = GetInterfaceLayout(16);
  ASSERT_TRUE(map->Show());
  const PixelBuffer* first = gInterfacePicture.get();
  ASSERT_TRUE(picture->Show());
  EXPECT_EQ(gInterfacePicture.get(), first);  // the same name: not rebuilt
  picture->Hide();

  Use("", "other");
  map = GetInterfaceLayout(17);
  picture = GetInterfaceLayout(16);
  ASSERT_TRUE(map->Show());
  const PixelBuffer* mapPicture = Sprite(*map)->picture;
  ASSERT_TRUE(picture->Show());
  EXPECT_NE(gInterfacePicture.get(), mapPicture);
  // The map's hidden frame still shows the first picture, which must stay
  // readable (the address sanitizer sees a freed one) until its layer goes.
  EXPECT_EQ(Sprite(*map)->picture, mapPicture);
  // The read itself is the test. A byte plus one is computed as an int from 1 to 256, so the
  // comparison holds whatever the pixel value is.
  EXPECT_NE(mapPicture->pixels[0] + 1, 0);
  map->Hide();
  picture->Hide();
}

TEST_F(InterfaceFrameTest, AnEmptyNameOrAMissingPicture) {
  std::vector<LayoutSpec> layouts(34);
  layouts[16] = FrameLayout("");
  layouts[17] = FrameLayout("frame");
  layouts[18] = FrameLayout("missing");
  UseLayouts(layouts);
  EXPECT_FALSE(GetInterfaceLayout(18)->Show());  // nothing to show yet
  ASSERT_TRUE(GetInterfaceLayout(17)->Show());
  const PixelBuffer* built = gInterfacePicture.get();
  // A picture that cannot be loaded keeps the previous frame.
  EXPECT_TRUE(GetInterfaceLayout(18)->Show());
  EXPECT_EQ(gInterfacePicture.get(), built);
  // The name changes although the load failed, so the stored name does not prove which picture is
  // held.
  EXPECT_EQ(gInterfacePictureName, "missing");
  GetInterfaceLayout(18)->Hide();
  // An empty name, unlike a missing file, drops the shared picture and mask, and then even a
  // corner of the frame no longer counts as interface.
  EXPECT_FALSE(GetInterfaceLayout(16)->Show());
  EXPECT_EQ(gInterfacePicture, nullptr);
  EXPECT_EQ(gInterfaceMask, nullptr);
  EXPECT_FALSE(InterfaceLayout::IsOnInterface(0, 0));
  // Layout 17's layer still holds its picture until it is hidden.
  EXPECT_EQ(Sprite(*GetInterfaceLayout(17))->picture, built);
  GetInterfaceLayout(17)->Hide();
}

TEST_F(InterfaceFrameTest, GoldenFrameOfTheMapLocationWithItsMask) {
  std::vector<LayoutSpec> layouts(34);
  layouts[17] = FrameLayout("frame");
  layouts[20].picture = "huge";
  UseLayouts(layouts);
  // A green view under the frame shows through the mask's hole.
  PixelBuffer view;
  view.Allocate(640, 480, kPixelFormatOpaque24);
  FillPixelRect(view, {0, 0, 640, 480}, PixelColor{40, 110, 50, 255});
  // The view's layer is added before Show, so the frame's layers come to lie above it.
  scene.SetCurrentLayer(scene.AddLayer(kLayerScreen));
  scene.SetSourcePicture(&view);
  scene.GetCurrentLayer()->AddSprite(nullptr, 0, 0);
  ASSERT_TRUE(GetInterfaceLayout(17)->Show());
  EXPECT_EQ(screentest::CompareWithGolden(RenderFrame(), "dialogs_interface_frame_17.png"), "");
}

}  // namespace
}  // namespace dialogtest
