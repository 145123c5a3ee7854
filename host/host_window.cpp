// The window, its view texture and presenting.
#include "host/host_window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/host_state.h"
#include "host/host_text.h"
#include "platform/runtime/plat_runtime.h"

namespace host {
namespace detail {

int32_t StripHeightOf(const WindowState& ws) { return ws.stripShown ? StripHeight(ws) : 0; }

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
  ws.drawnWidth = winW;
  ws.drawnHeight = winH;
}

bool KeepsWholeDrawing(const WindowState& ws) {
  int winW = 0, winH = 0;
  SDL_GetWindowSize(ws.window, &winW, &winH);
  return ws.keepsDrawing && ws.drawnWidth > 0 && winW == ws.drawnWidth && winH == ws.drawnHeight;
}

void RenderViewBoxes(WindowState& ws, std::span<const Rect> boxes) {
  if (boxes.empty()) {
    if (ws.overlaysDirty) RenderWindow(ws, true);
    return;
  }
  if (!KeepsWholeDrawing(ws) || ws.overlaysDirty || ws.openMenu >= 0) {
    RenderWindow(ws, true);
    return;
  }
  int outW = 0, outH = 0;
  const Rect v = ViewRectInWindow(LayoutOf(ws));
  const int32_t scale = ws.viewWidth > 0 ? v.width / ws.viewWidth : 0;
  // The boxes are drawn with the same whole-pixel blocks as the whole view; a
  // drawable of another size than the window, or a view reaching under the
  // strip, is drawn whole.
  if (SDL_GetRendererOutputSize(ws.renderer, &outW, &outH) != 0 || outW != ws.drawnWidth ||
      outH != ws.drawnHeight || scale < 1 || v.width != ws.viewWidth * scale || v.height != ws.viewHeight * scale ||
      v.y < StripHeightOf(ws)) {
    RenderWindow(ws, true);
    return;
  }
  for (const Rect& box : boxes) {
    const SDL_Rect from{box.x, box.y, box.width, box.height};
    const SDL_Rect to{v.x + box.x * scale, v.y + box.y * scale, box.width * scale, box.height * scale};
    SDL_RenderCopy(ws.renderer, ws.view, &from, &to);
  }
  SDL_RenderPresent(ws.renderer);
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

// Whether an OpenGL renderer's GL draws in software (Mesa's rasterisers, as on
// a virtual machine or a virtual X server): it draws the whole window on every
// present, on a thread per core.
bool RasterisesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* name = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, soft) != nullptr) return true;
  }
  return false;
}

// The desktop's own renderer, unless its GL draws in software: then SDL's
// software renderer, which draws into the window's surface and keeps it, so
// that a present draws only what changed. A renderer named in SDL's hint is
// taken as it is.
SDL_Renderer* CreateViewRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (renderer && (named == nullptr || *named == '\0') && RasterisesInSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    // SDL would otherwise show the window's surface through a GL texture too.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer;
}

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
  ws->renderer = CreateViewRenderer(ws->window);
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
  SDL_RendererInfo info{};
  ws->keepsDrawing = SDL_GetRendererInfo(ws->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
  // The strip and its menus are drawn at the scale: drawn anew.
  ws->overlaysDirty = true;
  detail::ApplyWindowedSize(*ws);
  detail::RenderWindow(*ws, true);
  return Status::kOk;
}

namespace {

// The columns [first, last] of one row span that differ from what the window
// shows, or false when the span is the same. The ends are found eight bytes
// at a time.
bool ChangedColumns(const uint8_t* shown, const uint8_t* next, int64_t pixels, int64_t& first, int64_t& last) {
  const size_t bytes = static_cast<size_t>(pixels) * 3;
  if (std::memcmp(shown, next, bytes) == 0) return false;
  size_t l = 0;
  for (uint64_t a = 0, b = 0; l + 8 <= bytes; l += 8) {
    std::memcpy(&a, shown + l, 8);
    std::memcpy(&b, next + l, 8);
    if (a != b) break;
  }
  while (shown[l] == next[l]) ++l;
  size_t r = bytes;
  for (uint64_t a = 0, b = 0; r >= 8; r -= 8) {
    std::memcpy(&a, shown + r - 8, 8);
    std::memcpy(&b, next + r - 8, 8);
    if (a != b) break;
  }
  while (shown[r - 1] == next[r - 1]) --r;
  first = static_cast<int64_t>(l / 3);
  last = static_cast<int64_t>((r - 1) / 3);
  return true;
}

}  // namespace

// Only pixels that differ from what the window shows are taken: a frame that
// draws again what it drew before converts nothing and leaves the window as it
// is, instead of having the whole window drawn and shown anew.
Status Present(WindowId window, const uint8_t* pixels, std::span<const Rect> changed) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  if (!pixels && !changed.empty()) return Status::kBadArgument;
  const int64_t rowBytes = int64_t{ws->viewWidth} * 3;
  std::vector<Rect>& boxes = ws->changedBoxes;
  boxes.clear();
  // Takes one box of changed pixels: into the picture, then the texture.
  const auto take = [&](int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const size_t bytes = static_cast<size_t>((right + 1 - left) * 3);
    for (int64_t y = top; y <= bottom; ++y) {
      const size_t at = static_cast<size_t>(y * rowBytes + left * 3);
      std::memcpy(ws->picture.data() + at, pixels + at, bytes);
    }
    const Rect box{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right + 1 - left),
                   static_cast<int32_t>(bottom + 1 - top)};
    boxes.push_back(box);
    return detail::UploadViewRows(*ws, box.x, box.y, box.width, box.height);
  };
  for (const Rect& r : changed) {
    const int64_t x0 = std::max<int64_t>(r.x, 0);
    const int64_t y0 = std::max<int64_t>(r.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{r.x} + std::max(r.width, 0), ws->viewWidth);
    const int64_t y1 = std::min<int64_t>(int64_t{r.y} + std::max(r.height, 0), ws->viewHeight);
    if (x0 >= x1 || y0 >= y1) continue;
    // Rows that changed are gathered into boxes; an unchanged row ends a box,
    // so that changes far apart (a walker, a torch) are taken apart.
    int64_t left = x1, right = x0 - 1, top = -1;
    for (int64_t y = y0; y <= y1; ++y) {
      int64_t first = 0, last = 0;
      const size_t at = static_cast<size_t>(y * rowBytes + x0 * 3);
      if (y < y1 && ChangedColumns(ws->picture.data() + at, pixels + at, x1 - x0, first, last)) {
        if (top < 0) top = y;
        left = std::min(left, x0 + first);
        right = std::max(right, x0 + last);
        continue;
      }
      if (top < 0) continue;
      if (!take(left, top, right, y - 1)) return Status::kFailed;
      left = x1, right = x0 - 1, top = -1;
    }
  }
  detail::RenderViewBoxes(*ws, boxes);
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
