#pragma once
// The game state word and the switches that start-up, the main loop, the
// window procedure and the event actions share.
#include <cstdint>

enum : uint32_t {
  kGameRunning = 4,       // the main loop goes on and frames are drawn
  kGamePaused = 16,       // paused
  kGamePausedByGame = 32, // the game paused itself; window activation leaves it alone
};

extern uint32_t gGameState;
extern int32_t gExitCode;
extern uint8_t gMouseControlEnabled;
extern uint8_t gKeyboardControlEnabled;

bool IsMouseControlEnabled();
void SetMouseControlEnabled(bool enabled);
bool IsKeyboardControlEnabled();
void SetKeyboardControlEnabled(bool enabled);

// Clears the running bit: the main loop ends after the current pass.
void StopMainLoop();
// Pauses or resumes the game; fromActivation is true for the window's own
// activation changes, which never undo or add to a pause the game made.
void PauseGame(bool pause, bool fromActivation);
