#pragma once
// Saving and opening games: the two commands the scenario's engine actions
// run, the version-13 writer and the readers of versions 11, 12 and 13.
//
// Saving builds and compresses the image in memory, then replaces the chosen
// file crash-safe; a failure keeps the old file and runs no "SaveGameExit".
// Opening reads the whole saved game into a stage and checks it (stream
// errors, the format's rules, the missing-plugin question, the player's
// picture, a registered place to return to) before the running game is torn
// down; a refused or damaged file changes nothing.
#include <cstdint>
#include <string>

class DataStream;

// The path of the last saved game written or opened: the save dialog's
// proposal. Empty at start and after a new game.
extern std::string gLastSavedGamePath;

// The largest image a saved game may inflate to (256 MiB; the fuzz target
// lowers it).
extern uint32_t gSavedImageLimit;

// How a write or a load ended.
// Every result but kWritten leaves the disk as it was.
enum class SaveResult : uint8_t {
  kWritten,       // the file holds the new game
  kNotWritten,    // no game to save, or the file could not be written
  kDiskFull,      // the disk (or the user's share of it) is full
  kFolderDenied,  // the folder or the file may not be written
  kTooLarge,      // the file would pass the largest size this system allows (a file-size limit)
  kOutside,       // the file lies, through a link, outside the saves folder
};
enum class LoadResult : uint8_t {
  kLoaded,    // the saved game runs
  kIgnored,   // another version or scenario: nothing said, nothing changed
  kDeclined,  // the player kept the running game (missing plugins)
  kDamaged,   // "Impossible to load this saved game.", nothing changed
  kOutside,   // the file lies, through a link, outside the saves folder: said so, nothing changed
  kNoReturn,  // loaded, but its place could not be entered: the game ended
};

// Makes the saves folder the choosers start in (when missing) and confines
// it: a link in it may not lead a save or an open out of it. Start-up does
// this once; a folder that cannot be made is left to the choosers to report.
void ConfineSavesFolder();

// The save command: only while a game is in progress. A save that fails
// tells the player so, and why, in a message box.
void SaveGameWithDialog();
// The open command; "OpenGameEnter" runs also without a game.
void OpenGameWithDialog();
// Writes a version-13 file to the unopened stream's path; on success runs
// "SaveGameExit".
SaveResult WriteSavedGame(DataStream& stream);
// Reads a saved game of version 11, 12 or 13 from the unopened stream.
LoadResult OpenSavedGame(DataStream& stream);
// The layouts after the version number; the stream is placed just after it
// and its path is the saved game's.
LoadResult ReadSavedGameV11(DataStream& stream);
LoadResult ReadSavedGameV12(DataStream& stream);
LoadResult ReadSavedGameV13(DataStream& stream);
