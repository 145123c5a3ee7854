// Keyboard and mouse focus through the dialog's focus groups.
#include <iterator>
#include <string>

#include "core/app/input_state.h"
#include "presentation/dialogs/framed_button.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/dialogs/dialog_test_support.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

// Six buttons in a row, 40 pixels apart; the last is outside every group.
LayoutSpec Row6() {
  LayoutSpec layout{"dlg 300 200", {}};
  for (int16_t i = 0; i < 6; ++i) layout.areas.push_back({"b", 10, int16_t(10 + 40 * i), 30, 20});
  return layout;
}

class FocusTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    UseLayout(1, Row6());
    dialog = std::make_unique<ProbeDialog>(1, std::vector<int32_t>(6, kControlFramedButton));
    for (int32_t i = 0; i < 6; ++i) Button(i)->SetTitle("B");
    // Groups {0, 1, 2}, {3}, {4}; 1 and 4 disabled.
    Button(1)->SetEnabled(false);
    Button(4)->SetEnabled(false);
    dialog->BeginFocusGroup();
    for (int32_t i : {0, 1, 2}) dialog->AddToFocusGroup(i);
    dialog->BeginFocusGroup();
    dialog->AddToFocusGroup(3);
    dialog->BeginFocusGroup();
    dialog->AddToFocusGroup(4);
    dialog->FocusFirstControl();
    MouseAt(0, 0);
    Frame();
    Frame();
  }
  void TearDown() override {
    dialog.reset();
    DialogEnv::TearDown();
  }
  FramedButton* Button(int32_t i) { return dynamic_cast<FramedButton*>(dialog->GetControl(i)); }
  int32_t Focused() {
    for (int32_t i = 0; i < 6; ++i) {
      if (dialog->GetControl(i) == dialog->GetFocusedControl()) return i;
    }
    return -1;
  }
  void Tap(int32_t key) {
    AdvanceMs(151);
    Hold(key, true);
    StepOnce(*dialog);
    Hold(key, false);
  }
  std::unique_ptr<ProbeDialog> dialog;
};

TEST_F(FocusTest, KeysMoveThroughActiveMembersAndWrap) {
  EXPECT_EQ(Focused(), 0);
  struct Row {
    int32_t key;
    int32_t focused;
  };
  const Row rows[] = {
      {kKeyDown, 2},    // past the disabled member
      {kKeyPad2, 0},    // wraps
      {kKeyUp, 2},      // wraps backwards
      {kKeyPad8, 0},
      {kKeyTab, 3},     // next group
      {kKeyRight, 0},   // group 2 has no active member: on to group 0
      {kKeyLeft, 3},    // backwards past group 2
      {kKeyPad4, 0},
      {kKeyPad6, 3},
      {kKeyDown, 3},    // a one-member group keeps its member
  };
  for (const Row& row : rows) {
    Tap(row.key);
    EXPECT_EQ(Focused(), row.focused) << row.key;
    EXPECT_TRUE(dialog->GetControl(row.focused)->IsFocused());
  }
  EXPECT_NE(dialog->log.find("-0 +2"), std::string::npos);
}

// A held key moves the focus on its press and once per desktop repeat, never
// from being held alone, however long the steps take.
TEST_F(FocusTest, AHeldKeyMovesOnItsPressAndOnEachRepeatOnly) {
  enum Message { kNone, kPress, kRepeat, kRepeatTwice };
  const struct {
    Message message;
    double waitMs;
    int32_t focused;
  } steps[] = {
      {kPress, 0, 2},   {kNone, 151, 2},  {kNone, 1000, 2},      {kRepeat, 1, 0},
      {kNone, 400, 0},  {kRepeat, 33, 2}, {kRepeatTwice, 33, 0}, {kNone, 33, 0},
  };
  const int32_t vk = VirtualKeyOf(kKeyDown);
  for (size_t i = 0; i < std::size(steps); ++i) {
    AdvanceMs(steps[i].waitMs);
    if (steps[i].message == kPress) OnKeyMessage(vk, KeyMessage::kPress);
    if (steps[i].message != kNone && steps[i].message != kPress) OnKeyMessage(vk, KeyMessage::kRepeat);
    // Two repeats in one step move once: the step sees that the key repeated.
    if (steps[i].message == kRepeatTwice) OnKeyMessage(vk, KeyMessage::kRepeat);
    StepOnce(*dialog);
    EXPECT_EQ(Focused(), steps[i].focused) << i;
  }
  Hold(kKeyDown, false);
}

TEST_F(FocusTest, TabWithOneGroupWhoseOnlyActiveMemberIsFocusedStays) {
  UseLayout(2, Row6());
  ProbeDialog single(2, {kControlFramedButton, kControlFramedButton});
  dynamic_cast<FramedButton*>(single.GetControl(1))->SetEnabled(false);
  single.BeginFocusGroup();
  single.AddToFocusGroup(0);
  single.AddToFocusGroup(1);
  single.FocusFirstControl();
  AdvanceMs(151);
  Hold(kKeyTab, true);
  StepOnce(single);
  Hold(kKeyTab, false);
  EXPECT_EQ(single.GetFocusedControl(), single.GetControl(0));
}

TEST_F(FocusTest, TheMouseFocusesMembersAndLeavesControlsOutsideGroupsOnlyWhileMoving) {
  const IntRect d = dialog->GetRect();
  MouseAt(d.x + 10 + 40 * 2 + 5, d.y + 15);
  StepOnce(*dialog);
  EXPECT_EQ(Focused(), 2);
  EXPECT_TRUE(dialog->GetControl(2)->IsHovered());
  // Onto the button of no group: focused while the mouse moves over it.
  MouseAt(d.x + 10 + 40 * 5 + 5, d.y + 15);
  StepOnce(*dialog);
  EXPECT_TRUE(dialog->GetControl(5)->IsFocused());
  EXPECT_TRUE(dialog->GetControl(2)->IsFocused());  // the member keeps the keyboard focus
  StepOnce(*dialog);
  EXPECT_FALSE(dialog->GetControl(5)->IsFocused());
  EXPECT_TRUE(dialog->GetControl(5)->IsHovered());
  // A disabled member under the mouse takes nothing.
  MouseAt(d.x + 10 + 40 + 5, d.y + 15);
  StepOnce(*dialog);
  EXPECT_EQ(Focused(), 2);
  EXPECT_FALSE(dialog->GetControl(1)->IsFocused());
}

TEST_F(FocusTest, AButtonDisabledWhileFocusedHandsTheFocusOnInTheSameStep) {
  AdvanceMs(151);
  Hold(kKeyTab, true);
  StepOnce(*dialog);
  Hold(kKeyTab, false);
  ASSERT_EQ(Focused(), 3);
  Button(3)->SetEnabled(false);
  StepOnce(*dialog);
  EXPECT_EQ(Focused(), 0);
  EXPECT_TRUE(Button(0)->IsFocused());
  EXPECT_FALSE(Button(3)->IsFocused());
  // With no active member left the last one keeps its flag.
  Button(0)->SetEnabled(false);
  Button(2)->SetEnabled(false);
  StepOnce(*dialog);
  EXPECT_TRUE(Button(0)->IsFocused());
}

TEST_F(FocusTest, ReturnOnTheFocusedButtonRunsItsCommand) {
  Button(0)->SetCommand(kCommandClose);
  AdvanceMs(10);
  Hold(kKeyReturn, true);
  StepOnce(*dialog);
  Hold(kKeyReturn, false);
  EXPECT_FALSE(dialog->IsRunning());
  EXPECT_EQ(dialog->closes, 1);
}

}  // namespace
}  // namespace dialogtest
