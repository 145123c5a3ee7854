#pragma once
// The place actions' test map: an 8 x 6 map location "Town" read from a map
// file, current, with the player on cell (2, 3) during a game; an archive
// with the picture "grass.bmp" and the events "other" (two actions) and
// "self" (it changes the event of cell (2, 2)), which cell (1, 1) holds.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/data/data_stream.h"
#include "core/locations/location.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "tests/fixtures/event_builder.h"
#include "world/map.h"

namespace kqtest {

EventAction ActionOf(const ActionSpec& spec);
void Execute(const ActionSpec& spec);
std::unique_ptr<Event> EventOf(const EventSpec& spec);
// "C" with the three flags as one text ("010": walkability only).
ActionSpec ChangeCell(const std::string& x, const std::string& y, const std::string& flags, const std::string& ground,
                      const std::string& walkable, const std::string& event);

class PlaceActionsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  bool Walkable(int32_t x, int32_t y) const { return map->IsCellWalkable(x, y); }

  std::unique_ptr<DataStream> mapStream;
  std::unique_ptr<Map> map;
  Location* town = nullptr;
};

}  // namespace kqtest
