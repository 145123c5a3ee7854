/*
 * Evaluates condition texts: the text is cut into clauses, each clause into three fields, and the
 * truths are joined from left to right. The subject field picks how a clause is judged: by the
 * player's items, by the global entry, by a declared global variable, or else by a named engine
 * value. The last two share the same six comparison operators, while the first two read the
 * operator in their own way. Fields are views into the caller's text, which must stay alive during
 * the call.
 */
#include "core/script/conditions.h"

#include <array>
#include <string>

#include "core/app/main_loop.h"
#include "core/data/text_utils.h"
#include "core/script/event_action.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "core/script/text_expansion.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/window/game_window.h"

namespace {

constexpr std::string_view kClauseSeparator = "****";

// kUnknown stands for an operator text that is none of the six; Compare answers false for it,
// whatever the operands.
enum class Comparison : uint8_t {
  kEqual,
  kDifferent,
  kGreater,
  kSmaller,
  kGreaterOrEqual,
  kLessOrEqual,
  kUnknown,
};

// The six operators, word for word.
Comparison ParseComparison(std::string_view op) {
  if (op == "is equal to") return Comparison::kEqual;
  if (op == "is different of") return Comparison::kDifferent;
  if (op == "is greater than") return Comparison::kGreater;
  if (op == "is smaller than") return Comparison::kSmaller;
  if (op == "is greater or equal to") return Comparison::kGreaterOrEqual;
  if (op == "is less or equal to") return Comparison::kLessOrEqual;
  return Comparison::kUnknown;
}

// Numbers compare as signed values, texts by unsigned bytes (a text that
// begins another is the smaller).
template <typename T>
bool Compare(Comparison comparison, const T& a, const T& b) {
  switch (comparison) {
    case Comparison::kEqual:
      return a == b;
    case Comparison::kDifferent:
      return a != b;
    case Comparison::kGreater:
      return a > b;
    case Comparison::kSmaller:
      return a < b;
    case Comparison::kGreaterOrEqual:
      return a >= b;
    case Comparison::kLessOrEqual:
      return a <= b;
    case Comparison::kUnknown:
      break;
  }
  return false;
}

// Field n (from 0) of text split at separator, found the way GetField finds
// it; empty past the last field.
std::string_view FieldAt(std::string_view text, std::string_view separator, int32_t n) {
  // In "Gold,is greater than,50" field 1 starts after the comma at position 4 and ends before the
  // next one. Text after a third comma is never read, so a value cannot contain a comma.
  size_t start = 0;
  for (int32_t i = 0; i < n; ++i) {
    const size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) return {};
    start = pos + separator.size();
  }
  const size_t end = text.find(separator, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  ToLowerInPlace(lowered);
  return lowered;
}

bool ItemClause(std::string_view op, std::string_view itemName) {
  // An unknown item or a missing player makes both operators false, so "doesn't possess" is not
  // simply the opposite of "possess".
  if (!QueryItemExists(itemName) || !QueryPlayerExists()) return false;
  if (op == "possess") return QueryPlayerCarriesItem(itemName);
  if (op == "doesn't possess") return !QueryPlayerCarriesItem(itemName);
  return false;
}

bool GlobalEntryClause(std::string_view op, std::string_view value) {
  const std::string entry = Lowered(GetGlobalEntryText());
  const std::string lowered = Lowered(value);
  if (op == "is equal to") return entry == lowered;
  if (op == "is different of") return entry != lowered;
  // Every other operator asks whether the entry occurs inside the value: the entry "swo" matches
  // the value "Sword". The empty entry is ruled out first because find would report it in any
  // text.
  return !entry.empty() && lowered.find(entry) != std::string::npos;
}

bool GlobalVariableClause(const GlobalVariable& variable, std::string_view op, std::string_view value) {
  const std::string expanded = ExpandText(value);
  const Comparison comparison = ParseComparison(op);
  // The clause's value, not the variable, decides the kind of comparison. A variable holding "10"
  // is greater than 9 as a number, though as text "10" would sort before "9".
  if (IsNumber(expanded)) {
    return Compare(comparison, ParseInteger(variable.value), ParseInteger(expanded));
  }
  // Both sides are lowered, so "Key" equals "KEY". The strings are named locals because the views
  // passed to Compare point into them.
  const std::string a = Lowered(variable.value);
  const std::string b = Lowered(expanded);
  return Compare(comparison, std::string_view(a), std::string_view(b));
}

bool ConditionNameClause(std::string_view subject, std::string_view op, std::string_view value) {
  // An unknown name reads as 0, so a misspelt subject still compares: it is equal to 0 and smaller
  // than 1.
  const int32_t a = GetConditionVariable(subject);
  const int32_t b = ParseInteger(ExpandText(value));
  return Compare(ParseComparison(op), a, b);
}

bool EvaluateClause(std::string_view clause) {
  const std::string_view subject = FieldAt(clause, ",", 0);
  const std::string_view op = FieldAt(clause, ",", 1);
  const std::string_view value = FieldAt(clause, ",", 2);
  // The order matters: "Item" and "Global Entry" are taken before any variable of that name, and a
  // declared variable called "Gold" hides the condition name "Gold".
  if (subject == "Item") return ItemClause(op, value);
  if (subject == "Global Entry") return GlobalEntryClause(op, value);
  if (const GlobalVariable* variable = FindGlobalVariable(subject)) return GlobalVariableClause(*variable, op, value);
  return ConditionNameClause(subject, op, value);
}

// The condition names that read a text variable's number.
struct ConditionAlias {
  std::string_view conditionName;
  std::string_view variableName;
};
// Left is the name as conditions write it, right the name GetVariableNumber is given. Names must
// match exactly, so "NaturalPro" has no form with a blank. The array size must follow the number
// of rows, as a larger size would add rows with empty names.
constexpr std::array<ConditionAlias, 24> kConditionAliases = {{
    {"Gold", "Gold"},
    {"Level", "Level"},
    {"Experience", "Experience"},
    {"Next Level Needed", "NextLevelNeeded"},
    {"Stamina Points", "StaminaPoints"},
    {"Max Stamina Points", "MaxStaminaPoints"},
    {"Magic Points", "MagicPoints"},
    {"Max Magic Points", "MaxMagicPoints"},
    {"Min Damage", "MinDamage"},
    {"Max Damage", "MaxDamage"},
    {"Special Damage", "SpecialDamage"},
    {"Perception", "Perception"},
    {"Strength", "Strength"},
    {"Dexterity", "Dexterity"},
    {"Vitality", "Vitality"},
    {"Wisdom", "Wisdom"},
    {"Karma", "Karma"},
    {"Luck", "Luck"},
    {"Speed", "Speed"},
    {"NaturalPro", "NaturalPro"},
    {"Fire Pro", "FirePro"},
    {"Cold Pro", "ColdPro"},
    {"Chemical Pro", "ChemicalPro"},
    {"Electrical Pro", "ElectricalPro"},
}};

}  // namespace

bool EvaluateCondition(std::string_view clauses, std::string_view joining) {
  // Only a wholly empty text is true; an empty clause between or after separators is false, as its
  // operator is unknown.
  if (clauses.empty()) return true;
  const bool orMode = ParseInteger(joining) != 0;
  bool result = false;
  // The first truth is taken as it is. Joining it to the initial false would make every AND
  // condition false.
  bool first = true;
  size_t start = 0;
  while (true) {
    const size_t end = clauses.find(kClauseSeparator, start);
    const std::string_view clause =
        clauses.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const bool truth = EvaluateClause(clause);
    if (first) {
      result = truth;
      first = false;
    } else {
      // There is no precedence, as one joining mode serves the whole text. The truths false, true,
      // true give false under AND and true under OR.
      result = orMode ? (result || truth) : (result && truth);
    }
    // The check comes after the clause is judged, so the last clause, which has no separator
    // behind it, still counts.
    if (end == std::string_view::npos) break;
    start = end + kClauseSeparator.size();
  }
  return result;
}

bool EvaluateCondition(const EventAction& condition) {
  return EvaluateCondition(condition.GetParameter(0), condition.GetParameter(1));
}

int32_t GetConditionVariable(std::string_view name) {
  if (name == "GameInProgress") return IsGameInProgress() ? 1 : 0;
  if (name == "EncounterInProgress") return IsEncounterInProgress() ? 1 : 0;
  if (name == "Game paused") return IsGamePaused() ? 1 : 0;
  // Without a main window the answer is 0, and the null test must stay ahead of the call.
  if (name == "Game fullscreen") return gMainWindow != nullptr && gMainWindow->IsFullscreen() ? 1 : 0;
  if (name == "Game loading") return QueryGameLoading() ? 1 : 0;
  if (name == "Camera locked") return QueryCameraLocked() ? 1 : 0;
  // Reached only by names that are not engine states; a name without an alias falls through to 0.
  for (const ConditionAlias& alias : kConditionAliases) {
    if (alias.conditionName == name) return GetVariableNumber(alias.variableName);
  }
  return 0;
}
