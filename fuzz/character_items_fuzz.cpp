// Reads the input as an item file and puts a copy of it through everything a
// character does with items: equipping, unequipping, using, the best-item
// choices, finding and dropping, with the player in a game in progress.
#include <cstddef>
#include <cstdint>

#include "core/data/data_files.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/rules/retired_item.h"
#include "core/rules/spell_queue.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "fuzz/record_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > recordfuzz::kMaxInput) return 0;
  recordfuzz::MountScenario({{"items", "Fuzzed", recordfuzz::InputOf(data, size)}});
  ForEachDataFile("Items/", AddItemFromStream);
  // Null when the input gave no item; the whole exercise is then skipped and only the records are
  // released.
  if (const Item* definition = gItemList.At(0)) {
    CreatePlayer();
    SetGameInProgress(true);
    // The two passes differ in the flags given to UseBestConsumable and DropItem, and the second
    // starts with whatever the first left on the player.
    for (int pass = 0; pass < 2; ++pass) {
      Character* player = gPlayer;
      if (player == nullptr) break;
      Item* item = player->AddItemCopy(definition);
      player->AddItemCopy(definition);
      static_cast<void>(item->CanBeUsedBy(*player));
      player->Equip(item);
      // Using items can end with another player or none, so the local pointer is compared with
      // gPlayer before it is used again; a deleted player would otherwise be touched.
      if (gPlayer != player) break;
      // Looked up by name again rather than through the earlier pointer, which need not still be a
      // carried item after Equip.
      player->Unequip(player->FindCarriedItem(definition->GetName(), false));
      if (gPlayer != player) break;
      player->UseItem(player->FindCarriedItem(definition->GetName(), true));
      if (gPlayer != player) break;
      for (int32_t choice = 0; choice < 3 && gPlayer == player; ++choice) player->EquipBestItems(choice);
      if (gPlayer != player) break;
      player->UseBestConsumable(pass == 0);
      if (gPlayer != player) break;
      if (Item* carried = player->FindCarriedItem(definition->GetName(), false)) {
        RetireItem(player->DropItem(carried, pass == 1));
      }
      if (gPlayer != player) break;
      static_cast<void>(player->HasItemNamed(definition->GetName()));
    }
    // The retired objects are drained after the player is gone and before ReleaseAll, while the
    // item definitions are still loaded.
    SetGameInProgress(false);
    DeletePlayer();
    ClearQueuedSpells();
    DrainRetired();
  }
  recordfuzz::ReleaseAll();
  return 0;
}
