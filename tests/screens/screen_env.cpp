/*
 * Gives the screen tests their shared ground: screen layouts, shops registered from field tables,
 * and simulated mouse and key input. Actions and shops are encoded to bytes and read back through
 * the program's stream readers, so tests get objects built by that code. The input helpers set the
 * mouse or key state and step the dialog around it, so its state can be checked as soon as they
 * return. Tests put the layouts in place first, then build their records and the dialog on top.
 */
#include "tests/screens/screen_env.h"

#include "core/app/input_state.h"
#include "core/locations/shop_location.h"
#include "core/records/record_lists.h"
#include "core/script/action_table.h"
#include "presentation/dialogs/scrolling_list.h"
#include "presentation/dialogs/simple_controls.h"
#include "tests/fixtures/data_stream_fixtures.h"

// The dialogs' test helpers belong to their own program; this one builds
// them in too.
#include "tests/dialogs/dialog_env.cpp"  // NOLINT(bugprone-suspicious-include)

namespace screenstest {

// The action table decides how many parameters the type stores, so the list is padded with empty
// strings or cut to that count before it is encoded. A caller can then give just the leading ones.
EventAction ActionOf(const std::string& type, std::vector<std::string> parameters) {
  parameters.resize(GetActionParameterCount(GetActionTypeIndex(type)));
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildActionBytes(kqtest::ActionSpec{"", type, parameters}));
  return EventAction(*stream);
}

void ScreenTest::SetUp() {
  DialogEnv::SetUp();
  state_.Begin();
}

// Undoes SetUp in reverse, so the rule state ends while the dialog scene it began in is still up.
void ScreenTest::TearDown() {
  state_.End();
  DialogEnv::TearDown();
}

void ScreenTest::UseScreenLayouts(const std::vector<std::pair<int32_t, kqtest::LayoutSpec>>& more) {
  std::vector<kqtest::LayoutSpec> layouts(34);
  for (const int32_t index : {kqtest::kEventLayout, kqtest::kInventoryLayout, kqtest::kRaceLayout,
                              kqtest::kClassLayout, kqtest::kShopLayout, kqtest::kSheetLayout,
                              kqtest::kSpellLearnLayout, kqtest::kSpellBookLayout}) {
    const kqtest::ScreenSize size = kqtest::ScreenLayoutSize(index);
    layouts[static_cast<size_t>(index)] =
        kqtest::ScreenLayout(index, "screen " + std::to_string(size.width) + " " + std::to_string(size.height));
  }
  // Applied last, so a given layout replaces the standard one at its index. An index outside the
  // 34 slots, a negative one included, makes at() throw.
  for (const auto& [index, layout] : more) layouts.at(static_cast<size_t>(index)) = layout;
  UseLayouts(layouts);
}

ShopLocation* ScreenTest::AddShop(const std::string& name, const kqtest::LocationSpec& spec) {
  kqtest::LocationSpec shop = spec;
  // The kind is forced on a copy, whatever the caller's spec says. The cast below gives null if
  // the name is not found or is not a shop.
  shop.kind = 3;
  AddLocationFromStream(*kqtest::NamedStream(kqtest::BuildLocationBytes(shop), "Locations/Defs/" + name));
  return dynamic_cast<ShopLocation*>(FindLocationByName(name));
}

void ScreenTest::MouseOnControl(const Dialog& dialog, int32_t index) {
  const Control* control = dialog.GetControl(index);
  ASSERT_NE(control, nullptr);
  const IntRect r = control->GetRect();
  MouseAt(dialog.GetRect().x + r.x + r.width / 2, dialog.GetRect().y + r.y + r.height / 2);
}

void ScreenTest::ClickOn(Dialog& dialog, int32_t index) {
  MouseOnControl(dialog, index);
  StepOnce(dialog);
  AdvanceMs(200);
  Click();
  StepOnce(dialog);
}

void ScreenTest::ClickInside(Dialog& dialog, int32_t index, int32_t x, int32_t y) {
  const Control* control = dialog.GetControl(index);
  ASSERT_NE(control, nullptr);
  const IntRect r = control->GetRect();
  MouseAt(dialog.GetRect().x + r.x + x, dialog.GetRect().y + r.y + y);
  StepOnce(dialog);
  AdvanceMs(200);
  Click();
  StepOnce(dialog);
}

void ScreenTest::ClickRow(Dialog& dialog, int32_t index, int32_t row, int32_t x) {
  const auto* list = dynamic_cast<const ScrollingList*>(dialog.GetControl(index));
  ASSERT_NE(list, nullptr);
  // Aims at the middle of the row and takes off the scroll offset: with a pitch of 20 and an
  // offset of 10, row 2 gives y = 40 + 10 - 10 = 40.
  ClickInside(dialog, index, x, row * list->GetPitch() + list->GetPitch() / 2 - list->GetOffset());
}

void ScreenTest::DoubleClickRow(Dialog& dialog, int32_t index, int32_t row) {
  const auto* list = dynamic_cast<const ScrollingList*>(dialog.GetControl(index));
  ASSERT_NE(list, nullptr);
  const IntRect r = list->GetRect();
  MouseAt(dialog.GetRect().x + r.x + 60, dialog.GetRect().y + r.y + row * list->GetPitch() + list->GetPitch() / 2);
  StepOnce(dialog);
  AdvanceMs(200);
  DoubleClick();
  StepOnce(dialog);
}

void ScreenTest::Tap(Dialog& dialog, int32_t key) {
  AdvanceMs(250);
  Hold(key, true);
  StepOnce(dialog);
  Hold(key, false);
  StepOnce(dialog);
}

std::string ScreenTest::LabelText(const Dialog& dialog, int32_t index) {
  if (const auto* label = dynamic_cast<const TextLabel*>(dialog.GetControl(index))) return label->GetText();
  if (const auto* button = dynamic_cast<const TextButton*>(dialog.GetControl(index))) return button->GetText();
  return "<none>";
}

// Also false for a missing control or one that cannot be clicked, so a false result alone does not
// prove that a button is there.
bool ScreenTest::IsEnabled(const Dialog& dialog, int32_t index) {
  const auto* button = dynamic_cast<const ClickableControl*>(dialog.GetControl(index));
  return button != nullptr && button->IsEnabled();
}

}  // namespace screenstest
