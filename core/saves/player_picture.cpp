#include "core/saves/player_picture.h"

#include "core/app/settings.h"
#include "world/map.h"

std::string gPlayerPictureName;

void SetPlayerPictureName(std::string_view name) {
  gPlayerPictureName = name.empty() ? GetDefaultPlayerPictureName() : std::string(name);
  // The map shown rebuilds the player's sprite with the new picture.
  if (gCurrentMap != nullptr) gCurrentMap->AttachPlayer();
}

const std::string& GetPlayerPictureName() { return gPlayerPictureName; }
