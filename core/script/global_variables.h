#pragma once
// The scenario's named global variables (text values that events change,
// conditions test and saved games keep) and three small pieces of game state:
// whether a game or an encounter is in progress, and the last text the player
// typed into an event's question.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DataStream;

struct GlobalVariable {
  std::string name;
  std::string value;
};

// The saved-game chunk stores the count in 16 signed bits, so no more
// variables than this are ever declared.
inline constexpr uint32_t kMaxGlobalVariables = 32767;

// In declaration order: the scenario's, then each plugin's.
extern std::vector<std::unique_ptr<GlobalVariable>> gGlobalVariables;
extern uint32_t gGlobalVariableCount;
extern uint8_t gGameInProgress;
extern uint8_t gEncounterInProgress;
extern std::string gGlobalEntryText;

// Deletes every variable and reads the scenario's declarations; clears the
// game and encounter flags and the entry text.
void InitScenarioGlobals(DataStream& stream);
// Appends one empty variable per declared name (a count of 0 or less declares
// nothing); declarations beyond the cap are read and dropped.
void ReadGlobalVariableDefinitions(DataStream& stream);
// Empties every value and the entry text (a new game).
void ResetGlobalVariables();
// Deletes every variable and empties the entry text (shutdown).
void ClearGlobalVariables();

bool GlobalVariableExists(std::string_view name);
// The first variable of exactly this name; null when none.
GlobalVariable* FindGlobalVariable(std::string_view name);
// Null for an index at or past the count.
GlobalVariable* GetGlobalVariable(uint32_t index);
uint32_t GetGlobalVariableCount();

// The saved-game chunk: the count, then each name and value shifted upwards.
void WriteGlobalVariables(DataStream& stream);
// Gives each saved value to the first variable of its name; undeclared names
// are skipped and unmentioned variables keep their values.
void ReadGlobalVariables(DataStream& stream);

void SetGameInProgress(bool flag);
bool IsGameInProgress();
void SetEncounterInProgress(bool flag);
bool IsEncounterInProgress();
void SetGlobalEntryText(std::string_view text);
const std::string& GetGlobalEntryText();
