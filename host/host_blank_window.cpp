/*
 * Presents a single black picture in a new window, then handles events until a close request ends
 * the loop.
 */
#include "host/host_blank_window.h"

#include <cstdio>
#include <vector>

#include "host/host.h"

namespace host {

int RunBlankWindow(const WindowSpec& spec) {
  if (Init() != Status::kOk) {
    std::fprintf(stderr, "kq: no display is available\n");
    return 1;
  }
  WindowId window = kNoWindow;
  if (CreateWindow(spec, window) != Status::kOk) {
    std::fprintf(stderr, "kq: the window cannot be made\n");
    Shutdown();
    return 1;
  }
  // Three bytes a pixel: a 640 by 480 view takes 921600 zero bytes.
  const std::vector<uint8_t> black(static_cast<size_t>(spec.viewWidth) * spec.viewHeight * 3, 0);
  const Rect all{0, 0, spec.viewWidth, spec.viewHeight};
  ShowWindow(window);
  Present(window, black.data(), std::span<const Rect>(&all, 1));
  for (bool running = true; running;) {
    Event e;
    // The event is read only when the wait returns true; otherwise the loop waits again.
    if (WaitEvent(e, 100) && e.kind == EventKind::kCloseRequest) running = false;
  }
  DestroyWindow(window);
  Shutdown();
  return 0;
}

}  // namespace host
