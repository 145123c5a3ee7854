// The map's side of its characters: finding one at a point, keeping their
// cells in step with their sprites, the operations events apply to all of
// them, the player's sprite on the map and the view around the player.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/app/main_loop.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "presentation/dialogs/progress_dialog.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace {

// The point a sprite's collision circle is centred on: its base position,
// truncated, plus the circle's offset.
void CollisionPoint(const MapSprite& sprite, int64_t* x, int64_t* y) {
  int32_t ox = 0;
  int32_t oy = 0;
  sprite.GetCollisionCenter(&ox, &oy);
  *x = int64_t{TruncateToInt(sprite.baseX)} + ox;
  *y = int64_t{TruncateToInt(sprite.baseY)} + oy;
}

int64_t Chebyshev(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return std::max(std::llabs(ax - bx), std::llabs(ay - by)); }

}  // namespace

Character* Map::FindCharacterAtPoint(int32_t px, int32_t py, int32_t margin, int32_t side, SideMatch match) const {
  auto found = [&](const Character* c) {
    if (c == nullptr || c->stamina <= 0 || c->sprite == nullptr) return false;
    if ((c->side == side) != (match == SideMatch::kSameSide)) return false;
    int64_t cx = 0;
    int64_t cy = 0;
    CollisionPoint(*c->sprite, &cx, &cy);
    int64_t r = c->sprite->GetCollisionRadius();
    if (r == 0) r = cellWidth / 2;
    return Chebyshev(cx, cy, px, py) - r - margin < 0;
  };
  for (Character* c : characters) {
    if (found(c)) return c;
  }
  Character* player = GetPlayer();
  return found(player) ? player : nullptr;
}

void Map::SyncCharacterCells() {
  auto sync = [&](Character* c) {
    if (c == nullptr || c->sprite == nullptr || cellWidth == 0 || cellHeight == 0) return;
    // A step under way has named its cell already and holds both cells; on
    // its way it may pass over a corner of a third (cells that are not
    // square), which would take the walker's cell from under its step.
    if (c->sprite->HasMotionUnderWay()) return;
    const int32_t cx = TruncateToInt(c->sprite->baseX) / cellWidth;
    const int32_t cy = TruncateToInt(c->sprite->baseY) / cellHeight;
    if (!IsCellWalkable(cx, cy)) return;
    SetCellWalkable(c->tileX, c->tileY, 1);
    c->SetTilePosition(cx, cy);
    SetCellWalkable(cx, cy, 0);
  };
  sync(GetPlayer());
  for (Character* c : characters) sync(c);
}

void Map::SetAllCharactersFrozen(FreezeChange change) {
  for (Character* c : characters) {
    const uint32_t flags = c->GetStateFlags();
    c->SetStateFlags(change == FreezeChange::kFreeze ? (flags | Character::kStateFrozen)
                                                     : (flags & ~Character::kStateFrozen));
  }
}

int32_t Map::CountDeadCharacters() const {
  return static_cast<int32_t>(
      std::count_if(characters.begin(), characters.end(), [](const Character* c) { return c->stamina <= 0; }));
}

void Map::MoveCharacterToDead(Character* character) {
  // Only a character the map owns changes lists: the player, or one already
  // dead, is never taken into the dead list.
  const auto it = std::find(characters.begin(), characters.end(), character);
  if (it == characters.end()) return;
  characters.erase(it);
  if (hoveredCharacter == character) hoveredCharacter = nullptr;
  // A member that died stays in the encounter until its end sums its
  // experience (the dead list keeps it alive until then). One taken away
  // while still standing leaves it: nothing refreshes its distance any more,
  // so it would hold the encounter open for good.
  if (character->stamina > 0) {
    encounter.erase(std::remove(encounter.begin(), encounter.end(), character), encounter.end());
  }
  deadCharacters.push_back(character);
}

void Map::ShiftMoraleInRange(int32_t amount, Character* reference, MoraleGroup group) {
  if (reference == nullptr) return;
  const int32_t side = reference->side;
  for (Character* c : characters) {
    const bool affected = group == MoraleGroup::kAllies ? (c->side == side && c->side != 0)
                                                        : ((c->side < 0) != (side < 0) && c->side != 0);
    if (!affected) continue;
    // The reference stands on itself, whatever its circle makes of the distance.
    const int32_t distance = c == reference ? 0 : reference->DistanceTo(*c);
    if (distance <= reference->engageRange) c->AddMoraleModifier(amount);
  }
}

void Map::CorpseAll(CorpsePicture picture) {
  while (!characters.empty()) {
    Character* first = characters.front();
    first->BecomeCorpse(picture);
    // Away from the current map a corpse stays listed: it leaves here, so
    // the walk always ends.
    if (!characters.empty() && characters.front() == first) MoveCharacterToDead(first);
  }
}

void Map::KillAllCharacters() { CorpseAll(CorpsePicture::kFading); }
void Map::RemoveAllCharacters() { CorpseAll(CorpsePicture::kNone); }

void Map::CorpseNamed(const std::string& name, CorpsePicture picture) {
  for (Character* c : characters) {
    ToLowerInPlace(c->definitionName);
    if (c->definitionName != name) continue;
    c->BecomeCorpse(picture);
    if (std::find(characters.begin(), characters.end(), c) != characters.end()) MoveCharacterToDead(c);
    return;
  }
}

void Map::KillCharacterNamed(const std::string& name) { CorpseNamed(name, CorpsePicture::kFading); }
void Map::RemoveCharacterNamed(const std::string& name) { CorpseNamed(name, CorpsePicture::kNone); }

void Map::AttachPlayer() {
  Character* player = GetPlayer();
  if (!IsCameraAway()) cameraTarget = nullptr;
  if (player == nullptr) return;
  MapSprite* sprite = player->GetSprite();
  if (sprite != nullptr) {
    RemoveFromSolidList(sprite);
    if (cameraTarget == sprite) cameraTarget = nullptr;
    sprite->ReleaseAll();
    sprite->Reset();
  } else {
    player->SetSprite(new MapSprite);
    sprite = player->GetSprite();
    if (sprite == nullptr) return;
  }
  auto* slot = new ImageSlot;
  sprite->SetImageSlot(slot, SlotOwnership::kOwned);
  const std::string path = GetPicturePath(GetPlayerPictureName());
  if (IsLoading()) {
    slot->SetPathDeferred(path);
  } else {
    slot->SetPath(path);
  }
  player->SetFacing(sprite->direction != 0 ? sprite->direction : 1, FacingTurn::kTurnSprite);
  if (sprite->GetImageSlot() != nullptr) SnapPlayerSprite();
  if (sprite->GetCollisionRadius() != 0) solidSprites.push_back(sprite);
}

void Map::SnapPlayerSprite() {
  Character* player = GetPlayer();
  if (player == nullptr || player->GetSprite() == nullptr) return;
  // A step under way (the party walking when a location was shown over the
  // map) would otherwise carry the picture on past the cell's centre.
  player->GetSprite()->EndMotion();
  player->GetSprite()->SetPosition(SaturateToInt32(int64_t{player->tileX} * cellWidth + cellWidth / 2),
                                   SaturateToInt32(int64_t{player->tileY} * cellHeight + cellHeight / 2));
}

namespace {

// The view's origin on one axis: the player's cell less half the cells the
// view shows, held so that the view stays on the map at both ends.
int32_t ViewOrigin(int32_t playerCell, int32_t viewPixels, int32_t cellPixels, int32_t mapCells) {
  if (cellPixels <= 0) return 0;
  const int32_t cells = viewPixels / cellPixels;
  const int32_t half = cells / 2;
  int64_t origin;
  if (playerCell <= half) {
    origin = 0;
  } else if (playerCell > int64_t{mapCells} - half - 1) {
    origin = int64_t{mapCells} - 2 * int64_t{half} - 1;
    if (viewPixels % cellPixels == 0) ++origin;
    if (cells % 2 != 0) --origin;
  } else {
    origin = int64_t{playerCell} - half;
  }
  return origin < 0 ? 0 : SaturateToInt32(origin);
}

}  // namespace

void Map::CenterViewOnPlayer() {
  lastScrollX = 32767;
  lastScrollY = 32767;
  if (const Character* player = GetPlayer()) {
    viewOriginX = ViewOrigin(player->tileX, viewRect.width, cellWidth, width);
    viewOriginY = ViewOrigin(player->tileY, viewRect.height, cellHeight, height);
  }
  cameraTarget = nullptr;
  ScrollCamera();
}

void Map::PreloadCharacterPictures() {
  ProgressDialog progress;
  progress.Redraw();
  progress.BeginPhase("Loading characters", static_cast<int32_t>(characters.size()) + 1);
  if (const Character* player = GetPlayer()) {
    if (player->sprite != nullptr && player->sprite->GetImageSlot() != nullptr) player->sprite->GetImageSlot()->Load();
    IdleMedia();
    if (progress.AdvanceStep() != 0) return;
  }
  for (size_t i = 0; i < characters.size(); ++i) {
    const Character* c = characters[i];
    if (c->sprite != nullptr && c->sprite->GetImageSlot() != nullptr) c->sprite->GetImageSlot()->Load();
    if (progress.AdvanceStep() != 0) return;
    IdleMedia();
  }
}
