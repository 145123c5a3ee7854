// Records for the map play tests, apart from the world fixture: the record
// builder's tables share names with the world builder's.
#include <memory>
#include <string>

#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/script/action_table.h"
#include "core/script/global_variables.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/world/place_records.h"

namespace kqtest {

namespace {

std::unique_ptr<DataStream> Named(const std::string& bytes, const std::string& path) {
  auto stream = MemoryStreamOf(bytes);
  stream->SetPath(path);
  return stream;
}

ActionSpec Padded(ActionSpec action) {
  action.parameters.resize(GetActionParameterCount(GetActionTypeIndex(action.type)));
  return action;
}

}  // namespace

void AddPictureLocation(const std::string& name) {
  LocationSpec spec;
  spec.kind = 0;
  AddLocationFromStream(*Named(BuildLocationBytes(spec), "Locations/Defs/" + name));
}

void SetGlobalValue(const std::string& name, const std::string& value) {
  if (GlobalVariable* variable = FindGlobalVariable(name)) {
    variable->value = value;
    return;
  }
  auto variable = std::make_unique<GlobalVariable>();
  variable->name = name;
  variable->value = value;
  gGlobalVariables.push_back(std::move(variable));
  gGlobalVariableCount = static_cast<uint32_t>(gGlobalVariables.size());
}

Item* AddTakeItem(const std::string& name, const TakeItemSpec& take) {
  ItemSpec spec;
  spec.type = take.type;
  spec.mapPicture = "man.bmp";
  spec.openedPicture = take.openedPicture;
  spec.pickUp = take.pickUp;
  spec.rememberTaken = take.remember;
  spec.freesCell = take.freesCell;
  spec.takeTrigger = TriggerSpec{":::", "", 0, {}, std::nullopt};
  spec.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(take.type)), EmptyTrigger());
  if (!take.logText.empty()) {
    spec.takeTrigger.event = EventSpec({Padded({"", "Launch U", {take.logText}})});
  }
  if (!take.gate.empty()) {
    if (FindGlobalVariable(take.gate) == nullptr) SetGlobalValue(take.gate, "yes");
    spec.takeTrigger.hasCondition = 1;
    spec.takeTrigger.condition = Padded({"", "Co", {take.gate + ",is different of,no", "0"}});
  }
  AddItemFromStream(*Named(BuildItemBytes(spec), "Items/" + name));
  return FindItemByName(name);
}

}  // namespace kqtest
