#pragma once
// A full picture screen (kind 0): the picture of "Locations/Location pics/"
// named as the location, ambient sounds, hot keys, click areas that enter
// other locations, the events run on entry, and sprites that events add,
// change and remove while it is shown. It opens over the place shown before
// (pushed on the return stack; a map below stays active); one picture
// location replacing another keeps no entry for it.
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
#include "presentation/graphics/scene.h"

class HotKeyList;
class InterfaceLayout;
class MapSprite;
class PixelBuffer;

struct ClickArea {
  std::string targetName;
  IntRect rect;
};

class PictureLocation : public Location {
 public:
  explicit PictureLocation(DataStream& stream);
  ~PictureLocation() override;

  int32_t Enter() override;
  void Leave() override;
  void Step() override;
  void Draw() override;

  // Sprites of the events: x and y are screen pixels relative to the view.
  void AddSprite(const std::string& name, const std::string& pictureName, int32_t x, int32_t y,
                 const std::string& eventName);
  // The first sprite of the name: a new picture when its path differs (a
  // picture that fails to load keeps the old one), the event unless ":",
  // each coordinate unless 32767.
  void ChangeSprite(const std::string& name, const std::string& pictureName, int32_t x, int32_t y,
                    const std::string& eventName);
  void RemoveSpriteByName(const std::string& name);
  void RemoveAllSprites();
  const std::vector<std::unique_ptr<MapSprite>>& GetSprites() const { return sprites_; }
  const PixelBuffer* GetPicture() const { return picture_.get(); }
  int32_t GetViewOriginX() const { return viewOriginX_; }
  int32_t GetViewOriginY() const { return viewOriginY_; }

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
  std::unique_ptr<PixelBuffer> picture_;
  InterfaceLayout* layout_ = nullptr;
  std::vector<std::unique_ptr<MapSprite>> sprites_;
  int32_t viewOriginX_ = 0;
  int32_t viewOriginY_ = 0;
  LayerRef pictureLayer_;
  LayerRef spriteLayer_;

  // Layout areas 0 and 30-39; true when an area event ended the step.
  bool ClickLayout(int32_t x, int32_t y);
  bool ClickSprites(int32_t x, int32_t y);
  void ClickAreas(int32_t x, int32_t y);
  void ClearSpriteLayer();
};

// The picture location opened last; null at start and once it is destroyed.
extern PictureLocation* gOpenPictureLocation;
