#pragma once
// A full picture screen (kind 0): the picture of "Locations/Location pics/"
// named as the location, ambient sounds, hot keys, click areas that enter
// other locations, and the events run on entry.
//
// Stored after the location head (big-endian, strings a length byte and
// bytes): three ambient slots (name, i16 chance), i16 use global hot keys, a
// hot key list record, i16 has layout, i16 click area count (0 or less:
// none) and per area its target name and i16 x, y, width, height, the entry
// event name, an extra name (kept, read by nothing), the inline entry event.
#include <memory>
#include <string>
#include <vector>

#include "core/locations/location.h"
#include "presentation/graphics/int_rect.h"

class HotKeyList;

struct ClickArea {
  std::string targetName;
  IntRect rect;
};

class PictureLocation : public Location {
 public:
  explicit PictureLocation(DataStream& stream);
  ~PictureLocation() override;

  int32_t Enter() override { return 1; }
  void Leave() override { SetActive(false); }
  void Step() override {}
  void Draw() override {}

  const AmbientSounds& GetAmbientSounds() const { return ambientSounds_; }
  bool UsesGlobalHotKeys() const { return useGlobalHotKeys_ != 0; }
  const HotKeyList* GetHotKeys() const { return hotKeys_.get(); }
  const std::vector<ClickArea>& GetClickAreas() const { return clickAreas_; }
  const std::string& GetEntryEventName() const { return entryEventName_; }
  const std::string& GetExtraName() const { return extraName_; }
  const Event* GetEntryEvent() const { return entryEvent_.get(); }

 private:
  AmbientSounds ambientSounds_;
  int16_t useGlobalHotKeys_ = 0;
  std::unique_ptr<HotKeyList> hotKeys_;
  std::vector<ClickArea> clickAreas_;
  std::string entryEventName_;
  std::string extraName_;
  std::unique_ptr<Event> entryEvent_;
};
