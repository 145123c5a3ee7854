#pragma once
// Walking a list of the map while each step may change it: a step can run an
// event, an attack or a sprite frame that removes, retires or appends
// entries, or deletes the map itself.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/script/game_queries.h"

class Map;

// Whether the frame goes on: the current map is still the given one (tested
// first) and the current location still the one noted.
bool MapGoesOn(const Map* map, const PlaceGuard& noted);

// Visits the entries the list held at the start, then those appended
// meanwhile, each once; entries that left the list or were retired are
// skipped. The step returns false to stop the walk (the list is not touched
// again then); the result is false when a step stopped it.
template <class T, class Step>
bool WalkListCopy(std::vector<T*>& list, Step step) {
  std::unordered_set<const T*> seen;
  std::vector<T*> batch = list;
  while (!batch.empty()) {
    for (T* entry : batch) {
      seen.insert(entry);
      if (entry->IsRetired() || std::find(list.begin(), list.end(), entry) == list.end()) continue;
      if (!step(entry)) return false;
    }
    batch.clear();
    for (T* entry : list) {
      if (seen.count(entry) == 0) batch.push_back(entry);
    }
  }
  return true;
}
