#pragma once
// A registered place for the location tests that records its Enter and
// Leave: maps and picture locations become current when entered, a place may
// do more while it is entered, and its Enter may fail (a map whose file is
// missing).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/locations/location.h"

namespace kqtest {

extern std::vector<std::string> gPlaceCalls;

class TracedLocation : public Location {
 public:
  TracedLocation(DataStream& stream, std::function<void()> onEnter, int32_t enterResult);
  int32_t Enter() override;
  void Leave() override;
  void Step() override {}
  void Draw() override {}

 private:
  std::function<void()> onEnter_;
  int32_t enterResult_ = 0;
};

// Registers a place of the name and kind; enterResult non-zero makes its
// Enter fail without changing the current location.
Location* AddPlace(const std::string& name, int16_t kind, std::function<void()> onEnter = {},
                   int32_t enterResult = 0);

}  // namespace kqtest
