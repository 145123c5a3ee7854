#pragma once
// The picture the window shows instead of the back buffer: the darkened pause
// snapshot, or the fade's picture (black once faded out).
#include <cstdint>

class PixelBuffer;

extern PixelBuffer* gScreenSnapshot;
extern uint8_t gGamePaused;
extern uint8_t gScreenFadedOut;

bool IsGamePaused();
// Pausing shows a darkened snapshot of the current picture; resuming shows the
// back buffer again. A faded-out screen stays black through both.
void SetGamePaused(bool paused);

// Replaces the snapshot (null frees it).
void SetScreenSnapshot(PixelBuffer* picture);
// Has the presenter show the whole screen again at once.
void InvalidateWholeScreen();
