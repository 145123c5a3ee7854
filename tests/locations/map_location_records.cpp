#include "tests/locations/map_location_records.h"

#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/record_builder.h"

namespace kqtest {

std::string MapLocationRecord(const std::string& logName) {
  LocationSpec spec;
  spec.kind = 10;
  spec.entryEvent = EventSpec({ActionSpec{"", "Change G", {"Log", "2", logName + ";"}}});
  spec.exits = {"North", "", "", ""};
  return BuildLocationBytes(spec);
}

std::string PictureLocationRecord() { return BuildLocationBytes(LocationSpec{}); }

}  // namespace kqtest
