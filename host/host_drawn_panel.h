#pragma once
// What the host's own modal panels (the drawn file chooser, the drawn message
// box) share: a picture of the view's size drawn over a darkened copy of the
// game's last picture with the engine's text renderer, and the keys of their
// loops, which act on a press and hand every key-up back to the game.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_event.h"
#include "host/host_state.h"
#include "host/host_text_renderer.h"

namespace host::detail {

// Colours as 0xRRGGBB.
inline constexpr uint32_t kPanelFace = 0xD4D0C8, kPanelDark = 0x404040, kPanelShadow = 0x808080,
                          kPanelWhite = 0xFFFFFF, kPanelBlack = 0x000000, kPanelNavy = 0x0A246A;

bool InsideRect(const Rect& r, int32_t x, int32_t y);

class PanelCanvas {
 public:
  PanelCanvas(WindowState& ws, TextRenderer& text);
  // The game's picture as it was when the panel opened comes back.
  ~PanelCanvas();
  PanelCanvas(const PanelCanvas&) = delete;
  PanelCanvas& operator=(const PanelCanvas&) = delete;

  int32_t Width() const { return ws_.viewWidth; }
  int32_t Height() const { return ws_.viewHeight; }
  TextRenderer& Renderer() { return text_; }
  // The size of a line of UTF-8 text as Text draws it.
  TextSize Measure(std::string_view utf8);

  // Starts a picture: the game's picture, darkened.
  void Begin();
  void Fill(const Rect& r, uint32_t rgb);
  void Bevel(const Rect& r, bool raised);
  // A line of UTF-8 text clipped to the rectangle; bytes that are not UTF-8
  // show as a replacement mark each.
  void Text(const Rect& clip, std::string_view utf8, uint32_t rgb, int32_t x, int32_t y);
  // A raised button with its label centred; a focused one has a dark frame
  // and a dotted line inside.
  void Button(const Rect& r, std::string_view label, bool focused);
  void Present();

 private:
  WindowState& ws_;
  TextRenderer& text_;
  std::vector<uint8_t> saved_;
  std::vector<uint8_t> frame_;
};

// The key events of a host modal loop. A press acts once: the desktop's
// repeats of it are only for stepping through a list or a row of buttons.
// The key-ups the loop sees are kept and handed back to the game when it
// ends, so that a key the game saw go down is let go there too.
class PanelKeys {
 public:
  PanelKeys() = default;
  // Hands the kept key-ups back.
  ~PanelKeys();
  PanelKeys(const PanelKeys&) = delete;
  PanelKeys& operator=(const PanelKeys&) = delete;
  // Keeps a key-up; true when the event was one.
  bool KeepRelease(const Event& e);

 private:
  std::vector<Event> releases_;
};

// A panel's modal loop: until done, it draws when an event has come (and
// at first), waits up to 10 ms for the next event and hands it over, and
// runs idle (when set) once a pass.
void RunPanelLoop(const bool& done, const std::function<void()>& draw, const std::function<void(const Event&)>& handle,
                  const std::function<void()>& idle);

}  // namespace host::detail
