/*
 * Drives message boxes from a script of answers and reads back the record the host keeps of each
 * box asked. Script and record belong to the host, not to the fixture, so each test sets its
 * script before the first box.
 */
#include <gtest/gtest.h>

#include "host/host_message_box.h"

namespace {

using host::MessageBoxAnswer;
using host::MessageBoxKind;

class HostMessageBoxTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so no test inherits another's script. Clearing differs from
  // setting an empty script, which still answers every box with its default.
  void TearDown() override { host::ClearScriptedMessageBoxAnswers(); }
};

TEST_F(HostMessageBoxTest, ScriptedAnswersAreGivenInOrderAndRecorded) {
  host::SetScriptedMessageBoxAnswers({MessageBoxAnswer::kNo, MessageBoxAnswer::kYes});
  EXPECT_EQ(host::ShowMessageBox(MessageBoxKind::kYesNo, "Quest", "Do you want to play this game in fullscreen mode?"),
            MessageBoxAnswer::kNo);
  EXPECT_EQ(host::ShowMessageBox(MessageBoxKind::kYesNoWarning, "Quest", "Replace?"), MessageBoxAnswer::kYes);
  const auto& asked = host::AskedMessageBoxes();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, MessageBoxKind::kYesNo);
  EXPECT_EQ(asked[0].title, "Quest");
  EXPECT_EQ(asked[0].text, "Do you want to play this game in fullscreen mode?");
  EXPECT_EQ(asked[1].kind, MessageBoxKind::kYesNoWarning);
}

TEST_F(HostMessageBoxTest, UsedUpOrUnfittingAnswersGiveTheDefaultButton) {
  host::SetScriptedMessageBoxAnswers({MessageBoxAnswer::kYes, MessageBoxAnswer::kOk});
  // Yes does not fit an OK box; OK does not fit a Yes/No box.
  EXPECT_EQ(host::ShowMessageBox(MessageBoxKind::kOk, "Error", "Cannot load the game."), MessageBoxAnswer::kOk);
  EXPECT_EQ(host::ShowMessageBox(MessageBoxKind::kYesNo, "t", "x"), MessageBoxAnswer::kYes);
  // Two answers cannot cover four boxes, so defaults decide here: No for the warning kind, Yes for
  // plain kYesNo.
  EXPECT_EQ(host::ShowMessageBox(MessageBoxKind::kYesNoWarning, "t", "x"), MessageBoxAnswer::kNo);
  EXPECT_EQ(host::ShowMessageBox(MessageBoxKind::kYesNo, "t", "x"), MessageBoxAnswer::kYes);
  // Boxes answered by default are recorded too.
  EXPECT_EQ(host::AskedMessageBoxes().size(), 4u);
  // A new script starts a new record.
  host::SetScriptedMessageBoxAnswers({});
  EXPECT_TRUE(host::AskedMessageBoxes().empty());
}

}  // namespace
