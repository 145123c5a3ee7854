#include "core/locations/event_location.h"

#include "core/data/data_stream.h"
#include "core/script/event.h"

EventLocation::EventLocation(DataStream& stream) : Location(stream) {
  ownEvent_ = LoadEventByName(GetName());
  stream.ReadString(entryEventName_);
  stream.ReadString(extraName_);
  entryEvent_ = ReadInlineEvent(stream);
  SetLoaded(true);
}

EventLocation::~EventLocation() = default;
