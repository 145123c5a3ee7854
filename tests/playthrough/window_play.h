#pragma once
// The sample played in a real window as a player at the keyboard and the
// mouse plays it, from the title to its ending: what to wait for on the
// screen and what to press. The program runs on the wall clock and draws its
// own random numbers, so the map's people and the rolled values differ from
// the headless run's: a map step is told by where the party's figure is
// drawn, and a dialog by the parts of its golden frame that hold no rolled
// value.
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/host_types.h"
#include "tests/fixtures/sample_walkthrough.h"

namespace playtest::window {

enum class Act : uint8_t {
  kSee,        // waits until the view shows checkpoint `name`'s golden frame inside `region`
  kSeeNoMore,  // waits until the view inside `region` is no longer checkpoint `name`'s golden frame
  kKey,        // presses and releases the key `name` (as the X server names keys)
  kHold,       // puts the key `name` down and leaves it down
  kLetGo,      // lets the key `name` go
  kClickArea,  // clicks the centre of `area` of the dialog layout `layout`, centred in the view
  kClickRow,   // clicks row `row` of the list that fills `area` of the dialog layout `layout`
  kClickView,  // clicks the view's point `cell` (x, y in view pixels): a place's click area
  kStandOn,    // waits until the party is drawn standing on `cell` of `map`
  kWalkTo,     // presses the map's `cell` until the party stands on `arrival` of the map `next`
  kPressCell,  // presses the map's `cell`, where the party is seen standing
  kPressThing, // presses the `thing` where it is drawn, again and again, until checkpoint `name` shows inside `region`
  kFindParty,  // finds the cell of `map` the party stands on, by its figure and the well's
  kEnded,      // waits until the program has ended with the exit code 0
};

// The maps the party walks, for where their views scroll.
enum class Place : uint8_t { kVillage, kForest };

// What the player presses on the map where it is drawn: the house's door (a
// click runs its event) and the wolf (a press held down attacks it).
enum class Thing : uint8_t { kDoor, kWolf };

struct Step {
  Act act;
  std::string_view name = {};
  host::Rect region = {};  // in view pixels; empty: the whole view
  int32_t layout = -1;
  std::string_view area = {};
  int32_t row = 0;
  Place map = Place::kVillage;
  kqtest::walkthrough::Cell cell = {};
  Thing thing = Thing::kDoor;
  Place next = Place::kVillage;  // where a walk ends: the cell pressed, or past an exit
  kqtest::walkthrough::Cell arrival = {};
};

// The map's size in cells.
struct MapShape {
  int32_t width;
  int32_t height;
};
MapShape ShapeOf(Place map);

// From the title through character creation to the first map.
std::vector<Step> TheOpening();
// The opening, then 'q' answered by Return (the game plays on) and Ctrl+Q,
// whose offer of a save is declined: the program ends.
std::vector<Step> TheOpeningAndCtrlQ();
// From the title to the ending and the quit there, in one run.
std::vector<Step> TheWholeGame();

}  // namespace playtest::window
