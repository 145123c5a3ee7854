#include "core/saves/player_picture.h"

#include "core/app/settings.h"

std::string gPlayerPictureName;

void SetPlayerPictureName(std::string_view name) {
  gPlayerPictureName = name.empty() ? GetDefaultPlayerPictureName() : std::string(name);
}

const std::string& GetPlayerPictureName() { return gPlayerPictureName; }
