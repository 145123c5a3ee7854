// The presenter's band and what reaches the host's window.
#include <gtest/gtest.h>

#include <memory>

#include "host/host.h"
#include "host/host_test_hooks.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"

namespace {

// A band is a first row and a row count. It runs from the box's top to one row past its bottom,
// cut to the picture: top 200 and height 10 give rows 200 to 210, so 11; top -4 and height 6 give
// rows 0 to 2, so 3. The box's x and width play no part.
TEST(PresentBandTest, RowsOfTheBoxAndOneMoreInsideThePicture) {
  struct Case {
    IntRect box;
    PresentBand band;
  } cases[] = {
      {{100, 200, 50, 10}, {200, 11}},
      {{0, 470, 640, 10}, {470, 10}},  // reaches the bottom: no row below 479
      {{0, 479, 5, 1}, {479, 1}},
      {{0, 0, 640, 480}, {0, 480}},    // the whole picture
      {{0, -5, 10, 600}, {0, 480}},
      {{0, 0, 0, 0}, {0, 1}},          // an empty region still sends its row
      {{3, -4, 2, 6}, {0, 3}},         // a box starting above the picture
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputePresentBand(c.box, 480), c.band) << c.box.x << "," << c.box.y << " " << c.box.height;
  }
  // A picture without rows gives an empty band, even though an empty region otherwise sends one
  // row.
  EXPECT_EQ(ComputePresentBand({0, 0, 1, 1}, 0), (PresentBand{0, 0}));
}

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::Init(), host::Status::kOk);
    window = std::make_unique<GameWindow>(kW, kH, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "kq",
                                          NativeHandles{});
    ASSERT_EQ(window->Create(FullscreenMode::kWindowed), kGameWindowOk);
    ASSERT_EQ(picture.Allocate(kW, kH, kPixelFormatOpaque24), 0);
    // The values run from 1 to 250 and are never 0, so a row that was not presented, which reads
    // as 0, cannot pass for picture data.
    for (int32_t i = 0; i < kW * kH * 3; ++i) picture.pixels[i] = static_cast<uint8_t>(1 + i % 250);
  }
  void TearDown() override {
    // The window has to go before the host that it was created on.
    window.reset();
    host::Shutdown();
  }
  static constexpr int32_t kW = 40;
  static constexpr int32_t kH = 30;
  std::unique_ptr<GameWindow> window;
  PixelBuffer picture;
};

TEST_F(PresenterTest, OnlyTheBandReachesTheWindow) {
  ScreenPresenter presenter(window.get(), kW, kH);
  Region region;
  region.SetToRect({5, 10, 4, 3});
  // Three rows of the box and the one below it: rows 10 to 13.
  EXPECT_EQ(presenter.Present(picture, region), 4);
  const std::vector<uint8_t> shown = host::test::LastPicture(window->GetHostWindow());
  ASSERT_EQ(shown.size(), size_t(kW * kH * 3));
  for (int32_t y = 0; y < kH; ++y) {
    const bool inBand = y >= 10 && y <= 13;
    // The whole width of those rows must arrive, not just the region's columns 5 to 8.
    for (int32_t i = 0; i < kW * 3; ++i) {
      const size_t at = size_t(y * kW * 3 + i);
      ASSERT_EQ(shown[at], inBand ? picture.pixels[at] : 0) << "row " << y;
    }
  }
}

TEST_F(PresenterTest, NothingIsPresentedWithoutAWindowOrASize) {
  Region region;
  region.SetToRect({0, 0, kW, kH});
  ScreenPresenter zero(window.get(), 0, kH);
  EXPECT_EQ(zero.Present(picture, region), 0);
  ScreenPresenter none(nullptr, kW, kH);
  EXPECT_EQ(none.Present(picture, region), 0);
  PixelBuffer wrong;
  ASSERT_EQ(wrong.Allocate(kW, kH, kPixelFormatAlpha32), 0);
  ScreenPresenter presenter(window.get(), kW, kH);
  EXPECT_EQ(presenter.Present(wrong, region), 0);
  // The same presenter succeeds with the 24-bit picture, so the 0 above came from the 32-bit
  // format.
  EXPECT_EQ(presenter.Present(picture, region), kH);
  window->Close();
  EXPECT_EQ(presenter.Present(picture, region), 0);
  EXPECT_EQ(host::test::LastPicture(window->GetHostWindow()).size(), 0u);
}

TEST_F(PresenterTest, InvalidateRunsThePaintHandlerAtOnce) {
  ScreenPresenter presenter(window.get(), kW, kH);
  int painted = 0;
  window->SetPaintHandler([&](const Region& r) {
    ++painted;
    // The handler is given the full region both times; its extra row is cut off at the picture's
    // end, which leaves 30.
    EXPECT_EQ(presenter.Present(picture, r), kH);
  });
  Region all;
  all.SetToRect({0, 0, kW, kH});
  EXPECT_EQ(presenter.Invalidate(all), 0);
  EXPECT_EQ(painted, 1);
  Region empty;
  // An empty region must not reach the paint handler, so the count stays at 1.
  presenter.Invalidate(empty);
  EXPECT_EQ(painted, 1);
  window->InvalidateAll();
  EXPECT_EQ(painted, 2);
  EXPECT_EQ(host::test::LastPicture(window->GetHostWindow()),
            std::vector<uint8_t>(picture.pixels, picture.pixels + kW * kH * 3));
}

}  // namespace
