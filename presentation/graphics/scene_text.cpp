// The scene's fonts and its text: glyph sprites placed on the current layer,
// measured, centred and word-wrapped. Lines end after a carriage return (13),
// words after a blank or a carriage return; a code without a glyph is skipped.
#include <algorithm>
#include <new>

#include "presentation/graphics/scene.h"

namespace {

constexpr char kReturn = 13;
// A word ends after a blank or a carriage return.
constexpr std::string_view kWordEnds{"\x20\x0d", 2};

// Calls f for each line of the text; a line keeps its carriage return, and
// the rest after the last one (empty when the text ends with one) is the last line.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  for (;;) {
    const size_t cr = text.find(kReturn, start);
    if (cr == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, cr + 1 - start));
    start = cr + 1;
  }
}

size_t CountLines(std::string_view text) { return 1 + static_cast<size_t>(std::count(text.begin(), text.end(), kReturn)); }

}  // namespace

int Scene::AddFont(const std::string& face, int32_t size, const PixelColor& colour, uint32_t style) {
  std::unique_ptr<BitmapFont> font(new (std::nothrow) BitmapFont());
  if (!font) return -1;
  // The size comes before the face, whose test font is made at it.
  font->SetColor(colour);
  font->SetSize(size);
  font->SetStyle(style);
  font->SetFace(face);
  font->BuildGlyphs();
  fonts.push_back(std::move(font));
  return static_cast<int>(fonts.size() - 1);
}

BitmapFont* Scene::GetFont(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= fonts.size()) return nullptr;
  return fonts[static_cast<size_t>(index)].get();
}

int32_t Scene::GetCurrentFontSize() const { return currentFont ? currentFont->GetSize() : 0; }

void Scene::MeasureText(int32_t x, int32_t y, std::string_view text, IntRect* out) const {
  IntRect r{x, y, 0, 0};
  if (currentFont) {
    int64_t width = 0, height = 0;
    ForEachLine(text, [&](std::string_view line) {
      int64_t w = 0, h = 0;
      for (const char ch : line) {
        const PixelBuffer* g = currentFont->GetGlyph(static_cast<uint8_t>(ch));
        if (!g) continue;
        w += g->width;
        h = std::max<int64_t>(h, g->height);
      }
      width = std::max(width, w);
      height += h;
    });
    if (height == 0 && CountLines(text) >= 2) {
      if (const PixelBuffer* l = currentFont->GetGlyph('l')) height = l->height;
    }
    r.width = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
    r.height = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
  }
  *out = r;
}

void Scene::DrawTextLines(int32_t* x, int32_t* y, std::string_view text, int32_t margin) {
  IntRect m;
  MeasureText(0, 0, text, &m);
  // Every line advances by at least the whole text's height: h only grows.
  int32_t h = m.height;
  int32_t penX = *x;
  int32_t penY = *y;
  const int32_t lineStart = margin == -1 ? *x : margin;
  Layer* layer = GetCurrentLayer();
  bool first = true;
  ForEachLine(text, [&](std::string_view line) {
    if (!first) penX = lineStart;
    first = false;
    for (const char ch : line) {
      const PixelBuffer* g = currentFont ? currentFont->GetGlyph(static_cast<uint8_t>(ch)) : nullptr;
      if (!g) continue;
      if (layer) {
        layer->SetSourcePicture(g);
        layer->AddSprite(nullptr, penX, penY);
      }
      penX += g->width;
      h = std::max(h, g->height);
    }
    penY += h;
  });
  *x = penX;
  *y = penY - h;
}

void Scene::DrawTextAt(int32_t x, int32_t y, std::string_view text) { DrawTextLines(&x, &y, text, -1); }

void Scene::DrawTextCentred(const IntRect& r, std::string_view text) {
  IntRect m;
  MeasureText(0, 0, text, &m);
  int32_t x = r.x + (r.width - m.width) / 2;
  int32_t y = r.y + (r.height - m.height) / 2;
  DrawTextLines(&x, &y, text, -1);
}

void Scene::DrawWrappedText(const IntRect& r, std::string_view text, bool wrap) {
  int32_t penX = r.x;
  int32_t penY = r.y;
  const int64_t right = r.Right();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(kWordEnds, start);
    std::string_view word = end == std::string_view::npos ? text.substr(start) : text.substr(start, end + 1 - start);
    // The first word of a line is never measured: one too long runs past the edge.
    if (penX != r.x) {
      IntRect m;
      MeasureText(penX, penY, word, &m);
      if (int64_t{penX} + m.width > right) {
        if (wrap) {
          penX = r.x;
          penY += m.height;
        } else {
          while (!word.empty() && int64_t{penX} + m.width > right) {
            word.remove_suffix(1);
            MeasureText(penX, penY, word, &m);
          }
        }
      }
    }
    DrawTextLines(&penX, &penY, word, r.x);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}
