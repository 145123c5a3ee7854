/*
 * Ranks, sorts and fills rows of items for the screens that list them. A row is known by its text
 * alone: the rank comes from looking that text up among the registered items, so sorting needs no
 * link from a row back to its item. AddCarriedItems adds its rows first and sorts once at the end.
 */
#include "presentation/screens/item_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/records/item.h"
#include "core/records/item_pictures.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "presentation/dialogs/list_box.h"

// Indexed by item type. Type 9 holds rank 4, so it sorts between type 3 (rank 3) and type 4 (rank
// 5); types 0 and 7 share rank 0 and mix by name.
const std::array<int32_t, 10> gItemKindListRank = {0, 1, 2, 3, 5, 6, 7, 0, 8, 4};

int32_t ItemListRank(std::string_view text) {
  const Item* item = FindItemByName(text);
  // The range test also keeps the table index below in bounds.
  if (item == nullptr || item->itemType < 0 || item->itemType > 9) return kUnknownItemRank;
  return gItemKindListRank[static_cast<size_t>(item->itemType)];
}

bool ItemEntryGoesBefore(int32_t rankA, std::string_view textA, int32_t rankB, std::string_view textB) {
  if (rankA != rankB) return rankA < rankB;
  // Only the shared length is compared, so "Axe" and "Axes" tie on three bytes and the length
  // decides.
  const size_t common = std::min(textA.size(), textB.size());
  // memcmp compares the bytes as unsigned characters.
  const int order = common == 0 ? 0 : std::memcmp(textA.data(), textB.data(), common);
  if (order != 0) return order < 0;
  return textA.size() < textB.size();
}

void SortItemList(ListBox& list) {
  const std::vector<ListItem>& items = list.GetItems();
  // Each entry's rank is looked up once, not at every comparison.
  std::vector<int32_t> ranks(items.size());
  for (size_t i = 0; i < items.size(); ++i) ranks[i] = ItemListRank(items[i].text);
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return ItemEntryGoesBefore(ranks[a], items[a].text, ranks[b], items[b].text);
  });
  list.ReorderItems(order);
}

const PixelBuffer* ItemListPicture(const Item& item) {
  if (!item.inventoryPicture.empty()) return GetPictureByName(item.inventoryPicture);
  return GetDefaultItemPicture(item.itemType);
}

bool IsItemUsable(const Item& item, const Character& character) {
  const bool worn = item.itemType <= 6 || item.itemType == 9;
  return item.TriggerConditionHolds(worn ? "Equip" : "Use") && item.CanBeUsedBy(character);
}

bool IsItemDroppable(const Item& item) { return item.TriggerConditionHolds("Drop"); }

void AddCarriedItems(ListBox& list, const Character& character) {
  for (const auto& carried : character.GetInventory()) {
    const Item* item = carried.get();
    // The test is by identity, not name: a second item equal to the worn one is still listed.
    if (item == nullptr || character.GetWorn(item->itemType) == item) continue;
    list.AddItem(ItemListPicture(*item), item->GetName(), !IsItemUsable(*item, character), ListMerge::kMerge);
  }
  SortItemList(list);
}
