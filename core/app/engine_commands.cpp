/*
 * Turns a command code into calls on the game, the player, the map or the window. A code that
 * needs a running game is dropped first when there is none; the rest goes through one switch.
 * Commands that open a screen hold a PlayerWait while it runs and then shift the characters'
 * timers. Freezing and releasing the player work together through the player's frozen flag and the
 * map's pending release, which waits for the camera.
 */
#include "core/app/engine_commands.h"

#include "core/app/game_entry.h"
#include "core/app/game_state.h"
#include "core/app/new_game.h"
#include "core/data/preference_file.h"
#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "core/saves/saved_game.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "presentation/window/game_window.h"
#include "world/map.h"

namespace {

constexpr const char* kFullscreenKey = "fullscreen";

// Codes not listed here run without a game in progress: opening, starting or quitting a game, the
// spell book, pausing and full screen among them. A new code that needs a game has to be added
// here, or it reaches the switch unguarded.
bool NeedsGame(int32_t code) {
  switch (code) {
    case kEngineSave:
    case kEngineInventory:
    case kEngineCharacterSheet:
    case kEngineNotes:
    case kEngineEntryList:
    case kEngineEndGame:
    case kEngineFreezePlayer:
    case kEngineReleasePlayer:
    case kEngineFreezeCharacters:
    case kEngineReleaseCharacters:
      return true;
    default:
      return false;
  }
}

void SetFullscreenPreference(bool on) {
  GameWindow* window = GetCurrentGameWindow();
  if (window == nullptr) return;
  // Turning full screen on when it is already on leaves the preference file unwritten. Turning it
  // off has no such shortcut: "0" is written and the window is called each time.
  if (on && window->IsFullscreen()) return;
  if (gPreferences != nullptr) {
    gPreferences->SetValue(on ? "1" : "0", kFullscreenKey);
    gPreferences->Write();
  }
  // The window switches even when there are no preferences to keep the choice in.
  window->SetFullscreen(on);
}

void FreezePlayer() {
  if (Character* player = GetPlayerCharacter()) player->stateFlags |= Character::kStateFrozen;
  // Drops a release still waiting for the camera; otherwise its arrival would undo this newer
  // freeze.
  if (gCurrentMap != nullptr) gCurrentMap->SetReleasePlayerOnCameraArrival(0);
}

void ReleasePlayer() {
  Character* player = GetPlayerCharacter();
  // Only a frozen player can leave a release pending; for one who is not frozen, the branch below
  // clears a bit that is already clear.
  const bool frozen = player != nullptr && (player->stateFlags & Character::kStateFrozen) != 0;
  // With the camera away, the player is released once it is back.
  if (gCurrentMap != nullptr && frozen && gCurrentMap->IsCameraAway()) {
    // The frozen flag stays set here, so the player remains held until the map acts on the
    // camera's arrival.
    gCurrentMap->SetReleasePlayerOnCameraArrival(1);
  } else if (player != nullptr) {
    player->stateFlags &= ~Character::kStateFrozen;
  }
}

}  // namespace

void RunEngineCommand(int32_t code) {
  if (NeedsGame(code) && !IsGameInProgress()) return;
  // The commands that open a screen or a dialog wait for the player: what the
  // player sets off there runs on its own budget.
  switch (code) {
    case kEngineSave: {
      // The case's braces bound the wait's lifetime: it lasts through the dialog and the timer
      // shift, and ends at the break.
      const PlayerWait wait;
      SaveGameWithDialog();
      // Set whatever came of the dialog, since its result is not looked at: a cancelled save ends
      // the event too.
      gEventEndRequested = 1;
      ShiftCharacterTimers();
      break;
    }
    case kEngineOpen: {
      const PlayerWait wait;
      // The event ends even when the player cancels.
      OpenGameWithDialog();
      gEventEndRequested = 1;
      ShiftCharacterTimers();
      break;
    }
    case kEngineInventory: {
      const PlayerWait wait;
      RunInventory();
      ShiftCharacterTimers();
      break;
    }
    case kEngineCharacterSheet: {
      const PlayerWait wait;
      RunCharacterSheet();
      ShiftCharacterTimers();
      break;
    }
    case kEngineSpellBook: {
      const PlayerWait wait;
      // The player's book; no game needs to be in progress.
      RunSpellBook();
      ShiftCharacterTimers();
      break;
    }
    case kEngineNotes: {
      const PlayerWait wait;
      RunModalDialog(new NotesDialog());
      ShiftCharacterTimers();
      break;
    }
    case kEngineEntryList: {
      const PlayerWait wait;
      RunModalDialog(new EntryListDialog());
      ShiftCharacterTimers();
      break;
    }
    case kEngineNewGame:
      if (IsGameInProgress()) {
        // An "EndGame" hook that quits leaves no game to begin.
        const bool ran = (gGameState & kGameRunning) != 0;
        // Whether the game was running is noted before this call, because ending the game can
        // clear the flag. The new game is dropped only when the flag went from set to clear during
        // the call; if it was clear beforehand, the new game still begins.
        EndCurrentGame();
        if (ran && (gGameState & kGameRunning) == 0) break;
      }
      BeginNewGame();
      break;
    case kEngineEndGame:
      EndCurrentGame();
      break;
    case kEngineQuit:
      QuitCurrentGame();
      break;
    case kEnginePause:
      PauseGame(true, false);
      break;
    case kEngineResume:
      // The pause is no time the characters waited.
      ShiftCharacterTimers();
      PauseGame(false, false);
      break;
    case kEngineTogglePause:
      // The argument is true when the paused bit is clear, so a running game pauses and a paused
      // one resumes.
      PauseGame((gGameState & kGamePaused) == 0, false);
      break;
    case kEngineFreezePlayer:
      FreezePlayer();
      break;
    case kEngineReleasePlayer:
      ReleasePlayer();
      break;
    case kEngineFullscreenOn:
      SetFullscreenPreference(true);
      break;
    case kEngineFullscreenOff:
      SetFullscreenPreference(false);
      break;
    case kEngineFreezeCharacters:
      // Without a current map there are no characters to freeze, and the command does nothing.
      if (gCurrentMap != nullptr) gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
      break;
    case kEngineReleaseCharacters:
      if (gCurrentMap != nullptr) gCurrentMap->SetAllCharactersFrozen(FreezeChange::kThaw);
      break;
    default:
      break;
  }
}
