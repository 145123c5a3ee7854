// A quit ends every script, in the engine's own screens too: an event that
// opens a screen each pass (the inventory, the character sheet, the spell
// book, the notes, the entry list) and calls itself runs as long as the
// player closes the screen, and ends at its next action once the window is
// closed while a screen is up.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/app/engine_commands.h"
#include "core/rules/character.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/event.h"
#include "core/script/retire_list.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/event_trace.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/scenario_builder.h"

namespace kqtest {
namespace {

constexpr int32_t kEscapeKey = 27;
constexpr int32_t kAnswers = 2;
constexpr int32_t kRunaway = 1000;
// The sample's event of the keys' hot key, which the loop takes the place of.
constexpr const char* kLoopEvent = "ShowKeys";

int32_t gPasses = 0;
void CountPass(const EventAction&) {
  if (++gPasses > kRunaway) {
    ADD_FAILURE() << "the loop ran on after the window closed";
    std::fflush(nullptr);
    _exit(1);
  }
}

// The sample, its keys' event replaced by the loop.
void WriteSampleWithLoop(EngineHarness& harness, int32_t command) {
  harness.WriteSample();
  std::vector<FolderSpec> folders = SampleFolders();
  const EventSpec loop({TraceStep("pass"), {"", "Engine", {std::to_string(command)}}, CallAction(kLoopEvent)});
  bool replaced = false;
  for (FolderSpec& folder : folders) {
    if (folder.name != "events/defs") continue;
    for (MemberSpec& member : folder.members) {
      if (member.name != "showkeys.zet") continue;
      member.bytes = BuildEventBytes(loop);
      replaced = true;
    }
  }
  ASSERT_TRUE(replaced);
  ASSERT_TRUE(WriteArchive(harness.ArchivePath(), folders));
}

TEST(QuitDuringWaits, AClosedWindowEndsALoopThroughEachScreen) {
  const struct {
    const char* what;
    int32_t command;
  } rows[] = {{"inventory", kEngineInventory},
              {"character sheet", kEngineCharacterSheet},
              {"spell book", kEngineSpellBook},
              {"notes", kEngineNotes},
              {"entry list", kEngineEntryList}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EngineHarness harness;
    WriteSampleWithLoop(harness, row.command);
    ASSERT_EQ(harness.Start(), 0);
    harness.RunFrames(2);
    StartNewSampleGame(harness);
    ASSERT_NE(GetPlayerCharacter(), nullptr);
    harness.RunFrames(4);
    gPasses = 0;
    ScopedActionHandler count(kTraceRow, CountPass);
    // The player closes each screen once it shows; the window closes during
    // the one after the last.
    int32_t handled = 0;
    const int32_t first = harness.FramesRun();
    for (int32_t frame = first; frame < first + 600; ++frame) {
      harness.AtFrame(frame, [&, frame] {
        if (harness.TopDialog() == nullptr || gPasses <= handled || frame % 4 != 0) return;
        handled = gPasses;
        if (handled > kAnswers) {
          harness.PushClose();
        } else {
          harness.HoldKey(kEscapeKey, 2);
        }
      });
    }
    harness.HoldKey(walkthrough::kKeysKey, 3);
    harness.RunFrames(100);
    EXPECT_FALSE(harness.LoopRunning());
    EXPECT_EQ(gPasses, kAnswers + 1);
    EXPECT_EQ(GetActionNestingDepth(), 0);
    EXPECT_EQ(gEventRunning, 0);
    harness.Finish();
    // The shutdown empties the registries after its last drain, and the map
    // place's record retires its map then: freed here, as the next start's
    // first drain would, so that the tests after this one start with none.
    DrainRetired();
  }
}

}  // namespace
}  // namespace kqtest
