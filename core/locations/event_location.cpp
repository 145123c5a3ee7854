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

int32_t EventLocation::Enter() {
  if (IsActive()) return 0;
  // Marked before its events run, so that entering it again from one of
  // them cannot recurse without end.
  SetActive(true);
  RunPluginLinks();
  CallEventName(entryEventName_);
  RunEventCopy(entryEvent_.get());
  RunEventCopy(ownEvent_.get());
  Leave();
  return 0;
}
