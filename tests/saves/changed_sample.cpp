/*
 * Lays a test's own records over the sample scenario, writes the result to the harness's folder
 * and brings the engine up to a new game in the village. StartChangedSample begins with the
 * sample's folders and config, puts each change in through PutMember, and writes the archive and
 * plugin before the engine starts. ItemUsedBy and SpellCastBy build records to hand in through
 * SampleChanges, each running one named event. PressAndAnswer then plays the running game by key
 * and dialog, and SaveByTheKey is built on it.
 */
#include "tests/saves/changed_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/app/game_state.h"
#include "core/locations/location.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/dialog.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_records.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/scenario_builder.h"
#include "world/map.h"

namespace kqtest {

namespace {

constexpr uint32_t kSeed = 20260407;

// Puts the member into the first folder of that name, over one of the same
// name.
void PutMember(std::vector<FolderSpec>& folders, const std::string& folderName, MemberSpec member) {
  auto folder = std::find_if(folders.begin(), folders.end(), [&](const FolderSpec& f) { return f.name == folderName; });
  if (folder == folders.end()) {
    folders.push_back(FolderSpec{folderName, {}});
    // push_back may have moved the folders, so the iterator is taken afresh from the end.
    folder = folders.end() - 1;
  }
  // Dropping the old member before appending means the last of two changes with one name wins, and
  // a replaced member moves to the end of its folder.
  std::erase_if(folder->members, [&](const MemberSpec& m) { return m.name == member.name; });
  folder->members.push_back(std::move(member));
}

}  // namespace

LocationSpec SampleLocation(const std::string& name) {
  const RecordSet records = SampleRecordSet();
  for (const auto& [own, spec] : records.locations) {
    if (own == name) return spec;
  }
  // A non-fatal failure: the test is marked failed but goes on with an empty spec.
  ADD_FAILURE() << "the sample has no location " << name;
  return LocationSpec{};
}

// The ASSERTs leave only this function, so a caller that must not go on after a failed start has
// to check for a fatal failure itself.
void StartChangedSample(EngineHarness& harness, const SampleChanges& changes) {
  harness.WriteSample();
  std::vector<FolderSpec> folders = SampleFolders();
  ConfigSpec config = SampleConfig();
  for (const std::string& global : changes.globals) config.globals.push_back(global);
  for (const HotKeySpec& key : changes.hotKeys) config.hotKeys.push_back(key);
  // The added globals and hot keys live inside the one config member, so it is rebuilt whole and
  // replaces the sample's.
  PutMember(folders, "", MemberSpec{"config", BuildConfigBytes(config)});
  for (const MemberSpec& member : EventDefsFolder(changes.events).members) PutMember(folders, "events/defs", member);
  for (const auto& [name, item] : changes.items) PutMember(folders, kItemsFolder, MemberSpec{name, BuildItemBytes(item)});
  for (const auto& [name, spell] : changes.spells) {
    PutMember(folders, kSpellsFolder, MemberSpec{name, BuildSpellBytes(spell)});
  }
  for (const auto& [name, location] : changes.locations) {
    PutMember(folders, kLocationsFolder, MemberSpec{name, BuildLocationBytes(location)});
  }
  ASSERT_TRUE(WriteArchive(harness.ArchivePath(), folders));
  PluginSpec plugin = SamplePlugin();
  // The added text is joined on with no line break between, so it begins right where the sample's
  // own commands end.
  plugin.commands = plugin.commands.value_or("") + changes.pluginCommands;
  ASSERT_TRUE(WritePlugin(harness.Folder() + "/Plugins", plugin));
  // A fixed seed set before the start keeps random choices the same from run to run.
  harness.SetRandomSeed(kSeed);
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(2);
  StartNewSampleGame(harness);
  ASSERT_TRUE(IsGameInProgress());
  ASSERT_NE(GetCurrentLocation(), nullptr);
  ASSERT_EQ(GetCurrentLocation()->GetName(), walkthrough::kVillageLocation);
  gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
}

std::string SampleSavesFolder(const EngineHarness& harness) { return harness.Folder() + "/data/kq/saves"; }

bool SaveByTheKey(EngineHarness& harness, const std::string& path) {
  harness.SetChooserAnswers({path});
  bool answered = false;
  std::string said;
  PressAndAnswer(
      harness, walkthrough::kSaveKey,
      [&](Dialog*) {
        // The word a written save says.
        if (!answered && TakeWordOnce(harness, harness.TopDialog(), said, 3)) answered = true;
      },
      [&] { return answered; });
  // The result is read from the disk after the dialogs are done, not from the word that was said.
  return std::filesystem::exists(path);
}

ItemSpec ItemUsedBy(const std::string& eventName) {
  ItemSpec item;
  item.type = 8;
  item.description = "Read it aloud";
  item.pickUp = 1;
  TriggerSpec use = EmptyTrigger();
  use.marker = ":::";
  use.event = EventSpec({CallAction(eventName)});
  item.triggers = {use, EmptyTrigger()};
  return item;
}

SpellSpec SpellCastBy(const std::string& eventName) {
  SpellSpec spell;
  spell.description = "Calls an old day back";
  spell.head = {1, 0, 1, 0, 0, 0, 0, 0, 1, 2};  // level 1, free, one turn, on the caster, no picture
  spell.events = {EventSpec({CallAction(eventName)})};
  return spell;
}

void PressAndAnswer(EngineHarness& harness, int32_t key, const std::function<void(Dialog*)>& answer,
                    const std::function<bool()>& done) {
  {
    // The inner scope ends the answering before the last three frames run.
    DialogAnswers answers(harness, answer);
    harness.HoldKey(key);
    for (int32_t frame = 0; frame < 300 && harness.LoopRunning(); ++frame) {
      harness.RunFrames(1);
      // The earliest exit is at frame 5, after six frames, so a condition that already holds
      // cannot end the wait before the key has had time to act. Running out of frames is not
      // reported here; callers check the outcome.
      if (frame > 4 && done() && harness.TopDialog() == nullptr) break;
    }
  }
  harness.RunFrames(3);
}

}  // namespace kqtest
