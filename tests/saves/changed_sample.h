#pragma once
// The sample with records and events of a test's own put in or over its own
// (an item whose use runs an event, a spell cast from the book, a shop whose
// "cannot pay" event does something else, more globals, hot keys and plugin
// links), started as a player starts it and a new game begun in the village
// with its people held still; a save made by the village's key; the screens
// an event can run from, opened by their keys and answered as a player
// answers them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/record_builder.h"

class Dialog;

namespace kqtest {

struct SampleChanges {
  std::vector<NamedEvent> events;
  std::vector<std::pair<std::string, ItemSpec>> items;
  std::vector<std::pair<std::string, SpellSpec>> spells;
  std::vector<std::pair<std::string, LocationSpec>> locations;
  std::vector<std::string> globals;
  // More of the scenario's hot keys.
  std::vector<HotKeySpec> hotKeys;
  // Lines added to the plugin's "Plugin.dat".
  std::string pluginCommands;
};

// The sample's locations as written, to change one and put it back.
LocationSpec SampleLocation(const std::string& name);

void StartChangedSample(EngineHarness& harness, const SampleChanges& changes);

// The folder the village's save key saves into by default.
std::string SampleSavesFolder(const EngineHarness& harness);
// Saves by the village's key into that file; false when nothing was written.
bool SaveByTheKey(EngineHarness& harness, const std::string& path);

// A usable item (type 8) whose use runs the named event.
ItemSpec ItemUsedBy(const std::string& eventName);
// A spell cast on the caster, free, whose cast runs the named event.
SpellSpec SpellCastBy(const std::string& eventName);

// Presses the key, then answers what comes on top with answer, frame by frame,
// until done holds and no dialog is left (or a few hundred frames passed).
// The Return that closed a word is let go on the map.
void PressAndAnswer(EngineHarness& harness, int32_t key, const std::function<void(Dialog*)>& answer,
                    const std::function<bool()>& done);

}  // namespace kqtest
