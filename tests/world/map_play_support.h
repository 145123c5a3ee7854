#pragma once
// The map's play in tests: a grid map drawn as text with the player and
// non-player characters on it, walker animations for their sprites, a clock
// the test sets, and two registered locations, "Here" (current) and
// "There", that events and exits move between.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/character.h"
#include "core/script/event.h"
#include "tests/world/place_records.h"
#include "tests/world/world_test_support.h"
#include "world/map.h"

namespace kqtest {

// The platform clock at a millisecond the test chooses.
void SetTestClock(uint32_t milliseconds);

class MapPlayTest : public WorldTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A grid map ('#' blocked) of square cells of the side that becomes
  // gCurrentMap; the player (made on first use) stands on (px, py) with a
  // sprite.
  Map& MakeMap(const std::vector<std::string>& rows, int32_t px = 1, int32_t py = 1, int32_t cellSize = 32);
  // A non-player character of the map on (x, y) with a sprite and stamina;
  // the map owns it.
  Character& Npc(int32_t x, int32_t y, int16_t stamina = 10);
  Character& Player() { return *gPlayer; }
  // The character's sprite plays the four-direction walk from now on.
  static void UseFourDirections(Character& character);
  // Ends the sprite's motion as if its frames had played, and lets the map
  // follow with the cells.
  static void Settle(Character& character);
  // Events whose run logs their text with its variables expanded (see
  // Log()), changes the location to "There", or both.
  const Event* LogEvent(const std::string& text);
  const Event* LeaveEvent(const std::string& text);
  std::vector<std::string> Log() const;
  static void ClearLog();
  // Mounts the walker's pictures again beside these events (the scenario's
  // named events, such as "EndGame").
  static void MountWithEvents(const std::vector<NamedEvent>& events);
  // An action of a named event that logs the text as LogEvent's do.
  static ActionSpec LogAction(const std::string& text);

  std::unique_ptr<Map> map;

 private:
  std::vector<std::unique_ptr<Event>> events_;
};

}  // namespace kqtest
