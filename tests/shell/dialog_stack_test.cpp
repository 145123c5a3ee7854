/*
 * Checks which dialogs on the global stack are stepped and drawn. Each row's string builds a stack
 * of dialogs that append to gCalls, so comparing one text proves both which calls came and their
 * order: "AB" gives "BsAdBd", the top stepped first, then drawing from the oldest up.
 */
#include "presentation/dialogs/dialog_stack.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

std::string gCalls;

// A dialog that notes its steps and draws as "<name>s" and "<name>d".
class NotingDialog : public Dialog {
 public:
  NotingDialog(char name, bool isRunning) : name_(name) { running = isRunning; }
  void Step() override { gCalls += std::string{name_, 's'}; }
  void Draw() override { gCalls += std::string{name_, 'd'}; }

 private:
  char name_;
};

TEST(DialogStack, OnlyTheTopStepsAndOnlyRunningDialogsDraw) {
  struct Row {
    const char* name;
    std::string stack;  // oldest first; upper case runs, lower case is closed
    bool stepped;
    std::string calls;
  };
  const Row rows[] = {
      {"no dialog", "", false, ""},
      {"the top dialog steps", "AB", true, "BsAdBd"},
      {"a closed top is not stepped and hides nothing below", "Ab", true, "Ad"},
      {"closed dialogs are not drawn", "aBc", true, "Bd"},
  };
  for (const Row& row : rows) {
    std::vector<NotingDialog> dialogs;
    // The stack holds pointers into this vector. Without the reserve, growing could move the
    // dialogs; the stack is also cleared before the vector goes out of scope.
    dialogs.reserve(row.stack.size());
    for (const char c : row.stack) dialogs.emplace_back(static_cast<char>(std::toupper(c)), std::isupper(c) != 0);
    gDialogStack.clear();
    for (NotingDialog& d : dialogs) gDialogStack.push_back(&d);
    gCalls.clear();
    EXPECT_EQ(StepTopDialog(), row.stepped) << row.name;
    DrawOpenDialogs();
    EXPECT_EQ(gCalls, row.calls) << row.name;
    gDialogStack.clear();
  }
}

}  // namespace
