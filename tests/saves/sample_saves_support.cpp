/*
 * Brings the sample to a state where a test can save and open games, and drives it from there.
 * StartSampleGame comes first: it leaves a new game running, and the other helpers act on it
 * through the harness and the globals gPlayer and gCurrentMap. PlaceParty needs both globals set,
 * while CurrentPlace and MapItemNames answer empty without a location or map.
 */
#include "tests/saves/sample_saves_support.h"

#include <gtest/gtest.h>

#include "core/script/global_variables.h"
#include "core/locations/location.h"
#include "core/rules/character.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/scenario_builder.h"
#include "world/map.h"
#include "world/map_item.h"

namespace kqtest {

namespace {
constexpr uint32_t kSeed = 20260407;
}  // namespace

void StartSampleGame(EngineHarness& harness, const std::vector<NamedEvent>& events) {
  harness.WriteSample();
  if (!events.empty()) {
    std::vector<FolderSpec> folders = SampleFolders();
    const FolderSpec added = EventDefsFolder(events);
    for (FolderSpec& folder : folders) {
      if (folder.name != added.name) continue;
      for (const MemberSpec& member : added.members) {
        // Erasing the member of the same name before the push keeps each added name single in the
        // folder.
        std::erase_if(folder.members, [&](const MemberSpec& m) { return m.name == member.name; });
        folder.members.push_back(member);
      }
    }
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(WriteArchive(harness.ArchivePath(), folders));
  }
  harness.SetRandomSeed(kSeed);
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(2);
  StartNewSampleGame(harness);
  ASSERT_TRUE(IsGameInProgress());
  ASSERT_EQ(CurrentPlace(), walkthrough::kVillageLocation);
  gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
}

void PressKey(EngineHarness& harness, int32_t keycode) {
  harness.HoldKey(keycode);
  harness.RunFrames(6);
}

std::string SavedWord(const std::string& place) {
  return std::string("Saved as ") + kSampleHeroName + ", in the " + place + ".";
}

std::string SaveByKey(EngineHarness& harness) {
  std::string said;
  {
    // The callback writes said by reference while PressKey runs its frames, so said is declared
    // outside this block.
    DialogAnswers answers(harness, [&](Dialog* top) { TakeWordOnce(harness, top, said, 3); });
    PressKey(harness, walkthrough::kSaveKey);
  }
  harness.RunFrames(2);
  return said;
}

void PlaceParty(EngineHarness& harness, walkthrough::Cell cell) {
  gPlayer->FreeOccupiedTiles();
  // Comes before SetTilePosition, while tileX and tileY still name the cell being left.
  gCurrentMap->SetCellWalkable(gPlayer->tileX, gPlayer->tileY, 1);
  gPlayer->SetTilePosition(cell.x, cell.y);
  gCurrentMap->SnapPlayerSprite();
  gCurrentMap->CenterViewOnPlayer();
  harness.RunFrames(2);
}

std::string CurrentPlace() { return GetCurrentLocation() != nullptr ? GetCurrentLocation()->GetName() : ""; }

std::vector<std::string> MapItemNames() {
  std::vector<std::string> names;
  if (gCurrentMap == nullptr) return names;
  for (const MapItem* item : gCurrentMap->items) names.push_back(item->GetName());
  return names;
}

}  // namespace kqtest
