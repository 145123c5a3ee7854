#pragma once
// A place shown as a map of cells (kind 10), the file "Maps/" + name +
// ".zma", on which the party walks.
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

enum MapExitEdge : int32_t { kExitTop = 0, kExitBottom = 1, kExitRight = 2, kExitLeft = 3, kMapExitEdges = 4 };

class MapLocation : public Location {
 public:
  explicit MapLocation(DataStream& stream);
  ~MapLocation() override;

  int32_t Enter() override { return 1; }
  void Leave() override { SetActive(false); }
  void Step() override {}
  void Draw() override {}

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
};
