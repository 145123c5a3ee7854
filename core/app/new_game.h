#pragma once
// The course of a game: starting a new one, ending the one in progress, and
// what quitting tears down. The scenario's "NewGame", "Main" and "EndGame"
// events run at fixed points; a new game has no location of its own (its
// events enter the first one).
//
// Every object these drop (the player, the map) goes to the retire list: the
// event that asked for them may still be running.

// Starts a game when none is in progress; otherwise only marks its timing.
void BeginNewGame();
// Ends the game in progress (nothing without one): every location is left,
// the explored areas go, "EndGame" runs, then the player is deleted, unless
// "EndGame" started or loaded a game of its own.
void EndCurrentGame();
// The part of quitting that ends a game in progress: layers cleared, every
// location left, explored areas and the game's picture pools deleted, the
// cursor hidden, and the running events stopped (their pools are gone).
void EndGameForQuit();
