// Building a font's sheet and glyph pictures, and the character tables.
#include "presentation/graphics/bitmap_font.h"

#include <algorithm>
#include <cstring>

namespace {

// While this is null, FreeType does the rendering. A change reaches a font at its next SetFace or
// BuildGlyphs, since each makes a rasteriser of its own and drops it on return.
RasteriserFactory gRasteriserFactory = nullptr;

std::unique_ptr<GlyphRasteriser> MakeRasteriser() {
  return gRasteriserFactory ? gRasteriserFactory() : MakeFreeTypeRasteriser();
}

// 16 x 14 gives 224 cells, just enough for codes 32 to 255. A code's cell is (code - 32) split by
// 16: code 65 gives 33, so row 2, column 1.
constexpr int32_t kSheetColumns = 16;
constexpr int32_t kSheetRows = 14;
constexpr int32_t kFirstCode = 32;

// Mac OS Roman 0x80-0xFF to the Windows-1252 code whose glyph shows it. The
// characters Windows-1252 lacks show a space or a look-alike.
constexpr uint8_t kMacRomanGlyphs[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,  // 80
    0xEA, 0xEB, 0xED, 0x93, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,  // 90
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0xA4, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xAF, 0x20, 0xC6, 0xD8,  // A0
    0x20, 0xB1, 0x20, 0x20, 0xA5, 0xB5, 0x20, 0x20, 0x20, 0x20, 0x20, 0xAA, 0xBA, 0x20, 0xE6, 0x20,  // B0
    0xBF, 0xA1, 0xAC, 0x20, 0x83, 0x20, 0x20, 0xAB, 0xBB, 0x85, 0x20, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,  // C0
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x20, 0xFF, 0x9F, 0x2F, 0x80, 0x8B, 0x9B, 0x20, 0x20,  // D0
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xEC, 0xCC, 0xD3, 0xD4,  // E0
    0x20, 0xD2, 0xDA, 0xDB, 0xD9, 0x20, 0x88, 0x98, 0xAF, 0x20, 0x20, 0xB0, 0xB8, 0x20, 0x20, 0x20,  // F0
};

// Windows-1252 0x80-0x9F; 0 where the code page defines no character.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The comparison is exact, so "DEFAULT" counts as the name of a face.
bool IsDefaultFaceName(const std::string& name) {
  return name.empty() || name == "default" || name == "Default";
}

}  // namespace

void SetGlyphRasteriserFactory(RasteriserFactory factory) { gRasteriserFactory = factory; }

uint8_t MacRomanGlyphCode(uint8_t macCode) { return macCode < 128 ? macCode : kMacRomanGlyphs[macCode - 128]; }

// Outside 0x80 to 0x9F the code page agrees with Unicode, so only that range needs the table.
uint32_t Windows1252ToUnicode(uint8_t code) {
  if (code >= 0x80 && code < 0xA0) return kWindows1252High[code - 0x80];
  return code;
}

// The size is zeroed before anything can fail, so a failed call leaves an empty bitmap on which
// Get gives false and Set does nothing.
bool MonoBitmap::Allocate(int32_t w, int32_t h) {
  width = height = rowBytes = 0;
  bits.reset();
  if (w <= 0 || h <= 0 || w > kPixelBufferMaxSide || h > kPixelBufferMaxSide) return false;
  // Rounded up to whole 32-bit words: a width of 33 gives 2 words, 8 bytes.
  const int64_t row = ((int64_t{w} + 31) / 32) * 4;
  // The trailing parentheses zero the bits, which BuildGlyphs needs because drawing only ever sets
  // pixels.
  bits.reset(new (std::nothrow) uint8_t[static_cast<size_t>(row * h)]());
  if (!bits) return false;
  width = w;
  height = h;
  rowBytes = static_cast<int32_t>(row);
  return true;
}

bool MonoBitmap::Get(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  // Pixel 10 is in byte 1 under mask 0x20. The order is the reverse of BitMask's, where bit 0 is
  // leftmost.
  return (bits[static_cast<size_t>(y) * rowBytes + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

void MonoBitmap::Set(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  bits[static_cast<size_t>(y) * rowBytes + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

BitmapFont::BitmapFont() = default;

BitmapFont::~BitmapFont() {
  // The glyph pictures are views of the sheet: they go first.
  ClearGlyphs();
  sheet.Release();
}

// The table holds bare pointers to pictures that glyphPictures owns, so it is emptied before they
// are destroyed.
void BitmapFont::ClearGlyphs() {
  std::fill(std::begin(glyphTable), std::end(glyphTable), nullptr);
  for (auto& g : glyphPictures) g.reset();
}

// The probe uses the current size, so a new size has to be set before the face. A face that cannot
// be made leaves the old name in place.
void BitmapFont::SetFace(const std::string& name) {
  const std::string wanted = IsDefaultFaceName(name) ? "Arial" : name;
  if (wanted == face) return;
  std::unique_ptr<GlyphRasteriser> r = MakeRasteriser();
  if (r && r->CanCreate(wanted, size)) face = wanted;
}

// Setters only store values; the colour, size, style and face show after this runs. The old glyphs
// go first, so any early return leaves null glyphs and a zero cell size.
void BitmapFont::BuildGlyphs() {
  ClearGlyphs();
  sheet.Release();
  cellWidth = cellHeight = 0;
  std::unique_ptr<GlyphRasteriser> r = MakeRasteriser();
  if (!r) return;
  // The result is not needed: when the FreeType rasteriser fails to open a face its height stays
  // 0, and the check below ends the build.
  r->Open(face, size, style);
  const int32_t h = r->CharacterHeight();
  const int32_t m = r->MaxCharacterWidth();
  if (h <= 0 || m <= 0 || int64_t{m} * kSheetColumns > kPixelBufferMaxSide ||
      int64_t{h} * kSheetRows > kPixelBufferMaxSide) {
    return;
  }
  const int32_t sheetW = m * kSheetColumns;
  const int32_t sheetH = h * kSheetRows;
  GlyphWidths widths[256];
  for (int code = kFirstCode; code < 256; ++code) widths[code] = r->Widths(static_cast<uint8_t>(code));

  MonoBitmap bitmap;
  if (!bitmap.Allocate(sheetW, sheetH)) return;
  for (int32_t row = 0; row < kSheetRows; ++row) {
    for (int32_t col = 0; col < kSheetColumns; ++col) {
      const int code = kFirstCode + row * kSheetColumns + col;
      // Each character is kept inside its cell, its black box at the cell's left edge.
      const IntRect cell{col * m, row * h, m, h};
      // The pen is moved back by A: in column 3 of 20-pixel cells with A = 2 it stands at 58, and
      // the box starts at 60. A negative A moves it right.
      r->Draw(static_cast<uint8_t>(code), col * m - widths[code].a, row * h, bitmap, cell);
    }
  }

  if (sheet.Allocate(sheetW, sheetH, kPixelFormatAlpha32) != kPixelStatusOk) return;
  const uint8_t pixel[4] = {colour.blue, colour.green, colour.red, colour.alpha};
  // Exactly the sheet's width is converted per row; the row padding is not.
  for (int32_t y = 0; y < sheetH; ++y) {
    const uint8_t* src = bitmap.bits.get() + static_cast<size_t>(y) * bitmap.rowBytes;
    uint8_t* dst = sheet.pixels + static_cast<size_t>(y) * sheet.rowBytes;
    for (int32_t x = 0; x < sheetW; x += 8) {
      const uint8_t byte = src[x >> 3];
      if (byte == 0) continue;  // eight transparent pixels, already zero
      // The sheet is 16 cells wide, a multiple of 8, so this is 8 unless the column count changes.
      const int32_t n = std::min(8, sheetW - x);
      for (int32_t i = 0; i < n; ++i) {
        if (byte & (0x80 >> i)) std::memcpy(dst + static_cast<size_t>(x + i) * 4, pixel, 4);
      }
    }
  }

  for (int32_t row = 0; row < kSheetRows; ++row) {
    for (int32_t col = 0; col < kSheetColumns; ++col) {
      const int code = kFirstCode + row * kSheetColumns + col;
      const int32_t x = std::max(0, col * m);
      // Clipped to the sheet, so that a wide last column reads no further.
      const int32_t w = std::max(0, std::min(widths[code].b + widths[code].c, sheetW - x));
      auto glyph = std::make_unique<PixelBuffer>();
      // The view is B + C wide because A was removed when drawing: B = 7 and C = 1 give 8. It
      // shares the sheet's pixels, so the sheet must stay allocated as long as the glyph.
      glyph->CopyRect(sheet, IntRect{x, row * h, w, h}, CopyRectMode::kView);
      glyphPictures[code] = std::move(glyph);
    }
  }
  // Filled only after every picture exists, as a Mac code may point to a later one: 0x80 takes
  // picture 0xC4. Several codes may share one picture.
  for (int code = kFirstCode; code < 256; ++code) {
    glyphTable[code] = glyphPictures[MacRomanGlyphCode(static_cast<uint8_t>(code))].get();
  }
  // Set last, so a non-zero cell size means that the build ran to its end.
  cellWidth = m;
  cellHeight = h;
}
