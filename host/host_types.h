#pragma once
// Small value types shared by the host's headers.
#include <cstdint>

namespace host {

enum class Status : uint8_t {
  kOk = 0,
  kNoDisplay,    // the desktop connection is not open or cannot start
  kBadWindow,    // not a live window id
  kBadArgument,  // a size, picture or value the call cannot take
  kFailed,       // the desktop refused the request
};

// An opaque window id; 0 is never a window.
using WindowId = uint32_t;
constexpr WindowId kNoWindow = 0;

// A rectangle in pixels {x, y, width, height}.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Rect&) const = default;
};

// Modifier keys held with a key or a click (also used by accelerators).
enum ModifierBits : uint8_t {
  kModShift = 1,
  kModCtrl = 2,
  kModAlt = 4,
  kModGui = 8,
};

// Mouse buttons; the values are the button flags the window procedure expects.
enum ButtonBits : uint8_t {
  kButtonLeft = 1,
  kButtonRight = 2,
  kButtonMiddle = 16,
};

}  // namespace host
