#pragma once
// The program's entry sequence: the platform, the start-up options, the
// scenario's options, the menus and the window, the main loop, and the
// shutdown in reverse order.
#include <cstdint>
#include <optional>
#include <string>

#include "presentation/window/game_window.h"

// Where start-up reads "kq.cfg" from: a folder ending with '/', or empty for
// the program's folder.
struct GameStart {
  std::string configFolder;
  // A fixed seed for the random draws instead of the clock's, so that a
  // scripted run plays the same way every time.
  std::optional<uint32_t> randomSeed = std::nullopt;
};

extern NativeHandles gStartupHandles;

// Start-up up to the main loop. 0 when the game can run; otherwise start-up
// has told the player why, shut down again and returns the exit code (1).
int32_t StartEngine(const GameStart& start);
// Shuts down after the main loop and returns the exit code (0).
int32_t FinishEngine();
// The whole run: start-up, the main loop, shutdown; the process exit code.
int32_t RunGame(const GameStart& start);

// Creates the scene, its nine fonts, the window and the presenter. 0, or the
// scene's error, or the window's when it cannot be made.
int32_t InitWindow();
// Frees what the game made; safe to call for a start-up that stopped early.
void ShutdownGame();
// Ends the program after the current frame.
void QuitCurrentGame();

// Regions are pixman's, which need no global set-up or release.
void InitRegions();
void ShutdownRegions();
