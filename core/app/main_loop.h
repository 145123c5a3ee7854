#pragma once
// The main loop: one pass per frame takes the input, steps the top dialog,
// draws, presents, pumps the window's events and waits for the next frame.
#include <cstdint>
#include <functional>

class GameWindow;
class Region;
class Scene;

extern Scene* gMainScene;
extern GameWindow* gMainWindow;

Scene* GetMainScene();
// Black back buffer; the next render redraws everything.
void ClearMainScene();

// Runs frames until the running bit is cleared or a frame reports the end;
// returns the last frame's result.
int32_t RunMainLoop();
// RunMainLoop in its parts, for code that runs the frames itself: a pass is one
// frame and says whether the loop goes on.
void BeginMainLoop();
bool MainLoopPass();
int32_t EndMainLoop();
// The main loop rereads the keyboard's state once this clock (milliseconds)
// has gone on 2000 ms since the last reread, or since BeginMainLoop. The
// main loop's own stopwatch unless a test drives the reread itself; empty
// restores the stopwatch.
using KeyboardRereadClock = std::function<double()>;
void SetKeyboardRereadClock(KeyboardRereadClock clock);
// One frame of drawing and event pumping: -1 when the game stops, else 0.
int32_t RunFrame();
void StepTopDialogOrLocation();
// Draws what the frame shows into the scene (before a snapshot is taken).
void DrawGameScreen();
// The window's paint handler: the pause or fade snapshot when there is one,
// else the back buffer.
void PaintGameWindow(const Region& region);

// Gives music and movies their idle time during long work (modal dialogs,
// the host's own menu loop, file choosers); the argument is not used.
void IdleMedia(int32_t unused = 0);
// How many times IdleMedia has run (for tests).
int64_t IdleMediaCount();

// How many frames the last RunMainLoop ran (for tests and benchmarks).
int64_t MainLoopFrameCount();
