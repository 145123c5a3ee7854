// Records for the map play tests, apart from the world fixture: the record
// builder's tables share names with the world builder's.
#include <memory>
#include <string>

#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/rule_records.h"
#include "tests/world/place_records.h"

namespace kqtest {

// Encodes the spec to bytes and registers the location by reading them back from a stream named
// "Locations/Defs/" + name.
void AddPictureLocation(const std::string& name) {
  LocationSpec spec;
  spec.kind = 0;
  AddLocationFromStream(*NamedStream(BuildLocationBytes(spec), "Locations/Defs/" + name));
}

void SetGlobalValue(const std::string& name, const std::string& value) { SetGlobal(name, value); }

Item* AddTakeItem(const std::string& name, const TakeItemSpec& take) {
  ItemSpec spec;
  spec.type = take.type;
  spec.mapPicture = "man.bmp";
  spec.openedPicture = take.openedPicture;
  spec.pickUp = take.pickUp;
  spec.rememberTaken = take.remember;
  spec.freesCell = take.freesCell;
  // With neither logText nor gate given, the take trigger is written just as set here.
  spec.takeTrigger = TriggerSpec{":::", "", 0, {}, std::nullopt};
  // The trigger count depends on the item type, so the list is sized from the same type that is
  // written to the record.
  spec.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(take.type)), EmptyTrigger());
  if (!take.logText.empty()) spec.takeTrigger.event = EventSpec({LogAction(take.logText)});
  // Works on the same trigger as the line above, so one item can have both a log event and a gate.
  if (!take.gate.empty()) GateTrigger(spec.takeTrigger, take.gate);
  AddItemFromStream(*NamedStream(BuildItemBytes(spec), "Items/" + name));
  return FindItemByName(name);
}

}  // namespace kqtest
