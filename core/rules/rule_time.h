#pragma once
// Times of the map's play are unsigned 32-bit milliseconds of the platform
// clock; they wrap after about 49 days.
#include <cstdint>

// How far apart two times lie: the size of their signed 32-bit difference,
// so that a wrap of the clock between them changes nothing.
constexpr uint32_t ElapsedMilliseconds(uint32_t now, uint32_t then) {
  const int64_t d = static_cast<int32_t>(now - then);
  return static_cast<uint32_t>(d < 0 ? -d : d);
}
