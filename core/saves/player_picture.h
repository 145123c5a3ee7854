#pragma once
// The name of the player's picture in "Pictures/", which the map's sprite of
// the player shows; never empty once set, and kept in saved games.
#include <string>
#include <string_view>

extern std::string gPlayerPictureName;

// An empty name takes the scenario's default player picture; the map that is
// current rebuilds the player's sprite with it.
void SetPlayerPictureName(std::string_view name);
const std::string& GetPlayerPictureName();
