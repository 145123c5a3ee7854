// The map's logic for one frame: the mouse's hover, the encounter's turns,
// the player's control and walk, the non-player characters' behaviour, one
// step of every sprite, the camera, the local events of the cells the player
// passed, the explored area and the exit through an edge. Events, attacks and
// exits may change the location or delete the map at almost every step, so
// the frame stops at once whenever the place it started in has gone.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/rules/rule_time.h"
#include "core/script/actual_position.h"
#include "core/script/event.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "platform/runtime/plat_clock.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/graphics/scene.h"
#include "world/explored_area.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/map_walk.h"

namespace {

constexpr uint32_t kEncounterTurnInterval = 1200;
constexpr int32_t kHoverHalfSize = 16;

uint32_t NowMilliseconds() { return static_cast<uint32_t>(PlatMilliseconds()); }

void MarkSceneDirty() {
  if (gSceneInstance != nullptr) gSceneInstance->flags |= kSceneFullRedraw;
}


enum class WalkStep : uint8_t { kGoOn, kEnded, kStopped };

// Walks the living characters from the head, each once (marked in
// spellMark); a death meanwhile starts the walk again from the head, the
// marks skipping those done. A step that stops the walk ends it.
template <class Act>
void WalkMarked(Map& map, Act act) {
  for (Character* c : map.characters) c->spellMark = 0;
  size_t deadSeen = map.deadCharacters.size();
  size_t i = 0;
  while (i < map.characters.size()) {
    Character* c = map.characters[i];
    if (c->spellMark != 0) {
      ++i;
      continue;
    }
    c->spellMark = 1;
    if (act(*c) != WalkStep::kGoOn) return;
    if (map.deadCharacters.size() != deadSeen) {
      deadSeen = map.deadCharacters.size();
      i = 0;
    } else {
      ++i;
    }
  }
}

// Whether the cell's event is collected already: a local event once for all
// its cells, a cell's own event (shared in memory with its run) for the cell.
bool HoldsCellEvent(const std::vector<SteppedEvent>& list, const MapCell& cell, int32_t x, int32_t y) {
  return std::any_of(list.begin(), list.end(), [&](const SteppedEvent& s) {
    return s.event == cell.event && (cell.eventKind != CellEventKind::kOwn || (s.x == x && s.y == y));
  });
}

// Collects the event of the player's cell during a step and runs the
// collected events once the step has ended; false when one moved the party.
// wasMoving tells that a step was under way when the frame's input came or
// began during the frame: a step as fast as a cell a frame begins and ends
// within the frame. Only a step from one cell to the next counts as moving:
// a turn on the spot, a swing or a hit plays an animation too, and would
// otherwise run the cell's event again each time, as would the first frame
// on a cell the party was put on by an opened game or an event.
bool RunSteppedEvents(Map& map, bool wasMoving, const PlaceGuard& place) {
  Character* player = gPlayer;
  if (player == nullptr) return true;
  if (map.steppedEventsRan != 0) {
    map.steppedEvents.clear();
    map.steppedEventsRan = 0;
  }
  const bool movingNow = player->sprite != nullptr && player->sprite->HasMotionUnderWay();
  if (wasMoving || movingNow) {
    const MapCell* cell = map.CellAt(player->tileX, player->tileY);
    if (cell != nullptr && cell->event != nullptr &&
        !HoldsCellEvent(map.steppedEvents, *cell, player->tileX, player->tileY)) {
      map.steppedEvents.push_back(SteppedEvent{cell->event, player->tileX, player->tileY});
    }
  }
  if (!wasMoving || map.steppedEvents.empty() || movingNow) return true;
  map.steppedEventsRan = 1;
  // A copy: an event may replace cell events, which takes them out of the list.
  const std::vector<SteppedEvent> events = map.steppedEvents;
  for (const SteppedEvent& stepped : events) {
    // An event run before may have replaced this one's cell event.
    if (std::find(map.steppedEvents.begin(), map.steppedEvents.end(), stepped) == map.steppedEvents.end()) continue;
    if (IsEncounterInProgress() && !stepped.event->RunsDuringEncounter()) continue;
    // The event runs for its cell: "ActualX", "ActualY" and a drop of items
    // name that cell.
    PushActualPosition(stepped.x, stepped.y);
    RunEventCopy(stepped.event);
    PopActualPosition();
    if (!MapGoesOn(&map, place)) return false;
  }
  return true;
}

}  // namespace

bool MapGoesOn(const Map* map, const PlaceGuard& noted) { return gCurrentMap == map && IsSamePlace(noted); }

void Map::Update() {
  if (IsGamePaused()) {
    MarkSceneDirty();
    return;
  }
  const PlaceGuard place = NotePlace();
  auto goesOn = [&] { return MapGoesOn(this, place); };
  Character* player = gPlayer;
  if (player == nullptr) return;

  lastUpdateTime = NowMilliseconds();
  const uint32_t now = lastUpdateTime;

  int32_t mouseX = 0;
  int32_t mouseY = 0;
  int32_t buttons = 0;
  GetMouseAndButtons(mouseX, mouseY, buttons);
  mouseX -= viewRect.x;
  mouseY -= viewRect.y;
  hoveredCharacter = FindCharacterNear(mouseX, mouseY, kHoverHalfSize);
  hoveredItem = FindItemNear(mouseX, mouseY, kHoverHalfSize);

  UpdateDistancesToPlayer();
  CheckEncounterStart();
  if (!goesOn()) return;

  RunCombatTurns(now);
  if (!goesOn()) return;

  if (ElapsedMilliseconds(now, lastEncounterTurnTime) >= kEncounterTurnInterval || player->stamina <= 0) {
    UpdateEncounter();
    if (!goesOn()) return;
    if (gPlayer == nullptr || gPlayer->stamina <= 0) return;
    lastEncounterTurnTime = now;
  }
  player = gPlayer;
  if (player == nullptr || player->stamina <= 0) return;

  if (!player->IsSpriteInMotion()) player->FreeOccupiedTiles();
  const bool stepUnderWay = player->sprite != nullptr && player->sprite->HasMotionUnderWay();
  const uint32_t stepsBegunBefore = playerStepsBegun;

  if (IsKeyboardControlEnabled()) HandlePlayerKeys();
  if (!goesOn()) return;
  HandlePlayerMouse();
  if (!goesOn()) return;

  FollowPlayerPath();
  if (!goesOn()) return;

  UpdateCharacterBehaviour();
  if (!goesOn()) return;

  gTickingMap = this;
  if (MapSprite* sprite = PlayerSprite()) sprite->Tick();
  if (!goesOn()) return;

  TickAnimatedSprites();
  if (!goesOn()) return;

  ScrollCamera();
  if (!goesOn()) return;

  SweepDeadSprites();
  TickCharacterSprites();
  if (!goesOn()) return;

  TickEffects();
  if (!goesOn()) return;

  const bool stepped = stepUnderWay || playerStepsBegun != stepsBegunBefore;
  if (!RunSteppedEvents(*this, stepped, place)) return;

  if (ExploredArea* area = GetExploredArea(GetName(), width, height)) {
    area->Reveal(gPlayer->tileX, gPlayer->tileY, width, height);
  }

  if (gMapExitEdge != 4) {
    // A copy: entering the next location deletes this map.
    const std::string exitName = edgeExits[static_cast<size_t>(gMapExitEdge)];
    if (LocationExists(exitName)) {
      if (Location* next = FindLocationByName(exitName)) {
        next->Enter();
        MarkSceneDirty();
      }
    }
    // The exit is taken once per arrival on the edge. A map entered through
    // it has placed the party by the edge already; a picture location or a
    // shop returns to this map, an Enter that failed leaves the party here,
    // and an exit naming no location leads nowhere: kept, any of these would
    // take the exit again in every frame and hold the party on the edge.
    gMapExitEdge = 4;
  }
}

void Map::UpdateCharacterBehaviour() {
  const PlaceGuard place = NotePlace();
  WalkMarked(*this, [&](Character& c) {
    if (!c.IsSpriteInMotion() && c.inEncounter == 0) {
      c.FreeOccupiedTiles();
      c.UpdateAI(lastUpdateTime);
    }
    return MapGoesOn(this, place) ? WalkStep::kGoOn : WalkStep::kStopped;
  });
}

void Map::RunCombatTurns(uint32_t now) {
  const PlaceGuard place = NotePlace();
  WalkMarked(*this, [&](Character& c) {
    if (c.stamina > 0 && !c.IsSpriteInMotion() && c.inEncounter != 0) {
      c.FreeOccupiedTiles();
      c.TakeCombatTurn(now);
      if (!MapGoesOn(this, place)) return WalkStep::kStopped;
      if (gPlayer == nullptr || gPlayer->stamina <= 0) return WalkStep::kEnded;
    }
    return MapGoesOn(this, place) ? WalkStep::kGoOn : WalkStep::kStopped;
  });
}

void Map::TickCharacterSprites() {
  SyncCharacterCells();
  WalkListCopy(characterSprites, [&](MapSprite* sprite) {
    return sprite->Tick() == TickResult::kGoOn && gCurrentMap == this;
  });
}

void Map::TickEffects() {
  WalkListCopy(effectSprites, [&](MapSprite* sprite) {
    if ((sprite->playing != 0 || sprite->playingOnce != 0) && sprite->GetImageSlot() != nullptr) {
      sprite->Tick();
    } else {
      sprite->RemoveDrawnPicture();
      MarkSceneDirty();
      effectSprites.erase(std::find(effectSprites.begin(), effectSprites.end(), sprite));
      Retire(sprite);
    }
    return gCurrentMap == this;
  });
}

void Map::TickAnimatedSprites() {
  const PlaceGuard place = NotePlace();
  auto locationGoesOn = [&] {
    std::string name;
    return QueryCurrentLocationName(&name) && name == place.locationName;
  };
  WalkListCopy(animatedSprites, [&](MapSprite* sprite) {
    if (!locationGoesOn()) return false;
    if (sprite->GetImageSlot() != nullptr) {
      sprite->Tick();
    } else {
      sprite->RemoveDrawnPicture();
      MarkSceneDirty();
      animatedSprites.erase(std::find(animatedSprites.begin(), animatedSprites.end(), sprite));
    }
    return true;
  });
}

void Map::UpdateDistancesToPlayer() {
  Character* player = gPlayer;
  if (player == nullptr) return;
  for (Character* c : characters) c->distanceToPlayer = c->DistanceTo(*player);
}

void ShiftCharacterTimers() {
  Map* map = gCurrentMap;
  if (map == nullptr) return;
  const uint32_t d = NowMilliseconds() - map->lastUpdateTime;
  for (Character* c : map->characters) c->lastActionTime += d;
}
