// A click on a hot spot of the map runs it however long the press: the press
// starts a walk toward the door and the camera follows the party, so by the
// release the pointer lies over another place of the map. Played on the
// sample's village through the host's real event path, the button going
// down and up in different frames.
#include <gtest/gtest.h>

#include <string>

#include "core/app/game_state.h"
#include "core/locations/location.h"
#include "core/rules/character.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;

// Window pixels of a back-buffer point.
void WindowPoint(EngineHarness& harness, int32_t x, int32_t y, int32_t& wx, int32_t& wy) {
  const host::ViewLayout layout = host::GetViewLayout(harness.Window());
  const host::Rect view = host::ViewRectInWindow(layout);
  const int32_t scale = layout.viewWidth > 0 ? view.width / layout.viewWidth : 1;
  wx = view.x + x * scale;
  wy = view.y + y * scale;
}

TEST(HotSpotPress, APressOfAnyLengthOnTheDoorOpensTheShopWhileTheViewFollowsTheWalk) {
  struct Row {
    int32_t frames;  // main frames last 33 ms: the press is held over that many
    bool narrowView;  // the map shown in part of the window, as inside an interface frame
  };
  const Row rows[] = {{1, false}, {2, false}, {4, false}, {5, false}, {2, true}, {5, true}};
  for (const Row& row : rows) {
    const int32_t frames = row.frames;
    SCOPED_TRACE(testing::Message() << "the button held over " << frames << " frames"
                                    << (row.narrowView ? ", a narrow view" : ""));
    EngineHarness harness;
    harness.WriteSample();
    ASSERT_EQ(harness.Start(), 0);
    harness.RunFrames(2);
    StartNewSampleGame(harness);
    ASSERT_NE(gPlayer, nullptr);
    ASSERT_NE(gCurrentMap, nullptr);
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
    // The party stands down and to the left of the door: the walk the press
    // starts goes up and right, and the view with it.
    gPlayer->FreeOccupiedTiles();
    gCurrentMap->SetCellWalkable(gPlayer->tileX, gPlayer->tileY, 1);
    gPlayer->SetTilePosition(wt::kDoorCell.x - 5, wt::kPathRow);
    gCurrentMap->SnapPlayerSprite();
    if (row.narrowView) gCurrentMap->SetViewRect(IntRect{96, 64, 320, 240});
    gCurrentMap->CenterViewOnPlayer();
    harness.RunFrames(2);
    ASSERT_EQ(GetCurrentLocation()->GetName(), wt::kVillageLocation);

    // The pointer goes onto the door's top right corner, where a view that
    // moves up or right takes the door from under it.
    const Map& map = *gCurrentMap;
    ASSERT_FALSE(map.hotSpots.empty());
    const MapSprite* door = map.hotSpots.at(0);
    const PixelBuffer* picture = door->GetShownPicture();
    ASSERT_NE(picture, nullptr);
    const int32_t x = map.viewRect.x + TruncateToInt(door->drawnX) - map.scrollX + picture->width - 2;
    const int32_t y = map.viewRect.y + TruncateToInt(door->drawnY) - map.scrollY + 2;
    const int32_t scrollX = map.scrollX;
    const int32_t scrollY = map.scrollY;
    int32_t wx = 0, wy = 0;
    WindowPoint(harness, x, y, wx, wy);

    bool shown = false;
    bool viewMoved = false;
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<ShopDialog*>(top) == nullptr) return;
      shown = true;
      top->Close();
    });
    host::test::PushMouseMotion(harness.Window(), wx, wy);
    host::test::PushMouseButton(harness.Window(), 1, true, 1, wx, wy);
    harness.RunFrames(frames);
    if (gCurrentMap != nullptr) viewMoved = gCurrentMap->scrollX != scrollX || gCurrentMap->scrollY != scrollY;
    host::test::PushMouseButton(harness.Window(), 1, false, 1, wx, wy);
    for (int32_t frame = 0; frame < 60 && !shown; ++frame) harness.RunFrames(1);
    EXPECT_TRUE(shown) << "the shop opened" << (viewMoved ? " (the view had moved)" : "");
    harness.RunFrames(2);
    EXPECT_EQ(harness.Finish(), 0);
  }
}

}  // namespace
}  // namespace kqtest
