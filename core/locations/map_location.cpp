#include "core/locations/map_location.h"

#include "core/app/hot_keys.h"
#include "core/data/data_stream.h"
#include "core/script/event.h"

MapLocation::MapLocation(DataStream& stream) : Location(stream) {
  ReadAmbientSounds(stream, ambientSounds_);
  useGlobalHotKeys_ = static_cast<int16_t>(stream.ReadInt16());
  hotKeys_ = std::make_unique<HotKeyList>(stream);
  SetHasLayout(stream.ReadInt16() != 0);
  for (std::string& name : exitNames_) stream.ReadString(name);
  stream.ReadString(entryEventName_);
  stream.ReadString(extraName_);
  entryEvent_ = ReadInlineEvent(stream);
  SetLoaded(true);
}

MapLocation::~MapLocation() = default;

const std::string& MapLocation::GetExitName(int32_t edge) const {
  static const std::string kNone;
  if (edge < 0 || edge >= kMapExitEdges) return kNone;
  return exitNames_[static_cast<size_t>(edge)];
}
