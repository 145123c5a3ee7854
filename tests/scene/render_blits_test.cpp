// The blit list paints each piece's blits in the order the layers added them,
// whatever order the pieces come in: a few runs of pieces in order are merged,
// any other order is sorted. Pieces here are disjoint columns, so painting
// every blit in the order it was added, without any shortcut, is the answer.
#include "presentation/graphics/render_blits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene_pictures.h"

namespace {

using scene_test::PatternPicture;
using scene_test::PixelsOf;

constexpr int32_t kPieceWidth = 4, kPieces = 6, kH = 10;

struct Part {
  uint32_t piece;
  uint32_t picture;  // 0, 1: opaque; 2, 3: keyed
  int32_t top, bottom;
};

struct OrderCase {
  const char* name;
  std::vector<Part> parts;
};

TEST(RenderBlitList, PaintsEachPiecesBlitsInTheOrderTheyCame) {
  const OrderCase cases[] = {
      {"one run in piece order", {{0, 2, 0, 10}, {0, 0, 2, 6}, {1, 3, 0, 8}, {1, 1, 4, 10}, {3, 2, 1, 9}}},
      {"two layers, each in piece order",
       {{0, 0, 0, 10}, {1, 1, 0, 10}, {2, 0, 0, 10}, {0, 2, 1, 7}, {1, 3, 3, 9}, {2, 2, 0, 10}}},
      {"a piece shared by the end of one run and the next",
       {{0, 0, 0, 10}, {2, 1, 0, 10}, {2, 3, 0, 5}, {2, 2, 2, 8}, {3, 0, 0, 10}}},
      {"a run that starts again at the same piece", {{1, 0, 0, 10}, {1, 2, 0, 9}, {1, 1, 3, 6}, {1, 3, 1, 10}}},
      {"four runs",
       {{3, 0, 0, 10}, {4, 1, 0, 10}, {0, 2, 0, 10}, {3, 3, 2, 8}, {1, 0, 0, 10}, {3, 1, 4, 6}, {0, 3, 0, 5},
        {3, 2, 0, 10}}},
      {"five runs",
       {{5, 0, 0, 10}, {4, 1, 0, 10}, {3, 2, 0, 10}, {4, 3, 1, 9}, {2, 0, 0, 10}, {4, 2, 3, 7}, {1, 1, 0, 10},
        {4, 0, 4, 5}}},
      {"every blit a run of its own",
       {{5, 2, 0, 10}, {4, 0, 0, 10}, {3, 1, 0, 10}, {2, 3, 0, 10}, {1, 0, 2, 4}, {0, 2, 0, 10}}},
      {"sprites over several pieces, in drawing order",
       {{0, 0, 0, 10}, {1, 0, 0, 10}, {2, 0, 0, 10}, {1, 2, 0, 10}, {2, 2, 0, 10}, {0, 3, 2, 9}, {1, 3, 2, 9},
        {2, 1, 5, 10}, {0, 1, 0, 4}, {1, 1, 0, 4}}},
  };
  std::vector<std::unique_ptr<PixelBuffer>> pictures;
  pictures.push_back(PatternPicture(kPieceWidth + 2, kH, kPixelFormatOpaque24, 3));
  pictures.push_back(PatternPicture(kPieceWidth + 2, kH, kPixelFormatOpaque24, 4));
  pictures.push_back(PatternPicture(kPieceWidth + 2, kH, kPixelFormatKeyed24, 5));
  pictures.push_back(PatternPicture(kPieceWidth + 2, kH, kPixelFormatKeyed24, 6));
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PixelBuffer painted, want;
    ASSERT_EQ(painted.Allocate(kPieceWidth * kPieces, kH, kPixelFormatOpaque24), kPixelStatusOk);
    ASSERT_EQ(want.Allocate(kPieceWidth * kPieces, kH, kPixelFormatOpaque24), kPixelStatusOk);
    painted.ClearPixels();
    want.ClearPixels();
    const BlitTarget target{0, 0, painted.width, painted.height};
    RenderBlitList list;
    list.Clear(kPieces);
    for (const Part& part : c.parts) {
      const PixelBuffer& picture = *pictures[part.picture];
      // The picture stands one column left of its piece, so a blit from the
      // wrong place shows.
      const int32_t left = static_cast<int32_t>(part.piece) * kPieceWidth;
      list.AddPart(target, picture, ChooseBlit(painted.format, picture.format), left - 1, 0, part.piece, left,
                   part.top, left + kPieceWidth, part.bottom);
      const IntRect from{1, part.top, kPieceWidth, part.bottom - part.top};
      gPixelBlitTable[PixelBlitKey(want.format, picture.format)](want, PixelPoint{left, part.top}, picture, from);
    }
    ASSERT_EQ(list.Size(), c.parts.size());
    list.Paint(painted);
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(PixelsOf(painted), PixelsOf(want));
  }
}

}  // namespace
