#pragma once
// The course of a game: starting a new one, ending the one in progress, and
// what quitting tears down. The scenario's "NewGame", "Main" and "EndGame"
// events run at fixed points; a new game has no location of its own (its
// events enter the first one).
//
// Every object these drop (the player, the map) goes to the retire list: the
// event that asked for them may still be running.

// Starts a game when none is in progress (what ran before it ends, as at
// every change of game); otherwise only marks its timing. It stops once one
// of its events or screens quits or begins, opens or ends another game.
void BeginNewGame();
// Ends the game in progress (nothing without one): its runs and screens end,
// every location is left, the explored areas go, "EndGame" runs, then the
// player is deleted, unless "EndGame" began or opened a game of its own.
void EndCurrentGame();
// The part of quitting that ends a game in progress: layers cleared, every
// location left, explored areas and the game's picture pools deleted, the
// cursor hidden. The quit has ended the game's runs and screens before.
void EndGameForQuit();
