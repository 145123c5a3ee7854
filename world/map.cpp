/*
 * Sets up and tears down the current map, answers script queries about it, and changes its cells,
 * sprites and camera target. A sprite goes in two stages: losing its image slot marks it dead, and
 * SweepDeadSprites later takes it out of the borrowing lists before the owning lists hand it to
 * Retire. A replaced cell event is likewise retired rather than deleted, once no cell holds it.
 * Many sprites stand in several lists at once, so the order of the sweeps and of the destructor's
 * steps keeps each from being freed twice or read after it is gone.
 */
#include "world/map.h"

#include <algorithm>

#include "core/app/frame_clock.h"
#include "core/data/scenario_paths.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/game_queries.h"
#include "presentation/graphics/picture_loading.h"
#include "world/effect_sources.h"
#include "world/image_slot.h"
#include "world/map_item.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

Map* gCurrentMap = nullptr;
int32_t gMapExitEdge = 4;

namespace {

// The map's answers to what scripts ask.
QueryPoint CurrentCameraPosition() {
  QueryPoint point;
  if (gCurrentMap != nullptr) gCurrentMap->GetCameraPosition(&point.x, &point.y);
  return point;
}

// The lambda runs as this constant is initialised, and the bool only gives it something to return.
// The handlers read gCurrentMap at each call, so they follow a change of map and still answer
// while there is none.
const bool kQueriesWired = [] {
  gGameQueries.currentMap = [] { return gCurrentMap; };
  gGameQueries.cameraPosition = CurrentCameraPosition;
  gGameQueries.cameraAway = [] { return gCurrentMap != nullptr && gCurrentMap->IsCameraAway(); };
  gGameQueries.mapCharacterCount = [] {
    return gCurrentMap != nullptr ? static_cast<int32_t>(gCurrentMap->characters.size()) : 0;
  };
  gGameQueries.mapDeadCharacterCount = [] { return gCurrentMap != nullptr ? gCurrentMap->CountDeadCharacters() : 0; };
  gGameQueries.encounterCharacterCount = [] {
    return gCurrentMap != nullptr ? static_cast<int32_t>(gCurrentMap->encounter.size()) : 0;
  };
  return true;
}();

}  // namespace

namespace {

// An event dropped from the map while code up the stack may still run it.
class RetiredEvent : public Retirable {
 public:
  explicit RetiredEvent(std::unique_ptr<Event> held) : event(std::move(held)) {}
  std::unique_ptr<Event> event;
};

void EraseFirst(SpriteList& list, const MapSprite* sprite) {
  const auto it = std::find(list.begin(), list.end(), sprite);
  if (it != list.end()) list.erase(it);
}

void DeleteAll(SpriteList& list) {
  for (MapSprite* sprite : list) delete sprite;
  list.clear();
}

}  // namespace

MapSprite* PlayerSprite() {
  const Character* player = GetPlayer();
  return player != nullptr ? player->GetSprite() : nullptr;
}

Map::Map(DataStream& stream) : ScenarioRecord(stream) {
  // The newest map takes over at once, even while an earlier one still waits to be deleted. The
  // destructor therefore clears gCurrentMap only when it still names the map being destroyed.
  gCurrentMap = this;
  AddLiveMap(this);
}

Map::~Map() {
  // What its characters and items free while it goes is no concern of its
  // own effects, which go with it.
  RemoveLiveMap(this);
  RemoveNamedSprites();
  // Takes out the sprites that just lost their slots. Without a scene the sweep does nothing, and
  // the DeleteAll calls below free them instead.
  SweepDeadSprites();
  FreePathFinder();
  // The player outlives the map: its way over these cells ends here, and its
  // sprite leaves the layers that go.
  if (Character* player = GetPlayer()) player->SetPath(nullptr);
  // A map left earlier no longer holds the player's sprite: it may be drawn
  // on the next map by now.
  if (!leftScene_) {
    if (MapSprite* player = PlayerSprite()) player->RemoveDrawnPicture();
  }
  cells.clear();
  // The sprites in these two levels belong to eventSprites, where AddSprite lists them as well.
  // Emptying the levels first keeps the DeleteAll over levelSprites from freeing them a second
  // time.
  if (HasEmptyLevels()) {
    levelSprites[belowLevel].clear();
    levelSprites[aboveLevel].clear();
  }
  mainEventSprites.clear();
  // Nothing else is drawn or looked up while the owned sprites go.
  animatedSprites.clear();
  solidSprites.clear();
  hotSpots.clear();
  characterSprites.clear();
  cameraTarget = nullptr;
  hoveredCharacter = nullptr;
  encounter.clear();
  // Each character takes its sprite, ring and bar with it while the layers
  // they are drawn in still exist.
  for (Character* c : characters) delete c;
  characters.clear();
  for (Character* c : deadCharacters) delete c;
  deadCharacters.clear();
  // Each item takes its sprite with it.
  for (MapItem* item : items) delete item;
  items.clear();
  for (SpriteList& level : levelSprites) DeleteAll(level);
  DeleteAll(effectSprites);
  DeleteAll(eventSprites);
  DeleteAll(deadSprites);
  RemoveLayers();
  levelLayers.clear();
  levelSprites.clear();
  groundGrid.clear();
  stamps.clear();
  steppedEvents.clear();
  events.clear();
  if (gCurrentMap == this) gCurrentMap = nullptr;
  if (gTickingMap == this) gTickingMap = nullptr;
}

void Map::RemoveLayers() {
  if (gSceneInstance == nullptr) return;
  gSceneInstance->RemoveLayer(groundLayer);
  for (LayerRef& ref : levelLayers) gSceneInstance->RemoveLayer(ref);
  gSceneInstance->RemoveLayer(topLayer);
}

void Map::LeaveScene() {
  if (leftScene_) return;
  if (MapSprite* player = PlayerSprite()) player->RemoveDrawnPicture();
  RemoveLayers();
  leftScene_ = true;
}

// Points into the levelLayers vector, so the result holds only until that vector is resized or
// cleared. Null while the map has no such layer.
LayerRef* Map::GetMainLayerRef() { return mainLevel < levelLayers.size() ? &levelLayers[mainLevel] : nullptr; }

void Map::ShowLayers() {
  if (gSceneInstance == nullptr) return;
  auto show = [](const LayerRef& ref) {
    if (Layer* layer = gSceneInstance->GetLayer(ref)) {
      layer->visible = 1;
      layer->dirty = 1;
    }
  };
  show(groundLayer);
  for (const LayerRef& ref : levelLayers) show(ref);
  show(topLayer);
}

void Map::BindLayerSprites(SpriteList& list) {
  for (MapSprite* sprite : list) {
    // Stamp indices count from 1: index 3 takes stamps[2], and 0 means no stamp. A named sprite
    // keeps its own picture. The index must fit both the declared count and the stamps actually
    // held.
    if (sprite->name.empty() && sprite->stampIndex >= 1 && sprite->stampIndex <= stampCount &&
        static_cast<size_t>(sprite->stampIndex) <= stamps.size()) {
      ImageSlot* stamp = stamps[static_cast<size_t>(sprite->stampIndex - 1)].get();
      if (sprite->GetImageSlot() != stamp) sprite->SetImageSlot(stamp, SlotOwnership::kShared);
    }
    // The collision circle comes with the stamp, so an object is known to be
    // solid only once it is bound.
    if (sprite->GetCollisionRadius() != 0 &&
        std::find(solidSprites.begin(), solidSprites.end(), sprite) == solidSprites.end()) {
      solidSprites.push_back(sprite);
    }
    if (sprite->IsAnimated()) {
      sprite->StartAnimation(0, 0, 0, 0, 0, 1);
      animatedSprites.push_back(sprite);
    }
  }
}

const MapCell* Map::CellAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
  // The declared size does not prove that a cell exists: the destructor clears cells while width
  // and height keep their values. The vectors' own sizes are therefore checked too.
  if (static_cast<size_t>(x) >= cells.size() || static_cast<size_t>(y) >= cells[static_cast<size_t>(x)].size()) {
    return nullptr;
  }
  return &cells[static_cast<size_t>(x)][static_cast<size_t>(y)];
}

bool Map::IsCellWalkable(int32_t x, int32_t y) const {
  const MapCell* cell = CellAt(x, y);
  return cell != nullptr && cell->walkable != 0;
}

void Map::SetCellWalkable(int32_t x, int32_t y, uint8_t value) {
  if (CellAt(x, y) == nullptr) return;
  cells[static_cast<size_t>(x)][static_cast<size_t>(y)].walkable = value;
  NoteCellWalkability(this, x, y, value);
}

bool Map::CellHoldsEvent(const Event* event) const {
  for (const auto& column : cells) {
    for (const MapCell& cell : column) {
      if (cell.event == event) return true;
    }
  }
  return false;
}

void Map::SetCellEvent(int32_t x, int32_t y, std::unique_ptr<Event> event) {
  // Off the map nothing changes, and the new event is freed with the parameter.
  if (CellAt(x, y) == nullptr) return;
  MapCell& cell = cells[static_cast<size_t>(x)][static_cast<size_t>(y)];
  Event* const replaced = cell.event;
  const CellEventKind replacedKind = cell.eventKind;
  // The cell is switched before CellHoldsEvent runs below, so that the scan no longer counts this
  // cell as a holder of the old event.
  cell.event = event.get();
  cell.eventKind = CellEventKind::kOwn;
  if (event != nullptr) events.push_back(std::move(event));
  if (replaced == nullptr || replaced == cell.event) return;
  // The cell's own event, though shared with the rest of its run, is this
  // cell's to give up: the others still run theirs.
  if (replacedKind == CellEventKind::kOwn) {
    std::erase(steppedEvents, SteppedEvent{replaced, x, y});
  }
  // If three cells share an event, replacing it in the first two stops here, as another cell still
  // needs it. The third replacement goes on to retire it.
  if (CellHoldsEvent(replaced)) return;
  // No cell holds the event now, so every remaining step entry for it goes, whatever its cell;
  // otherwise the entries would point to a freed event.
  std::erase_if(steppedEvents, [&](const SteppedEvent& stepped) { return stepped.event == replaced; });
  const auto owned = std::find_if(events.begin(), events.end(),
                                  [&](const std::unique_ptr<Event>& e) { return e.get() == replaced; });
  if (owned == events.end()) return;
  // Ownership is moved out first, because erasing the entry while it still held the event would
  // delete it on the spot.
  std::unique_ptr<Event> dropped = std::move(*owned);
  events.erase(owned);
  // An event running from this cell may be the one replaced: it is freed once
  // no event runs.
  Retire(std::make_unique<RetiredEvent>(std::move(dropped)));
}

bool Map::IsCellFree(int32_t x, int32_t y, const MapSprite* mover) const {
  const int32_t r = mover != nullptr ? mover->GetCollisionRadius() : cellWidth / 2;
  // A mover without a radius is never blocked by sprites.
  if (r == 0) return true;
  // With cells 32 wide, x = 5 gives 5 * 32 - 16 = 144, the middle of column 4, which spans 128 to
  // 159. The 64-bit arithmetic keeps large coordinates from overflowing.
  const int64_t px = int64_t{x} * cellWidth - cellWidth / 2;
  const int64_t py = int64_t{y} * cellHeight - cellHeight / 2;
  for (const MapSprite* sprite : solidSprites) {
    if (sprite == mover) continue;
    int32_t ox = 0;
    int32_t oy = 0;
    sprite->GetCollisionCenter(&ox, &oy);
    const int64_t cx = int64_t{TruncateToInt(sprite->baseX)} + ox;
    const int64_t cy = int64_t{TruncateToInt(sprite->baseY)} + oy;
    // The larger of the two axis distances is used, so the radii act as half sides of squares
    // rather than as circles.
    const int64_t d = std::max(cx > px ? cx - px : px - cx, cy > py ? cy - py : py - cy);
    // solidMargin is the overlap that is tolerated. With both radii 16 and a distance of 30, the
    // result is -2 and the cell is blocked; a margin of 4 makes it 2 and the cell is free. Exactly
    // 0 counts as free.
    if (d - sprite->GetCollisionRadius() - r + solidMargin < 0) return false;
  }
  return true;
}

bool Map::CanEnterCell(int32_t x, int32_t y, const MapSprite* mover) const {
  // IsCellFree looks only at sprites and knows nothing of the map's edges; IsCellWalkable is what
  // turns down cells off the map.
  return IsCellFree(x, y, mover) && IsCellWalkable(x, y);
}

// Choice 0 is among the characters, -1 below them, and any other value above. Null while the
// levels have no indices yet; AddSprite then keeps the sprite in eventSprites without a placement.
SpriteList* Map::PlacementList(int32_t choice) {
  if (choice == 0) return &mainEventSprites;
  if (!HasEmptyLevels()) return nullptr;
  return &levelSprites[choice == -1 ? belowLevel : aboveLevel];
}

void Map::AddSprite(const std::string& pictureName, int32_t x, int32_t y, const std::string& spriteName,
                    int32_t choice, const std::string& clickEvent) {
  auto* sprite = new MapSprite;
  gPictureLoadFlags |= kPictureLoadScanTransparency;
  sprite->SetImageSlot(new ImageSlot(GetPicturePath(pictureName)), SlotOwnership::kOwned);
  sprite->SetPosition(x, y);
  sprite->name = spriteName;
  sprite->eventName = clickEvent;
  if (!clickEvent.empty()) hotSpots.push_back(sprite);
  if (SpriteList* list = PlacementList(choice)) list->push_back(sprite);
  // This list owns the sprite; the placement, hot spot, animated and solid lists only borrow it.
  eventSprites.push_back(sprite);
  sprite->SetLayerChoice(choice);
  if (sprite->IsAnimated()) {
    sprite->StartAnimation(0, 0, 0, 0, 0, 1);
    sprite->SetAnimation(0, PlayOnce::kRemember);
    animatedSprites.push_back(sprite);
    if (sprite->GetCollisionRadius() != 0) solidSprites.push_back(sprite);
  }
}

// Ends blocking and clicking at once, without waiting for the sweep that clears the other lists.
void Map::TakeOffMap(MapSprite* sprite) {
  RemoveFromSolidList(sprite);
  RemoveFromHotSpots(sprite);
}

void Map::RemoveNamedSprites() {
  auto dropNamed = [&](SpriteList& list) {
    // Only solidSprites and hotSpots shrink inside this loop. The list being walked keeps its dead
    // sprites until the sweep, so the iteration stays valid.
    for (MapSprite* sprite : list) {
      if (sprite->name.empty()) continue;
      // The radius is read before the slot goes: it decides the solid list.
      TakeOffMap(sprite);
      sprite->DropImageSlot();
    }
  };
  dropNamed(animatedSprites);
  if (HasEmptyLevels()) {
    dropNamed(levelSprites[belowLevel]);
    dropNamed(levelSprites[aboveLevel]);
  }
  dropNamed(mainEventSprites);
}

void Map::RemoveSpriteNamed(const std::string& spriteName) {
  auto drop = [&](SpriteList& list) {
    for (MapSprite* sprite : list) {
      if (sprite->name != spriteName) continue;
      TakeOffMap(sprite);
      // The camera must not stay on a sprite about to be freed, so it returns to the state that
      // FollowPlayer(1) sets.
      if (cameraTarget == sprite) {
        SetFrameSkipAllowed(true);
        cameraTarget = PlayerSprite();
        cameraSpeed = 1;
        cameraUsesBasePosition = 1;
      }
      // An animated sprite also stands in a placement list and can be met twice; the second time
      // its slot is already gone.
      if (sprite->GetImageSlot() != nullptr) sprite->DropImageSlot();
    }
  };
  drop(animatedSprites);
  if (HasEmptyLevels()) {
    drop(levelSprites[belowLevel]);
    drop(levelSprites[aboveLevel]);
  }
  drop(mainEventSprites);
}

void Map::RemoveFromHotSpots(MapSprite* sprite) { EraseFirst(hotSpots, sprite); }

void Map::RemoveFromSolidList(MapSprite* sprite) {
  if (sprite == nullptr) return;
  // A sprite whose slot is gone has no radius any more, yet it may still be
  // listed: it is taken out whenever it is there.
  EraseFirst(solidSprites, sprite);
}

int32_t Map::SweepSpriteList(SpriteList& list, bool owned) {
  int32_t swept = 0;
  // Living sprites are moved forward over dead ones, which keeps their order. From A, dead B, C
  // the list becomes A, C and the result is 1.
  auto keep = list.begin();
  for (auto it = list.begin(); it != list.end(); ++it) {
    MapSprite* sprite = *it;
    if (sprite->GetImageSlot() != nullptr) {
      *keep++ = sprite;
      continue;
    }
    ++swept;
    sprite->RemoveDrawnPicture();
    // The camera, solid and hot spot references go before the sprite is retired. Other lists are
    // not searched here, so the caller must have swept them already.
    if (owned) {
      if (cameraTarget == sprite) cameraTarget = nullptr;
      EraseFirst(solidSprites, sprite);
      EraseFirst(hotSpots, sprite);
      Retire(sprite);
    }
  }
  list.erase(keep, list.end());
  return swept;
}

void Map::SweepDeadSprites() {
  if (gSceneInstance == nullptr) return;
  // The borrowing lists come first, since testing a sprite for its slot needs it alive. This also
  // empties the two event levels of dead sprites, so the owning pass over levelSprites finds none
  // there and only eventSprites retires them.
  if (HasEmptyLevels()) {
    SweepSpriteList(levelSprites[belowLevel], false);
    SweepSpriteList(levelSprites[aboveLevel], false);
  }
  SweepSpriteList(animatedSprites, false);
  SweepSpriteList(mainEventSprites, false);
  SweepSpriteList(characterSprites, false);
  for (SpriteList& level : levelSprites) SweepSpriteList(level, true);
  SweepSpriteList(eventSprites, true);
  SweepSpriteList(deadSprites, true);
}

void Map::AdoptDeadSprite(MapSprite* sprite) {
  // The sprite must have lost its image slot, as the sweep passes over any that still has one.
  if (sprite != nullptr) deadSprites.push_back(sprite);
}

void Map::SetCameraTarget(MapSprite* target, int32_t speed, uint8_t usesBasePosition) {
  cameraTarget = target;
  // The camera covers 1/speed of the remaining way per step, so 1 jumps straight to the target and
  // values below 1 are raised to it.
  cameraSpeed = speed > 0 ? speed : 1;
  cameraUsesBasePosition = usesBasePosition;
  SetFrameSkipAllowed(false);
}

void Map::FollowPlayer(int32_t speed) {
  SetFrameSkipAllowed(true);
  cameraTarget = PlayerSprite();
  cameraSpeed = speed;
  cameraUsesBasePosition = 1;
}

bool Map::IsCameraAway() const {
  // A camera gliding back to the player at speed 4 still counts as away, though its target is
  // already the player. A null target at speed 1 does not.
  return cameraSpeed > 1 || (cameraTarget != nullptr && cameraTarget != PlayerSprite());
}

void Map::GetViewOrigin(int32_t* x, int32_t* y) const {
  *x = viewOriginX;
  *y = viewOriginY;
}
