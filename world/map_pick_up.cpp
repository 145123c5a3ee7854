// Taking or opening an item that lies on the map: money goes to the
// player's gold, other items open (their picture changing), run their take
// event, and join the inventory when they can be picked up.
#include <algorithm>
#include <string>

#include "core/records/item.h"
#include "core/rules/character.h"
#include "core/script/actual_position.h"
#include "core/script/conditions.h"
#include "core/script/event.h"
#include "core/script/event_numbers.h"
#include "core/script/trigger.h"
#include "core/data/scenario_paths.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/media/sound_effect.h"
#include "world/explored_area.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"
#include "world/map_walk.h"

namespace {

constexpr int32_t kMoneyFont = 5;
constexpr int32_t kNameFont = 4;
constexpr int32_t kTakeGoldCue = 5;

template <class T>
void EraseAll(std::vector<T*>& list, const T* entry) {
  list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

// The item leaves the map: off its list, its sprite off the display and
// every list that shows or blocks with it; the item goes with its sprite.
void TakeItemOffMap(Map& map, MapItem* item) {
  EraseAll(map.items, item);
  if (map.hoveredItem == item) map.hoveredItem = nullptr;
  if (gPlayer != nullptr && gPlayer->pickUpGoal == item) gPlayer->pickUpGoal = nullptr;
  if (MapSprite* sprite = item->sprite) {
    sprite->RemoveDrawnPicture();
    if (map.belowLevel < map.levelSprites.size()) EraseAll(map.levelSprites[map.belowLevel], sprite);
    if (map.aboveLevel < map.levelSprites.size()) EraseAll(map.levelSprites[map.aboveLevel], sprite);
    EraseAll(map.mainEventSprites, sprite);
    EraseAll(map.animatedSprites, sprite);
    EraseAll(map.solidSprites, sprite);
    if (map.cameraTarget == sprite) map.cameraTarget = nullptr;
  }
  delete item;
}

// An item picked up that the map is to remember is recorded as taken in the
// map's explored area, so that the map does not place it again.
void RememberTaken(Map& map, const MapItem& item) {
  if (item.rememberTaken == 0 || item.id == 0) return;
  if (ExploredArea* area = GetExploredArea(map.GetName(), map.width, map.height)) area->MarkItemTaken(item.id);
}

}  // namespace

void Map::PickUpItem(MapItem* item) {
  if (item == nullptr) return;
  int32_t x = 0;
  int32_t y = 0;
  item->GetCell(&x, &y);
  MapSprite* sprite = item->sprite;
  const int32_t textX = sprite != nullptr ? TruncateToInt(sprite->drawnX) : 0;
  const int32_t textY = sprite != nullptr ? TruncateToInt(sprite->drawnY) : 0;
  Character* player = gPlayer;

  if (item->itemType == kItemMoney) {
    // Money a fight dropped keeps its whole amount; money of the map file
    // has its definition's price.
    const int32_t amount = item->moneyAmount != 0 ? item->moneyAmount : item->price;
    ShowRisingText(textX, textY, "+" + FormatEventNumber(amount), kMoneyFont);
    if (player != nullptr) player->gold = EventAdd(player->gold, amount);
    PlaySoundCue(kTakeGoldCue);
    // A purse that held its cell gives it back, as any other taken item
    // does: else the cell stays blocked with nothing on it.
    if (item->freesCellWhenTaken != 0) SetCellWalkable(x, y, 1);
    // Money always leaves the map when taken, whatever its pick-up flag: to
    // be remembered, it is remembered, or it lies there again on the next
    // visit or after an open and its gold is had again.
    RememberTaken(*this, *item);
    TakeItemOffMap(*this, item);
    return;
  }

  if (item->opened != 0) return;
  const Trigger* take = item->GetTakeTrigger();
  if (take != nullptr && take->GetCondition() != nullptr && !EvaluateCondition(*take->GetCondition())) return;
  item->opened = 1;

  // An item left without a picture leaves the map, but only after its take
  // event and its pick-up: a potion lying there still joins the inventory.
  bool leaves = sprite == nullptr;
  if (sprite != nullptr) {
    if (!item->openedPicture.empty()) {
      gPictureLoadFlags |= kPictureLoadScanTransparency;
      sprite->SetImageSlot(new ImageSlot(GetPicturePath(item->openedPicture)), SlotOwnership::kOwned);
    } else {
      sprite->DropImageSlot();
    }
    if (sprite->GetImageSlot() == nullptr) {
      leaves = true;
    } else {
      sprite->ReleaseDrawnPicture();
      if (sprite->IsAnimated()) {
        sprite->StartAnimation(0.0f, 0.0f, 0.0f, 0.0f, 0, item->facing);
        sprite->SetAnimation(0, PlayOnce::kRemember);
        // Only the listed animated sprites advance: the opened animation joins them.
        if (std::find(animatedSprites.begin(), animatedSprites.end(), sprite) == animatedSprites.end()) {
          animatedSprites.push_back(sprite);
        }
      }
    }
  }

  if (take != nullptr && take->GetEvent() != nullptr) {
    const PlaceGuard place = NotePlace();
    PushActualPosition(x, y);
    RunEventCopy(take->GetEvent());
    PopActualPosition();
    // The event may have taken the item away, or the party off this map.
    if (!MapGoesOn(this, place) || std::find(items.begin(), items.end(), item) == items.end()) return;
  }

  if (item->pickUp != 0) {
    if (item->freesCellWhenTaken != 0) SetCellWalkable(x, y, 1);
    if (sprite != nullptr) {
      ShowRisingText(TruncateToInt(sprite->drawnX), TruncateToInt(sprite->drawnY), item->GetName(), kNameFont);
    }
    if (gPlayer != nullptr) gPlayer->AddItemCopy(item);
    RememberTaken(*this, *item);
    leaves = true;
  }
  if (leaves) TakeItemOffMap(*this, item);
}
