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
#include "core/script/event_run_state.h"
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
  // What the time before this game ran (a title's event, a dialog) ends
  // here; the new game's own events and screens belong to it. Each of them
  // may quit, or begin, open or end a game of its own: the course stops then.
  EndGameRuns();
  const GameWatch game;
  const auto stopped = [&game] { return !LoopRuns() || game.Ended(); };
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
  if (game.Ended()) return;
  if (GetAskPlayerName()) RunModalDialog(new NameEntryDialog());
  if (stopped()) return;
  // The race and class choices, each when the scenario asks for its own
  // records or offers a plugin's.
  if ((GetAskPlayerRace() && AnyRaceNotFromPlugin()) || (GetPluginKindEnabled(kPluginRaces) && AnyRaceFromPlugin())) {
    RunModalDialog(new RaceClassDialog(ChoiceKind::kRaces));
  }
  if (stopped()) return;
  if ((GetAskPlayerClass() && AnyClassNotFromPlugin()) ||
      (GetPluginKindEnabled(kPluginClasses) && AnyClassFromPlugin())) {
    RunModalDialog(new RaceClassDialog(ChoiceKind::kClasses));
  }
  if (stopped()) return;
  Character* player = GetPlayerCharacter();
  if (player == nullptr) return;
  if (player->GetRace() == nullptr || player->GetRace()->GetName().empty()) player->SetDefaultRace();
  if (player->GetClass() == nullptr || player->GetClass()->GetName().empty()) player->SetDefaultClass();
  if (GetShowCharacterCreation()) RunModalDialog(new CharacterCreationDialog(SheetChanges::kAllowed));
  stage.Mark("Player creation");
  if (stopped()) return;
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
  // The game's runs and screens end before its places are left.
  EndGameRuns();
  const GameWatch ended;
  ClearSceneLayers();
  SetGameInProgress(false);
  UpdateMenus(false);
  LeaveEveryLocation();
  ClearSceneLayers();
  ClearExploredAreas();
  CallEventName("EndGame");
  // "EndGame" may begin or open a game: only the player of this one goes.
  if (!ended.Replaced()) DeletePlayer();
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
}
