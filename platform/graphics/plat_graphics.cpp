#include "platform/graphics/plat_graphics.h"

#include "platform/runtime/plat_runtime.h"

namespace {

constexpr uint8_t kCubeLevels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
constexpr uint8_t kRampLevels[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};

constexpr PlatColorTable BuildStandardPalette() {
  PlatColorTable table{};
  table.count = 256;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        table.entries[36 * r + 6 * g + b] = {255, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]};
      }
    }
  }
  // The ramps overwrite the cube's last (black) entry at 215, so 255 is the
  // only black one.
  for (int j = 0; j < 10; ++j) {
    const uint8_t v = kRampLevels[j];
    table.entries[215 + j] = {255, v, 0, 0};
    table.entries[225 + j] = {255, 0, v, 0};
    table.entries[235 + j] = {255, 0, 0, v};
    table.entries[245 + j] = {255, v, v, v};
  }
  table.entries[255] = {255, 0, 0, 0};
  return table;
}

constexpr PlatColorTable BuildGreyPalette() {
  PlatColorTable table{};
  table.count = 256;
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = uint8_t(i);
    table.entries[i] = {255, v, v, v};
  }
  return table;
}

bool gStarted = false;
bool gHasDIBSections = false;

}  // namespace

// Constant-initialised, so worlds made before start-up (tests, tools) still
// see the right colours; start-up builds them again as the layer's own step.
PlatColorTable gPlatStandardPalette = BuildStandardPalette();
PlatColorTable gPlatGreyPalette = BuildGreyPalette();

PlatError PlatInitGraphics() {
  if (gStarted) return kPlatErrNone;
  const PlatError err = PlatInitRuntime();
  if (err != kPlatErrNone) return err;
  gPlatStandardPalette = BuildStandardPalette();
  gPlatGreyPalette = BuildGreyPalette();
  gHasDIBSections = true;
  gStarted = true;
  return kPlatErrNone;
}

void PlatShutdownGraphics() {
  gHasDIBSections = false;
  gStarted = false;
}

bool PlatHasDIBSections() { return gHasDIBSections; }
