#pragma once
// Records and globals for the map play tests (place_records.cpp keeps the
// record builder apart from the world builder, whose names it shares).
#include <cstdint>
#include <string>
#include <utility>

class Item;

namespace kqtest {

// A picture location record of that name in the registry.
void AddPictureLocation(const std::string& name);
// Declares or sets a global variable.
void SetGlobalValue(const std::string& name, const std::string& value);

// An item that can lie on the map, pictured "man.bmp": its type, its opened
// picture, the take trigger's event (logging the text, when given) and
// condition (while the global variable named gate is not "no"), and its
// flags.
struct TakeItemSpec {
  TakeItemSpec(int16_t itemType = 8, std::string opened = "", std::string log = "", std::string gateName = "",
               uint8_t picksUp = 0, uint8_t remembers = 0, uint8_t frees = 0)
      : type(itemType), openedPicture(std::move(opened)), logText(std::move(log)), gate(std::move(gateName)),
        pickUp(picksUp), remember(remembers), freesCell(frees) {}
  int16_t type = 8;
  std::string openedPicture;
  std::string logText;
  std::string gate;
  uint8_t pickUp = 0;
  uint8_t remember = 0;
  uint8_t freesCell = 0;
};
Item* AddTakeItem(const std::string& name, const TakeItemSpec& take);

}  // namespace kqtest
