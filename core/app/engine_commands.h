#pragma once
// The engine commands the engine-command action ("Eng") runs: the scenario's
// events ask the engine to save, open, start, end or quit a game, pause,
// freeze the player or the map's characters, and switch full screen, by a
// command code in p0.
#include <cstdint>

// The commands by code; other codes do nothing. The characters' timers on the
// map skip the time a command's dialog held the game.
enum EngineCommand : int32_t {
  kEngineSave = 1,
  kEngineOpen = 2,
  kEngineInventory = 3,
  kEngineCharacterSheet = 4,
  kEngineNewGame = 5,
  kEngineEndGame = 6,
  kEngineQuit = 7,
  kEngineSpellBook = 8,
  kEngineNotes = 9,
  kEnginePause = 10,
  kEngineResume = 11,
  kEngineTogglePause = 12,
  kEngineFreezePlayer = 13,
  kEngineReleasePlayer = 14,
  kEngineFullscreenOn = 15,
  kEngineFullscreenOff = 16,
  kEngineEntryList = 17,
  kEngineFreezeCharacters = 18,
  kEngineReleaseCharacters = 19,
};

void RunEngineCommand(int32_t code);
