#include "core/script/level_event.h"

#include "core/data/data_stream.h"

LevelEvent::LevelEvent(DataStream& stream) : ScenarioRecord(stream) {
  level_ = static_cast<int16_t>(stream.ReadInt16());
  stream.ReadString(eventName_);
  SetLoaded(true);
}

LevelEvent::LevelEvent(const LevelEvent& other)
    : ScenarioRecord(other), level_(other.level_), eventName_(other.eventName_) {
  SetLoaded(other.IsLoaded());
}

LevelEvent::~LevelEvent() = default;

void LevelEvent::Run() {
  // A level gained inside the run runs the held event again; only the run
  // that loaded it lets it go, so it is deleted once.
  const bool loadedHere = event_ == nullptr;
  if (loadedHere) event_ = LoadEventByName(eventName_);
  RunEventCopy(event_.get());
  if (loadedHere) event_.reset();
}
