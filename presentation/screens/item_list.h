#pragma once
// What the inventory and the shop share about their item lists: the picture
// and the usable mark of an item's row, the carried items that are listed,
// and the item order (kinds by rank, then names byte by byte, stable).
#include <array>
#include <cstdint>
#include <string_view>

class Character;
class Item;
class ListBox;
class PixelBuffer;

// The rank of each item type (its kind, 0 to 9) in item lists: kinds 7 and 0 first, then
// 1, 2, 3, 9, 4, 5, 6 and 8 last.
extern const std::array<int32_t, 10> gItemKindListRank;
// An entry whose text names no registered item, or whose kind lies outside
// 0 to 9, ranks after every kind.
inline constexpr int32_t kUnknownItemRank = 9;

// The rank of the registered item named by the entry's text.
int32_t ItemListRank(std::string_view text);
// Whether the entry (rank a, text a) goes before (rank b, text b): the lower
// rank first, then the smaller text, bytes compared unsigned, a prefix first.
bool ItemEntryGoesBefore(int32_t rankA, std::string_view textA, int32_t rankB, std::string_view textB);
// Puts the list's entries in the item order; equal entries keep their order.
void SortItemList(ListBox& list);

// The item's own picture, else the default picture of its kind (or none).
const PixelBuffer* ItemListPicture(const Item& item);
// Kinds 6 and below and kind 9 are put on ("Equip"), the others used ("Use"):
// the trigger's condition holds and the character's class may use the item.
bool IsItemUsable(const Item& item, const Character& character);
// The condition of the item's "Drop" trigger holds.
bool IsItemDroppable(const Item& item);
// Adds the character's carried items that are not worn in their own kind's
// slot, in inventory order, merged by name and marked when not usable; then
// sorts the list.
void AddCarriedItems(ListBox& list, const Character& character);
