// The game window over the host's dummy driver: display depths, scales,
// full screen and activation, the menu strip, message boxes and lookups.
#include <gtest/gtest.h>

#include <memory>

#include "host/host.h"
#include "host/host_test_hooks.h"
#include "presentation/window/game_window.h"

namespace {

using host::DisplayMode;

// One row of the depth search: the modes the desktop offers, the depth asked for, and the depth
// expected, where nullopt means that no offered mode will do.
struct DepthCase {
  std::vector<DisplayMode> modes;
  int32_t wanted;
  std::optional<int32_t> chosen;
};

TEST(DisplayDepth, SearchOrderAmongTheDesktopModes) {
  // Wanting 32 takes 32 if offered, then 24, then 16. Wanting 24 may go up to 32 or down to 16,
  // but 16 and 8 are not replaced by a deeper mode. The size must match exactly: 800 x 600 is no
  // substitute for 640 x 480, and neither is 640 x 400, which differs in height alone.
  const DepthCase cases[] = {
      {{{640, 480, 24}, {640, 480, 16}}, 32, 24},
      {{{640, 480, 32}, {640, 480, 24}}, 32, 32},
      {{{640, 480, 16}}, 32, 16},
      {{{640, 480, 32}}, 24, 32},
      {{{640, 480, 16}}, 24, 16},
      {{{640, 480, 32}}, 16, std::nullopt},
      {{{640, 480, 24}}, 8, std::nullopt},
      {{{800, 600, 24}, {640, 400, 24}}, 24, std::nullopt},
      {{}, 24, std::nullopt},
  };
  for (const DepthCase& c : cases) {
    EXPECT_EQ(ChooseDisplayDepth(c.modes, 640, 480, c.wanted), c.chosen) << "wanted " << c.wanted;
  }
}

TEST(WindowScale, LargestWholeScaleThatFitsUnlessSetOrDummy) {
  // The scale is the smaller of the two whole quotients, after the strip's height is taken off the
  // desktop's. 1920 x 1440 gives 3 both ways, but a strip of 20 leaves 1420, and 1420 / 480 is 2.
  // 3840 x 2160 gives 6 across and 4 down, so 4, which is also what an unusable setting falls back
  // to. The dummy driver ignores the desktop and stays at 1 unless a valid setting says otherwise.
  struct Case {
    int32_t deskW, deskH, strip;
    const char* setting;
    bool dummy;
    int32_t scale;
  } cases[] = {
      {1920, 1040, 0, nullptr, false, 2},   // 3 x 480 does not fit 1040
      {1920, 1440, 0, nullptr, false, 3},
      {1920, 1440, 20, nullptr, false, 2},  // the strip takes its share
      {600, 400, 0, nullptr, false, 1},     // smaller than the view: still 1
      {0, 0, 0, nullptr, false, 1},         // the desktop does not say
      {3840, 2160, 0, nullptr, true, 1},
      {3840, 2160, 0, "3", true, 3},
      {3840, 2160, 0, "0", false, 4},       // out of range: ignored
      {3840, 2160, 0, "2x", false, 4},
      {3840, 2160, 0, "17", false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseWindowScale(640, 480, c.strip, c.deskW, c.deskH, c.setting, c.dummy), c.scale)
        << c.deskW << "x" << c.deskH << " setting " << (c.setting ? c.setting : "none");
  }
}

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host::Init(), host::Status::kOk); }
  void TearDown() override {
    // The windows go before the host is shut down, since they were opened in it.
    windows.clear();
    host::ClearScriptedMessageBoxAnswers();
    host::Shutdown();
  }
  // Builds a window with a one-item menu but does not open it; the test does that with Create or
  // Recreate. The vector keeps ownership: the returned pointer survives further calls to Make, but
  // not a clear or erase of its entry. The menu is set in either mode, so the mode alone decides
  // whether the strip shows.
  GameWindow* Make(FullscreenMode fs, MenuBarMode menu) {
    windows.push_back(std::make_unique<GameWindow>(64, 48, 24, fs, menu, "kq test", NativeHandles{}));
    GameWindow* w = windows.back().get();
    host::MenuBar bar;
    bar.menus.push_back(host::Menu{"&File", {host::MenuItem{"&Quit", 1}}});
    w->SetMenuHandle(bar);
    return w;
  }
  std::vector<std::unique_ptr<GameWindow>> windows;
};

TEST_F(GameWindowTest, WindowedCreationShowsTheStripAndTheViewAtItsSize) {
  GameWindow* w = Make(FullscreenMode::kWindowed, MenuBarMode::kShown);
  ASSERT_EQ(w->Create(FullscreenMode::kWindowed), kGameWindowOk);
  EXPECT_TRUE(w->IsOpen());
  EXPECT_FALSE(w->IsFullscreen());
  EXPECT_TRUE(host::IsMenuStripShown(w->GetHostWindow()));
  const host::ViewLayout l = host::GetViewLayout(w->GetHostWindow());
  EXPECT_EQ(l.windowWidth, 64);
  // The strip is added on top of the view's 48 rows instead of being taken out of them, so hiding
  // it later shrinks the window back to 48.
  EXPECT_EQ(l.windowHeight, 48 + host::MenuStripHeight(w->GetHostWindow()));
  EXPECT_EQ(host::test::WindowTitle(w->GetHostWindow()), "kq test");
  w->HideMenuBar();
  EXPECT_FALSE(host::IsMenuStripShown(w->GetHostWindow()));
  EXPECT_EQ(host::GetViewLayout(w->GetHostWindow()).windowHeight, 48);
}

TEST_F(GameWindowTest, FullScreenCreationDropsTheMenuBarUntilAskedAgain) {
  GameWindow* w = Make(FullscreenMode::kFullscreen, MenuBarMode::kShown);
  // Recreate is given no mode: the window comes up in the full screen asked for when it was
  // constructed.
  ASSERT_EQ(w->Recreate(), kGameWindowOk);
  EXPECT_TRUE(w->IsFullscreen());
  EXPECT_TRUE(host::IsFullscreen(w->GetHostWindow()));
  EXPECT_FALSE(w->HasMenuBar());
  EXPECT_FALSE(host::IsMenuStripShown(w->GetHostWindow()));
  // Wanted in full screen: recorded, but no strip is shown there.
  w->ShowMenuBar();
  EXPECT_TRUE(w->HasMenuBar());
  EXPECT_FALSE(host::IsMenuStripShown(w->GetHostWindow()));
  // Leaving full screen brings up the strip that ShowMenuBar could only record before.
  EXPECT_EQ(w->SetFullscreen(false), 0);
  EXPECT_FALSE(host::IsFullscreen(w->GetHostWindow()));
  EXPECT_TRUE(host::IsMenuStripShown(w->GetHostWindow()));
}

TEST_F(GameWindowTest, ActivationFollowsTheWishOnlyWhileActive) {
  // Each row tells two states apart: whether the window is full screen now, and whether it wishes
  // to be. Losing activation may end the first but leaves the second, which is what lets the
  // window return later.
  struct Case {
    FullscreenMode start;
    bool clearActive;  // as while a message box or a file chooser is up
    bool activated;
    bool fullscreenAfter;
    bool wishAfter;
  } cases[] = {
      {FullscreenMode::kFullscreen, false, false, false, true},  // leaves, keeps the wish
      {FullscreenMode::kFullscreen, true, false, true, true},    // ignored while inactive
      {FullscreenMode::kFullscreen, false, true, true, true},    // already as wished
      {FullscreenMode::kWindowed, false, false, false, false},
      {FullscreenMode::kWindowed, false, true, false, false},
  };
  for (const Case& c : cases) {
    // The previous row's window is destroyed first, so that each row starts with a single new one.
    windows.clear();
    GameWindow* w = Make(c.start, MenuBarMode::kHidden);
    ASSERT_EQ(w->Recreate(), kGameWindowOk);
    // This has to come before OnActivate: with the active flag cleared, the second row's
    // deactivation is ignored and the window stays full screen.
    if (c.clearActive) w->SetActive(false);
    w->OnActivate(c.activated);
    EXPECT_EQ(w->IsFullscreen(), c.fullscreenAfter);
    EXPECT_EQ(host::IsFullscreen(w->GetHostWindow()), c.fullscreenAfter);
    EXPECT_EQ(w->WantsFullscreen(), c.wishAfter);
  }
}

TEST_F(GameWindowTest, DeactivationAndReactivationRoundTrip) {
  GameWindow* w = Make(FullscreenMode::kFullscreen, MenuBarMode::kShown);
  ASSERT_EQ(w->Recreate(), kGameWindowOk);
  w->OnActivate(false);
  EXPECT_FALSE(host::IsFullscreen(w->GetHostWindow()));
  // Out of full screen the window has its own width of 64 again, not the desktop's.
  EXPECT_EQ(host::GetViewLayout(w->GetHostWindow()).windowWidth, 64);
  w->OnActivate(true);
  EXPECT_TRUE(host::IsFullscreen(w->GetHostWindow()));
  EXPECT_TRUE(w->IsActive());
  EXPECT_EQ(GetCurrentGameWindow(), w);
}

TEST_F(GameWindowTest, RunTimeSwitchRecordsTheDepthAndTheWish) {
  GameWindow* w = Make(FullscreenMode::kWindowed, MenuBarMode::kShown);
  ASSERT_EQ(w->Create(FullscreenMode::kWindowed), kGameWindowOk);
  EXPECT_EQ(w->SetFullscreen(true), 0);
  EXPECT_TRUE(w->IsFullscreen());
  EXPECT_TRUE(w->WantsFullscreen());
  EXPECT_TRUE(w->IsActive());
  EXPECT_FALSE(host::IsMenuStripShown(w->GetHostWindow()));
  // No 64 x 48 mode exists: the wanted depth stays recorded.
  EXPECT_EQ(w->GetDisplayDepth(), 24);
  // Asking for full screen when already there also returns 0.
  EXPECT_EQ(w->SetFullscreen(true), 0);
  EXPECT_EQ(w->SetFullscreen(false), 0);
  // Leaving through SetFullscreen withdraws the wish, whereas OnActivate(false) keeps it.
  EXPECT_FALSE(w->WantsFullscreen());
}

TEST_F(GameWindowTest, MessageBoxesAnswerThroughTheHostAndRestoreActive) {
  GameWindow* w = Make(FullscreenMode::kFullscreen, MenuBarMode::kHidden);
  ASSERT_EQ(w->Recreate(), kGameWindowOk);
  // The answers are used up in the order the boxes are shown: kOk for the alert, kYes for the
  // first question and kNo for the warning, hence true and then false below.
  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kOk, host::MessageBoxAnswer::kYes,
                                      host::MessageBoxAnswer::kNo});
  ShowAlert("Saved.", "Game");
  EXPECT_TRUE(AskYesNo("Quit?", "Game"));
  EXPECT_FALSE(AskYesNoWarning("Overwrite?", "Careful"));
  const auto& asked = host::AskedMessageBoxes();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, host::MessageBoxKind::kOk);
  EXPECT_EQ(asked[1].kind, host::MessageBoxKind::kYesNo);
  EXPECT_EQ(asked[2].kind, host::MessageBoxKind::kYesNoWarning);
  EXPECT_EQ(asked[2].title, "Careful");
  EXPECT_EQ(asked[2].text, "Overwrite?");
  // Once the boxes are answered the window must be active again, or later activation changes would
  // be ignored.
  EXPECT_TRUE(w->IsActive());
  EXPECT_TRUE(host::IsFullscreen(w->GetHostWindow()));
}

TEST_F(GameWindowTest, LookupsAndTheCurrentWindowAfterDestruction) {
  GameWindow* a = Make(FullscreenMode::kWindowed, MenuBarMode::kHidden);
  GameWindow* b = Make(FullscreenMode::kWindowed, MenuBarMode::kHidden);
  ASSERT_EQ(a->Create(FullscreenMode::kWindowed), kGameWindowOk);
  ASSERT_EQ(b->Create(FullscreenMode::kWindowed), kGameWindowOk);
  // The window created last is the current one.
  EXPECT_EQ(GetCurrentGameWindow(), b);
  // With a current window only it is compared.
  EXPECT_EQ(FindGameWindow(b->GetNativeHandles()), b);
  EXPECT_EQ(FindGameWindow(a->GetNativeHandles()), nullptr);
  // Bringing a to the front makes it current, so the lookup that failed just above now finds it.
  a->BringToFront();
  EXPECT_EQ(FindGameWindow(a->GetNativeHandles()), a);
  // Make added a first, so it is the first entry; the pointer a must not be used after this.
  windows.erase(windows.begin());  // destroys a, the current window
  EXPECT_EQ(GetCurrentGameWindow(), nullptr);
  // With no current window left, the lookup turns to the other windows and finds b.
  EXPECT_EQ(FindGameWindow(b->GetNativeHandles()), b);
  NativeHandles none;
  EXPECT_EQ(FindGameWindow(&none), nullptr);
  // Close ends the host window but not the object, which can still be asked about its state.
  b->Close();
  EXPECT_FALSE(b->IsOpen());
  EXPECT_FALSE(b->IsMouseInside());
}

TEST_F(GameWindowTest, PointerPositionsArriveInBackBufferPixels) {
  GameWindow* w = Make(FullscreenMode::kWindowed, MenuBarMode::kShown);
  ASSERT_EQ(w->Create(FullscreenMode::kWindowed), kGameWindowOk);
  const host::WindowId id = w->GetHostWindow();
  const int32_t strip = host::MenuStripHeight(id);
  ASSERT_GT(strip, 0);
  host::Event e;
  // Events left over from creating the window are taken out first, so that the next PollEvent in
  // the loop below returns the motion just pushed.
  while (host::PollEvent(e)) {
  }
  struct Case {
    int32_t wx, wy;
    bool inView;
    // The view starts below the strip, so the strip's height is taken off y: strip + 7 arrives as
    // 7, and strip + 47 as 47, the last row of 48. The x and y of the row over the strip are not
    // compared.
    int32_t x, y;
  } cases[] = {{10, strip + 7, true, 10, 7}, {10, strip / 2, false, 10, 0}, {63, strip + 47, true, 63, 47}};
  for (const Case& c : cases) {
    host::test::PushMouseMotion(id, c.wx, c.wy);
    ASSERT_TRUE(host::PollEvent(e));
    EXPECT_EQ(e.kind, host::EventKind::kMouseMove);
    EXPECT_EQ(e.inView, c.inView) << c.wx << "," << c.wy;
    if (c.inView) {
      EXPECT_EQ(e.x, c.x);
      EXPECT_EQ(e.y, c.y);
    }
  }
  // A pointer over the strip is outside the view but inside the window; the
  // main loop resets the mouse only when it has left the window.
  EXPECT_TRUE(w->IsMouseInside());
  host::test::PushMouseMotion(id, 5000, 5);
  while (host::PollEvent(e)) {
  }
  EXPECT_FALSE(w->IsMouseInside());
}

TEST(GameWindowNoDesktop, CreationWithoutADesktopIsReported) {
  // This test has no fixture and never calls Init; shutting down first makes sure that no host is
  // running when Create is tried. The failure comes back as a status, and the window stays closed.
  host::Shutdown();
  GameWindow w(64, 48, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "kq", NativeHandles{});
  EXPECT_EQ(w.Create(FullscreenMode::kWindowed), kGameWindowNoDesktop);
  EXPECT_FALSE(w.IsOpen());
}

}  // namespace
