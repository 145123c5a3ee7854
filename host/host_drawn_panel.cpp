/*
 * Gives modal panels a picture to draw on, a store for key-ups and a loop to run in. PanelCanvas
 * copies the view's picture when constructed, composes frames in a second buffer of the same size
 * and presents the copy again when destroyed. A frame is Begin, then the drawing calls from back
 * to front, then Present; nothing drawn shows before that. Measure and Text walk a string the same
 * way, so a layout made with one fits what the other draws.
 */
#include "host/host_drawn_panel.h"

#include <algorithm>

#include "host/host_text.h"
#include "host/host_window.h"

namespace host::detail {
namespace {

// A character the renderer cannot draw shows as a box of this width.
constexpr int32_t kMissingGlyphWidth = 7;

// Walks UTF-8 text as runs of Windows-1252 characters and single other
// characters, in order.
template <typename RunFn, typename CharFn>
void WalkText(std::string_view utf8, RunFn run, CharFn other) {
  std::string bytes;
  size_t i = 0;
  while (i < utf8.size()) {
    const uint32_t cp = NextUtf8(utf8, i);
    uint8_t b = 0;
    if (cp != 0xFFFD && CodePointToWindows1252(cp, b)) {
      bytes.push_back(static_cast<char>(b));
      continue;
    }
    // The run goes out before the single character, which keeps the order: "ab", a Cyrillic letter
    // and "c" give run, other, run.
    if (!bytes.empty()) run(bytes);
    bytes.clear();
    other(cp);
  }
  if (!bytes.empty()) run(bytes);
}

}  // namespace

bool InsideRect(const Rect& r, int32_t x, int32_t y) {
  // The right and bottom edges are outside: x = 10 with width 5 covers 10 to 14, so rectangles
  // that touch never share a point.
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

PanelCanvas::PanelCanvas(WindowState& ws, TextRenderer& text) : ws_(ws), text_(text) {
  saved_ = ws.picture;
  // Begin indexes both buffers alike, and Fill clips by the view's size, so the picture must hold
  // viewWidth * viewHeight * 3 bytes.
  frame_.resize(saved_.size());
}

PanelCanvas::~PanelCanvas() {
  const Rect all{0, 0, ws_.viewWidth, ws_.viewHeight};
  host::Present(ws_.id, saved_.data(), {&all, 1});
}

TextSize PanelCanvas::Measure(std::string_view utf8) {
  // The height comes from a fixed sample, so an empty string still measures a full line.
  TextSize size{0, text_.Measure("Ag").height};
  WalkText(
      utf8, [&](const std::string& run) { size.width += text_.Measure(run).width; },
      [&](uint32_t cp) {
        const TextSize one = text_.MeasureCharacter(cp);
        size.width += one.width > 0 ? one.width : kMissingGlyphWidth;
      });
  return size;
}

void PanelCanvas::Begin() {
  // Halved from saved_ and not from the last frame, or the background would grow darker with each
  // redraw.
  for (size_t i = 0; i < saved_.size(); ++i) frame_[i] = static_cast<uint8_t>(saved_[i] / 2);
}

void PanelCanvas::Fill(const Rect& r, uint32_t rgb) {
  const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int32_t x1 = std::min(r.x + r.width, ws_.viewWidth), y1 = std::min(r.y + r.height, ws_.viewHeight);
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* p = frame_.data() + (static_cast<size_t>(y) * ws_.viewWidth + x0) * 3;
    for (int32_t x = x0; x < x1; ++x, p += 3) {
      // Blue comes first in memory: 0x0A246A is stored as 6A, 24, 0A.
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
}

void PanelCanvas::Bevel(const Rect& r, bool raised) {
  Fill({r.x, r.y, r.width, 1}, raised ? kPanelWhite : kPanelShadow);
  Fill({r.x, r.y, 1, r.height}, raised ? kPanelWhite : kPanelShadow);
  // Bottom and right are drawn last and so own the corners they share with the top and left edges.
  Fill({r.x, r.y + r.height - 1, r.width, 1}, raised ? kPanelDark : kPanelWhite);
  Fill({r.x + r.width - 1, r.y, 1, r.height}, raised ? kPanelDark : kPanelWhite);
}

void PanelCanvas::Text(const Rect& clip, std::string_view utf8, uint32_t rgb, int32_t x, int32_t y) {
  const int32_t x0 = std::max(clip.x, 0), y0 = std::max(clip.y, 0);
  const int32_t x1 = std::min(clip.x + clip.width, ws_.viewWidth);
  const int32_t y1 = std::min(clip.y + clip.height, ws_.viewHeight);
  if (x0 >= x1 || y0 >= y1) return;
  BgrSurface s;
  // The surface starts at the clip's corner, so positions passed to the renderer are less x0 and
  // y0, while a row still steps by the whole view's width.
  s.pixels = frame_.data() + (static_cast<size_t>(y0) * ws_.viewWidth + x0) * 3;
  s.width = x1 - x0;
  s.height = y1 - y0;
  s.rowBytes = ws_.viewWidth * 3;
  int32_t pen = x;
  const int32_t lineHeight = text_.Measure("Ag").height;
  WalkText(
      utf8,
      [&](const std::string& run) {
        text_.Draw(run, rgb, s, pen - x0, y - y0);
        pen += text_.Measure(run).width;
      },
      [&](uint32_t cp) {
        const TextSize one = text_.MeasureCharacter(cp);
        if (one.width > 0) {
          text_.DrawCharacter(cp, rgb, s, pen - x0, y - y0);
          pen += one.width;
          return;
        }
        // No glyph (or bytes that are no character): a hollow box.
        const Rect box{pen + 1, y + lineHeight / 5, kMissingGlyphWidth - 2, lineHeight * 3 / 5};
        // The box is 5 wide in a cell of 7, a pixel free on each side; with a line height of 20 it
        // starts 4 down and is 12 tall.
        const Rect edges[4] = {{box.x, box.y, box.width, 1},
                               {box.x, box.y + box.height - 1, box.width, 1},
                               {box.x, box.y, 1, box.height},
                               {box.x + box.width - 1, box.y, 1, box.height}};
        for (const Rect& e : edges) {
          const Rect clipped{std::max(e.x, x0), std::max(e.y, y0), 0, 0};
          const int32_t ex = std::min(e.x + e.width, x1), ey = std::min(e.y + e.height, y1);
          // Fill clips only to the view, so each edge is cut to the text's own clip first.
          if (ex > clipped.x && ey > clipped.y) Fill({clipped.x, clipped.y, ex - clipped.x, ey - clipped.y}, rgb);
        }
        pen += kMissingGlyphWidth;
      });
}

void PanelCanvas::Button(const Rect& r, std::string_view label, bool focused) {
  Fill(r, kPanelFace);
  Bevel(r, true);
  if (focused) {
    // This frame lies one pixel outside r, so the caller has to leave room around a button.
    Fill({r.x - 1, r.y - 1, r.width + 2, 1}, kPanelBlack);
    Fill({r.x - 1, r.y + r.height, r.width + 2, 1}, kPanelBlack);
    Fill({r.x - 1, r.y - 1, 1, r.height + 2}, kPanelBlack);
    Fill({r.x + r.width, r.y - 1, 1, r.height + 2}, kPanelBlack);
    for (int32_t x = r.x + 3; x < r.x + r.width - 3; x += 2) {
      Fill({x, r.y + 3, 1, 1}, kPanelBlack);
      Fill({x, r.y + r.height - 4, 1, 1}, kPanelBlack);
    }
  }
  const TextSize t = Measure(label);
  Text(r, label, kPanelBlack, r.x + (r.width - t.width) / 2, r.y + (r.height - t.height) / 2);
}

void PanelCanvas::Present() {
  const Rect all{0, 0, ws_.viewWidth, ws_.viewHeight};
  host::Present(ws_.id, frame_.data(), {&all, 1});
}

PanelKeys::~PanelKeys() {
  // Queued only now: during the loop WaitEvent would take them from the same queue and give them
  // straight back to the panel.
  for (const Event& e : releases_) State().pending.push_back(e);
}

bool PanelKeys::KeepRelease(const Event& e) {
  if (e.kind != EventKind::kKeyUp) return false;
  releases_.push_back(e);
  return true;
}

void RunPanelLoop(const bool& done, const std::function<void()>& draw, const std::function<void(const Event&)>& handle,
                  const std::function<void()>& idle) {
  // Starts true so that the panel shows before any event; later a wait that times out leaves it
  // false and skips the redraw.
  bool changed = true;
  while (!done) {
    if (changed) draw();
    Event e;
    changed = WaitEvent(e, 10);
    if (changed) handle(e);
    // Runs after a timeout as well as after an event, and once more in the pass that sets done.
    if (idle) idle();
  }
}

}  // namespace host::detail
