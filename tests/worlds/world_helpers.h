/*
 * Builds offscreen worlds from a size and an origin and returns each in a unique_ptr that disposes
 * it, so a test leaving early at a failed ASSERT leaks none; a refused world comes back null.
 */
#pragma once
// Small helpers for the world tests: worlds that dispose themselves.
#include <memory>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_world.h"

namespace kqtest {

struct WorldDeleter {
  void operator()(PlatPort* port) const { PlatDisposeWorld(port); }
};
using WorldPtr = std::unique_ptr<PlatPort, WorldDeleter>;

inline WorldPtr MakeWorld(int32_t width, int32_t height, PlatPixelFormat format,
                          const PlatColorTable* colors = &gPlatStandardPalette, int32_t left = 0, int32_t top = 0) {
  const PlatRect bounds{left, top, left + width, top + height};
  return WorldPtr(PlatNewWorld(&bounds, format, colors));
}

}  // namespace kqtest
