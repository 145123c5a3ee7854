// One press of Return acts once in the game's screens, as a player presses
// it: the key goes down through the host's real event path, stays down over
// some modal frames (a dialog steps 60 times a second, so a 30 ms press spans
// two of them and a 100 ms one six), and the desktop may repeat it meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/locations/shop_location.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/sample_course.h"
#include "tests/screens/screen_env.h"

namespace {

using kqtest::DialogAnswers;
using kqtest::EngineHarness;

constexpr int32_t kReturnKeycode = 13;
constexpr int32_t kEscapeKeycode = 27;

// Shop controls.
constexpr int32_t kShopPlayerTab = 4;
constexpr int32_t kShopList = 5;
constexpr int32_t kShopTrade = 7;
// Inventory controls.
constexpr int32_t kInventoryUse = 4;

int32_t Carried() { return static_cast<int32_t>(gPlayer->GetInventory().size()); }

int32_t WornCount() {
  int32_t count = 0;
  for (int32_t slot = 0; slot < Character::kWornSlots; ++slot) count += gPlayer->GetWorn(slot) != nullptr ? 1 : 0;
  return count;
}

int32_t Carried(const std::string& name) {
  const auto& items = gPlayer->GetInventory();
  return static_cast<int32_t>(
      std::count_if(items.begin(), items.end(), [&](const auto& item) { return item->GetName() == name; }));
}

void Give(const std::string& name, int32_t count) {
  for (int32_t i = 0; i < count; ++i) gPlayer->AddItemCopy(FindItemByName(name));
}

// The pointer moves onto the centre of control i of the top dialog, as the
// desktop sends a motion (the focus follows the mouse).
void PointAt(EngineHarness& harness, int32_t index) {
  const Dialog* dialog = harness.TopDialog();
  ASSERT_NE(dialog, nullptr);
  const Control* control = dialog->GetControl(index);
  ASSERT_NE(control, nullptr);
  const IntRect d = dialog->GetRect();
  const IntRect c = control->GetRect();
  const host::ViewLayout layout = host::GetViewLayout(harness.Window());
  const host::Rect view = host::ViewRectInWindow(layout);
  const int32_t scale = layout.viewWidth > 0 ? view.width / layout.viewWidth : 1;
  host::test::PushMouseMotion(harness.Window(), view.x + (d.x + c.x + c.width / 2) * scale,
                              view.y + (d.y + c.y + c.height / 2) * scale);
}

class PressOnce : public testing::Test {
 protected:
  void SetUp() override {
    harness.WriteSample();
    ASSERT_EQ(harness.Start(), 0);
    kqtest::StartNewSampleGame(harness);
    ASSERT_NE(gPlayer, nullptr);
    ASSERT_TRUE(IsGameInProgress());
    gPlayer->gold = 100;
  }
  void TearDown() override { EXPECT_EQ(harness.Finish(), 0); }

  // Runs the dialog modally in the next frame: before frame k of it the
  // setup's actions run (k counted from the dialog's first frame), then
  // Return is held over `frames` modal frames onto `control` and, a few
  // frames after its release, Escape closes the dialog.
  void RunWithReturn(Dialog* (*make)(), const std::vector<int32_t>& clicksFirst, int32_t control, int32_t frames) {
    const int32_t at = harness.FramesRun();
    harness.AtFrame(at, [this, make, clicksFirst, control, frames, at] {
      int32_t k = at + 2;
      for (const int32_t click : clicksFirst) {
        harness.AtFrame(k, [this, click] { harness.ClickControl(click); });
        k += 3;
      }
      harness.AtFrame(k, [this, control] { PointAt(harness, control); });
      harness.AtFrame(k + 2, [this, frames] { harness.HoldKey(kReturnKeycode, frames); });
      harness.AtFrame(k + 2 + frames + 4, [this] { harness.HoldKey(kEscapeKeycode, 2); });
      RunModalDialog(make());
    });
    harness.RunFrames(3);
    EXPECT_TRUE(gDialogStack.empty());
  }

  EngineHarness harness;
};

const ShopLocation& SampleShop() {
  const auto* shop = dynamic_cast<const ShopLocation*>(FindLocationByName("Shop"));
  EXPECT_NE(shop, nullptr);
  return *shop;
}

Dialog* MakeShop() { return new ShopDialog(SampleShop()); }
Dialog* MakeInventory() { return new InventoryDialog(); }

TEST_F(PressOnce, ReturnHeldOnBuySellUseOrAListRowActsOnce) {
  enum class Screen { kBuy, kBuyFromTheList, kSell, kUse };
  struct Row {
    const char* name;
    Screen screen;
  };
  const Row rows[] = {
      {"Buy", Screen::kBuy},
      {"Return on the shop's list", Screen::kBuyFromTheList},
      {"Sell", Screen::kSell},
      {"Use", Screen::kUse},
  };
  for (const Row& row : rows) {
    for (const int32_t frames : {1, 2, 3, 6}) {
      SCOPED_TRACE(testing::Message() << row.name << ", Return held over " << frames << " modal frames");
      const int32_t gold = gPlayer->gold;
      switch (row.screen) {
        case Screen::kBuy:
        case Screen::kBuyFromTheList: {
          const int32_t carried = Carried();
          RunWithReturn(MakeShop, {}, row.screen == Screen::kBuy ? kShopTrade : kShopList, frames);
          EXPECT_EQ(Carried(), carried + 1) << "one item bought";
          EXPECT_LT(gPlayer->gold, gold);
          break;
        }
        case Screen::kSell: {
          Give("Potion", 3 - Carried("Potion"));
          const int32_t carried = Carried();
          RunWithReturn(MakeShop, {kShopPlayerTab}, kShopTrade, frames);
          EXPECT_EQ(Carried(), carried - 1) << "one item sold";
          EXPECT_GT(gPlayer->gold, gold);
          break;
        }
        case Screen::kUse: {
          // The sample's potions beside a sword, nothing worn: one use
          // drinks a potion or puts the sword on, never both.
          Give("Potion", 3 - Carried("Potion"));
          if (Carried("Sword") == 0) Give("Sword", 1);
          for (int32_t slot = 0; slot < Character::kWornSlots; ++slot) {
            if (Item* worn = gPlayer->GetWorn(slot)) gPlayer->Unequip(worn);
          }
          ASSERT_EQ(WornCount(), 0);
          const int32_t carried = Carried();
          {
            // A potion drunk says so; its word is closed as soon as it
            // shows, since what counts here is how many things were used.
            DialogAnswers word(harness, [](Dialog* top) {
              if (dynamic_cast<EventDialog*>(top) != nullptr) top->Close();
            });
            RunWithReturn(MakeInventory, {}, kInventoryUse, frames);
          }
          EXPECT_EQ((carried - Carried()) + WornCount(), 1) << "one item used";
          break;
        }
      }
    }
  }
}

// Return goes down on one event dialog and stays down while the next one
// opens, the desktop repeating it: the first answers, the second waits for a
// press of its own.
TEST_F(PressOnce, AReturnHeldOrRepeatedIntoTheNextEventDialogAnswersNothingThere) {
  struct Row {
    const char* name;
    std::vector<std::string> second;
    bool repeats;
  };
  const Row rows[] = {
      {"choices, held", {"", "Second", "Left", "left", "Right", "right"}, false},
      {"choices, repeated", {"", "Second", "Left", "left", "Right", "right"}, true},
      {"no choices, repeated", {"", "Only a text"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const EventAction first = screenstest::ActionOf("D", {"", "First", "Yes", "yes", "No", "no"});
    const EventAction second = screenstest::ActionOf("D", row.second);
    std::vector<std::string> labels;
    bool secondWaited = false;
    const int32_t at = harness.FramesRun();
    harness.AtFrame(at, [&] {
      const host::WindowId window = harness.Window();
      const int32_t k = at + 3;
      harness.AtFrame(k, [&] { harness.PushKey(kReturnKeycode, true); });
      if (row.repeats) {
        for (const int32_t later : {3, 5, 7, 9}) {
          harness.AtFrame(k + later, [window] { host::test::PushKey(window, kReturnKeycode, true, true, 0); });
        }
      }
      harness.AtFrame(k + 11, [&] { harness.PushKey(kReturnKeycode, false); });
      harness.AtFrame(k + 14, [&] {
        secondWaited = dynamic_cast<EventDialog*>(harness.TopDialog()) != nullptr;
        harness.HoldKey(kReturnKeycode, 3);
      });
      SetDialogChoiceLabel("");
      RunModalDialog(new EventDialog(nullptr, first));
      labels.push_back(gDialogChoiceLabel);
      SetDialogChoiceLabel("");
      RunModalDialog(new EventDialog(nullptr, second));
      labels.push_back(gDialogChoiceLabel);
    });
    harness.RunFrames(4);
    EXPECT_TRUE(gDialogStack.empty());
    EXPECT_TRUE(secondWaited) << "the second dialog was still open after the held key's release";
    const std::string secondLabel = row.second.size() > 3 ? row.second[3] : "";
    EXPECT_EQ(labels, (std::vector<std::string>{"yes", secondLabel})) << "each answered by its own press";
  }
}

}  // namespace
