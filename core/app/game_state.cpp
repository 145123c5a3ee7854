#include "core/app/game_state.h"

#include "presentation/media/music.h"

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
  if (fromActivation && (gGameState & kGamePausedByGame) != 0) return;
  // The darkened map snapshot joins here once maps exist; a picture location
  // pauses without a snapshot.
  if (pause) {
    if ((gGameState & kGamePaused) != 0) return;
    SetMusicInBackground(true);
    gGameState |= kGamePaused;
    if (!fromActivation) gGameState |= kGamePausedByGame;
  } else {
    if ((gGameState & kGamePaused) == 0) return;
    SetMusicInBackground(false);
    gGameState &= ~static_cast<uint32_t>(kGamePaused | kGamePausedByGame);
  }
}
