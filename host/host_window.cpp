// The window, its view texture and presenting.
#include "host/host_window.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/host_state.h"
#include "host/host_text.h"
#include "platform/runtime/plat_runtime.h"

namespace host {
namespace detail {

int32_t StripHeightOf(const WindowState& ws) { return ws.stripShown ? StripHeight() : 0; }

ViewLayout LayoutOf(const WindowState& ws) {
  ViewLayout l;
  SDL_GetWindowSize(ws.window, &l.windowWidth, &l.windowHeight);
  l.stripHeight = StripHeightOf(ws);
  l.viewWidth = ws.viewWidth;
  l.viewHeight = ws.viewHeight;
  l.scale = ws.fullscreen ? 0 : ws.scale;
  return l;
}

void ApplyWindowedSize(WindowState& ws) {
  if (ws.fullscreen) return;
  SDL_SetWindowSize(ws.window, ws.viewWidth * ws.scale, ws.viewHeight * ws.scale + StripHeightOf(ws));
  ws.overlaysDirty = true;
}

namespace {

bool UploadOverlay(SDL_Renderer* renderer, OverlayPicture& o) {
  if (o.width <= 0 || o.height <= 0) return false;
  if (!o.texture || o.textureWidth != o.width || o.textureHeight != o.height) {
    if (o.texture) SDL_DestroyTexture(o.texture);
    o.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                  o.width, o.height);
    o.textureWidth = o.width;
    o.textureHeight = o.height;
    if (!o.texture) return false;
  }
  return SDL_UpdateTexture(o.texture, nullptr, o.pixels.data(), o.width * 3) == 0;
}

void FreeOverlay(OverlayPicture& o) {
  if (o.texture) SDL_DestroyTexture(o.texture);
  o.texture = nullptr;
  o.textureWidth = o.textureHeight = 0;
}

}  // namespace

// The view texture holds 32-bit pixels, the window surface's own format on
// most desktops: drawing it then copies rows instead of converting every pixel
// of the view on every present; only the changed rows are converted, once.
bool UploadViewRows(WindowState& ws, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!ws.view || width <= 0 || height <= 0) return true;
  const SDL_Rect band{x, y, width, height};
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(ws.view, &band, &locked, &pitch) != 0) return false;
  const size_t rowBytes = static_cast<size_t>(ws.viewWidth) * 3;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* from = ws.picture.data() + static_cast<size_t>(y + row) * rowBytes + static_cast<size_t>(x) * 3;
    uint8_t* to = static_cast<uint8_t*>(locked) + static_cast<size_t>(row) * static_cast<size_t>(pitch);
    int32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // A word read takes the next pixel's first byte along; the row's last
      // pixel is left to the byte loop so that no read passes the row.
      for (; i + 1 < width; ++i, from += 3, to += 4) {
        uint32_t word;
        std::memcpy(&word, from, 4);
        word |= 0xFF000000u;
        std::memcpy(to, &word, 4);
      }
    }
    for (; i < width; ++i, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0xFF;
    }
  }
  SDL_UnlockTexture(ws.view);
  return true;
}

void RestoreViewTexture(WindowState& ws) { UploadViewRows(ws, 0, 0, ws.viewWidth, ws.viewHeight); }

void RenderWindow(WindowState& ws, bool present) {
  int winW = 0, winH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(ws.window, &winW, &winH);
  // Everything is laid out in window units; a high-density drawable is scaled to them.
  const bool sameSize = SDL_GetRendererOutputSize(ws.renderer, &outW, &outH) == 0 && outW == winW && outH == winH;
  if (!sameSize && outW > 0 && outH > 0 && winW > 0 && winH > 0) {
    SDL_RenderSetScale(ws.renderer, static_cast<float>(outW) / static_cast<float>(winW),
                       static_cast<float>(outH) / static_cast<float>(winH));
  }
  const Rect v = ViewRectInWindow(LayoutOf(ws));
  // The letterbox bars are black; a window the view and the strip cover whole,
  // pixel for pixel, needs no clearing first.
  const int32_t stripH = StripHeightOf(ws);
  const bool covered = sameSize && v.x == 0 && v.y == stripH && v.width == winW && v.y + v.height == winH &&
                       (stripH == 0 || (ws.strip.texture && ws.strip.width >= winW && ws.strip.height >= stripH));
  if (!covered) {
    SDL_SetRenderDrawColor(ws.renderer, 0, 0, 0, 255);
    SDL_RenderClear(ws.renderer);
  }
  const SDL_Rect dst{v.x, v.y, v.width, v.height};
  SDL_RenderCopy(ws.renderer, ws.view, nullptr, &dst);
  if (ws.overlaysDirty) {
    if (ws.stripShown) DrawStrip(ws, ws.strip);
    if (ws.openMenu >= 0) DrawPopup(ws, ws.popup);
    ws.overlaysDirty = false;
    if (ws.stripShown) UploadOverlay(ws.renderer, ws.strip);
    if (ws.openMenu >= 0) UploadOverlay(ws.renderer, ws.popup);
  }
  if (ws.stripShown && ws.strip.texture) {
    const SDL_Rect s{0, 0, ws.strip.width, ws.strip.height};
    SDL_RenderCopy(ws.renderer, ws.strip.texture, nullptr, &s);
  }
  if (ws.openMenu >= 0 && ws.popup.texture) {
    const Rect p = PopupRect(ws, static_cast<size_t>(ws.openMenu));
    const SDL_Rect d{p.x, p.y, ws.popup.width, ws.popup.height};
    SDL_RenderCopy(ws.renderer, ws.popup.texture, nullptr, &d);
  }
  if (present) SDL_RenderPresent(ws.renderer);
}

void FreeWindowTextures(WindowState& ws) {
  FreeOverlay(ws.strip);
  FreeOverlay(ws.popup);
  if (ws.view) SDL_DestroyTexture(ws.view);
  ws.view = nullptr;
}

}  // namespace detail

using detail::FindWindow;
using detail::State;
using detail::WindowState;

namespace {

constexpr int32_t kMaxSide = 16384;

void CentreWindow(WindowState& ws) {
  SDL_SetWindowPosition(ws.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

}  // namespace

Status CreateWindow(const WindowSpec& spec, WindowId& out) {
  out = kNoWindow;
  auto& s = State();
  if (!s.initialised) return Status::kNoDisplay;
  if (spec.viewWidth <= 0 || spec.viewHeight <= 0 || spec.viewWidth > kMaxSide ||
      spec.viewHeight > kMaxSide || spec.scale < 1 || spec.scale > 16 ||
      int64_t{spec.viewWidth} * spec.viewHeight > 64 * 1024 * 1024) {
    return Status::kBadArgument;
  }
  auto ws = std::make_unique<WindowState>();
  ws->viewWidth = spec.viewWidth;
  ws->viewHeight = spec.viewHeight;
  ws->scale = spec.scale;
  ws->fullscreen = spec.fullscreen;
  const std::string title = Windows1252ToUtf8(spec.title);
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (spec.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  ws->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                spec.viewWidth * spec.scale, spec.viewHeight * spec.scale, flags);
  if (!ws->window) return Status::kFailed;
  ws->renderer = SDL_CreateRenderer(ws->window, -1, 0);
  if (!ws->renderer) ws->renderer = SDL_CreateRenderer(ws->window, -1, SDL_RENDERER_SOFTWARE);
  if (!ws->renderer) {
    SDL_DestroyWindow(ws->window);
    return Status::kFailed;
  }
  ws->view = SDL_CreateTexture(ws->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               spec.viewWidth, spec.viewHeight);
  if (!ws->view) {
    SDL_DestroyRenderer(ws->renderer);
    SDL_DestroyWindow(ws->window);
    return Status::kFailed;
  }
  ws->picture.assign(static_cast<size_t>(spec.viewWidth) * spec.viewHeight * 3, 0);
  detail::RestoreViewTexture(*ws);
  ws->id = s.nextId++;
  if (s.nextId == kNoWindow) s.nextId = 1;
  out = ws->id;
  s.windows.push_back(std::move(ws));
  // The first window becomes the platform's owner window until it closes.
  if (PlatOwnerWindow() == kPlatNoOwnerWindow) PlatSetOwnerWindow(static_cast<intptr_t>(out));
  return Status::kOk;
}

void DestroyWindow(WindowId window) {
  auto& s = State();
  for (auto it = s.windows.begin(); it != s.windows.end(); ++it) {
    if ((*it)->id != window) continue;
    WindowState& ws = **it;
    detail::FreeWindowTextures(ws);
    SDL_DestroyRenderer(ws.renderer);
    SDL_DestroyWindow(ws.window);
    s.windows.erase(it);
    if (PlatOwnerWindow() == static_cast<intptr_t>(window)) PlatSetOwnerWindow(kPlatNoOwnerWindow);
    // Events already made for the closed window are dropped with it.
    std::erase_if(s.pending, [window](const Event& e) { return e.window == window; });
    return;
  }
}

bool IsWindowOpen(WindowId window) { return FindWindow(window) != nullptr; }

Status ShowWindow(WindowId window) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  SDL_ShowWindow(ws->window);
  detail::RenderWindow(*ws, true);
  return Status::kOk;
}

Status SetWindowTitle(WindowId window, std::string_view title) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  SDL_SetWindowTitle(ws->window, Windows1252ToUtf8(title).c_str());
  return Status::kOk;
}

Status SetWindowIcon(WindowId window, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t bytesPerPixel, int32_t rowBytes) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  if (!pixels || width <= 0 || height <= 0 || width > 1024 || height > 1024 ||
      (bytesPerPixel != 3 && bytesPerPixel != 4) || int64_t{rowBytes} < int64_t{width} * bytesPerPixel) {
    return Status::kBadArgument;
  }
  const Uint32 format = bytesPerPixel == 4 ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_BGR24;
  // The surface only borrows the bytes; SDL copies them into the window's icon.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height,
                                                         bytesPerPixel * 8, rowBytes, format);
  if (!icon) return Status::kFailed;
  SDL_SetWindowIcon(ws->window, icon);
  SDL_FreeSurface(icon);
  return Status::kOk;
}

Status SetFullscreen(WindowId window, bool on) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  if (ws->fullscreen == on) return Status::kOk;
  if (SDL_SetWindowFullscreen(ws->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return Status::kFailed;
  }
  ws->fullscreen = on;
  ws->overlaysDirty = true;
  if (!on) {
    detail::ApplyWindowedSize(*ws);
    CentreWindow(*ws);
  }
  detail::RenderWindow(*ws, true);
  return Status::kOk;
}

bool IsFullscreen(WindowId window) {
  const WindowState* ws = FindWindow(window);
  return ws && ws->fullscreen;
}

Status SetWindowScale(WindowId window, int32_t scale) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  if (scale < 1 || scale > 16) return Status::kBadArgument;
  ws->scale = scale;
  detail::ApplyWindowedSize(*ws);
  detail::RenderWindow(*ws, true);
  return Status::kOk;
}

Status Present(WindowId window, const uint8_t* pixels, std::span<const Rect> changed) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  if (!pixels && !changed.empty()) return Status::kBadArgument;
  const int64_t rowBytes = int64_t{ws->viewWidth} * 3;
  for (const Rect& r : changed) {
    const int64_t x0 = std::max<int64_t>(r.x, 0);
    const int64_t y0 = std::max<int64_t>(r.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{r.x} + std::max(r.width, 0), ws->viewWidth);
    const int64_t y1 = std::min<int64_t>(int64_t{r.y} + std::max(r.height, 0), ws->viewHeight);
    if (x0 >= x1 || y0 >= y1) continue;
    const size_t offset = static_cast<size_t>(y0 * rowBytes + x0 * 3);
    const size_t bytes = static_cast<size_t>((x1 - x0) * 3);
    for (int64_t y = y0; y < y1; ++y) {
      const size_t row = static_cast<size_t>((y - y0) * rowBytes);
      std::memcpy(ws->picture.data() + offset + row, pixels + offset + row, bytes);
    }
    if (!detail::UploadViewRows(*ws, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0))) {
      return Status::kFailed;
    }
  }
  detail::RenderWindow(*ws, true);
  return Status::kOk;
}

Status Repaint(WindowId window) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  detail::RenderWindow(*ws, true);
  return Status::kOk;
}

ViewLayout GetViewLayout(WindowId window) {
  const WindowState* ws = FindWindow(window);
  return ws ? detail::LayoutOf(*ws) : ViewLayout{};
}

}  // namespace host
