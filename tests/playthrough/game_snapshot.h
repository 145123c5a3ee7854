#pragma once
// The game's state as named values ("gold" -> "12", "global visits" -> "2"),
// for checkpoints that name the few values they expect and for comparing two
// whole runs value by value.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace playtest {

using GameSnapshot = std::map<std::string, std::string>;

// The player (name, race, class, level, experience, gold, stamina, magic,
// inventory, worn items, known spells), the location and the map with the
// player's cell and what lies or walks on it, and every global variable.
GameSnapshot TakeGameSnapshot();

// What a saved game holds of the snapshot: all but the map's people and the
// things lying on it, which come back from the map file as it has them
// (things picked up stay taken only when the map remembers them).
GameSnapshot SavedPart(GameSnapshot snapshot);

// Each expected value that the snapshot lacks or holds otherwise, one line
// each ("gold: 12, expected 15"); empty when all hold.
std::string MissingFromSnapshot(const GameSnapshot& snapshot,
                                const std::vector<std::pair<std::string, std::string>>& expected);

// The values in which two snapshots differ, one line each; empty when equal.
std::string SnapshotDifferences(const GameSnapshot& a, const GameSnapshot& b);

}  // namespace playtest
