/*
 * Builds a trigger from a stream or as a deep copy. Both constructors let the base class set up
 * the record first, and the stream one then hands the same stream to Read.
 */
#include "core/script/trigger.h"

#include "core/data/data_stream.h"

namespace {

constexpr std::string_view kInlineEventMarker = ":::";

}  // namespace

Trigger::Trigger(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

Trigger::Trigger(const Trigger& other) : ScenarioRecord(other), soundName_(other.soundName_) {
  if (other.condition_) condition_ = std::make_unique<EventAction>(*other.condition_);
  if (other.event_) event_ = std::make_unique<Event>(*other.event_);
}

Trigger::~Trigger() = default;

int32_t Trigger::Read(DataStream& stream) {
  std::string marker;
  stream.ReadString(marker);
  stream.ReadString(soundName_);
  // Dropping both first keeps a repeated Read from leaving an old condition or event behind.
  condition_.reset();
  event_.reset();
  if (stream.ReadInt16() != 0) condition_ = std::make_unique<EventAction>(stream);
  if (marker == kInlineEventMarker) event_ = std::make_unique<Event>(stream);
  SetLoaded(true);
  return 0;
}
