#include "core/app/new_game.h"

#include "core/app/game_state.h"
#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "core/app/settings.h"
#include "core/app/stopwatch.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "host/host.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/scene.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "presentation/window/game_window.h"
#include "world/explored_area.h"

namespace {

constexpr int32_t kPluginRaces = 5;
constexpr int32_t kPluginClasses = 6;

bool LoopRuns() { return (gGameState & kGameRunning) != 0; }

void ClearSceneLayers() {
  if (Scene* scene = GetMainScene()) scene->ClearAllLayers();
}

void LeaveEveryLocation() {
  for (auto it = GetLocationListBegin(); it != GetLocationListEnd(); ++it) (*it)->Leave();
}

}  // namespace

void BeginNewGame() {
  Stopwatch whole;
  Stopwatch stage;
  if (IsGameInProgress()) {
    whole.Mark("All");
    return;
  }
  CreatePlayer();
  ClearQueuedSpells();
  SetPlayerPictureName({});
  gLastSavedGamePath.clear();
  stage.Mark("InitHomePlayer");
  ResetGlobalVariables();
  LeaveStackedLocations();
  stage.Mark("InitEvents");
  CallEventName("NewGame");
  stage.Mark("CallEventName(\"NewGame\")");
  if (GetAskPlayerName()) RunModalDialog(new NameEntryDialog());
  if (!LoopRuns()) return;
  // The race and class choices, each when the scenario asks for its own
  // records or offers a plugin's.
  if ((GetAskPlayerRace() && AnyRaceNotFromPlugin()) || (GetPluginKindEnabled(kPluginRaces) && AnyRaceFromPlugin())) {
    RunModalDialog(new RaceClassDialog(ChoiceKind::kRaces));
  }
  if (!LoopRuns()) return;
  if ((GetAskPlayerClass() && AnyClassNotFromPlugin()) ||
      (GetPluginKindEnabled(kPluginClasses) && AnyClassFromPlugin())) {
    RunModalDialog(new RaceClassDialog(ChoiceKind::kClasses));
  }
  if (!LoopRuns()) return;
  Character* player = GetPlayerCharacter();
  if (player == nullptr) return;
  if (player->GetRace() == nullptr || player->GetRace()->GetName().empty()) player->SetDefaultRace();
  if (player->GetClass() == nullptr || player->GetClass()->GetName().empty()) player->SetDefaultClass();
  if (GetShowCharacterCreation()) RunModalDialog(new CharacterCreationDialog(SheetChanges::kAllowed));
  stage.Mark("Player creation");
  if (!LoopRuns()) return;
  player = GetPlayerCharacter();
  if (player == nullptr) return;
  ResetExploredAreas();
  if (GameWindow* window = GetCurrentGameWindow()) window->InvalidateAll();
  SetGameInProgress(true);
  UpdateMenus(false);
  player->AssignSkillTable();
  CallEventName("Main");
  stage.Mark("StartNewGame");
  whole.Mark("All");
}

void EndCurrentGame() {
  if (!IsGameInProgress()) return;
  ClearSceneLayers();
  SetGameInProgress(false);
  UpdateMenus(false);
  LeaveEveryLocation();
  ClearSceneLayers();
  ClearExploredAreas();
  // "EndGame" may start or load a game: only the player of this one goes.
  Character* ending = GetPlayerCharacter();
  CallEventName("EndGame");
  if (ending != nullptr && GetPlayerCharacter() == ending && !IsGameInProgress()) DeletePlayer();
}

void EndGameForQuit() {
  if (!IsGameInProgress()) return;
  ClearSceneLayers();
  SetGameInProgress(false);
  LeaveEveryLocation();
  ClearSceneLayers();
  ClearExploredAreas();
  for (PicturePool** pool : {&gGamePicturePool, &gGroundPicturePool, &gPermanentPicturePool}) {
    DeletePicturePool(*pool);
    *pool = nullptr;
  }
  host::SetCursor(host::Cursor::kHidden);
  // The event that quit runs on pools that are gone: it stops here.
  gEventAbortRequested = 1;
}
