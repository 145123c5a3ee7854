/*
 * Turns the live game state into named text values, so that two moments of a game can be compared
 * key by key. TakeGameSnapshot collects the player, the place and the global variables. SavedPart
 * removes the keys for what is on the map, and the last two functions describe mismatches as text
 * that is empty when there are none.
 */
#include "tests/playthrough/game_snapshot.h"

#include <sstream>

#include "core/locations/location.h"
#include "core/records/character_class.h"
#include "core/records/item.h"
#include "core/records/race.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "world/map.h"
#include "world/map_item.h"

namespace playtest {

namespace {

// Keeps the order of the list, so the same entries in another order count as a difference.
template <typename List, typename Name>
std::string Join(const List& list, Name name) {
  std::string text;
  for (const auto& entry : list) {
    if (!text.empty()) text += ", ";
    text += name(entry);
  }
  return text;
}

// Without a player only the "player" key is written, so the other keys are absent, not empty, and
// comparisons report them that way.
void AddPlayer(GameSnapshot& s) {
  const Character* p = gPlayer;
  s["player"] = p != nullptr ? "yes" : "no";
  if (p == nullptr) return;
  s["name"] = p->GetName();
  s["race"] = p->GetRace() != nullptr ? p->GetRace()->GetName() : "";
  s["class"] = p->GetClass() != nullptr ? p->GetClass()->GetName() : "";
  s["level"] = std::to_string(p->level);
  s["experience"] = std::to_string(p->experience);
  s["gold"] = std::to_string(p->gold);
  s["stamina"] = std::to_string(p->stamina);
  s["magic"] = std::to_string(p->magic);
  s["inventory"] = Join(p->inventory, [](const auto& item) { return item->GetName(); });
  // An empty slot becomes "-", so the position of each worn item stays visible.
  s["worn"] = Join(p->worn, [](const Item* item) { return item != nullptr ? item->GetName() : std::string("-"); });
  s["spells"] = Join(p->knownSpells, [](const Spell* spell) { return spell->GetName(); });
}

// A missing location or map is stored as empty text, while the keys that need a map are left out
// altogether.
void AddPlace(GameSnapshot& s) {
  const Location* place = GetCurrentLocation();
  s["location"] = place != nullptr ? place->GetName() : "";
  const Map* map = gCurrentMap;
  s["map"] = map != nullptr ? map->GetName() : "";
  if (map == nullptr) return;
  // The cell is recorded only for a player with a sprite, so the key can be missing even when a
  // map is loaded.
  if (gPlayer != nullptr && gPlayer->GetSprite() != nullptr) {
    int32_t x = 0, y = 0;
    gPlayer->GetTilePosition(x, y);
    s["cell"] = std::to_string(x) + "," + std::to_string(y);
  }
  s["map items"] = Join(map->items, [](const MapItem* item) { return item->GetName(); });
  s["map characters"] = Join(map->characters, [](const Character* c) { return c->definitionName; });
  s["map dead"] = Join(map->deadCharacters, [](const Character* c) { return c->definitionName; });
}

}  // namespace

GameSnapshot TakeGameSnapshot() {
  GameSnapshot s;
  AddPlayer(s);
  AddPlace(s);
  // The prefix keeps a variable called "gold" apart from the player's own "gold" key.
  for (const auto& variable : gGlobalVariables) s["global " + variable->name] = variable->value;
  return s;
}

// Takes its argument by value, so the caller's snapshot keeps the erased keys.
GameSnapshot SavedPart(GameSnapshot snapshot) {
  for (const char* key : {"map characters", "map dead", "map items"}) snapshot.erase(key);
  return snapshot;
}

// Looks only at the expected keys and ignores whatever else the snapshot holds, so a test can name
// just the values it cares about.
std::string MissingFromSnapshot(const GameSnapshot& snapshot,
                                const std::vector<std::pair<std::string, std::string>>& expected) {
  std::ostringstream out;
  for (const auto& [key, value] : expected) {
    const auto found = snapshot.find(key);
    if (found == snapshot.end()) {
      out << key << ": absent, expected \"" << value << "\"\n";
    } else if (found->second != value) {
      out << key << ": \"" << found->second << "\", expected \"" << value << "\"\n";
    }
  }
  return out.str();
}

// The first pass finds values that changed or vanished, one line for each.
std::string SnapshotDifferences(const GameSnapshot& a, const GameSnapshot& b) {
  std::ostringstream out;
  for (const auto& [key, value] : a) {
    const auto other = b.find(key);
    if (other == b.end()) {
      out << key << ": \"" << value << "\", then absent\n";
    } else if (other->second != value) {
      out << key << ": \"" << value << "\", then \"" << other->second << "\"\n";
    }
  }
  // The second pass is needed for keys that exist only in b; keys in both were already compared
  // above.
  for (const auto& [key, value] : b) {
    if (a.find(key) == a.end()) out << key << ": absent, then \"" << value << "\"\n";
  }
  return out.str();
}

}  // namespace playtest
