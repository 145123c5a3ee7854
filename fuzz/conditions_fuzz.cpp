// Feeds scenario texts to the text expansion and to the condition evaluator.
// The input is read as lines: declared global variables ("name=value"
// separated by "|"), the global entry text, the condition's clauses, its
// joining text, then the text to expand (the rest, newlines included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/script/actual_position.h"
#include "core/script/conditions.h"
#include "core/script/global_variables.h"
#include "core/script/text_expansion.h"

namespace {

std::string_view TakeLine(std::string_view& input) {
  const size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return line;
}

void DeclareVariables(std::string_view line) {
  constexpr size_t kMaxVariables = 64;
  while (!line.empty() && gGlobalVariables.size() < kMaxVariables) {
    const size_t bar = line.find('|');
    const std::string_view entry = line.substr(0, bar);
    line = bar == std::string_view::npos ? std::string_view() : line.substr(bar + 1);
    const size_t equals = entry.find('=');
    auto variable = std::make_unique<GlobalVariable>();
    variable->name = std::string(entry.substr(0, equals));
    if (equals != std::string_view::npos) variable->value = std::string(entry.substr(equals + 1));
    gGlobalVariables.push_back(std::move(variable));
    ++gGlobalVariableCount;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 16)) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  DeclareVariables(TakeLine(input));
  SetGlobalEntryText(TakeLine(input));
  const std::string_view clauses = TakeLine(input);
  const std::string_view joining = TakeLine(input);

  std::string expanded;
  ExpandText(expanded, input);
  // A text without a marker is copied as it is.
  if (input.find("&&") == std::string_view::npos && expanded != input) std::abort();
  // Expanding in place gives the same text.
  std::string inPlace(input);
  ExpandText(inPlace, inPlace);
  if (inPlace != expanded) std::abort();

  EvaluateCondition(clauses, joining);
  EvaluateCondition(input, joining);

  ClearGlobalVariables();
  gActualPositionStack.clear();
  return 0;
}
