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
// Whether the snapshot shown is the darkened picture a pause took.
bool ScreenSnapshotIsPauseSnapshot();
// A pause that began while the screen was faded out kept the fade's picture;
// once the screen is faded in again, it gets its own darkened one.
void RetakePauseSnapshot();
// Has the presenter show the whole screen again at once.
void InvalidateWholeScreen();
