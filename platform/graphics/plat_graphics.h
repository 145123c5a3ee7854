#pragma once
// Start-up of the platform's graphics layer and the two colour tables that
// the rest of the layer shares.
#include "platform/graphics/plat_color_table.h"
#include "platform/runtime/plat_error.h"

// The standard palette: a 6x6x6 colour cube (entry 36r + 6g + b, levels 0xFF
// down to 0x00, entry 0 white), from 215 ramps of red, green, blue and grey in
// the values the cube lacks, and black at 255. All entries opaque.
extern PlatColorTable gPlatStandardPalette;
// Entry i is {255, i, i, i}: the colour table of every mask world. A world
// made with this very table object gets the colour-table seed 34953.
extern PlatColorTable gPlatGreyPalette;

inline constexpr uint32_t kPlatGreyColorSeed = 34953;

// Starts the layer once (also the runtime); a second call while started
// returns 0 at once.
PlatError PlatInitGraphics();
// Clears the started flag and forgets the DIB-section facility; the palettes
// stay as they are.
void PlatShutdownGraphics();
// Whether the layer found its DIB-section facility at start-up. Here a DIB
// section is plain memory and always available once the layer has started.
bool PlatHasDIBSections();
