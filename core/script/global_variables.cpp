#include "core/script/global_variables.h"

#include "core/data/data_stream.h"

std::vector<std::unique_ptr<GlobalVariable>> gGlobalVariables;
uint32_t gGlobalVariableCount = 0;
uint8_t gGameInProgress = 0;
uint8_t gEncounterInProgress = 0;
std::string gGlobalEntryText;

void InitScenarioGlobals(DataStream& stream) {
  ClearGlobalVariables();
  ReadGlobalVariableDefinitions(stream);
  gGameInProgress = 0;
  gEncounterInProgress = 0;
}

void ReadGlobalVariableDefinitions(DataStream& stream) {
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    stream.ReadShiftedString(name, ShiftDirection::kAdd);
    if (gGlobalVariableCount >= kMaxGlobalVariables) continue;
    auto variable = std::make_unique<GlobalVariable>();
    variable->name = std::move(name);
    gGlobalVariables.push_back(std::move(variable));
    ++gGlobalVariableCount;
  }
}

void ResetGlobalVariables() {
  gGlobalEntryText.clear();
  for (auto& variable : gGlobalVariables) variable->value.clear();
}

void ClearGlobalVariables() {
  gGlobalVariables.clear();
  gGlobalVariableCount = 0;
  gGlobalEntryText.clear();
}

bool GlobalVariableExists(std::string_view name) { return FindGlobalVariable(name) != nullptr; }

GlobalVariable* FindGlobalVariable(std::string_view name) {
  for (auto& variable : gGlobalVariables) {
    if (variable->name == name) return variable.get();
  }
  return nullptr;
}

GlobalVariable* GetGlobalVariable(uint32_t index) {
  if (index >= gGlobalVariableCount || index >= gGlobalVariables.size()) return nullptr;
  return gGlobalVariables[index].get();
}

uint32_t GetGlobalVariableCount() { return gGlobalVariableCount; }

void WriteGlobalVariables(DataStream& stream) {
  stream.WriteInt16(static_cast<uint16_t>(gGlobalVariableCount & 0xFFFF));
  for (const auto& variable : gGlobalVariables) {
    stream.WriteShiftedString(variable->name, ShiftDirection::kAdd);
    stream.WriteShiftedString(variable->value, ShiftDirection::kAdd);
  }
}

void ReadGlobalVariables(DataStream& stream) {
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    std::string value;
    stream.ReadShiftedString(name, ShiftDirection::kSubtract);
    stream.ReadShiftedString(value, ShiftDirection::kSubtract);
    if (GlobalVariable* variable = FindGlobalVariable(name)) variable->value = std::move(value);
  }
}

void SetGameInProgress(bool flag) { gGameInProgress = flag ? 1 : 0; }
bool IsGameInProgress() { return gGameInProgress != 0; }
void SetEncounterInProgress(bool flag) { gEncounterInProgress = flag ? 1 : 0; }
bool IsEncounterInProgress() { return gEncounterInProgress != 0; }
void SetGlobalEntryText(std::string_view text) { gGlobalEntryText = text; }
const std::string& GetGlobalEntryText() { return gGlobalEntryText; }
