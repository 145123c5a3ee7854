#pragma once
// The table of the 37 action types: the prefix a type name must begin with,
// the number of parameter strings the stored action holds, and the handler
// that runs it. Reading and dispatch use the same rows, so a count and its
// handler can never disagree.
#include <cstdint>
#include <string_view>

class EventAction;

using ActionHandler = void (*)(const EventAction& action);

struct ActionRow {
  std::string_view prefix;
  uint32_t parameterCount;
  // Null for a row whose behaviour belongs to a part of the engine not made
  // yet: the action reads its parameters and does nothing.
  ActionHandler handler;
};

inline constexpr int32_t kActionRowCount = 37;
// The index of a type name that begins with no prefix.
inline constexpr int32_t kNoActionRow = 37;

// The first row, in table order, whose prefix the type name begins with
// (byte for byte); kNoActionRow when none.
int32_t GetActionTypeIndex(std::string_view typeName);
// Null for kNoActionRow and anything out of range.
const ActionRow* GetActionRow(int32_t index);
// 0 for kNoActionRow.
uint32_t GetActionParameterCount(int32_t index);

// Gives one row another handler for the life of the object (tests).
class ScopedActionHandler {
 public:
  ScopedActionHandler(int32_t index, ActionHandler handler);
  ~ScopedActionHandler();
  ScopedActionHandler(const ScopedActionHandler&) = delete;
  ScopedActionHandler& operator=(const ScopedActionHandler&) = delete;

 private:
  int32_t index_;
  ActionHandler saved_;
};
