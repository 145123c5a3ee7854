// Scenario variables in dialog texts, and the "Game loading" condition.
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/script/conditions.h"
#include "core/script/game_queries.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/progress_dialog.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/text_field.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/fixtures/no_host_events.h"

namespace dialogtest {
namespace {

class DialogTextTest : public DialogEnv {};

// Copies the current queries and replaces just two of them, so the others answer as before. Gold
// reads 250 and other player values read 0, so a 250 in a text shows that the name was looked up
// as gold.
GameQueries PlayerWithGold() {
  GameQueries queries = gGameQueries;
  queries.playerExists = [] { return true; };
  queries.playerValue = [](PlayerValue value) { return value == PlayerValue::kGold ? 250 : 0; };
  return queries;
}

TEST_F(DialogTextTest, TextsShowTheValuesOfTheirVariablesWhenSet) {
  ScopedGameQueries player(PlayerWithGold());
  TextLabel label(IntRect{0, 0, 100, 20});
  label.SetText("&&Gold pieces");
  EXPECT_EQ(label.GetText(), "250 pieces");
  TextButton button(IntRect{0, 0, 100, 20});
  button.SetText("Pay &&Gold");
  EXPECT_EQ(button.GetText(), "Pay 250");
  ListBox list(IntRect{0, 0, 100, 60});
  list.AddItem(nullptr, "&&Gold", false, ListMerge::kMerge);
  // Both adds come out as the same text, so kMerge leaves a single row. Its count is still 1 after
  // the second add, not 2.
  list.AddItem(nullptr, "&&Gold", false, ListMerge::kMerge);
  ASSERT_EQ(list.GetItems().size(), 1u);
  EXPECT_EQ(list.GetItems()[0].text, "250");
  EXPECT_EQ(list.GetItems()[0].count, 1);
  // A field shows the value while the typed text keeps the name.
  EnableTextInput(true);
  TextField field(IntRect{0, 0, 100, 20});
  field.SetText("&&Gold");
  EXPECT_EQ(field.GetText(), "250");
  std::string typed;
  GetTypedText(typed, false);
  EXPECT_EQ(typed, "&&Gold");
  EnableTextInput(false);
}

TEST_F(DialogTextTest, GameLoadingHoldsOnlyWhileAProgressDialogIsSet) {
  SetMessageSource(kqtest::NoHostEvents());
  UseLayout(15, kqtest::LayoutSpec{"bar 300 60", {{"bar", 10, 10, 201, 12}, {"title", 30, 10, 200, 20}}});
  EXPECT_EQ(GetConditionVariable("Game loading"), 0);
  {
    ProgressDialog dialog;
    // Building a progress dialog is not enough to make the condition hold; it turns 1 only after
    // SetProgressDialog.
    EXPECT_EQ(GetConditionVariable("Game loading"), 0);
    SetProgressDialog(&dialog);
    EXPECT_EQ(GetConditionVariable("Game loading"), 1);
  }
  // The dialog was destroyed at the end of the block while still set. Nothing here unsets it by
  // hand, so the return to 0 has to come from its destruction.
  EXPECT_EQ(GetConditionVariable("Game loading"), 0);
  ResetMessageSource();
}

}  // namespace
}  // namespace dialogtest
