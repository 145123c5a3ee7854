#pragma once
// A saved game read whole into a value before anything of the running game
// changes: the new player, the variable values, the return stack and the
// explored areas. Only a stage that read cleanly and passed every check is
// committed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/locations/location_return.h"
#include "world/explored_area.h"

class Character;
class DataStream;

struct StagedGame {
  StagedGame();
  ~StagedGame();
  StagedGame(const StagedGame&) = delete;
  StagedGame& operator=(const StagedGame&) = delete;

  int16_t version = 0;
  std::string identity;
  std::unique_ptr<Character> player;
  // As stored; the default picture when empty.
  std::string pictureName;
  // Names of plugins the game used that are not in use now.
  std::vector<std::string> missingPlugins;
  std::vector<std::pair<std::string, std::string>> variables;
  std::vector<LocationReturn> locationStack;
  ExploredAreaMap exploredAreas;
};

// How reading an image ended.
enum class ImageReadResult : uint8_t {
  kRead,     // every field read; the checks come next
  kForeign,  // another scenario's game: ignored without a word
  kDamaged,  // the image ends early or breaks a rule of the format
};

// The version-12 image (also the content of version 13).
ImageReadResult ReadSavedImageV12(DataStream& stream, StagedGame& stage);
// The version-11 layout after its version number.
ImageReadResult ReadSavedImageV11(DataStream& stream, StagedGame& stage);
// Writes the running game's version-12 image: the player (one party member),
// the global variables, the return stack with the current place on top, the
// explored areas, an empty trailer. Returns the first write error, 0 when none.
int32_t WriteSavedImageV12(DataStream& stream);
