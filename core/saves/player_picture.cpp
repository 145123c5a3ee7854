#include "core/saves/player_picture.h"

#include "core/app/settings.h"
#include "core/script/game_queries.h"
#include "world/map.h"

std::string gPlayerPictureName;

void SetPlayerPictureName(std::string_view name) {
  gPlayerPictureName = name.empty() ? GetDefaultPlayerPictureName() : std::string(name);
  // The map that is shown gives the player a sprite of the new picture.
  if (Map* map = QueryCurrentMap()) map->AttachPlayer();
}

const std::string& GetPlayerPictureName() { return gPlayerPictureName; }
