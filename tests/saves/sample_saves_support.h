#pragma once
// The sample played for its saved games: started with events of a test's
// own added, a new game begun in the village with its people held still,
// keys pressed as a player presses them, saves made by the save key with the
// word the sample says after them answered, and the party put on a cell.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/sample_walkthrough.h"

namespace kqtest {

// Writes the sample with these events added to its own (an event of a name
// the sample has replaces it), starts it from a fixed seed and begins a new
// game; the village is shown, its people frozen.
void StartSampleGame(EngineHarness& harness, const std::vector<NamedEvent>& events = {});

// The key held two frames, then a few frames more.
void PressKey(EngineHarness& harness, int32_t keycode);

// The word the sample says after a game is written, in the place named so
// ("village", or "shop" for a save made by the shop's entry event).
std::string SavedWord(const std::string& place);

// Presses the save key (its chooser answered as the test set it up) and
// answers the word a written save says with Return, held a few frames as a
// player presses it. The word said, empty when none came (a save refused
// says none).
std::string SaveByKey(EngineHarness& harness);

// Puts the party on a cell of the current map, as the "Map P" action does.
void PlaceParty(EngineHarness& harness, walkthrough::Cell cell);

std::string CurrentPlace();
// The names of the items that lie on the current map.
std::vector<std::string> MapItemNames();

}  // namespace kqtest
