#pragma once
// The game screens under test: the dialogs' headless scene and hand-moved
// clock, the screens' layouts (pictures made from their names), registered
// records made from field tables, and a player in a game in progress.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/rules/character.h"
#include "core/script/event_action.h"
#include "presentation/dialogs/dialog.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/screen_layouts.h"
#include "tests/fixtures/rule_records.h"

class ShopLocation;

namespace screenstest {

using dialogtest::AdvanceMs;

// An action of that type and parameters, read from its stored bytes.
EventAction ActionOf(const std::string& type, std::vector<std::string> parameters);

class ScreenTest : public dialogtest::DialogEnv {
 protected:
  explicit ScreenTest(dialogtest::Fonts fonts = dialogtest::Fonts::kFixed) : DialogEnv(fonts) {}
  void SetUp() override;
  void TearDown() override;

  // Every screen's layout, its picture "screen w h", and the layouts given
  // besides at their indices.
  void UseScreenLayouts(const std::vector<std::pair<int32_t, kqtest::LayoutSpec>>& more = {});
  // A player in a game in progress with plain values (as the rules' tests),
  // keeping the protections it rolled (the golden frames show them).
  Character& MakePlayer() { return kqtest::MakePlainPlayer(kqtest::RolledProtections::kKept); }

  // A registered shop location made from the table.
  static ShopLocation* AddShop(const std::string& name, const kqtest::LocationSpec& spec);

  // The centre of control i in screen coordinates.
  static void MouseOnControl(const Dialog& dialog, int32_t index);
  // A click on control i: the mouse goes there (one step to settle the
  // hover), then the click is stepped.
  static void ClickOn(Dialog& dialog, int32_t index);
  // A click at (x, y) inside control i (its own coordinates).
  static void ClickInside(Dialog& dialog, int32_t index, int32_t x, int32_t y);
  // A click on row r of the list or check list i, at x from its left edge
  // (a check list's box lies at 10).
  static void ClickRow(Dialog& dialog, int32_t index, int32_t row, int32_t x = 60);
  static void DoubleClickRow(Dialog& dialog, int32_t index, int32_t row);
  // A key pressed for one step and released the next.
  static void Tap(Dialog& dialog, int32_t key);
  static std::string LabelText(const Dialog& dialog, int32_t index);
  static bool IsEnabled(const Dialog& dialog, int32_t index);

 private:
  kqtest::RuleState state_;
};

}  // namespace screenstest
