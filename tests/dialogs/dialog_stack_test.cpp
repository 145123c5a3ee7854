/*
 * Checks which open dialogs step and which draw when several are stacked. Each test dialog appends
 * its name and an 's' or 'd' to one shared string, so that string shows both which calls ran and
 * in what order. Each table row builds its stack by constructing dialogs, steps once, draws once
 * and compares: "AB" must give "BsAdBd", one step for the newest, then both drawn oldest first.
 */
#include "presentation/dialogs/dialog_stack.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "tests/dialogs/dialog_env.h"

namespace dialogtest {
namespace {

std::string gCalls;

// A dialog that notes its steps and draws as "<name>s" and "<name>d".
class NotingDialog : public Dialog {
 public:
  NotingDialog(char name, bool isRunning) : Dialog(11, {}, DialogPicturePool::kCurrent), name_(name) {
    running_ = isRunning;
  }
  void Step() override { gCalls += std::string{name_, 's'}; }
  void Draw() override { gCalls += std::string{name_, 'd'}; }

 private:
  char name_;
};

class DialogStackTest : public DialogEnv {};

TEST_F(DialogStackTest, OnlyTheTopStepsAndOnlyRunningDialogsDraw) {
  UseLayout(11, {"about 100 80", {}});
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
    std::vector<std::unique_ptr<NotingDialog>> dialogs;
    for (const char c : row.stack) {
      // The letter's case only sets the running flag: 'b' becomes a closed dialog named B, so a
      // wrong call on it would show as "Bs" or "Bd".
      dialogs.push_back(std::make_unique<NotingDialog>(static_cast<char>(std::toupper(c)), std::isupper(c) != 0));
    }
    gCalls.clear();
    EXPECT_EQ(StepTopDialog(), row.stepped) << row.name;
    DrawOpenDialogs();
    EXPECT_EQ(gCalls, row.calls) << row.name;
    while (!dialogs.empty()) dialogs.pop_back();
  }
}

}  // namespace
}  // namespace dialogtest
