#include "core/script/place_actions.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/app/main_loop.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/locations/picture_location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/actual_position.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "core/script/text_expansion.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"
#include "world/map_item.h"

namespace {

constexpr std::string_view kClauseSeparator = "****";
// An empty sprite coordinate: "leave it as it is".
constexpr int32_t kUnchangedCoordinate = 32767;

// The sprite operations of a clause's first field.
enum SpriteOperation : int32_t {
  kAddAmongCharacters = 0,
  kChangeSprite = 1,
  kRemoveSpriteNamed = 2,
  kRemoveNamedSprites = 3,
  kAddBelow = 4,
  kAddAbove = 5,
};

struct SpriteClause {
  int32_t operation = 0;
  std::string name;
  std::string picture;
  int32_t x = kUnchangedCoordinate;
  int32_t y = kUnchangedCoordinate;
  std::string event;
};

int32_t Coordinate(const std::string& field) {
  return field.empty() ? kUnchangedCoordinate : ParseInteger(ExpandText(field));
}

SpriteClause ParseSpriteClause(const std::string& clause) {
  SpriteClause out;
  out.operation = ParseInteger(GetField(clause, ",", 1));
  out.name = ExpandText(GetField(clause, ",", 2));
  out.picture = GetField(clause, ",", 3);
  out.x = Coordinate(GetField(clause, ",", 4));
  out.y = Coordinate(GetField(clause, ",", 5));
  out.event = GetField(clause, ",", 6);
  return out;
}

void ApplyToMap(Map& map, const SpriteClause& clause) {
  switch (clause.operation) {
    case kAddAmongCharacters:
      map.AddSprite(clause.picture, clause.x, clause.y, clause.name, 0, clause.event);
      break;
    case kAddBelow:
      map.AddSprite(clause.picture, clause.x, clause.y, clause.name, -1, clause.event);
      break;
    case kAddAbove:
      map.AddSprite(clause.picture, clause.x, clause.y, clause.name, 1, clause.event);
      break;
    case kRemoveSpriteNamed:
      map.RemoveSpriteNamed(clause.name);
      break;
    case kRemoveNamedSprites:
      map.RemoveNamedSprites();
      break;
    default:
      // Changing a sprite is for picture locations; other codes do nothing.
      break;
  }
}

void ApplyToPicture(PictureLocation& place, const SpriteClause& clause) {
  switch (clause.operation) {
    case kAddAmongCharacters:
    case kAddBelow:
    case kAddAbove:
      place.AddSprite(clause.name, clause.picture, clause.x, clause.y, clause.event);
      break;
    case kChangeSprite:
      place.ChangeSprite(clause.name, clause.picture, clause.x, clause.y, clause.event);
      break;
    case kRemoveSpriteNamed:
      place.RemoveSpriteByName(clause.name);
      break;
    case kRemoveNamedSprites:
      place.RemoveAllSprites();
      break;
    default:
      break;
  }
}

// One frame drawn at once, even while the event keeps rendering suspended.
void RedrawNow() {
  Scene* scene = GetMainScene();
  if (scene == nullptr) return;
  const int32_t saved = scene->suspendCount;
  scene->suspendCount = 0;
  scene->InvalidateAllLayers();
  RunFrame();
  scene->suspendCount = saved;
}

bool FlagSet(const std::string& text) { return !text.empty() && text[0] == '1'; }

// A 1-based cell of a parameter, 0-based, in 64 bits so that no text can
// overflow it.
int64_t CellOf(const std::string& text) { return int64_t{ParseInteger(text)} - 1; }

// The item of that name, when there is one, lying on the cell.
void PlaceNamedItem(Map& map, const std::string& name, int32_t x, int32_t y) {
  if (const Item* item = FindItemByName(name)) map.PlaceItem(item, x, y, 1, 0, ItemLevel::kOwnChoice);
}

// A cell in 64 bits, cut to the 32 bits the map's calls take (any value
// off the map stays off it).
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The character operations of a clause's first field.
enum CharacterOperation : int32_t {
  kPlaceCharacter = 0,
  kRemoveCharacterNamed = 1,
  kRemoveAllCharacters = 2,
  kKillCharacterNamed = 3,
  kKillAllCharacters = 4,
};

// The facing a placed character starts with.
constexpr int32_t kPlacedFacing = 5;

void ApplyCharacterClause(Map& map, const std::string& clause) {
  std::string name = GetField(clause, ",", 2);
  ToLowerInPlace(name);
  switch (ParseInteger(GetField(clause, ",", 1))) {
    case kPlaceCharacter: {
      const int64_t x = CellOf(ExpandText(GetField(clause, ",", 3)));
      const int64_t y = CellOf(ExpandText(GetField(clause, ",", 4)));
      const auto kind = static_cast<int16_t>(ParseInteger(GetField(clause, ",", 5)));
      // An unknown definition places nothing.
      map.PlaceCharacter(FindNpcDefinitionByName(name), Clamp32(x), Clamp32(y), kind, kPlacedFacing);
      break;
    }
    case kRemoveCharacterNamed: map.RemoveCharacterNamed(name); break;
    case kRemoveAllCharacters: map.RemoveAllCharacters(); break;
    case kKillCharacterNamed: map.KillCharacterNamed(name); break;
    case kKillAllCharacters: map.KillAllCharacters(); break;
    default: break;
  }
}

}  // namespace

void DoCharactersAction(const EventAction& action) {
  const std::string& clauses = action.GetParameter(0);
  const int32_t count = CountFields(clauses, kClauseSeparator);
  for (int32_t i = 1; i <= count; ++i) {
    // A clause's character may run an event as it is placed or dies: the
    // map is asked for again each time.
    if (!IsGameInProgress() || gCurrentMap == nullptr) return;
    ApplyCharacterClause(*gCurrentMap, GetField(clauses, kClauseSeparator, i));
  }
}

void DoSpritesAction(const EventAction& action) {
  Location* location = GetCurrentLocation();
  if (location == nullptr) return;
  const int16_t kind = location->GetKind();
  if (kind != kMapLocationKind && kind != kPictureLocationKind) return;
  const std::string& clauses = action.GetParameter(0);
  const int32_t count = CountFields(clauses, kClauseSeparator);
  for (int32_t i = 1; i <= count; ++i) {
    const SpriteClause clause = ParseSpriteClause(GetField(clauses, kClauseSeparator, i));
    if (kind == kMapLocationKind && gCurrentMap != nullptr) ApplyToMap(*gCurrentMap, clause);
    if (kind == kPictureLocationKind) ApplyToPicture(*static_cast<PictureLocation*>(location), clause);
  }
  if (ParseInteger(action.GetParameter(1)) != 0) RedrawNow();
}

void DoTeleportAction(const EventAction& action) {
  const std::string& name = action.GetParameter(0);
  if (name.empty() || !LocationExists(name)) return;
  Location* target = FindLocationByName(name);
  if (target == nullptr) return;
  // A shop or an event location runs over the map, which keeps the party.
  const int16_t kind = target->GetKind();
  Location* before = GetCurrentLocation();
  Map* mapBefore = gCurrentMap;
  const bool leavesMap = kind != kShopLocationKind && kind != kEventLocationKind && before != nullptr &&
                         before->GetKind() == kMapLocationKind && mapBefore != nullptr && gPlayer != nullptr;
  int32_t x = 0;
  int32_t y = 0;
  if (leavesMap) {
    gPlayer->FreeOccupiedTiles();
    gPlayer->GetTilePosition(x, y);
    mapBefore->SetCellWalkable(x, y, 1);
  }
  if (target->Enter() == 0) return;
  gEventAbortRequested = 1;
  // The map could not be entered and the old one is still shown: the player
  // stands on its cell again, so that nobody walks into it.
  if (leavesMap && GetCurrentLocation() == before && gCurrentMap == mapBefore && gPlayer != nullptr) {
    gPlayer->GetTilePosition(x, y);
    gPlayer->OccupyTile(x, y);
  }
}

void DoSavePlaceAction(const EventAction&) { PushLocationReturn(); }

void DoReturnPlaceAction(const EventAction&) { ReturnToPreviousLocation(); }

void DoMapPositionAction(const EventAction& action) {
  if (!IsGameInProgress() || gPlayer == nullptr) return;
  Character& player = *gPlayer;
  Map* map = GetCurrentLocationKind() == kMapLocationKind ? gCurrentMap : nullptr;
  int32_t x = 0;
  int32_t y = 0;
  if (map != nullptr) {
    player.FreeOccupiedTiles();
    player.GetTilePosition(x, y);
    map->SetCellWalkable(x, y, 1);
  }
  // Stored as given, without a look at the map's size: the map's own
  // operations keep to their bounds.
  player.SetTilePosition(static_cast<int32_t>(CellOf(action.GetParameter(0))),
                         static_cast<int32_t>(CellOf(action.GetParameter(1))));
  if (map == nullptr) return;
  map->SnapPlayerSprite();
  map->CenterViewOnPlayer();
  RunFrame();
}

void DoChangeCellAction(const EventAction& action) {
  if (!IsGameInProgress() || gCurrentMap == nullptr) return;
  Map& map = *gCurrentMap;
  const int64_t cellX = CellOf(action.GetParameter(0));
  const int64_t cellY = CellOf(action.GetParameter(1));
  if (cellX < 0 || cellX >= map.width || cellY < 0 || cellY >= map.height) return;
  const auto x = static_cast<int32_t>(cellX);
  const auto y = static_cast<int32_t>(cellY);
  if (FlagSet(action.GetParameter(2))) {
    if (PixelBuffer* picture = GetCachedPicture(GetPicturePath(action.GetParameter(5)))) {
      map.SetGroundRect(x, y, x, y, picture);
      map.DrawGround();
    }
  }
  if (FlagSet(action.GetParameter(3))) map.SetCellWalkable(x, y, FlagSet(action.GetParameter(6)) ? 1 : 0);
  if (FlagSet(action.GetParameter(4))) map.SetCellEvent(x, y, LoadEventByName(action.GetParameter(7)));
}

void DoDropItemsAction(const EventAction& action) {
  if (!IsGameInProgress() || gCurrentMap == nullptr) return;
  Map& map = *gCurrentMap;
  int64_t x = 0;
  int64_t y = 0;
  if (ParseInteger(action.GetParameter(2)) != 0) {
    x = ParseInteger(ExpandText(action.GetParameter(3)));
    y = ParseInteger(ExpandText(action.GetParameter(4)));
  } else {
    // The cell the event runs for; on an empty stack the player's own cell
    // as the engine numbers it, which scenarios rely on.
    const ActualPosition at = GetActualPosition();
    x = at.x;
    y = at.y;
  }
  const int32_t gold = ParseInteger(ExpandText(action.GetParameter(5)));
  if (gold != 0) map.DropGold(gold, Clamp32(x), Clamp32(y));
  const int32_t cellX = Clamp32(x - 1);
  const int32_t cellY = Clamp32(y - 1);
  const std::string& all = action.GetParameter(0);
  const int32_t allCount = CountFields(all, ":");
  for (int32_t i = 1; i <= allCount; ++i) PlaceNamedItem(map, GetField(all, ":", i), cellX, cellY);
  // One of p1 by chance; the roll of 0 to 100 compares as unsigned, so a
  // negative chance always wins.
  const int32_t roll = RandomInRange(0, 100);
  const auto chance = static_cast<uint32_t>(ParseInteger(ExpandText(action.GetParameter(6))));
  if (static_cast<uint32_t>(roll) > chance) return;
  const std::string& some = action.GetParameter(1);
  const int32_t k = RandomInRange(1, CountFields(some, ":"));
  PlaceNamedItem(map, GetField(some, ":", k), cellX, cellY);
}
