#pragma once
// Loading every record of the scenario, or of one plugin, from the current
// data source into the registries, kind by kind: spells first, so that the
// later kinds can bind spells by name, then races, classes, skill tables,
// items, locations and NPC definitions.
#include <cstdint>

enum class LoadProgress : uint8_t {
  kHidden,  // a plugin's records
  kShown,   // the scenario's records at start-up
};

// Walks each kind's folder with its reader, marking each kind's stage on the
// loading stopwatch, then makes the menus usable again. kShown loads behind
// the progress dialog ("Loading game data", one step per kind).
void ReadScenarioFiles(LoadProgress progress);
