/*
 * Fills a scenario description in memory and returns it by value: one menu entry carrying the
 * caller's event name, two dialog layouts at fixed indices, and a folder with a generated picture
 * for each.
 */
#include "tests/script/dialog_scenario.h"

#include "tests/fixtures/scenario_builder.h"

namespace kqtest {

namespace {
constexpr int32_t kEventLayout = 1;
constexpr int32_t kQuestionLayout = 22;
}  // namespace

HarnessScenario DialogScenario(const std::string& helpEvent) {
  HarnessScenario scenario;
  scenario.config.menus[0] = MenuListSpec{"", {{"Run", helpEvent}}};
  scenario.config.layouts[kEventLayout] = LayoutSpec{
      "event",
      {{"text", 10, 10, 280, 60}, {"one", 80, 10, 90, 20}, {"two", 80, 105, 90, 20}, {"three", 80, 200, 90, 20},
       {"journal", 110, 10, 20, 20}}};
  scenario.config.layouts[kQuestionLayout] =
      LayoutSpec{"ask", {{"prompt", 10, 10, 280, 20}, {"answer", 40, 10, 200, 20}, {"ok", 80, 200, 60, 24}}};
  // The member names follow the layouts' names, ask and event, so renaming one side means renaming
  // the other.
  scenario.folders.push_back(
      FolderSpec{"pictures",
                 {MemberSpec{"ask.bmp", BuildDialogPicture(300, 120, {190, 190, 200}, {40, 40, 60})},
                  MemberSpec{"event.bmp", BuildDialogPicture(300, 140, {200, 190, 170}, {60, 40, 30})}}});
  return scenario;
}

}  // namespace kqtest
