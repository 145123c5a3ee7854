// The encounter: non-player characters that come within their engage range
// of the player join it and fight in turns; every turn updates the spell
// effects, lets members that walked out of range go, and ends the encounter
// when nobody living is left in range, with the experience of the dead.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app/new_game.h"
#include "core/rules/character.h"
#include "core/script/event_numbers.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "presentation/graphics/pixel_buffer.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/map_walk.h"

namespace {

constexpr int32_t kExperienceFont = 4;

int32_t ClampTo32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

bool Map::IsFightOver() const {
  if (gPlayer == nullptr || gPlayer->stamina <= 0) return true;
  return std::none_of(characters.begin(), characters.end(), [](const Character* c) { return c->stamina > 0; });
}

void Map::CheckEncounterStart() {
  const bool wasEmpty = encounter.empty();
  Character* player = gPlayer;
  if (player == nullptr) return;
  for (Character* c : characters) {
    if (c->inEncounter == 0 && c->stamina > 0 && c->distanceToPlayer <= c->engageRange) {
      c->SetTarget(player);
      encounter.push_back(c);
    }
  }
  if (!wasEmpty || encounter.empty()) return;
  // The first turn and the members' combat turns run before the encounter
  // counts as begun.
  const PlaceGuard place = NotePlace();
  UpdateEncounter();
  if (!MapGoesOn(this, place)) return;
  RunCombatTurns(lastUpdateTime);
  if (!MapGoesOn(this, place)) return;
  SetEncounterInProgress(true);
}

void Map::UpdateEncounter(PlayerDownEnd whenDown) {
  const PlaceGuard place = NotePlace();
  auto goesOn = [&] { return MapGoesOn(this, place); };
  if (!goesOn()) return;
  const uint32_t now = lastUpdateTime;
  if (!WalkListCopy(characters, [&](Character* c) {
        c->UpdateSpellEffects(now);
        return goesOn();
      })) {
    return;
  }

  bool someoneInRange = false;
  if (!WalkListCopy(encounter, [&](Character* c) {
        if (gPlayer == nullptr || gPlayer->stamina <= 0) return true;
        if (c->stamina <= 0) return true;
        if (c->distanceToPlayer > c->engageRange) {
          c->ClearTarget();
          if (!goesOn()) return false;
          encounter.erase(std::find(encounter.begin(), encounter.end(), c));
        } else {
          someoneInRange = true;
        }
        return true;
      })) {
    return;
  }

  if (!goesOn()) return;
  if (gPlayer != nullptr) gPlayer->UpdateSpellEffects(now);
  if (!goesOn()) return;

  const bool playerStands = gPlayer != nullptr && gPlayer->stamina > 0;
  if (IsEncounterInProgress()) {
    if (someoneInRange && playerStands) return;
    SetEncounterInProgress(false);
    if (playerStands) {
      EndEncounter();
      return;
    }
  }
  // A fallen player ends the game, with or without an encounter. The frame's
  // turn comes back here every frame while the player is down, so a turn
  // that leaves it to the frame loses nothing.
  if (gPlayer != nullptr && !playerStands && whenDown == PlayerDownEnd::kEndGame) EndCurrentGame();
}

void Map::EndEncounter() {
  int64_t xp = 0;
  for (const Character* c : encounter) {
    if (c->stamina <= 0) xp += c->experience;
  }
  Character* player = gPlayer;
  const int32_t award = CutToEventNumber(xp);
  if (award != 0 && player != nullptr) {
    if (const MapSprite* sprite = player->sprite) {
      // Over the middle of the player's picture, 15 pixels above it.
      const PixelBuffer* picture = nullptr;
      if (const ImageSlot* slot = sprite->GetImageSlot()) {
        picture = slot->GetPicture();
        if (picture == nullptr && slot->GetAnimation() != nullptr) picture = slot->GetAnimation()->GetPicture(0);
      }
      const int64_t x = int64_t{TruncateToInt(sprite->drawnX)} + (picture != nullptr ? picture->width / 2 : 0);
      const int64_t y = int64_t{TruncateToInt(sprite->drawnY)} - 15;
      ShowRisingText(ClampTo32(x), ClampTo32(y), "+" + FormatEventNumber(award), kExperienceFont);
    }
    player->experience = EventAdd(player->experience, award);
  }
  if (player != nullptr) {
    const PlaceGuard place = NotePlace();
    // Level events may move the party: then this map is left alone.
    player->CheckLevelUp();
    if (!MapGoesOn(this, place)) return;
  }
  encounter.clear();
  SetEncounterInProgress(false);
}
