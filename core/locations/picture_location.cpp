#include "core/locations/picture_location.h"

#include "core/app/hot_keys.h"
#include "core/data/data_stream.h"
#include "core/script/event.h"

PictureLocation::PictureLocation(DataStream& stream) : Location(stream) {
  ReadAmbientSounds(stream, ambientSounds_);
  useGlobalHotKeys_ = static_cast<int16_t>(stream.ReadInt16());
  hotKeys_ = std::make_unique<HotKeyList>(stream);
  SetHasLayout(stream.ReadInt16() != 0);
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) {
    ClickArea area;
    stream.ReadString(area.targetName);
    area.rect.x = static_cast<int16_t>(stream.ReadInt16());
    area.rect.y = static_cast<int16_t>(stream.ReadInt16());
    area.rect.width = static_cast<int16_t>(stream.ReadInt16());
    area.rect.height = static_cast<int16_t>(stream.ReadInt16());
    clickAreas_.push_back(std::move(area));
  }
  stream.ReadString(entryEventName_);
  stream.ReadString(extraName_);
  entryEvent_ = ReadInlineEvent(stream);
  SetLoaded(true);
}

PictureLocation::~PictureLocation() = default;
