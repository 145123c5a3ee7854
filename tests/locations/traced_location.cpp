/*
 * Provides places that note each Enter and Leave in one shared list, so a test can compare the
 * order of calls across places. AddPlace builds a record in memory, hands the place to
 * gLocationList, which owns it, and returns a plain pointer. The list keeps growing until a test
 * or fixture empties it.
 */
#include "tests/locations/traced_location.h"

#include <memory>
#include <utility>

#include "core/records/record_lists.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"

namespace kqtest {

std::vector<std::string> gPlaceCalls;

TracedLocation::TracedLocation(DataStream& stream, std::function<void()> onEnter, int32_t enterResult)
    : Location(stream), onEnter_(std::move(onEnter)), enterResult_(enterResult) {
  SetLoaded(true);
}

int32_t TracedLocation::Enter() {
  gPlaceCalls.push_back("enter " + GetName());
  // A failing Enter is still traced, but the place stays inactive and onEnter_ does not run.
  if (enterResult_ != 0) return enterResult_;
  SetActive(true);
  if (onEnter_) onEnter_();
  if (GetKind() == kMapLocationKind || GetKind() == kPictureLocationKind) SetCurrentLocation(this);
  return 0;
}

void TracedLocation::Leave() {
  gPlaceCalls.push_back("leave " + GetName());
  SetActive(false);
}

Location* AddPlace(const std::string& name, int16_t kind, std::function<void()> onEnter, int32_t enterResult) {
  auto stream = MemoryStreamOf(RecordBytes().U16(static_cast<uint16_t>(kind)).U16(0).U16(0).U16(0).U16(0).Text("").bytes());
  // The record carries no name; the place takes it from the stream's path.
  stream->PushPathPart(name);
  return gLocationList.Add(std::make_unique<TracedLocation>(*stream, std::move(onEnter), enterResult));
}

}  // namespace kqtest
