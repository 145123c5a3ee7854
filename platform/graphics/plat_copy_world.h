#pragma once
// The software copy between two offscreen worlds: a rectangle of a source
// world into a rectangle of a destination world, clipped to both, scaled when
// the rectangles differ in size, converted between any two pixel formats and
// drawn by a transfer mode with an optional mask world.
#include <cstdint>

#include "platform/graphics/plat_rect.h"
#include "platform/runtime/plat_error.h"

struct PlatPort;
struct PlatTransferMode;

// Null rectangles mean the worlds' bounds. With coverageAsAlpha set and a mask
// world given, each pixel's blend weight goes into the destination's alpha.
// Without a transfer mode, a mask port makes the copy blend through the mask.
// Returns 0, or the error of locking a world.
PlatError PlatCopyWorldPixels(PlatPort* destination, const PlatRect* destinationRect, uint8_t coverageAsAlpha,
                              PlatPort* source, PlatPort* maskPort, const PlatTransferMode* mode,
                              const PlatRect* sourceRect);
