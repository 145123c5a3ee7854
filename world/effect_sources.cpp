/*
 * Keeps one list of live maps and walks their effect sprites to clear pointers that match what is
 * being released. Matching compares addresses only. Null arguments return early, since null would
 * match every sprite that borrows nothing.
 */
#include "world/effect_sources.h"

#include <algorithm>
#include <vector>

#include "world/map.h"
#include "world/map_sprite.h"

namespace {

std::vector<Map*>& LiveMaps() {
  static std::vector<Map*> maps;
  return maps;
}

// Visitors change only sprite fields; adding or removing a map during the walk would invalidate
// the loop's iterators.
template <typename Visit>
void ForEachEffect(Visit visit) {
  for (Map* map : LiveMaps()) {
    for (MapSprite* sprite : map->effectSprites) visit(*sprite);
  }
}

}  // namespace

void AddLiveMap(Map* map) { LiveMaps().push_back(map); }

void RemoveLiveMap(Map* map) {
  std::vector<Map*>& maps = LiveMaps();
  maps.erase(std::remove(maps.begin(), maps.end(), map), maps.end());
}

void ReleaseEffectsOfSlot(const ImageSlot* slot) {
  if (slot == nullptr) return;
  ForEachEffect([slot](MapSprite& sprite) {
    if (sprite.GetImageSlot() != slot) return;
    // Off the layer while the picture still exists; the next tick of the
    // map's effects drops a sprite that has no picture.
    sprite.SetImageSlot(nullptr, SlotOwnership::kShared);
    sprite.playing = 0;
    sprite.playingOnce = 0;
    sprite.hitMode = 0;
  });
}

void ReleaseEffectsOfShooter(const Character* shooter) {
  if (shooter == nullptr) return;
  ForEachEffect([shooter](MapSprite& sprite) {
    if (sprite.shooter == shooter) sprite.shooter = nullptr;
  });
}

void ReleaseEffectsOfSpell(const Spell* spell) {
  if (spell == nullptr) return;
  ForEachEffect([spell](MapSprite& sprite) {
    if (sprite.hitSpell != spell) return;
    sprite.hitSpell = nullptr;
    // Only mode 2 is switched off with the spell; a sprite in another mode keeps it.
    if (sprite.hitMode == 2) sprite.hitMode = 0;
  });
}
