#pragma once
// The pictures the inventory and the shop show for items: an item's own
// inventory picture by name, else the default picture of its type, taken
// from the background pictures of interface layouts 24 to 32.
#include <cstdint>
#include <string_view>

class PixelBuffer;

// Fills the table of types 1 to 9 from layout 23 + type through the current
// picture pool; a layout without a picture name gives none.
void InitDefaultItemPictures();
// Empties the table (the pools that hold the pictures are going).
void FreeDefaultItemPictures();
// Null for a type outside 1..9 or one without a picture.
PixelBuffer* GetDefaultItemPicture(int32_t type);
// "Pictures/" + name from the current pool, loaded on a miss; null for an
// empty name.
PixelBuffer* GetPictureByName(std::string_view name);
