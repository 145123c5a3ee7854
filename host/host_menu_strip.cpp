// Layout and drawing of the menu strip and of an open menu, in the host's own
// 24-bit pictures (never in the back buffer).
#include <algorithm>
#include <cstring>

#include "host/host_state.h"
#include "host/host_text_renderer.h"

namespace host::detail {
namespace {

// Colours are 0xRRGGBB; Fill splits them into the blue, green, red byte order of the pictures.
constexpr uint32_t kFace = 0xD4D0C8;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kGreyText = 0x808080;
constexpr uint32_t kHighlight = 0x0A246A;
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kBorder = 0x404040;
constexpr uint32_t kLight = 0xFFFFFF;

// Without a registered renderer each character is drawn as a small box.
constexpr int32_t kBoxAdvance = 7;
constexpr int32_t kBoxHeight = 9;

// These lengths are for 1x; layout and drawing multiply them by the scale.
constexpr int32_t kTitlePad = 8;
constexpr int32_t kStripLeft = 2;
constexpr int32_t kCheckColumn = 20;
constexpr int32_t kSeparatorHeight = 7;
constexpr int32_t kBorderWidth = 2;

// The strip and its menus are drawn at the window's own scale: a window that
// shows the view doubled shows its menus doubled too, the text drawn from the
// font at that size (its glyphs made anew, so that letters apart at 1x stay
// apart), or, with a renderer that cannot, each pixel of the 1x text a block.
int32_t ScaleOf(const WindowState& ws) { return ws.fullscreen ? 1 : std::clamp(ws.scale, 1, 16); }

// "Ag" spans a capital and a descender, so the height suits a whole line. The clamp keeps an odd
// measurement from giving an empty or a huge strip.
int32_t TextHeight1() {
  TextRenderer* r = GetTextRenderer();
  const int32_t h = r ? r->Measure("Ag").height : kBoxHeight;
  return std::clamp(h, 1, 64);
}

int32_t TextWidth1(std::string_view text) {
  TextRenderer* r = GetTextRenderer();
  // Multiplied in 64 bits and clamped before narrowing, so a very long text cannot overflow.
  const int64_t w = r ? r->Measure(text).width : int64_t{kBoxAdvance} * static_cast<int64_t>(text.size());
  return static_cast<int32_t>(std::clamp<int64_t>(w, 0, 4096));
}

// Above 1x a renderer is asked again, as a font at double size need not measure exactly twice as
// much. Boxes do scale exactly: 9 becomes 18 at 2x. The upper limit grows with the scale.
int32_t TextHeight(int32_t scale) {
  TextRenderer* r = GetTextRenderer();
  if (scale <= 1 || r == nullptr) return TextHeight1() * scale;
  return std::clamp(r->MeasureAtScale("Ag", scale).height, 1, 64 * scale);
}

int32_t TextWidth(std::string_view text, int32_t scale) {
  TextRenderer* r = GetTextRenderer();
  if (scale <= 1 || r == nullptr) return TextWidth1(text) * scale;
  return static_cast<int32_t>(std::clamp<int64_t>(r->MeasureAtScale(text, scale).width, 0, int64_t{4096} * scale));
}

// Leaves 3 pixels above the text and 3 below at 1x, which is where DrawPopup places it; the
// mnemonic underline falls in the lower gap. With boxes an item is 9 + 6 = 15 high.
int32_t ItemHeight(int32_t scale) { return TextHeight(scale) + 6 * scale; }
int32_t StripHeight1() { return std::max(20, TextHeight1() + 8); }
// The second term wins only when the font at this size is taller than its 1x height multiplied.
// With boxes at 2x it is max(40, 18 + 16) = 40.
int32_t StripHeightAt(int32_t scale) { return std::max(StripHeight1() * scale, TextHeight(scale) + 8 * scale); }

// Clips to the picture, so callers may pass rectangles that stick out: x = -3 with w = 5 paints
// columns 0 and 1. A zero or negative size paints nothing.
void Fill(OverlayPicture& p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + w, p.width), y1 = std::min(y + h, p.height);
  const uint8_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
  for (int32_t yy = y0; yy < y1; ++yy) {
    // Rows are packed at three bytes a pixel without padding; the stride of width * 3 given to the
    // renderer relies on the same layout.
    uint8_t* row = p.pixels.data() + (static_cast<size_t>(yy) * p.width + x0) * 3;
    for (int32_t xx = x0; xx < x1; ++xx) {
      *row++ = b;
      *row++ = g;
      *row++ = r;
    }
  }
}

void DrawText1(OverlayPicture& p, std::string_view text, int32_t x, int32_t y, uint32_t colour) {
  if (TextRenderer* r = GetTextRenderer()) {
    const BgrSurface surface{p.pixels.data(), p.width, p.height, p.width * 3};
    r->Draw(text, colour, surface, x, y);
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // Each box is 5 by 8 in a cell of 7 by 9, which keeps neighbours apart; a space leaves its
    // cell empty.
    if (text[i] != ' ') Fill(p, x + static_cast<int32_t>(i) * kBoxAdvance, y + 1, kBoxAdvance - 2, kBoxHeight - 1, colour);
  }
}

// The text at the scale: from the font at that size when the renderer makes
// it, else drawn at 1x into a picture of its own, whose every pixel of the
// colour becomes a scale × scale block at (x, y).
void DrawText(OverlayPicture& p, std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t scale) {
  if (scale <= 1) {
    DrawText1(p, text, x, y, colour);
    return;
  }
  if (TextRenderer* r = GetTextRenderer()) {
    const BgrSurface surface{p.pixels.data(), p.width, p.height, p.width * 3};
    // A false result means that the renderer cannot draw at this scale, and the block method below
    // takes over.
    if (r->DrawAtScale(text, colour, surface, x, y, scale)) return;
  }
  OverlayPicture glyphs;
  glyphs.width = std::max(TextWidth1(text), 1);
  glyphs.height = TextHeight1();
  glyphs.pixels.assign(static_cast<size_t>(glyphs.width) * glyphs.height * 3, 0);
  // The complement of the colour marks where no glyph drew.
  const uint32_t ground = ~colour & 0xFFFFFF;
  // Each bit of the ground differs from the colour, so the two can never be equal: 0x0A246A gets
  // the ground 0xF5DB95.
  Fill(glyphs, 0, 0, glyphs.width, glyphs.height, ground);
  DrawText1(glyphs, text, 0, 0, colour);
  const uint8_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
  for (int32_t gy = 0; gy < glyphs.height; ++gy) {
    const uint8_t* row = glyphs.pixels.data() + static_cast<size_t>(gy) * glyphs.width * 3;
    for (int32_t gx = 0; gx < glyphs.width; ++gx) {
      // Only exact matches count, so a pixel blended with the ground is left out. At scale 2 the
      // pixel (3, 2) becomes a 2 by 2 block at (x + 6, y + 4).
      if (row[gx * 3] == b && row[gx * 3 + 1] == g && row[gx * 3 + 2] == r) {
        Fill(p, x + gx * scale, y + gy * scale, scale, scale, colour);
      }
    }
  }
}

// A label with its mnemonic letter underlined.
void DrawLabel(OverlayPicture& p, const std::string& text, int32_t x, int32_t y, uint32_t colour, int32_t scale) {
  int32_t mark = -1;
  const std::string label = MenuLabel(text, &mark);
  DrawText(p, label, x, y, colour, scale);
  if (mark >= 0) {
    const std::string_view view(label);
    // The underline starts after the width of the text before the letter. For "Save &As" in boxes
    // at 2x that is 5 * 7 * 2 = 70 pixels, and the line is 14 wide.
    const int32_t ux = x + TextWidth(view.substr(0, static_cast<size_t>(mark)), scale);
    const int32_t uw = std::max(TextWidth(view.substr(static_cast<size_t>(mark), 1), scale), 1);
    Fill(p, ux, y + TextHeight(scale), uw, scale, colour);
  }
}

// Returns what follows the first tab, the same tab at which MenuLabel cuts, so the two parts never
// overlap. The view points into text and is valid only as long as that string lives unchanged.
std::string_view AcceleratorText(const std::string& text) {
  const size_t tab = text.find('\t');
  return tab == std::string::npos ? std::string_view{} : std::string_view(text).substr(tab + 1);
}

// Discards the old contents and leaves the picture black, so the callers fill it afterwards. At
// least 1 by 1, even for a window of no width.
void Resize(OverlayPicture& p, int32_t width, int32_t height) {
  p.width = std::max(width, 1);
  p.height = std::max(height, 1);
  p.pixels.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
}

int32_t WindowWidth(const WindowState& ws) {
  int w = 0, h = 0;
  SDL_GetWindowSize(ws.window, &w, &h);
  return w;
}

// Measured from the popup's top edge, border included. An index equal to the item count gives the
// bottom of the last item, which PopupRect needs for the height. With boxes at 1x, an item, a
// separator and an item start at 2, 17 and 24 and end at 39.
int32_t ItemTop(const Menu& menu, size_t index, int32_t scale) {
  int32_t y = kBorderWidth * scale;
  for (size_t i = 0; i < index && i < menu.items.size(); ++i) {
    y += menu.items[i].separator ? kSeparatorHeight * scale : ItemHeight(scale);
  }
  return y;
}

}  // namespace

int32_t StripHeight(const WindowState& ws) { return StripHeightAt(ScaleOf(ws)); }

// Titles lie side by side from the left. Drawing and hit testing both use this, so a click meets
// what is seen. In boxes at 1x "&File" takes 28 + 16 = 44 pixels from x = 2, and the next title
// starts at 46.
Rect MenuTitleRect(const WindowState& ws, size_t menuIndex) {
  const int32_t s = ScaleOf(ws);
  int32_t x = kStripLeft * s;
  for (size_t i = 0; i < ws.bar.menus.size(); ++i) {
    const int32_t w = TextWidth(MenuLabel(ws.bar.menus[i].title, nullptr), s) + 2 * kTitlePad * s;
    if (i == menuIndex) return Rect{x, 0, w, StripHeight(ws)};
    x += w;
  }
  return Rect{};
}

// Disabled titles are reported too; the menu loop checks enabled before it opens one. The right
// edge is exclusive, so neighbouring titles never both match.
int32_t MenuTitleAt(const WindowState& ws, int32_t windowX, int32_t windowY) {
  if (windowY < 0 || windowY >= StripHeight(ws)) return -1;
  for (size_t i = 0; i < ws.bar.menus.size(); ++i) {
    const Rect r = MenuTitleRect(ws, i);
    if (windowX >= r.x && windowX < r.x + r.width) return static_cast<int32_t>(i);
  }
  return -1;
}

Rect PopupRect(const WindowState& ws, size_t menuIndex) {
  if (menuIndex >= ws.bar.menus.size()) return Rect{};
  const Menu& menu = ws.bar.menus[menuIndex];
  const int32_t s = ScaleOf(ws);
  // Labels and accelerators form two columns, each as wide as its widest entry, even when the two
  // come from different items.
  int32_t labelW = 0, accelW = 0;
  for (const MenuItem& item : menu.items) {
    if (item.separator) continue;
    labelW = std::max(labelW, TextWidth(MenuLabel(item.text, nullptr), s));
    accelW = std::max(accelW, TextWidth(AcceleratorText(item.text), s));
  }
  // In boxes at 1x "Save\tCtrl+S" needs 40 + 28 for the frame, check column, margin and label, and
  // 24 + 42 for the accelerator: 134 pixels.
  const int32_t width = std::max(80 * s, (2 * kBorderWidth + kCheckColumn + 16) * s + labelW +
                                             (accelW > 0 ? 24 * s + accelW : 0));
  const int32_t height = ItemTop(menu, menu.items.size(), s) + kBorderWidth * s;
  const Rect title = MenuTitleRect(ws, menuIndex);
  // A popup that would pass the right edge moves left: title at 300, window 400 wide, popup 134
  // wide gives 266. The max comes last, so a popup wider than the window starts at 0 and loses its
  // right side.
  const int32_t x = std::max(0, std::min(title.x, WindowWidth(ws) - width));
  return Rect{x, StripHeight(ws), width, height};
}

// Gives -1 on the border and on separators. Disabled items are returned, so they can be
// highlighted; the menu loop refuses them when one is chosen.
int32_t PopupItemAt(const WindowState& ws, size_t menuIndex, int32_t windowX, int32_t windowY) {
  const Rect r = PopupRect(ws, menuIndex);
  if (windowX < r.x || windowX >= r.x + r.width || windowY < r.y || windowY >= r.y + r.height) return -1;
  const Menu& menu = ws.bar.menus[menuIndex];
  const int32_t s = ScaleOf(ws);
  const int32_t y = windowY - r.y;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const int32_t top = ItemTop(menu, i, s);
    // An item ends where the next begins, so there are no dead rows between items.
    const int32_t bottom = ItemTop(menu, i + 1, s);
    if (y >= top && y < bottom) return menu.items[i].separator ? -1 : static_cast<int32_t>(i);
  }
  return -1;
}

void DrawStrip(const WindowState& ws, OverlayPicture& out) {
  const int32_t s = ScaleOf(ws);
  Resize(out, WindowWidth(ws), StripHeight(ws));
  Fill(out, 0, 0, out.width, out.height, kFace);
  // A line one scaled pixel high closes the strip at the bottom; the highlight of an open title
  // stops above it.
  Fill(out, 0, out.height - s, out.width, s, kGreyText);
  const int32_t textY = (out.height - TextHeight(s)) / 2;
  for (size_t i = 0; i < ws.bar.menus.size(); ++i) {
    const Menu& menu = ws.bar.menus[i];
    const Rect r = MenuTitleRect(ws, i);
    // openMenu is -1 while no menu is open and then matches no title.
    const bool open = static_cast<int32_t>(i) == ws.openMenu;
    if (open) Fill(out, r.x, 0, r.width, out.height - s, kHighlight);
    const uint32_t colour = open ? kHighlightText : (menu.enabled ? kText : kGreyText);
    DrawLabel(out, menu.title, r.x + kTitlePad * s, textY, colour, s);
  }
}

void DrawPopup(const WindowState& ws, OverlayPicture& out) {
  // The bar can be replaced while a menu is open, so the index is checked again; out is then left
  // as it was.
  if (ws.openMenu < 0 || static_cast<size_t>(ws.openMenu) >= ws.bar.menus.size()) return;
  const Menu& menu = ws.bar.menus[static_cast<size_t>(ws.openMenu)];
  const Rect r = PopupRect(ws, static_cast<size_t>(ws.openMenu));
  const int32_t s = ScaleOf(ws);
  const int32_t border = kBorderWidth * s;
  Resize(out, r.width, r.height);
  Fill(out, 0, 0, out.width, out.height, kBorder);
  // The face is laid over the border colour, inset by one scaled pixel, which leaves the frame.
  // Items start two scaled pixels in, so a face-coloured gap remains beside the frame.
  Fill(out, s, s, out.width - 2 * s, out.height - 2 * s, kFace);
  const int32_t accelX = out.width - border - 8 * s;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    const int32_t top = ItemTop(menu, i, s);
    if (item.separator) {
      // A grey line with a light one directly below looks engraved. At 1x they take rows 3 and 4
      // of the separator's 7.
      const int32_t middle = top + kSeparatorHeight * s / 2;
      Fill(out, border + 2 * s, middle, out.width - 2 * border - 4 * s, s, kGreyText);
      Fill(out, border + 2 * s, middle + s, out.width - 2 * border - 4 * s, s, kLight);
      continue;
    }
    const bool hot = static_cast<int32_t>(i) == ws.hotItem;
    if (hot) Fill(out, border, top, out.width - 2 * border, ItemHeight(s), kHighlight);
    const bool usable = item.enabled && menu.enabled;
    // A disabled item under the pointer gets the highlight bar but keeps its grey text.
    const uint32_t colour = !usable ? kGreyText : (hot ? kHighlightText : kText);
    const int32_t textY = top + 3 * s;
    // The check mark is a plain square, centred on the text: with boxes at 1x it covers rows 1 to
    // 7 of 9.
    if (item.checked) Fill(out, border + 6 * s, textY + TextHeight(s) / 2 - 3 * s, 7 * s, 7 * s, colour);
    DrawLabel(out, item.text, border + kCheckColumn * s, textY, colour, s);
    const std::string_view accel = AcceleratorText(item.text);
    // Right-aligned, so accelerators of different lengths end at the same column.
    if (!accel.empty()) DrawText(out, accel, accelX - TextWidth(accel, s), textY, colour, s);
  }
}

}  // namespace host::detail
