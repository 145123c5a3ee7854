#pragma once
// Golden frames: 24-bit pictures compared byte for byte with PNG files under
// tests/golden/. KQ_UPDATE_GOLDEN=1 rewrites them on purpose (refused in CI).
#include <cstdint>
#include <string>
#include <vector>

namespace screentest {

struct Frame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgr;  // rows top-down, blue first, no padding
};

// Empty when the frame matches (or was rewritten); else what differs.
std::string CompareWithGolden(const Frame& frame, const std::string& name);

bool WritePng(const std::string& path, const Frame& frame);
bool ReadPng(const std::string& path, Frame& out);

}  // namespace screentest
