#pragma once
// A place shown as a map of cells (kind 10), the file "Maps/" + name +
// ".zma", on which the party walks. Entering it is the change of place: the
// old place is left, the map loaded, the player put at the edge it came in
// through, the view and the interface set up and the place's events run,
// each stage marked on a stopwatch. A map still active (a picture location or
// a shop over it) is shown again without loading.
//
// Stored after the location head (big-endian, strings a length byte and
// bytes): three ambient slots (name, i16 chance), i16 use global hot keys, a
// hot key list record, i16 has layout, four exit names (top, bottom, right,
// left), the entry event name, an extra name (kept, read by nothing), the
// inline entry event.
#include <array>
#include <memory>
#include <string>

#include "core/locations/location.h"

class HotKeyList;
class Scene;
class InterfaceLayout;
class Map;

enum MapExitEdge : int32_t { kExitTop = 0, kExitBottom = 1, kExitRight = 2, kExitLeft = 3, kMapExitEdges = 4 };

class MapLocation : public Location {
 public:
  explicit MapLocation(DataStream& stream);
  ~MapLocation() override;

  // 0 on success, 1 when the map file cannot be opened, else the map
  // reader's failure (the old place has been left then, and none is current).
  int32_t Enter() override;
  void Leave() override;
  void Step() override;
  void Draw() override;

  Map* GetMap() const { return map_.get(); }
  int32_t GetViewOriginX() const { return viewOriginX_; }
  int32_t GetViewOriginY() const { return viewOriginY_; }

  const AmbientSounds& GetAmbientSounds() const { return ambientSounds_; }
  bool UsesGlobalHotKeys() const { return useGlobalHotKeys_ != 0; }
  const HotKeyList* GetHotKeys() const { return hotKeys_.get(); }
  // Empty for an edge outside 0..3.
  const std::string& GetExitName(int32_t edge) const;
  const std::string& GetEntryEventName() const { return entryEventName_; }
  const std::string& GetExtraName() const { return extraName_; }
  const Event* GetEntryEvent() const { return entryEvent_.get(); }

 private:
  AmbientSounds ambientSounds_;
  int16_t useGlobalHotKeys_ = 0;
  std::unique_ptr<HotKeyList> hotKeys_;
  std::array<std::string, kMapExitEdges> exitNames_;
  std::string entryEventName_;
  std::string extraName_;
  std::unique_ptr<Event> entryEvent_;
  int32_t viewOriginX_ = 0;
  int32_t viewOriginY_ = 0;
  std::unique_ptr<Map> map_;
  InterfaceLayout* layout_ = nullptr;
  // A click on the interface counts only when the pointer rested over it,
  // without a click, in an earlier frame.
  uint8_t interfaceClickArmed_ = 1;

  int32_t ShowAgain(DataStream* file);
  // The end of an entry whose events left the game it began in: the pool
  // and the backdrop it pushed are given back, nothing else is touched.
  int32_t FinishLeftEntry(Scene* scene);
  // Layout areas 0 and 30-39; true when an area event ended the step.
  bool ClickLayout(int32_t x, int32_t y);
};

// The map location entered last; null at start and once it is destroyed.
extern MapLocation* gOpenMapLocation;

// The cell and facing of a player arriving over an edge of a map of width x
// height cells (edge 4: placed by an event, a return or a saved game, the
// cell kept). The cell is clamped into the grid, so that a map one cell wide
// or high still gets a cell of its own.
struct Arrival {
  int32_t x = 0;
  int32_t y = 0;
  int32_t facing = 1;
};
Arrival ArrivalCell(int32_t edge, int32_t x, int32_t y, int32_t width, int32_t height);
