#include "core/locations/event_location.h"

#include "core/data/data_stream.h"
#include "core/script/event.h"
#include "core/script/event_run_state.h"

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
  // Its events run in a row while the game they began in stands: one that
  // quit, or began, opened or ended a game, is the last, and the place is
  // left to the game that follows.
  const GameWatch game;
  RunPluginLinks();
  if (game.Ended()) return 0;
  CallEventName(entryEventName_);
  if (game.Ended()) return 0;
  RunEventCopy(entryEvent_.get());
  if (game.Ended()) return 0;
  RunEventCopy(ownEvent_.get());
  if (game.Ended()) return 0;
  Leave();
  return 0;
}
