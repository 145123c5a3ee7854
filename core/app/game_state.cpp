/*
 * Holds the game's state word and its input switches, and turns a pause into bit changes plus the
 * matching changes to picture and music. PauseGame acts only when the paused bit really changes,
 * so a repeated call has no further effect.
 */
#include "core/app/game_state.h"

#include "presentation/graphics/pause_snapshot.h"
#include "presentation/media/music.h"
#include "world/map.h"

uint32_t gGameState = 0;
int32_t gExitCode = 1;
uint8_t gMouseControlEnabled = 1;
uint8_t gKeyboardControlEnabled = 1;

bool IsMouseControlEnabled() { return gMouseControlEnabled != 0; }
void SetMouseControlEnabled(bool enabled) { gMouseControlEnabled = enabled ? 1 : 0; }
bool IsKeyboardControlEnabled() { return gKeyboardControlEnabled != 0; }
void SetKeyboardControlEnabled(bool enabled) { gKeyboardControlEnabled = enabled ? 1 : 0; }

void StopMainLoop() { gGameState &= ~static_cast<uint32_t>(kGameRunning); }

void PauseGame(bool pause, bool fromActivation) {
  // After a pause the game made, bits 16 and 32 are both set and activation calls end here. A
  // pause from activation sets 16 alone, so the next activation can lift it.
  if (fromActivation && (gGameState & kGamePausedByGame) != 0) return;
  // A map shows a darkened snapshot of its view (none while it loads); a
  // picture location pauses without one.
  if (pause) {
    if ((gGameState & kGamePaused) != 0) return;
    if (gCurrentMap != nullptr && !gCurrentMap->IsLoading()) SetGamePaused(true);
    SetMusicInBackground(true);
    gGameState |= kGamePaused;
    if (!fromActivation) gGameState |= kGamePausedByGame;
  } else {
    if ((gGameState & kGamePaused) == 0) return;
    if (gCurrentMap != nullptr) SetGamePaused(false);
    SetMusicInBackground(false);
    gGameState &= ~static_cast<uint32_t>(kGamePaused | kGamePausedByGame);
  }
}
