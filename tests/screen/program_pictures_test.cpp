// The program's embedded pictures decode to what their users expect.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app/resources.h"
#include "presentation/window/program_pictures.h"

namespace {

TEST(ProgramPictures, ButtonFrameAndIconDecode) {
  ReleaseProgramPictures();
  const PixelBuffer* frame = GetProgramPicture(ProgramPicture::kButtonFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 16);
  EXPECT_EQ(frame->height, 16);
  // Opaque: framed buttons copy it without a colour key.
  EXPECT_EQ(frame->format, kPixelFormatOpaque24);
  // A raised bevel: light top-left edge, dark bottom-right edge, a face inside.
  auto at = [&](int32_t x, int32_t y) { return frame->pixels + y * frame->rowBytes + x * 3; };
  EXPECT_GT(at(0, 0)[0], at(2, 2)[0]);
  EXPECT_LT(at(15, 15)[0], at(2, 2)[0]);
  EXPECT_EQ(std::vector<uint8_t>(at(2, 2), at(2, 2) + 3), std::vector<uint8_t>(at(13, 13), at(13, 13) + 3));

  const PixelBuffer* icon = GetProgramPicture(ProgramPicture::kWindowIcon);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  const std::vector<uint8_t> bgra = PictureToBgra(*icon);
  ASSERT_EQ(bgra.size(), 32u * 32u * 4u);
  EXPECT_EQ(bgra[3], 0);                     // a transparent corner
  EXPECT_EQ(bgra[(16 * 32 + 16) * 4 + 3], 255);  // an opaque middle
  EXPECT_EQ(GetProgramPicture(ProgramPicture::kWindowIcon), icon);       // decoded once
  EXPECT_EQ(FindResource("no_such_picture.png").data, nullptr);

  // A keyed picture's white is what turns transparent.
  PixelBuffer keyed;
  ASSERT_EQ(keyed.Allocate(2, 1, kPixelFormatKeyed24), 0);
  const uint8_t row[6] = {255, 255, 255, 10, 20, 30};
  std::copy(row, row + 6, keyed.pixels);
  EXPECT_EQ(PictureToBgra(keyed), (std::vector<uint8_t>{255, 255, 255, 0, 10, 20, 30, 255}));
}

}  // namespace
