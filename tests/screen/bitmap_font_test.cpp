// Fonts: the sheet and its glyph views on a fake rasteriser, the character
// tables, and the FreeType rasteriser's metrics on the installed faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "presentation/graphics/bitmap_font.h"
#include "tests/fixtures/fake_rasteriser.h"

namespace {

using screentest::UseFakeRasteriser;
using screentest::UseRealRasteriser;

// The tests switch the fake rasteriser on themselves. TearDown puts the real one back even after a
// failed ASSERT, so the FreeTypeFont tests below never measure the fake.
class FakeFontTest : public ::testing::Test {
 protected:
  void TearDown() override { UseRealRasteriser(); }
};

TEST(MacRomanGlyphs, CodesTakeTheGlyphOfTheSameCharacter) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x41, 0x41}, {0x80, 196}, {0x8E, 233}, {0xDB, 128}, {0xD2, 147}, {0x93, 147}, {0xA5, 164}, {0xAC, 175},
      {0xAD, 32},   {0xB0, 32},  {0xCA, 32},  {0xDA, 47},  {0xEC, 236}, {0xFB, 176}, {0xFF, 32},  {0xC9, 0x85},
  };
  for (const auto& [mac, glyph] : cases) EXPECT_EQ(MacRomanGlyphCode(mac), glyph) << std::hex << int(mac);
  // The upper half must map to cells of 32 or more that Windows1252ToUnicode knows, since it
  // answers 0 for an undefined one. Codes without a glyph of their own, such as 0xB0, use the
  // blank at 32. The counter is an int because a uint8_t would wrap at 255 and never end the loop.
  for (int code = 128; code < 256; ++code) {
    const uint8_t g = MacRomanGlyphCode(static_cast<uint8_t>(code));
    EXPECT_GE(g, 32);
    EXPECT_NE(Windows1252ToUnicode(g), 0u) << "code " << code << " maps to an undefined cell";
  }
}

TEST(Windows1252, HighCodesAndTheUndefinedOnes) {
  EXPECT_EQ(Windows1252ToUnicode(0x80), 0x20ACu);
  EXPECT_EQ(Windows1252ToUnicode(0x93), 0x201Cu);
  EXPECT_EQ(Windows1252ToUnicode(0xE9), 0xE9u);
  for (uint8_t code : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Windows1252ToUnicode(code), 0u);
}

TEST_F(FakeFontTest, GlyphsAreViewsOfTheSheetInTheFontColour) {
  auto& setup = UseFakeRasteriser();
  // The view's width is the second number plus the third, here 4 + 1 = 5. The 2 in front does not
  // count towards it.
  setup.widths['A'] = {2, 4, 1};
  BitmapFont font;
  font.SetColor({0, 0, 255, 128});
  font.SetStyle(kFontBold | kFontItalic);
  font.BuildGlyphs();
  // Comparing the whole list also proves that one build opens the rasteriser once, with both style
  // bits joined: 3.
  ASSERT_EQ(setup.openedStyles, std::vector<uint32_t>{3});
  EXPECT_EQ(font.GetGlyph(31), nullptr);
  EXPECT_EQ(font.GetGlyph(0), nullptr);
  const PixelBuffer* space = font.GetGlyph(32);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->width, 6);
  EXPECT_EQ(space->height, 14);
  // Pointer equality is meant: codes that map to the same cell share one view, not equal copies.
  EXPECT_EQ(font.GetGlyph(0xAD), space);
  EXPECT_EQ(font.GetGlyph(0xB0), space);
  EXPECT_EQ(font.GetGlyph(0x80), font.GetWindowsGlyph(196));

  const PixelBuffer& sheet = font.GetSheet();
  // Codes 32 to 255 are 224 cells, laid out as 16 columns of 10 pixels and 14 rows of 14.
  EXPECT_EQ(sheet.width, 160);
  EXPECT_EQ(sheet.height, 14 * 14);
  // 'A' is code 65: row 2, column 1. Its box starts at the cell's left edge.
  const PixelBuffer* a = font.GetGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 5);
  // 65 - 32 = 33 = 2 * 16 + 1, hence two cell rows down and one 10-pixel column across, at 4 bytes
  // a pixel.
  EXPECT_EQ(a->pixels, sheet.pixels + (2 * 14) * sheet.rowBytes + 10 * 4);
  const uint8_t set[4] = {0, 0, 255, 128};
  const uint8_t clear[4] = {0, 0, 0, 0};
  for (int32_t x = 0; x < 5; ++x) {
    const uint8_t* p = a->pixels + 3 * a->rowBytes + x * 4;
    // Columns 0 to 3 are the box in the font colour; column 4 is the right bearing and stays fully
    // transparent.
    EXPECT_EQ(std::memcmp(p, x < 4 ? set : clear, 4), 0) << "x " << x;
  }
}

TEST_F(FakeFontTest, WideGlyphsStayInsideTheSheet) {
  // An odd cell width pads the rows; the last code is wider than its column.
  auto& setup = UseFakeRasteriser();
  setup.maxWidth = 7;
  setup.height = 5;
  setup.widths[255] = {0, 12, 4};
  setup.widths[47] = {0, 9, 0};   // column 15 of the first row
  setup.widths['x'] = {0, 3, -5};  // negative right bearing: an empty view
  BitmapFont font;
  font.BuildGlyphs();
  const PixelBuffer* last = font.GetWindowsGlyph(255);
  ASSERT_NE(last, nullptr);
  // 12 + 4 = 16 is cut to the 7-pixel column. Code 255 sits in column 15 of the last row, so a
  // wider view would run past the sheet's edge.
  EXPECT_EQ(last->width, 7);
  EXPECT_EQ(font.GetWindowsGlyph(47)->width, 7);
  EXPECT_EQ(font.GetWindowsGlyph(46)->width, 6);
  // 3 - 5 = -2 is raised to 0, so the view exists but has no width.
  EXPECT_EQ(font.GetWindowsGlyph('x')->width, 0);
  // Every set pixel of the last cell is inside the sheet's last row of cells.
  const PixelBuffer& sheet = font.GetSheet();
  EXPECT_EQ(sheet.width, 112);
  for (int32_t y = 0; y < last->height; ++y) {
    // Byte 3 is the alpha. The 12-pixel box covers all 7 columns left after the cut, so no pixel
    // may be clear.
    for (int32_t x = 0; x < last->width; ++x) EXPECT_EQ(last->pixels[y * last->rowBytes + x * 4 + 3], 0xFF);
  }
}

TEST_F(FakeFontTest, FaceNamesAndTheirTests) {
  auto& setup = UseFakeRasteriser();
  setup.refusedFaces = {"Nope"};
  BitmapFont font;
  font.SetFace("");
  EXPECT_EQ(font.GetFace(), "Arial");
  // Counted after the first SetFace, so that only tries made by the two spellings of the default
  // name would show.
  const size_t tries = setup.createdFaces.size();
  font.SetFace("default");
  font.SetFace("Default");
  EXPECT_EQ(setup.createdFaces.size(), tries) << "an unchanged face is not tried again";
  font.SetFace("Nope");
  // A refused face leaves the one set before in place.
  EXPECT_EQ(font.GetFace(), "Arial");
  font.SetFace("Courier");
  EXPECT_EQ(font.GetFace(), "Courier");
}

TEST_F(FakeFontTest, AFailedBuildLeavesNoGlyphs) {
  auto& setup = UseFakeRasteriser();
  setup.height = 0;
  BitmapFont font;
  font.BuildGlyphs();
  for (int code = 0; code < 256; ++code) EXPECT_EQ(font.GetGlyph(static_cast<uint8_t>(code)), nullptr);
  // 14 rows of 20000 make a sheet 280000 pixels high.
  setup.height = 20000;  // a sheet past the picture limits
  font.BuildGlyphs();
  EXPECT_EQ(font.GetGlyph('a'), nullptr);
}

TEST(FreeTypeFont, MetricsOfTheDefaultFace) {
  struct Case {
    int32_t size;
    uint32_t style;
  } cases[] = {{12, 0}, {14, 0}, {12, kFontBold}, {14, kFontItalic}, {14, kFontBold | kFontItalic}};
  for (const Case& c : cases) {
    BitmapFont font;
    font.SetColor({0, 0, 0, 255});
    font.SetSize(c.size);
    font.SetStyle(c.style);
    font.SetFace("");
    font.BuildGlyphs();
    // The cell height must equal the requested size exactly. This depends on the fonts installed
    // on the machine, and a miss ends the test before any width is checked.
    ASSERT_EQ(font.GetCellHeight(), c.size) << "no Liberation Sans installed?";
    int32_t widest = 0;
    for (int code = 32; code < 256; ++code) {
      const PixelBuffer* g = font.GetWindowsGlyph(static_cast<uint8_t>(code));
      ASSERT_NE(g, nullptr) << code;
      widest = std::max(widest, g->width);
      if (g->width > 0) {
        EXPECT_EQ(g->height, c.size);
      }
    }
    // No view may be wider than its cell, or it would show part of its neighbour.
    EXPECT_LE(widest, font.GetCellWidth());
    // The undefined codes are as wide as the space and show nothing.
    const PixelBuffer* undefined = font.GetWindowsGlyph(0x81);
    EXPECT_EQ(undefined->width, font.GetWindowsGlyph(32)->width);
    for (int32_t y = 0; y < undefined->height; ++y) {
      for (int32_t x = 0; x < undefined->width; ++x) EXPECT_EQ(undefined->pixels[y * undefined->rowBytes + x * 4 + 3], 0);
    }
    EXPECT_GT(font.GetGlyph('W')->width, font.GetGlyph('i')->width);
  }
}

TEST(FreeTypeFont, BoldIsWiderAndUnknownFacesFallBack) {
  BitmapFont plain, bold, unknown;
  for (BitmapFont* f : {&plain, &bold, &unknown}) f->SetSize(14);
  bold.SetStyle(kFontBold);
  plain.SetFace("");
  bold.SetFace("");
  unknown.SetFace("Surely No Such Family");
  // Unlike a face the fake refuses, an unknown family keeps its requested name here; only its
  // glyphs come from the default face, as the equal widths below show.
  EXPECT_EQ(unknown.GetFace(), "Surely No Such Family");
  plain.BuildGlyphs();
  bold.BuildGlyphs();
  unknown.BuildGlyphs();
  int32_t plainText = 0, boldText = 0;
  for (char ch : std::string("Hello there")) {
    // Widths are summed over a text, so a single letter may be equally wide in both styles without
    // failing the test.
    plainText += plain.GetGlyph(static_cast<uint8_t>(ch))->width;
    boldText += bold.GetGlyph(static_cast<uint8_t>(ch))->width;
    EXPECT_EQ(unknown.GetGlyph(static_cast<uint8_t>(ch))->width, plain.GetGlyph(static_cast<uint8_t>(ch))->width);
  }
  EXPECT_GT(boldText, plainText);
}

}  // namespace
