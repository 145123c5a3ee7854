// The map reads presses as well as levels, and the modifiers never leave the
// keyboard dead, through the host's real event path in the sample's village:
// a tap or a click whose press and release fall in one frame acts as one held
// longer does, once; Ctrl and Alt in every order leave the hot keys and the
// walk working, and an arrow let go under either stops the walk.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/locations/location.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "host/host_key_table.h"
#include "host/host_test_hooks.h"
#include "host/host_types.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/inventory_press.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_guide.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "world/map.h"
#include "world/path_finder.h"

namespace {

using kqtest::EngineHarness;
namespace wt = kqtest::walkthrough;

// More frames than a step of a cell and its settling take.
constexpr int32_t kSettleFrames = 24;

int32_t RightKeycode() { return host::test::ArrowKeycode(host::test::ArrowKey::kRight); }
int32_t LeftKeycode() { return host::test::ArrowKeycode(host::test::ArrowKey::kLeft); }

class MapPresses : public testing::Test {
 protected:
  void SetUp() override {
    harness.WriteSample();
    harness.SetRandomSeed(3);
    ASSERT_EQ(harness.Start(), 0);
    kqtest::StartNewSampleGame(harness);
    ASSERT_TRUE(IsGameInProgress());
    ASSERT_NE(gPlayer, nullptr);
    ASSERT_NE(gCurrentMap, nullptr);
    // Everyone else stands still; the hero walks to and fro on the path
    // where the game put him, west of everything that lies on it.
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
    harness.RunFrames(4);
    ASSERT_EQ(gPlayer->tileX, wt::kVillageStart.x);
    ASSERT_EQ(gPlayer->tileY, wt::kPathRow);
  }
  void TearDown() override { EXPECT_EQ(harness.Finish(), 0); }


  // The centre of a cell on the back buffer, as the view shows it now.
  void CellCentre(int32_t cx, int32_t cy, int32_t& x, int32_t& y) const {
    const Map& map = *gCurrentMap;
    const int32_t scrollX = gSceneInstance != nullptr ? gSceneInstance->scrollX : map.scrollX;
    const int32_t scrollY = gSceneInstance != nullptr ? gSceneInstance->scrollY : map.scrollY;
    x = map.viewRect.x + cx * map.cellWidth + map.cellWidth / 2 - scrollX;
    y = map.viewRect.y + cy * map.cellHeight + map.cellHeight / 2 - scrollY;
  }

  EngineHarness harness;
};

// Press and release in the same frame, one frame apart and three apart.
constexpr std::array<int32_t, 3> kHeldFrames = {0, 1, 3};

TEST_F(MapPresses, AnArrowTapWalksOneCellHoweverShortItIs) {
  int32_t way = 1;
  for (const int32_t held : kHeldFrames) {
    SCOPED_TRACE(held);
    const int32_t from = gPlayer->tileX;
    const int32_t key = way > 0 ? RightKeycode() : LeftKeycode();
    harness.PushKey(key, true);
    harness.RunFrames(held);
    harness.PushKey(key, false);
    harness.RunFrames(kSettleFrames);
    EXPECT_EQ(gPlayer->tileX, from + way);
    way = -way;
    EXPECT_EQ(gPlayer->tileY, wt::kPathRow);
  }
}

TEST_F(MapPresses, AClickWalksToItsCellHoweverShortItIs) {
  int32_t way = 2;
  for (const int32_t held : kHeldFrames) {
    SCOPED_TRACE(held);
    const int32_t from = gPlayer->tileX;
    int32_t x = 0, y = 0;
    CellCentre(from + way, wt::kPathRow, x, y);
    harness.PushButton(x, y, true);
    harness.RunFrames(held);
    harness.PushButton(x, y, false);
    harness.RunFrames(2 * kSettleFrames);
    EXPECT_EQ(gPlayer->tileX, from + way);
    way = -way;
    EXPECT_EQ(gPlayer->tileY, wt::kPathRow);
  }
}

// The dog, which follows the hero, stands within reach at the start: the
// strike lands on it once and it answers.
TEST_F(MapPresses, TheAttackKeyTappedWithinAFrameStrikes) {
  ASSERT_EQ(gPlayer->GetStateFlags() & Character::kStateActingTowardCell, 0u);
  const kqtest::WordReader words(harness);
  harness.PushKey(host::KeycodeFromVirtualKey('X'), true);
  harness.PushKey(host::KeycodeFromVirtualKey('X'), false);
  harness.RunFrames(kSettleFrames);
  ASSERT_EQ(words.Words().size(), 1u) << "no strike, or more than one";
  EXPECT_EQ(words.Words()[0], kqtest::kDogWord);
  EXPECT_EQ(gPlayer->tileX, wt::kVillageStart.x);
}

// Ctrl and Alt go down and up in each of the six orders, one event a frame,
// with the modifiers the desktop reports at each; then 'i' opens the
// inventory and an arrow held 100 ms walks.
TEST_F(MapPresses, CtrlAndAltInEveryOrderLeaveTheKeyboardWorking) {
  struct Step {
    char key;  // 'c' Ctrl, 'a' Alt
    bool down;
  };
  const std::vector<std::vector<Step>> orders = {
      {{'c', true}, {'c', false}, {'a', true}, {'a', false}}, {{'c', true}, {'a', true}, {'c', false}, {'a', false}},
      {{'c', true}, {'a', true}, {'a', false}, {'c', false}}, {{'a', true}, {'c', true}, {'c', false}, {'a', false}},
      {{'a', true}, {'c', true}, {'a', false}, {'c', false}}, {{'a', true}, {'a', false}, {'c', true}, {'c', false}},
  };
  for (size_t o = 0; o < orders.size(); ++o) {
    SCOPED_TRACE(o);
    const int32_t arrow = o % 2 == 0 ? RightKeycode() : LeftKeycode();
    const int32_t from = gPlayer->tileX;
    uint8_t held = 0;
    for (const Step& step : orders[o]) {
      const uint8_t bit = step.key == 'c' ? host::kModCtrl : host::kModAlt;
      held = step.down ? (held | bit) : (held & static_cast<uint8_t>(~bit));
      harness.PushKey(host::KeycodeFromVirtualKey(step.key == 'c' ? 0x11 : 0x12), step.down, held);
      harness.RunFrames(1);
    }
    EXPECT_TRUE(kqtest::PressOpensTheInventory(harness, [this] { harness.HoldKey('i', 2); }, 8))
        << "'i' opened nothing";
    EXPECT_EQ(harness.TopDialog(), nullptr);
    harness.HoldKey(arrow, 6);
    harness.RunFrames(6 + kSettleFrames);
    EXPECT_NE(gPlayer->tileX, from) << "the arrow did not walk";
  }
}


// A Left tap of about 120 ms (7 frames) given with Alt or Ctrl held, the
// modifier going down before the arrow and up after it, and the keyboard
// reread (as the clock has it every 2 s) while the arrow is down: the arrow
// is let go with the modifier still down, and the hero walks no further than
// the same tap without a modifier takes him, never on to the map's edge 3
// cells away. Nothing is left open, and a plain tap afterwards walks as before.
TEST_F(MapPresses, AnArrowLetGoUnderAModifierStopsTheWalk) {
  constexpr int32_t kTapFrames = 7;
  auto tap = [this](int32_t keycode, uint8_t modifiers) {
    harness.PushKey(keycode, true, modifiers);
    harness.RunFrames(2);
    harness.DueKeyboardReread();
    harness.RunFrames(kTapFrames - 2);
    harness.PushKey(keycode, false, modifiers);
  };
  // The tap without a modifier, there and back: how far it walks.
  const int32_t start = gPlayer->tileX;
  tap(RightKeycode(), 0);
  harness.RunFrames(kSettleFrames);
  const int32_t plain = gPlayer->tileX - start;
  ASSERT_GE(plain, 1) << "the plain tap did not walk";
  ASSERT_LT(plain, start) << "the map's west edge is too near to tell a walk that goes on";
  tap(LeftKeycode(), 0);
  harness.RunFrames(kSettleFrames);
  ASSERT_EQ(gPlayer->tileX, start);
  const struct {
    const char* what;
    uint16_t virtualKey;
    uint8_t modifier;
  } rows[] = {
      {"Alt", 0x12, host::kModAlt},
      {"Ctrl", 0x11, host::kModCtrl},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const int32_t from = gPlayer->tileX;
    const int32_t modifierKey = host::KeycodeFromVirtualKey(row.virtualKey);
    harness.PushKey(modifierKey, true, row.modifier);
    harness.RunFrames(1);
    tap(LeftKeycode(), row.modifier);
    harness.RunFrames(1);
    harness.PushKey(modifierKey, false);
    harness.RunFrames(2 * kSettleFrames);
    const int32_t walked = from - gPlayer->tileX;
    EXPECT_GE(walked, 0);
    EXPECT_LE(walked, plain) << "the arrow let go under the modifier walked on";
    EXPECT_EQ(IsKeyDown(kKeyLeft), 0) << "the arrow is still held for the game";
    EXPECT_EQ(gPlayer->tileY, wt::kPathRow);
    EXPECT_EQ(harness.TopDialog(), nullptr);
    EXPECT_EQ(gPendingMenuCommand, 0) << "a menu command came of it";
    // The keyboard works on: a plain tap walks as far as before.
    const int32_t back = gPlayer->tileX;
    tap(RightKeycode(), 0);
    harness.RunFrames(kSettleFrames);
    EXPECT_EQ(gPlayer->tileX, back + plain);
  }
}

}  // namespace
