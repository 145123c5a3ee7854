// The glyph rasteriser over FreeType (monochrome, hinted) with faces found
// through fontconfig. The default face is Liberation Sans, whose metrics match
// the usual desktop default; other faces fall back to it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "presentation/graphics/bitmap_font.h"

namespace {

constexpr const char* kDefaultFamily = "Liberation Sans";

bool SameName(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The program's own font configuration, loaded on first use and freed when
// the program ends, so that nothing of it outlives the fonts.
class FontConfiguration {
 public:
  FontConfiguration() : config_(FcInitLoadConfigAndFonts()) {}
  ~FontConfiguration() {
    if (config_) FcConfigDestroy(config_);
  }
  FcConfig* Get() const { return config_; }

 private:
  FcConfig* config_;
};

FcConfig* Configuration() {
  static FontConfiguration configuration;
  return configuration.Get();
}

struct FontFile {
  std::string path;
  int index = 0;
  bool bold = false;    // the file's own weight is bold
  bool italic = false;  // the file's own slant is italic or oblique
  std::string family;
};

// Fontconfig's best scalable font for the pattern, which it destroys; null
// when there is none.
FcPattern* MatchScalable(FcConfig* config, FcPattern* pattern) {
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// The best file of a family and style, with what fontconfig says it is.
bool MatchFamily(const char* family, uint32_t style, FontFile& out) {
  FcConfig* config = Configuration();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & kFontBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPattern* match = MatchScalable(config, pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  const bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    out.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    out.family = FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam
                     ? reinterpret_cast<const char*>(fam)
                     : "";
    out.index = index;
    out.bold = weight >= FC_WEIGHT_DEMIBOLD;
    out.italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return ok;
}

// A face name as the game gives it to the file the font is made from: the
// default names are Liberation Sans exactly; another name is taken when
// fontconfig has that family or a stand-in for it, else Liberation Sans.
bool ResolveFace(const std::string& face, uint32_t style, FontFile& out) {
  if (face.empty() || SameName(face, "Arial") || face == "default" || face == "Default") {
    return MatchFamily(kDefaultFamily, style, out) && SameName(out.family, kDefaultFamily);
  }
  FontFile named;
  if (MatchFamily(face.c_str(), style, named)) {
    // A family fontconfig does not know gets its general fallback, which a
    // name that cannot exist gets as well.
    FontFile nothing;
    const bool known = SameName(named.family, face.c_str()) ||
                       !MatchFamily("kq-no-such-family", style, nothing) || nothing.path != named.path;
    if (known) {
      out = named;
      return true;
    }
  }
  return MatchFamily(kDefaultFamily, style, out);
}

class FreeTypeRasteriser final : public GlyphRasteriser {
 public:
  ~FreeTypeRasteriser() override {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  bool CanCreate(const std::string& face, int32_t size) override {
    if (size <= 0) return false;
    FontFile file;
    return ResolveFace(face, 0, file);
  }

  bool Open(const std::string& faceName, int32_t size, uint32_t style) override {
    if (size <= 0 || size > 4096) return false;
    FontFile file;
    if (!ResolveFace(faceName, style, file) && !ResolveFace("", style, file)) return false;
    if (!library_ && FT_Init_FreeType(&library_) != 0) return false;
    if (FT_New_Face(library_, file.path.c_str(), file.index, &face_) != 0) {
      face_ = nullptr;
      return false;
    }
    emboldenText_ = (style & kFontBold) && !file.bold;
    slantText_ = (style & kFontItalic) && !file.italic;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    int64_t ascent = face_->ascender;
    int64_t extent = int64_t{face_->ascender} - face_->descender;
    if (os2 && os2->version != 0xFFFF && int64_t{os2->usWinAscent} + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      extent = int64_t{os2->usWinAscent} + os2->usWinDescent;
    }
    const int64_t unitsPerEm = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
    if (extent <= 0) extent = unitsPerEm;
    // The cell height is the size: the em is scaled so that the Windows
    // ascent and descent together fill it.
    const int64_t ppem64 = (int64_t{size} * unitsPerEm * 64 + extent / 2) / extent;
    if (ppem64 <= 0 || FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(ppem64), 72, 72) != 0) return false;
    height_ = size;
    ascent_ = static_cast<int32_t>((ascent * size + extent / 2) / extent);
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    maxWidth_ = 0;
    for (int code = 32; code < 256; ++code) {
      Load(static_cast<uint8_t>(code), widths_[code]);
      maxWidth_ = std::max(maxWidth_, widths_[code].a + widths_[code].b + widths_[code].c);
    }
    return true;
  }

  int32_t CharacterHeight() override { return face_ ? height_ : 0; }
  int32_t MaxCharacterWidth() override { return face_ ? maxWidth_ : 0; }
  GlyphWidths Widths(uint8_t code) override { return face_ && code >= 32 ? widths_[code] : GlyphWidths{}; }

  void Draw(uint8_t code, int32_t x, int32_t y, MonoBitmap& bitmap, const IntRect& clip) override {
    if (!face_ || code < 32) return;
    GlyphWidths w;
    if (!Load(code, w)) return;
    const FT_Bitmap& b = face_->glyph->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_MONO || !b.buffer) return;
    const int32_t left = x + face_->glyph->bitmap_left;
    const int32_t top = y + ascent_ - face_->glyph->bitmap_top;
    for (unsigned row = 0; row < b.rows; ++row) {
      const uint8_t* line = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
      const int32_t py = top + static_cast<int32_t>(row);
      if (py < clip.y || py >= clip.Bottom()) continue;
      for (unsigned col = 0; col < b.width; ++col) {
        if (!(line[col >> 3] & (0x80 >> (col & 7)))) continue;
        const int32_t px = left + static_cast<int32_t>(col);
        if (px >= clip.x && px < clip.Right()) bitmap.Set(px, py);
      }
    }
  }

 private:
  // Renders the character into the glyph slot and gives its widths.
  bool Load(uint8_t code, GlyphWidths& out) {
    out = {};
    const uint32_t unicode = Windows1252ToUnicode(code);
    if (unicode == 0) {
      // The code page leaves these codes undefined: an empty glyph as wide as the space.
      GlyphWidths space;
      Load(32, space);
      out.c = space.a + space.b + space.c;
      return false;
    }
    const FT_UInt index = FT_Get_Char_Index(face_, unicode);
    if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
    if (emboldenText_) FT_GlyphSlot_Embolden(face_->glyph);
    if (slantText_) FT_GlyphSlot_Oblique(face_->glyph);
    if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0) return false;
    const int32_t advance = static_cast<int32_t>((face_->glyph->advance.x + 32) >> 6);
    const FT_Bitmap& b = face_->glyph->bitmap;
    if (b.width == 0 || b.rows == 0) {
      out.c = advance;
    } else {
      out.a = face_->glyph->bitmap_left;
      out.b = static_cast<int32_t>(b.width);
      out.c = advance - out.a - out.b;
    }
    return true;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool emboldenText_ = false;
  bool slantText_ = false;
  int32_t height_ = 0;
  int32_t ascent_ = 0;
  int32_t maxWidth_ = 0;
  GlyphWidths widths_[256];
};

}  // namespace

std::unique_ptr<GlyphRasteriser> MakeFreeTypeRasteriser() { return std::make_unique<FreeTypeRasteriser>(); }

namespace {

// The faces opened for single characters, kept for the program's life.
class CharacterFaces {
 public:
  ~CharacterFaces() {
    for (auto& [key, face] : faces_) FT_Done_Face(face);
    if (library_) FT_Done_FreeType(library_);
  }
  // The face of the file, opened once; null when it cannot be.
  FT_Face Open(const std::string& path, int index) {
    const std::string key = path + "#" + std::to_string(index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    if (!library_ && FT_Init_FreeType(&library_) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, path.c_str(), index, &face) != 0) return nullptr;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    faces_.emplace(key, face);
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};

// The file fontconfig finds for the character, the default family first.
bool MatchCharacter(uint32_t codePoint, FontFile& out) {
  FcConfig* config = Configuration();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDefaultFamily));
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, codePoint);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPattern* match = MatchScalable(config, pattern);
  FcCharSetDestroy(wanted);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcCharSet* has = nullptr;
  const bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
                  FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, codePoint);
  if (ok) {
    out.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
  }
  FcPatternDestroy(match);
  return ok;
}

}  // namespace

bool RenderCharacter(uint32_t codePoint, int32_t lineHeight, CharacterImage& out) {
  out = CharacterImage{};
  if (lineHeight <= 0 || lineHeight > 4096) return false;
  static CharacterFaces faces;
  FontFile file;
  if (!MatchCharacter(codePoint, file)) return false;
  FT_Face face = faces.Open(file.path, file.index);
  if (!face) return false;
  // Sized as the engine's fonts are: ascent and descent fill the line.
  const int64_t unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  int64_t extent = int64_t{face->ascender} - face->descender;
  if (extent <= 0) extent = unitsPerEm;
  const int64_t ppem64 = (int64_t{lineHeight} * unitsPerEm * 64 + extent / 2) / extent;
  if (ppem64 <= 0 || FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(ppem64), 72, 72) != 0) return false;
  const int32_t ascent = static_cast<int32_t>((int64_t{face->ascender} * lineHeight + extent / 2) / extent);
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return false;
  const FT_Bitmap& b = face->glyph->bitmap;
  out.advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
  out.left = face->glyph->bitmap_left;
  out.top = ascent - face->glyph->bitmap_top;
  if (b.width == 0 || b.rows == 0 || b.pixel_mode != FT_PIXEL_MODE_MONO || !b.buffer) return out.advance > 0;
  if (!out.bits.Allocate(static_cast<int32_t>(b.width), static_cast<int32_t>(b.rows))) return false;
  for (unsigned row = 0; row < b.rows; ++row) {
    const uint8_t* line = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
    for (unsigned col = 0; col < b.width; ++col) {
      if (line[col >> 3] & (0x80 >> (col & 7))) out.bits.Set(static_cast<int32_t>(col), static_cast<int32_t>(row));
    }
  }
  return out.advance > 0;
}
