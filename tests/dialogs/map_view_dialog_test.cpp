// The map view dialog: where its character marks, explored mask and marker
// land on the map picture, and the maps too small to place anything on.
#include <gtest/gtest.h>

#include <memory>

#include "presentation/dialogs/map_view_dialog.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/layer.h"
#include "tests/dialogs/dialog_env.h"

namespace dialogtest {
namespace {

// Checks what a MapViewDialog puts on its map picture for given map facts. The fixture sets up the
// dialog's layout, Map builds the facts, and PixelOf reads the result back. Marks and the explored
// mask are painted into the picture itself, so those tests look at pixels as soon as the dialog is
// built. The player's marker is a separate sprite, so its test has to call Draw and then search
// the control layer.
class MapViewDialogTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    kqtest::LayoutSpec layout;
    layout.picture = "view 500 400";
    layout.areas = {{"map", 50, 100, 400, 300}};  // top, left, width, height
    UseLayout(23, layout);
  }
  // Blue, green and red of a pixel of the dialog's map picture.
  static std::array<uint8_t, 3> PixelOf(const MapViewDialog& dialog, int32_t x, int32_t y) {
    const PixelBuffer* p = dialog.GetPicture();
    // Rows are stepped by rowBytes, since a row may be longer than its width times 3 bytes.
    // Nothing checks x and y, so they must lie inside the picture.
    const uint8_t* at = p->pixels + size_t(y) * p->rowBytes + size_t(x) * 3;
    return {at[0], at[1], at[2]};
  }
  // Leaves the player's cell and the explored mask at their defaults; the tests that need them
  // fill them in afterwards.
  static MapViewFacts Map(int32_t columns, int32_t rows, std::vector<MapViewFacts::Mark> marks) {
    MapViewFacts facts;
    facts.hasMap = true;
    facts.columns = columns;
    facts.rows = rows;
    facts.characters = std::move(marks);
    return facts;
  }
};

// Channels are in the order PixelOf returns them, blue first, so 0, 0, 255 is red. Grey is the
// colour of a pixel the dialog has left alone.
constexpr std::array<uint8_t, 3> kRed{0, 0, 255};
constexpr std::array<uint8_t, 3> kBlue{255, 0, 0};
constexpr std::array<uint8_t, 3> kGrey{180, 170, 160};

TEST_F(MapViewDialogTest, CharactersAreMarkedByThePicturesCellSize) {
  struct Row {
    const char* picture;
    int32_t columns, rows;
    MapViewFacts::Mark mark;
    MarkLiving living;
    MarkOthers others;
    IntRect expected;  // the filled cell; width 0 for none
    std::array<uint8_t, 3> colour;
  };
  // At 320 by 240 with 64 by 48 cells, a cell is 320 / 64 = 5 pixels, so cell 10,4 starts at
  // 50,20. At 40 by 30 a cell is less than a pixel: 10 * 40 / 64 gives 6, 4 * 30 / 48 gives 2, and
  // the mark is still one pixel. A mark whose flag is true is red when the living are shown; when
  // they are not, it is blue if the others are.
  const Row rows[] = {
      {"map 320 240", 64, 48, {10, 4, true}, MarkLiving::kYes, MarkOthers::kNo, {50, 20, 5, 5}, kRed},
      {"map 40 30", 64, 48, {10, 4, true}, MarkLiving::kYes, MarkOthers::kNo, {6, 2, 1, 1}, kRed},
      {"map 320 240", 64, 48, {10, 4, false}, MarkLiving::kYes, MarkOthers::kNo, {50, 20, 0, 0}, kGrey},
      {"map 320 240", 64, 48, {10, 4, false}, MarkLiving::kYes, MarkOthers::kYes, {50, 20, 5, 5}, kBlue},
      {"map 320 240", 64, 48, {10, 4, true}, MarkLiving::kNo, MarkOthers::kYes, {50, 20, 5, 5}, kBlue},
      // Off the grid: clipped to the picture, nothing written past it.
      {"map 320 240", 64, 48, {63, 47, true}, MarkLiving::kYes, MarkOthers::kNo, {315, 235, 5, 5}, kRed},
      {"map 320 240", 64, 48, {70, 50, true}, MarkLiving::kYes, MarkOthers::kNo, {0, 0, 0, 0}, kGrey},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.picture << " " << row.mark.x << "," << row.mark.y);
    MapViewDialog dialog("Field", row.picture, "", row.living, row.others, ApplyExplored::kNo,
                         Map(row.columns, row.rows, {row.mark}));
    ASSERT_NE(dialog.GetPicture(), nullptr);
    const IntRect& r = row.expected;
    if (r.width > 0) {
      EXPECT_EQ(PixelOf(dialog, r.x, r.y), row.colour);
      // The last pixel inside the cell, hence the minus one; with the first corner it shows that
      // the mark has its full size.
      EXPECT_EQ(PixelOf(dialog, r.x + r.width - 1, r.y + r.height - 1), row.colour);
      // Cell 63 ends at 315 + 5 = 320, the picture's width, so it has no neighbour to the right to
      // read.
      if (r.x + r.width < dialog.GetPicture()->width) {
        EXPECT_EQ(PixelOf(dialog, r.x + r.width, r.y), kGrey);
      }
    } else {
      // For the mark at 70,50, beyond the grid, this is the picture's first pixel, which must not
      // have been painted instead.
      EXPECT_EQ(PixelOf(dialog, r.x, r.y), kGrey);
    }
  }
  // A map without cells marks nothing.
  MapViewDialog none("Field", "map 320 240", "", MarkLiving::kYes, MarkOthers::kYes, ApplyExplored::kNo,
                     Map(0, 48, {{0, 0, true}}));
  EXPECT_EQ(PixelOf(none, 0, 0), kGrey);
}

TEST_F(MapViewDialogTest, TheMarkerIsCentredOnThePlayersCell) {
  struct Row {
    const char* marker;
    int32_t columns;
    bool placed;
    int32_t x, y;
  };
  // The map's area starts at left 100, top 50, and a cell is 400 / 80 = 5 pixels. Cell 40,30
  // therefore starts at 300,200, and half the marker is taken off: 16 / 2 = 8 gives 292,192, while
  // 15 / 2 rounds down to 7 and gives 293,193.
  const Row rows[] = {{"marker 16 16", 80, true, 292, 192},
                      {"marker 15 15", 80, true, 293, 193},
                      {"marker 16 16", 0, false, 0, 0},
                      {"none", 80, false, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.marker);
    MapViewFacts facts = Map(row.columns, 60, {});
    facts.playerX = 40;
    facts.playerY = 30;
    auto* dialog = new MapViewDialog("Field", "map 400 300", row.marker, MarkLiving::kNo, MarkOthers::kNo,
                                     ApplyExplored::kNo, facts);
    dialog->Draw();
    const Layer* layer = scene.GetLayer(dialog->GetControlLayer());
    ASSERT_NE(layer, nullptr);
    bool found = false;
    for (const LayerSprite& sprite : layer->GetSprites()) {
      // The marker's sprite is known by its picture pointer. The null check keeps a sprite without
      // a picture from matching a dialog without a marker.
      if (sprite.picture != dialog->GetMarker() || dialog->GetMarker() == nullptr) continue;
      found = true;
      EXPECT_EQ(sprite.x, row.x);
      EXPECT_EQ(sprite.y, row.y);
    }
    EXPECT_EQ(found, row.placed);
    delete dialog;
  }
}

TEST_F(MapViewDialogTest, TheUnexploredPartsAreHiddenWithinThePicture) {
  BitMask explored(4, 2, MaskFill::kClear);
  MapViewFacts facts = Map(4, 2, {});
  BitMask seen(4, 2, MaskFill::kSet);
  // The facts hold only a pointer to the mask, so both masks are locals that outlive the dialogs
  // built from them.
  facts.explored = &explored;
  MapViewDialog hidden("Field", "map 400 300", "", MarkLiving::kNo, MarkOthers::kNo, ApplyExplored::kYes, facts);
  ASSERT_NE(hidden.GetPicture(), nullptr);
  // Only a change from grey is asked for, so the test does not depend on the colour that hides a
  // cell.
  EXPECT_NE(PixelOf(hidden, 10, 10), kGrey) << "nothing explored: hidden";
  facts.explored = &seen;
  MapViewDialog shown("Field", "map 400 300", "", MarkLiving::kNo, MarkOthers::kNo, ApplyExplored::kYes, facts);
  EXPECT_EQ(PixelOf(shown, 10, 10), kGrey);
  // A picture smaller than the view takes the mask over its own size only.
  MapViewDialog small("Field", "map 40 30", "", MarkLiving::kNo, MarkOthers::kNo, ApplyExplored::kYes, facts);
  // The last pixel of the 40 by 30 picture, where a mask laid out for the 400 by 300 view would be
  // most likely to go astray.
  EXPECT_EQ(PixelOf(small, 39, 29), kGrey);
}

}  // namespace
}  // namespace dialogtest
