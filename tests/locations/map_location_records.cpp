/*
 * Packs specs into the bytes the game's own readers parse; the events log names, so tests can tell
 * which ran and in what order.
 */
#include "tests/locations/map_location_records.h"

#include "presentation/dialogs/interface_layout.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/record_builder.h"

namespace kqtest {

std::string MapLocationRecord(const std::string& logName, bool hasLayout) {
  LocationSpec spec;
  spec.kind = 10;
  spec.hasLayout = hasLayout ? 1 : 0;
  spec.entryEvent = EventSpec({ActionSpec{"", "Change G", {"Log", "2", logName + ";"}}});
  // Slot 0 is the top edge, the one numbered 0 in gMapExitEdge.
  spec.exits = {"North", "", "", ""};
  return BuildLocationBytes(spec);
}

std::string PictureLocationRecord() { return BuildLocationBytes(LocationSpec{}); }

void UseMapLayout() {
  std::vector<LayoutSpec> layouts(34);
  layouts[17].picture = "frame";
  layouts[17].areas.resize(40);
  // top, left, width, height
  layouts[17].areas[0] = {"portrait", 380, 0, 100, 100};
  // Overlaps area 0 from x 50 to 99, so one click at (60, 400) hits both and logs
  // "MapPortrait;MapButton2;".
  layouts[17].areas[31] = {"button 2", 380, 50, 100, 100};
  layouts[17].areas[35] = {"button 6", 390, 200, 50, 50};
  auto section = MemoryStreamOf(BuildLayoutSection(layouts));
  ReadInterfaceLayouts(*section);
}

std::string LoggingEventBytes(const std::string& name) {
  return BuildEventBytes(EventSpec({ActionSpec{"", "Change G", {"Log", "2", name + ";"}}}));
}

}  // namespace kqtest
