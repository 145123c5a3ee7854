#pragma once
// A face, size, style and colour rendered once into a sheet of 16 x 14 cells
// (characters 32 to 255 of Windows-1252) and cut into one glyph picture per
// character. Scenario text is Mac OS Roman: its codes 128 to 255 take the
// glyph of the same character in the sheet.
#include <cstdint>
#include <memory>
#include <string>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"

inline constexpr uint32_t kFontBold = 1;
inline constexpr uint32_t kFontItalic = 2;

// The widths of a character: A from the pen to its black box, B the box, C
// from the box to the next pen position (A + B + C is the advance).
struct GlyphWidths {
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
};

// A 1-bit picture, rows top-down, the leftmost pixel in a byte's highest bit,
// each row padded to a multiple of 4 bytes.
struct MonoBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  std::unique_ptr<uint8_t[]> bits;
  bool Allocate(int32_t w, int32_t h);
  bool Get(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y);
};

// What renders the characters: a face opened at a size and style, its
// metrics, and 1-bit images of Windows-1252 characters.
class GlyphRasteriser {
 public:
  virtual ~GlyphRasteriser() = default;
  // Whether a font of the face can be made at the size.
  virtual bool CanCreate(const std::string& face, int32_t size) = 0;
  // Opens the face for BuildGlyphs; false leaves the default face in use.
  virtual bool Open(const std::string& face, int32_t size, uint32_t style) = 0;
  // The cell height H and the widest advance M of characters 32 to 255.
  virtual int32_t CharacterHeight() = 0;
  virtual int32_t MaxCharacterWidth() = 0;
  virtual GlyphWidths Widths(uint8_t code) = 0;
  // Draws the character with its pen at x and its cell's top at y, keeping
  // inside the clip rectangle of the bitmap.
  virtual void Draw(uint8_t code, int32_t x, int32_t y, MonoBitmap& bitmap, const IntRect& clip) = 0;
};

// The rasteriser over FreeType and fontconfig (one per call).
std::unique_ptr<GlyphRasteriser> MakeFreeTypeRasteriser();

// One Unicode character as a 1-bit image for a line of the given height, from
// the default face or, when that lacks it, a face fontconfig finds with it
// (a file's name in another script): its advance and its pixels, placed from
// the line's top-left.
struct CharacterImage {
  int32_t advance = 0;
  int32_t left = 0;
  int32_t top = 0;
  MonoBitmap bits;
};
// False when no face has the character.
bool RenderCharacter(uint32_t codePoint, int32_t lineHeight, CharacterImage& out);
// Replaces what fonts render with (null: FreeType again); tests use it.
using RasteriserFactory = std::unique_ptr<GlyphRasteriser> (*)();
void SetGlyphRasteriserFactory(RasteriserFactory factory);

// The Windows-1252 code whose glyph shows a Mac OS Roman code (32 to 255;
// codes below 128 are themselves).
uint8_t MacRomanGlyphCode(uint8_t macCode);
// The Unicode character of a Windows-1252 code; 0 for the five codes that
// the code page leaves undefined.
uint32_t Windows1252ToUnicode(uint8_t code);

class BitmapFont {
 public:
  BitmapFont();
  ~BitmapFont();
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  void SetColor(const PixelColor& colour) { this->colour = colour; }
  void SetSize(int32_t size) { this->size = size; }
  void SetStyle(uint32_t style) { this->style = style; }
  // "", "default" and "Default" stand for "Arial". The face changes only when
  // a font of it can be made at the current size.
  void SetFace(const std::string& name);
  void BuildGlyphs();

  // The glyph of a scenario (Mac OS Roman) code, or null.
  const PixelBuffer* GetGlyph(uint8_t code) const { return glyphTable[code]; }
  // The glyph of a Windows-1252 code, or null.
  const PixelBuffer* GetWindowsGlyph(uint8_t code) const { return glyphPictures[code].get(); }
  const std::string& GetFace() const { return face; }
  int32_t GetSize() const { return size; }
  uint32_t GetStyle() const { return style; }
  const PixelColor& GetColor() const { return colour; }
  const PixelBuffer& GetSheet() const { return sheet; }
  // The cell size of the sheet (0 before BuildGlyphs or when it failed).
  int32_t GetCellWidth() const { return cellWidth; }
  int32_t GetCellHeight() const { return cellHeight; }

 private:
  void ClearGlyphs();

  std::string face;
  const PixelBuffer* glyphTable[256] = {};
  std::unique_ptr<PixelBuffer> glyphPictures[256];
  PixelBuffer sheet;
  PixelColor colour{0, 0, 0, 255};
  int32_t size = 12;
  uint32_t style = 0;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
};
