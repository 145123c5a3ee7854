#pragma once
// The inner loops of the world copy: 66 routines, one per transfer mode,
// geometry (same size, repeating source, scaled) and treatment of the
// destination's alpha, so that the per-pixel loop never tests the mode.
#include <cstdint>

#include "platform/graphics/plat_color_table.h"

struct PlatWorld;

// The stepping terms of the scaled converters (start errors and the full
// extents of both rectangles) and of the repeating ones (start phases and the
// source's size); same-size converters ignore them.
struct PlatRowGeometry {
  int32_t verticalStart;
  int32_t horizontalStart;
  int32_t destinationHeight;
  int32_t destinationWidth;
  int32_t sourceHeight;
  int32_t sourceWidth;
};

// Colour entries are non-null exactly when their world is indexed. A null
// mask byte address reads as full coverage.
using PlatRowConverter = void (*)(const PlatWorld* destination, const PlatWorld* source, const PlatWorld* mask,
                                  uint8_t* destinationPixel, const uint8_t* sourcePixel, const uint8_t* maskByte,
                                  int32_t rows, int32_t width, const PlatRowGeometry* geometry,
                                  const PlatColor* destinationColors, const uint8_t* destinationInverse,
                                  const PlatColor* sourceColors, uint32_t value);

inline constexpr int kPlatRowConverterCount = 66;
extern const PlatRowConverter gPlatRowConverters[kPlatRowConverterCount];

// The same-format class of a world's bits per pixel: 8 gives 2, 15 gives 3,
// 16 gives 4, 24 gives 5, 32 gives 6, anything else 0.
int PlatSameFormatClass(uint32_t bitsPerPixel);

// Slots of the table.
inline constexpr int kPlatRowSlotRepeat = 7;    // mode 0, repeating source: 7 + class
inline constexpr int kPlatRowSlotScaled = 14;   // mode 0, scaled: 14 + class
inline constexpr int kPlatRowSlotBlend = 21;    // modes 1-5: 21 + 6 (mode - 1) + 3 scaled + member
inline constexpr int kPlatRowSlotBlendRepeat = 51;  // modes 1-5 repeating: 51 + 3 (mode - 1) + member
