// Golden frames of dialogs drawn headless with the installed default face.
#include <memory>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/app/resources.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/progress_dialog.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/text_field.h"
#include "presentation/graphics/picture_loading.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/no_host_events.h"
#include "tests/fixtures/scenario_builder.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

// Sets up what the pictures depend on: real fonts in place of the base fixture's other choice, the
// button frame, the scroll bar picture and a running game. TearDown resets the game state and
// message source before the base fixture takes down its own part.
class GoldenDialogsTest : public DialogEnv {
 protected:
  GoldenDialogsTest() : DialogEnv(Fonts::kReal) {}
  void SetUp() override {
    DialogEnv::SetUp();
    const EmbeddedResource frame = FindResource("button_frame.png");
    // A fatal failure in SetUp returns at once and skips the test body, so a missing resource is
    // never handed to the picture loader.
    ASSERT_NE(frame.data, nullptr);
    SetButtonFramePicture(LoadPictureFromMemory(frame.data, frame.size));
    const std::string strip = kqtest::BuildScrollStrip(12, 12);
    SetScrollBarPicture(LoadPictureFromMemory(reinterpret_cast<const unsigned char*>(strip.data()), strip.size()));
    ASSERT_NE(GetScrollBarPicture(), nullptr);
    SetMessageSource(kqtest::NoHostEvents());
    gGameState |= kGameRunning;
  }
  void TearDown() override {
    // Clears the whole state and not just kGameRunning, so no flag raised during a test carries
    // over into the next.
    gGameState = 0;
    ResetMessageSource();
    DialogEnv::TearDown();
  }
};

TEST_F(GoldenDialogsTest, EveryControlKind) {
  // An area gives its top before its left, then width and height: "checks" at 10, 200 stands to
  // the right of the list, and "field" at 120, 10 below it.
  UseLayout(1, LayoutSpec{"dlg 380 270",
                          {{"list", 10, 10, 170, 100},
                           {"checks", 10, 200, 170, 100},
                           {"field", 120, 10, 170, 22},
                           {"ok", 160, 10, 90, 26},
                           {"focused", 160, 110, 90, 26},
                           {"off", 160, 210, 90, 26},
                           {"label", 200, 10, 360, 60}}});
  // Kinds pair with the areas above by position, and GetControl takes the same index: 3, 4 and 5
  // are the three buttons. Changing the order of one list means changing the other and the casts
  // below.
  ProbeDialog dialog(1, {kControlList, kControlCheckList, kControlTextField, kControlFramedButton,
                         kControlFramedButton, kControlFramedButton, kControlLabel});
  auto* list = dynamic_cast<ListBox*>(dialog.GetControl(0));
  for (const char* text : {"Sword", "Shield", "Lantern", "Rope", "Bread", "Map", "Key", "Ring"}) {
    list->AddItem(nullptr, text, false, ListMerge::kSeparate);
  }
  list->SetFocused(true);
  Hold(kKeyDown, true);
  Frame();
  for (int32_t i = 0; i < 2; ++i) {
    AdvanceMs(151);
    // Tracks the list directly instead of stepping the dialog, so no other control gets to act on
    // the held Down key.
    list->Track(0, 0, 0);
  }
  Hold(kKeyDown, false);
  auto* checks = dynamic_cast<CheckList*>(dialog.GetControl(1));
  for (const char* text : {"Forest", "Caves", "Harbour", "Tower", "Desert", "Swamp"}) checks->AddItem(text, false);
  checks->CheckNamed({"Caves", "Tower"});
  auto* field = dynamic_cast<TextField*>(dialog.GetControl(2));
  field->SetText("Hello there");
  field->Track(0, 0, 0);
  dynamic_cast<FramedButton*>(dialog.GetControl(3))->SetTitle("OK");
  auto* focused = dynamic_cast<FramedButton*>(dialog.GetControl(4));
  focused->SetTitle("Focused");
  // The flag is set by hand and no focus group is begun, so the list and this button can both be
  // drawn focused in one picture.
  focused->SetFocused(true);
  auto* off = dynamic_cast<FramedButton*>(dialog.GetControl(5));
  off->SetTitle("Disabled");
  off->SetEnabled(false);
  dynamic_cast<TextLabel*>(dialog.GetControl(6))
      ->SetText("A label wraps its words inside its rectangle, so that a long text runs on to a second line.");
  dialog.Draw();
  EXPECT_EQ(screentest::CompareWithGolden(RenderFrame(), "dialogs_every_control.png"), "");
}

TEST_F(GoldenDialogsTest, AProgressBarMidPhase) {
  UseLayout(15, LayoutSpec{"bar 320 70", {{"bar", 16, 10, 300, 14}, {"title", 38, 10, 300, 24}}});
  ProgressDialog dialog;
  dialog.BeginPhase("Loading game data", 7);
  // Three steps of a phase of seven leave the bar partly filled, so the picture differs from both
  // an empty and a full one.
  for (int32_t i = 0; i < 3; ++i) dialog.AdvanceStep();
  EXPECT_EQ(screentest::CompareWithGolden(RenderFrame(), "dialogs_progress_mid_phase.png"), "");
  // Closed only after the comparison, since the frame has to be rendered while the dialog is still
  // open.
  dialog.Close();
}

}  // namespace
}  // namespace dialogtest
