// The dialog base: closing rules, command dispatch, layers and the stack,
// missing pictures and areas, the input delay and the modal loop.
#include <memory>

#include "core/app/frame_clock.h"
#include "core/app/main_loop.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "host/host_message_box.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/dialogs/dialog_test_support.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

// A 300 x 200 picture, centred at (170, 140), with three areas.
LayoutSpec Plain() { return {"dlg 300 200", {{"a", 10, 10, 80, 20}, {"b", 40, 10, 80, 20}, {"c", 150, 250, 100, 40}}}; }

class DialogFrameworkTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    // Slot 1 is what nearly all tests below open; a test that needs other areas loads its own
    // table over it.
    UseLayout(1, Plain());
  }
};

// Covers three conditions for closing: the key must go down after the dialog was made, no control
// may have handled the step, and Return or a click closes just a dialog without controls. The
// result is tested as a bit, so "not handled" joined with another bit still closes, while 0 or the
// other bit alone does not.
TEST_F(DialogFrameworkTest, ClosingKeysActOnlyWhenUnhandledAndPressedAfterBeingUp) {
  enum Input { kEscape, kReturn, kTab, kClick };
  struct Row {
    const char* name;
    bool withControl;
    Input input;
    bool upFirst;      // a step with the key up before it goes down
    int32_t idleResult;  // the control's last result (-1: the base's)
    bool closes;
  };
  const Row rows[] = {
      {"no controls: Escape", false, kEscape, true, -1, true},
      {"no controls: Return", false, kReturn, true, -1, true},
      {"no controls: a click", false, kClick, true, -1, true},
      {"no controls: Tab does not", false, kTab, true, -1, false},
      {"controls: Escape", true, kEscape, true, -1, true},
      {"controls: Return does not", true, kReturn, true, -1, false},
      {"controls: a click does not", true, kClick, true, -1, false},
      {"Escape held since the dialog opened", false, kEscape, false, -1, false},
      {"the last control handled the step", true, kEscape, true, 0, false},
      {"the last control asked for its clicks cleared only", true, kEscape, true, kResultClearClicks, false},
      {"not handled plus more bits", true, kEscape, true, kResultNotHandled | kResultClearClicks, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Held since before the dialog was made: no press of the dialog's.
    if (!row.upFirst && row.input != kClick) Hold(kKeyEscape, true);
    // Made after the early Hold above, so in the "held since the dialog opened" row the key is
    // already down when the dialog starts.
    ProbeDialog dialog(1, row.withControl ? std::vector<int32_t>{kControlLabel} : std::vector<int32_t>{});
    dialog.forcedIdle = row.idleResult;
    // A click row ends up with Tab here. That key is then never pressed, and releasing it at the
    // end of the row changes nothing.
    const int32_t key = row.input == kEscape ? kKeyEscape : row.input == kReturn ? kKeyReturn : kKeyTab;
    if (row.upFirst) StepOnce(dialog);
    if (row.input == kClick) {
      Click();
    } else if (!row.upFirst) {
      // A repeat message for a key already down must not count as a new press, or the dialog would
      // close by itself.
      OnKeyMessage(VirtualKeyOf(key), KeyMessage::kRepeat);  // still held: the desktop repeats it
    } else {
      Hold(key, true);
    }
    StepOnce(dialog);
    EXPECT_EQ(!dialog.IsRunning(), row.closes);
    EXPECT_EQ(dialog.closes, row.closes ? 1 : 0);
    Hold(key, false);
  }
}

// Follows one dialog through the whole sequence. Held and repeating, Escape does nothing; its
// release does nothing either; the next press closes. This keeps the key press that opened a
// dialog from closing it at once.
TEST_F(DialogFrameworkTest, AKeyHeldThroughTheOpeningClosesAfterItIsPressedAgain) {
  Hold(kKeyEscape, true);
  ProbeDialog dialog(1, {});
  StepOnce(dialog);
  OnKeyMessage(VirtualKeyOf(kKeyEscape), KeyMessage::kRepeat);  // the desktop's repeat
  StepOnce(dialog);
  EXPECT_TRUE(dialog.IsRunning());
  Hold(kKeyEscape, false);
  StepOnce(dialog);
  EXPECT_TRUE(dialog.IsRunning());
  Hold(kKeyEscape, true);
  StepOnce(dialog);
  EXPECT_FALSE(dialog.IsRunning());
}

// Handlers that note their names and answer distinct bits.
class DispatchDialog : public ProbeDialog {
 public:
  DispatchDialog() : ProbeDialog(1, {}) {}
  int32_t OnListClick(int32_t i) override { return Note("listClick", i, 64); }
  int32_t OnListSelectionMoved(int32_t i) override { return Note("listMoved", i, 128); }
  int32_t OnListActivate(int32_t i) override { return Note("listActivate", i, 256); }
  int32_t OnCheckListClick(int32_t i) override { return Note("checkClick", i, 512); }
  int32_t OnCheckListHighlightMoved(int32_t i) override { return Note("checkMoved", i, 1024); }
  int32_t OnCheckListActivate(int32_t i) override { return Note("checkActivate", i, 2048); }
  int32_t OnCheckListToggle(int32_t i, bool on) override { return Note(on ? "toggleOn" : "toggleOff", i, 4096); }
  // Notes the call without running the base Close, so the dialog keeps running and one instance
  // can serve all the rows.
  int32_t Close() override { return Note("close", -1, 3); }
  int32_t Note(const char* what, int32_t i, int32_t bits) {
    calls += std::string(what) + (i >= 0 ? std::to_string(i) : "") + " ";
    return bits;
  }
  std::string calls;
};

// Codes without a handler (0, 2, 13 and 99) answer 8 and call nothing. Codes 11 and 12 run two
// handlers, the toggle before the activation, and join the answers: 4096 | 2048 = 6144. The
// handlers return distinct bits so that a lost or doubled answer shows in the sum.
TEST_F(DialogFrameworkTest, CommandCodesReachTheirHandlers) {
  struct Row {
    int32_t code;
    const char* calls;
    int32_t result;
  };
  const Row rows[] = {
      {0, "", 8},
      {1, "close ", 3},
      {2, "", 8},
      {3, "listClick5 ", 64},
      {4, "listMoved5 ", 128},
      {5, "listActivate5 ", 256},
      {6, "checkClick5 ", 512},
      {7, "toggleOn5 ", 4096},
      {8, "toggleOff5 ", 4096},
      {9, "checkMoved5 ", 1024},
      {10, "checkActivate5 ", 2048},
      {11, "toggleOn5 checkActivate5 ", 4096 | 2048},
      {12, "toggleOff5 checkActivate5 ", 4096 | 2048},
      {13, "", 8},
      {99, "", 8},
  };
  DispatchDialog dialog;
  for (const Row& row : rows) {
    dialog.calls.clear();
    EXPECT_EQ(dialog.HandleEvent(5, row.code), row.result) << row.code;
    EXPECT_EQ(dialog.calls, row.calls) << row.code;
  }
}

// Moving a selection or highlight answers 0, while clicks, activations and toggles answer 1. A
// dialog that overrides none of these handlers gives the framework exactly these answers.
TEST_F(DialogFrameworkTest, TheBaseHandlersAnswerAsTheFrameworkExpects) {
  ProbeDialog dialog(1, {});
  EXPECT_EQ(dialog.OnListClick(0), 1);
  EXPECT_EQ(dialog.OnListSelectionMoved(0), 0);
  EXPECT_EQ(dialog.OnListActivate(0), 1);
  EXPECT_EQ(dialog.OnCheckListClick(0), 1);
  EXPECT_EQ(dialog.OnCheckListHighlightMoved(0), 0);
  EXPECT_EQ(dialog.OnCheckListActivate(0), 1);
  EXPECT_EQ(dialog.OnCheckListToggle(0, true), 1);
  // The qualified name calls the base version directly, whether or not ProbeDialog overrides it.
  EXPECT_EQ(dialog.Dialog::FocusChanged(0, true), 0);
  // Comes last because it stops the dialog: 3 is the answer and IsRunning turns false as a side
  // effect.
  EXPECT_EQ(dialog.Dialog::Close(), 3);
  EXPECT_FALSE(dialog.IsRunning());
}

// Shows what each result bit does to the rest of the step. Both "end pass" and "stop" keep the
// second control from being tracked, but stop also leaves the click standing unless the clear bit
// is added. A plain 0 lets the pass finish and the click is gone afterwards. The reset bit drops
// new presses without ending the pass.
TEST_F(DialogFrameworkTest, ResultBitsActOnTheStep) {
  ProbeDialog dialog(1, {kControlLabel, kControlLabel});
  RecordingControl* first = dialog.Record(0);
  RecordingControl* second = dialog.Record(1);
  struct Row {
    int32_t result;
    bool secondTracked;
    bool clickKept;
    bool pressesDropped;
  };
  const Row rows[] = {
      {0, true, false, false},
      {kResultEndPass, false, false, false},
      {kResultStop, false, true, false},
      {kResultStop | kResultClearClicks, false, false, false},
      {kResultResetInput, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    first->tracks.clear();
    second->tracks.clear();
    dialog.forcedIdle = row.result;
    Hold('a', true);
    Frame();
    Click();
    // Step is called directly because StepOnce would take a second snapshot, in which 'a' would be
    // held but no longer newly pressed.
    dialog.Step();
    EXPECT_EQ(first->tracks.size(), 1u);
    EXPECT_EQ(second->tracks.size(), row.secondTracked ? 1u : 0u);
    EXPECT_EQ(WasClicked(), row.clickKept);
    // A reset drops the presses; the key stays held.
    EXPECT_EQ(WasKeyPressed('a'), !row.pressesDropped);
    EXPECT_EQ(IsKeyDownIn(gKeysLive, 'a'), 1);
    Hold('a', false);
    // The stop row leaves its click standing, so it is removed by hand before the next row.
    ClearClick();
  }
  // The scene's current layer comes back however the step ended.
  EXPECT_TRUE(scene.layerStack.empty());
}

TEST_F(DialogFrameworkTest, TheDialogIsCentredOnItsPictureWithLayersInOrder) {
  const size_t layersBefore = scene.GetLayers().size();
  ProbeDialog dialog(1, {kControlLabel, kControlList});
  EXPECT_EQ(dialog.GetRect(), (IntRect{170, 140, 300, 200}));
  EXPECT_TRUE(dialog.IsRunning());
  ASSERT_EQ(gDialogStack.back(), &dialog);
  // The backdrop, the background, the control layer and the list's own.
  ASSERT_EQ(scene.GetLayers().size(), layersBefore + 4);
  // New layers go to the end of the list, so walking backwards meets the list's own layer first,
  // then the control layer, then the background.
  auto it = scene.GetLayers().rbegin();
  Layer* list = scene.GetLayer(dialog.GetControl(1)->GetLayer());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(it->get(), list);
  // Areas in the layout are given as top, left, width, height. Area b is {40, 10, 80, 20}, so with
  // the dialog at (170, 140) the list lies at x = 170 + 10 = 180 and y = 140 + 40 = 180.
  EXPECT_EQ(list->rect, (IntRect{180, 180, 80, 20}));
  EXPECT_EQ((++it)->get(), scene.GetLayer(dialog.GetControlLayer()));
  EXPECT_EQ((++it)->get(), scene.GetLayer(dialog.GetBackgroundLayer()));
  EXPECT_EQ(scene.GetLayer(dialog.GetBackgroundLayer())->GetSprites().size(), 1u);
  // With two controls the valid indexes are 0 and 1; anything outside gives null instead of
  // reading past the end.
  EXPECT_EQ(dialog.GetControl(2), nullptr);
  EXPECT_EQ(dialog.GetControl(-1), nullptr);
  EXPECT_TRUE(GetDialogOpenedFlag());
}

// Both dialogs are held by pointer so the test decides when each goes. They must go in reverse
// order of opening, since each pushes one pacing entry and one backdrop level, and closing takes
// the newest off.
TEST_F(DialogFrameworkTest, NestedDialogsUndoBackdropAndPacingInReverse) {
  const size_t pacing = gFramePacingStack.size();
  const size_t layers = scene.GetLayers().size();
  auto outer = std::make_unique<ProbeDialog>(1, std::vector<int32_t>{kControlList});
  EXPECT_EQ(scene.backdropDepth, 1);
  EXPECT_EQ(gFramePacingStack.size(), pacing + 1);
  // While a dialog is open the top pacing entry is 0.
  EXPECT_EQ(gFramePacingStack.back(), 0);
  auto inner = std::make_unique<ProbeDialog>(1, std::vector<int32_t>{});
  EXPECT_EQ(scene.backdropDepth, 2);
  EXPECT_EQ(gFramePacingStack.size(), pacing + 2);
  inner.reset();
  EXPECT_EQ(scene.backdropDepth, 1);
  EXPECT_EQ(gFramePacingStack.size(), pacing + 1);
  EXPECT_EQ(gDialogStack.size(), 1u);
  outer.reset();
  EXPECT_EQ(scene.backdropDepth, 0);
  EXPECT_EQ(gFramePacingStack.size(), pacing);
  EXPECT_EQ(scene.GetLayers().size(), layers);
  EXPECT_TRUE(gDialogStack.empty());
}

TEST_F(DialogFrameworkTest, TheDestructorUndoesWhatTheDialogSetUp) {
  gDialogPicturePool->GetPicture("pictures/dlg 300 200");
  // The plain Dialog is used here, so the cleanup checked below is the base class's own work. Its
  // text field is what turns text input on.
  auto dialog = std::make_unique<Dialog>(1, std::vector<int32_t>{kControlTextField}, DialogPicturePool::kDialog);
  EXPECT_EQ(gTextInputEnabled, 1);
  QueueTypedChar('x');
  Hold('a', true);
  // The snapshot moves the queued character into gTypedText and makes 'a' a new press, so there is
  // something for the destructor to drop.
  Frame();
  ASSERT_EQ(gTypedText, "x");
  ASSERT_TRUE(WasKeyPressed('a'));
  dialog.reset();
  EXPECT_EQ(gTextInputEnabled, 0);
  EXPECT_TRUE(gTypedText.empty());
  // Nothing pressed in the dialog acts after it; a key held through its
  // closing stays held (the map walks on with an arrow still down).
  EXPECT_FALSE(WasKeyPressed('a'));
  EXPECT_EQ(IsKeyDownIn(gKeysLive, 'a'), 1);
  // Entries must come back to a use count of 0 yet stay in the pool, ready for the next dialog
  // with the same picture.
  for (const auto& [name, entry] : gDialogPicturePool->pictures) EXPECT_EQ(entry.inUse, 0) << name;
  // The pictures stay cached.
  EXPECT_FALSE(gDialogPicturePool->pictures.empty());
}

TEST_F(DialogFrameworkTest, AMissingPictureLayoutOrAreaShowsTheAlertAndTheDialogDoesNotRun) {
  struct Row {
    const char* name;
    int32_t layout;
    size_t controls;
  };
  // Slot 0 is empty, slot 1 is the usual layout and slot 2 names a picture that does not load. The
  // table is padded to 34 slots, so index 35 in the rows lies beyond its end.
  UseLayouts({{}, Plain(), {"none", {}}});
  const Row rows[] = {
      {"the picture cannot be loaded", 2, 0},
      {"no layout in the slot", 35, 2},
      {"fewer areas than controls", 1, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts the record of shown boxes afresh, as each row expects exactly one.
    host::SetScriptedMessageBoxAnswers({});
    ProbeDialog dialog(row.layout, std::vector<int32_t>(row.controls, kControlFramedButton));
    EXPECT_FALSE(dialog.IsRunning());
    ASSERT_EQ(host::AskedMessageBoxes().size(), 1u);
    EXPECT_EQ(host::AskedMessageBoxes()[0].text, "Can't load dialog picture.");
    // The controls are made even though the dialog cannot run, so code that fetches them by index
    // after a failed opening still gets objects.
    ASSERT_EQ(dialog.GetControlCount(), static_cast<int32_t>(row.controls));
    for (size_t i = 0; i < row.controls; ++i) EXPECT_NE(dialog.GetControl(static_cast<int32_t>(i)), nullptr);
  }
  ProbeDialog missing(1, std::vector<int32_t>(4, kControlFramedButton));
  // The layout has three areas, so the fourth control gets this empty rectangle as a mark for "no
  // area".
  EXPECT_EQ(missing.GetControl(3)->GetRect(), (IntRect{-1, -1, 0, 0}));
  // A control without an area is never tracked and cannot be focused.
  missing.BeginFocusGroup();
  missing.AddToFocusGroup(3);
  EXPECT_FALSE(missing.GetControl(3)->IsInFocusGroup());
}

TEST_F(DialogFrameworkTest, UnknownKindsMakeNoControlAndTheDialogRunsWithout) {
  // The first and last kinds are not known to the factory. Their slots stay null instead of being
  // closed up, so the label keeps index 1, and stepping and drawing must pass over the null slots.
  ProbeDialog dialog(1, {0, kControlLabel, 9});
  EXPECT_EQ(dialog.GetControl(0), nullptr);
  EXPECT_NE(dialog.GetControl(1), nullptr);
  EXPECT_EQ(dialog.GetControl(2), nullptr);
  StepOnce(dialog);
  dialog.Draw();
  EXPECT_TRUE(dialog.IsRunning());
}

TEST_F(DialogFrameworkTest, TheInputDelayHoldsBackOnlyTheButtonsGivenToControls) {
  ProbeDialog dialog(1, {kControlLabel, kControlLabel});
  dialog.SetInputDelay(1000);
  RecordingControl* control = dialog.Record(0);
  MouseAt(200, 160);
  Press(true);
  StepOnce(dialog);
  ASSERT_EQ(control->tracks.size(), 1u);
  // During the delay the control is still tracked and gets the mouse position, but no button. The
  // position is relative to the dialog: 200 - 170 = 30 and 160 - 140 = 20.
  EXPECT_EQ(control->tracks[0].buttons, 0);
  EXPECT_EQ(control->tracks[0].x, 30);
  EXPECT_EQ(control->tracks[0].y, 20);
  // Exactly the delay: the buttons come through once 1000 ms have passed, not one step later.
  AdvanceMs(1000);
  StepOnce(dialog);
  EXPECT_EQ(control->tracks[1].buttons, kButtonDown);
  // The button state is global and would otherwise stay down after this test.
  Press(false);
}

TEST_F(DialogFrameworkTest, TheCloseOnClickRuleIsNotDelayed) {
  ProbeDialog dialog(1, {});
  dialog.SetInputDelay(2000);
  // The click closes the dialog in its first step, although no time of the 2000 ms has passed.
  Click();
  StepOnce(dialog);
  EXPECT_FALSE(dialog.IsRunning());
}

TEST_F(DialogFrameworkTest, AControlOutsideTheDialogIsNeverTrackedNorGrouped) {
  // With top before left, "out" spans x 250 to 310 and y 190 to 210, past both edges of the 300 x
  // 200 picture. "in" covers the picture exactly, which still counts as inside.
  UseLayout(1, {"dlg 300 200", {{"in", 0, 0, 300, 200}, {"out", 190, 250, 60, 20}}});
  ProbeDialog dialog(1, {kControlLabel, kControlLabel});
  RecordingControl* inside = dialog.Record(0);
  RecordingControl* outside = dialog.Record(1);
  dialog.BeginFocusGroup();
  dialog.AddToFocusGroup(0);
  // Adding a control outside the dialog is ignored quietly, so it never joins the group.
  dialog.AddToFocusGroup(1);
  StepOnce(dialog);
  EXPECT_EQ(inside->tracks.size(), 1u);
  EXPECT_TRUE(outside->tracks.empty());
  EXPECT_TRUE(inside->IsInFocusGroup());
  EXPECT_FALSE(outside->IsInFocusGroup());
}

// The modal loop over the real RunFrame, with an empty message source.
class ModalLoopTest : public DialogFrameworkTest {
 protected:
  void SetUp() override {
    DialogFrameworkTest::SetUp();
    BeginModalFrames();
  }
  void TearDown() override {
    // Undone in reverse order: the modal frames end before the environment releases the scene and
    // the input.
    EndModalFrames();
    DialogFrameworkTest::TearDown();
  }
};

TEST_F(ModalLoopTest, RunsUntilTheDialogClosesThenDeletesItAndRedrawsAll) {
  int32_t frames = 0;
  // The hook holds a reference to a local variable. TearDown removes the hook, so it is not called
  // after the test has returned.
  SetModalFrameHook([&](Dialog&) {
    if (++frames == 3) Hold(kKeyEscape, true);
  });
  ProbeDialog::destroyed = 0;
  // RunModalDialog takes over the dialog and deletes it, hence the bare new and the count of
  // destroyed dialogs below.
  RunModalDialog(new ProbeDialog(1, {kControlLabel}));
  // Escape pressed in the third hook call closes the dialog within the same pass, so there is no
  // fourth call.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(ProbeDialog::destroyed, 1);
  EXPECT_TRUE(gDialogStack.empty());
  EXPECT_EQ(gFrameSkipAllowed, 1);
  EXPECT_NE(scene.flags & kSceneFullRedraw, 0u);
  Hold(kKeyEscape, false);
}

TEST_F(ModalLoopTest, MusicAndMoviesGetTheirTimeEachPassAndOnceAfter) {
  int32_t frames = 0;
  int64_t before = IdleMediaCount();
  SetModalFrameHook([&](Dialog&) {
    // The hook runs before the idle call of its pass: the first time it sees 0 calls, then 1, then
    // 2.
    EXPECT_EQ(IdleMediaCount() - before, frames) << "one idle call per pass";
    if (++frames == 3) Hold(kKeyEscape, true);
  });
  RunModalDialog(new ProbeDialog(1, {kControlLabel}));
  // Three passes with one idle call each, plus one after the loop.
  EXPECT_EQ(IdleMediaCount() - before, 4);
  Hold(kKeyEscape, false);
}

TEST_F(ModalLoopTest, EndsWhenTheGameStops) {
  int32_t frames = 0;
  SetModalFrameHook([&](Dialog& dialog) {
    EXPECT_TRUE(dialog.IsRunning());
    // Clearing the flag in the fifth pass ends the loop although nothing closed the dialog; it is
    // deleted all the same. The cast makes the inverted mask unsigned like the state word.
    if (++frames == 5) gGameState &= ~static_cast<uint32_t>(kGameRunning);
  });
  ProbeDialog::destroyed = 0;
  RunModalDialog(new ProbeDialog(1, {}));
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(ProbeDialog::destroyed, 1);
}

// With no dialog there is no pass, so the hook is not called, and frame skipping is allowed again
// on return.
TEST_F(ModalLoopTest, ANullDialogOnlyTogglesFrameSkipping) {
  int32_t frames = 0;
  SetModalFrameHook([&](Dialog&) { ++frames; });
  RunModalDialog(nullptr);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(gFrameSkipAllowed, 1);
}

}  // namespace
}  // namespace dialogtest
