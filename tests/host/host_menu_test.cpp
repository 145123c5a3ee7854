/*
 * Drives the window's menu strip with simulated keys and clicks and checks what the game receives.
 * The fixture gives each window a sample menu bar and accelerators, with the strip still hidden.
 * An open menu runs its own loop inside the poll made by Drain and calls the idle callback
 * meanwhile, so input that depends on an open menu is pushed from that callback. When the menu
 * ends, its closing is reported first and the chosen command after it. Drawing is checked by
 * reading window pixels back, either with the default text or with a box-drawing renderer.
 */
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>

#include "host/host_text_renderer.h"
#include "tests/host/host_fixture.h"

namespace {

using host::EventKind;
using hosttest::HostWindowTest;
namespace ht = host::test;

constexpr int32_t kOpen = 1300, kSave = 1301, kExit = 1399, kAbout = 1599;

// An item holds its text, its command, whether it is a separator, and whether it is enabled, so
// Save starts out disabled. The separator counts as an item: Open is 0, Save 1, the separator 2
// and Exit 3. Text after the tab is for display; the shortcuts themselves are registered
// separately.
host::MenuBar SampleBar() {
  host::MenuBar bar;
  bar.menus.push_back({"&File",
                       {{"&Open", kOpen},
                        {"&Save\tCtrl+S", kSave, false, false},
                        {"-", 0, true},
                        {"E&xit\tCtrl+Q", kExit}}});
  bar.menus.push_back({"&Help", {{"&About...", kAbout}}});
  return bar;
}

// Fixed-width glyphs drawn as filled boxes, with a record of what was drawn.
class BoxRenderer : public host::TextRenderer {
 public:
  // Widths are predictable: 8 pixels a byte and 16 high, so "File" measures 32 by 16.
  host::TextSize Measure(std::string_view text) override {
    return {static_cast<int32_t>(text.size()) * 8, 16};
  }
  void Draw(std::string_view text, uint32_t colour, const host::BgrSurface& s, int32_t x, int32_t y) override {
    // The bar character ends each entry, so a search for "File|" finds a label that ends there and
    // not a longer one that merely starts the same.
    drawn += std::string(text) + "|";
    for (size_t i = 0; i < text.size(); ++i) {
      // Each box leaves two rows free above and below and one column at each side, so 6 by 12
      // pixels of the 8 by 16 cell are filled.
      for (int32_t yy = y + 2; yy < y + 14; ++yy) {
        for (int32_t xx = x + static_cast<int32_t>(i) * 8 + 1; xx < x + static_cast<int32_t>(i) * 8 + 7; ++xx) {
          // Clips to the surface, since a label may start or end outside it and the write below
          // has no check of its own.
          if (xx < 0 || yy < 0 || xx >= s.width || yy >= s.height) continue;
          uint8_t* p = s.pixels + yy * s.rowBytes + xx * 3;
          // The colour is 0xRRGGBB and the surface stores blue first, so the lowest byte goes in
          // first.
          p[0] = colour & 0xFF;
          p[1] = (colour >> 8) & 0xFF;
          p[2] = (colour >> 16) & 0xFF;
        }
      }
    }
  }
  std::string drawn;
};

uint32_t PixelAt(const std::vector<uint8_t>& p, int32_t width, int32_t x, int32_t y) {
  // Rows are taken as tightly packed, three bytes a pixel. The bytes are put together as 0xRRGGBB,
  // the form the renderer receives.
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return p[i] | p[i + 1] << 8 | p[i + 2] << 16;
}

class HostMenuTest : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    ASSERT_EQ(host::SetMenuBar(window, SampleBar()), host::Status::kOk);
    // Accelerators name virtual keys, hence the upper-case letters; 0x70 is F1, which needs no
    // modifier.
    ASSERT_EQ(host::SetAccelerators(window, {{'Q', host::kModCtrl, kExit}, {'S', host::kModCtrl, kSave},
                                             {0x70, 0, kAbout}}),
              host::Status::kOk);
  }
  void ShowStrip() {
    ASSERT_EQ(host::SetMenuStrip(window, host::StripVisibility::kShown), host::Status::kOk);
    // Showing the strip changes the window's height, so events from that are dropped before a test
    // starts counting.
    Drain();
  }
  // Events that report what a menu did (commands and closings).
  std::vector<host::Event> MenuEvents() {
    std::vector<host::Event> out;
    // Takes everything off the queue, including events that it leaves out, so a test that needs
    // ordinary keys or clicks must call Drain instead.
    for (const auto& e : Drain()) {
      if (e.kind == EventKind::kMenuCommand || e.kind == EventKind::kMenuClosed) out.push_back(e);
    }
    return out;
  }
  // Only queues the title click and installs the callback; the menu opens and the item is clicked
  // once the caller drains the events.
  void ClickItem(size_t menu, size_t item) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(ht::MenuTitleCentre(window, menu, x, y));
    ht::PushMouseButton(window, 1, true, 1, x, y);
    ht::PushMouseButton(window, 1, false, 1, x, y);
    // The item's place is known only once the menu is open, so it is clicked from the idle callback.
    host::SetIdleCallback([this, menu, item] {
      int32_t ix = 0, iy = 0;
      if (ht::MenuItemCentre(window, menu, item, ix, iy)) {
        ht::PushMouseButton(window, 1, true, 1, ix, iy);
        ht::PushMouseButton(window, 1, false, 1, ix, iy);
      }
      // From the next idle call on, Escape is pressed instead. A choice has already closed the
      // menu by then, but after a click on a disabled item this is what ends the menu's loop.
      host::SetIdleCallback([] { ht::PushKey(host::kNoWindow, SDLK_ESCAPE, true, false, 0); });
    });
  }
};

TEST(HostMenuLabel, StripsMarksAndFindsTheMnemonic) {
  struct Case {
    const char* text;
    const char* label;
    int32_t mark;
    char mnemonic;
  };
  // A doubled mark stands for a real ampersand: "&&&Save" gives "&" and then a marked S at index
  // 1. The first single mark decides the mnemonic, later ones are merely removed, and a mark at
  // the very end is dropped. An index of -1 goes with a mnemonic of 0.
  const Case cases[] = {
      {"&File", "File", 0, 'F'},        {"E&xit\tCtrl+Q", "Exit", 1, 'X'}, {"Salt && Pepper", "Salt & Pepper", -1, 0},
      {"&&&Save", "&Save", 1, 'S'},     {"Plain", "Plain", -1, 0},          {"End&", "End", -1, 0},
      {"a&b&c", "abc", 1, 'B'},         {"", "", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value no label gives, so that the -1 for "no mark" must really be written.
    int32_t mark = 99;
    EXPECT_EQ(host::MenuLabel(c.text, &mark), c.label);
    EXPECT_EQ(mark, c.mark);
    EXPECT_EQ(host::MenuMnemonic(c.text), c.mnemonic);
  }
}

TEST_F(HostMenuTest, AcceleratorsFireWithTheStripHiddenUnlessTheirItemIsDisabled) {
  // The accelerators have to work from here on without a strip on screen.
  ASSERT_FALSE(host::IsMenuStripShown(window));
  struct Case {
    SDL_Keycode key;
    uint8_t mods;
    int32_t command;  // 0: an ordinary key event
  };
  const Case cases[] = {
      {SDLK_q, host::kModCtrl, kExit},
      {SDLK_q, host::kModCtrl | host::kModShift, 0},  // modifiers must match exactly
      {SDLK_q, 0, 0},
      {SDLK_s, host::kModCtrl, 0},                    // Save is disabled
      {SDLK_F1, 0, kAbout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ht::PushKey(window, c.key, true, false, c.mods);
    const auto events = Drain();
    ASSERT_FALSE(events.empty());
    if (c.command) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].kind, EventKind::kMenuCommand);
      EXPECT_EQ(events[0].command, c.command);
    } else {
      EXPECT_EQ(events[0].kind, EventKind::kKeyDown);
    }
  }
  // Enabling the item is enough to bring its shortcut to life; the accelerators are not registered
  // again.
  ASSERT_EQ(host::SetMenuItemEnabled(window, kSave, true), host::Status::kOk);
  ht::PushKey(window, SDLK_s, true, false, host::kModCtrl);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].command, kSave);
  // A command that no item carries is refused rather than ignored.
  EXPECT_EQ(host::SetMenuItemEnabled(window, 4242, true), host::Status::kBadArgument);
}

TEST_F(HostMenuTest, StripSitsAboveTheViewAndPointersOverItAreOutsideTheView) {
  const int32_t before = host::GetViewLayout(window).windowHeight;
  ShowStrip();
  const int32_t strip = host::MenuStripHeight(window);
  ASSERT_GT(strip, 0);
  const host::ViewLayout layout = host::GetViewLayout(window);
  // The window grows by the strip's height, so the view keeps its full size and just moves down.
  EXPECT_EQ(layout.windowHeight, before + strip);
  EXPECT_EQ(host::ViewRectInWindow(layout), (host::Rect{0, strip, kWidth, kHeight}));

  // The two positions are one row apart: the strip's last row, then the view's first, which must
  // become y = 0 in the back buffer.
  ht::PushMouseMotion(window, 3, strip - 1);
  ht::PushMouseMotion(window, 3, strip);
  auto events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].inView);
  EXPECT_TRUE(events[1].inView);
  EXPECT_EQ(events[1].y, 0);

  // The strip is drawn in the window, not in the back buffer.
  int32_t w = 0, h = 0;
  const auto shown = ht::ReadWindowPixels(window, w, h);
  ASSERT_EQ(h, kHeight + strip);
  // The last column is sampled because the titles begin at the left, so it shows the plain strip
  // colour. One strip height further down the view is black.
  EXPECT_EQ(PixelAt(shown, w, w - 1, 1), 0xD4D0C8u);
  EXPECT_EQ(PixelAt(shown, w, w - 1, strip), 0u);
  EXPECT_EQ(ht::LastPicture(window), std::vector<uint8_t>(kWidth * kHeight * 3, 0));

  ASSERT_EQ(host::SetMenuStrip(window, host::StripVisibility::kHidden), host::Status::kOk);
  EXPECT_EQ(host::MenuStripHeight(window), 0);
  EXPECT_EQ(host::GetViewLayout(window).windowHeight, before);
}

TEST_F(HostMenuTest, ClickingATitleThenAnItemChoosesIt) {
  ShowStrip();
  // Index 3 is Exit, since the separator takes index 2.
  ClickItem(0, 3);
  const auto events = MenuEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, EventKind::kMenuClosed);
  EXPECT_EQ(events[1].kind, EventKind::kMenuCommand);
  EXPECT_EQ(events[1].command, kExit);
  EXPECT_EQ(events[1].window, window);
}

TEST_F(HostMenuTest, DisabledItemsAndGreyedMenusChooseNothing) {
  ShowStrip();
  ClickItem(0, 1);  // Save is disabled; the menu stays open until Escape
  auto events = MenuEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, EventKind::kMenuClosed);

  ASSERT_EQ(host::SetMenuEnabled(window, 0, false), host::Status::kOk);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(ht::MenuTitleCentre(window, 0, x, y));
  ht::PushMouseButton(window, 1, true, 1, x, y);
  ht::PushKey(window, SDLK_f, true, false, host::kModAlt);
  // The idle callback left by ClickItem would press Escape if a menu did open, so an opened menu
  // would show up as a closing event instead of hanging the test.
  events = Drain();
  // The click opens nothing and is an ordinary click outside the view; Alt+F stays a key.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, EventKind::kMouseDown);
  EXPECT_FALSE(events[0].inView);
  EXPECT_EQ(events[1].kind, EventKind::kKeyDown);
}

TEST_F(HostMenuTest, AltMnemonicOpensAMenuThatRunsTheIdleCallback) {
  ShowStrip();
  int idleCalls = 0;
  std::vector<uint8_t> seenWhileOpen;
  int32_t w = 0, h = 0;
  host::SetIdleCallback([&] {
    // The first idle call comes while the menu is on screen, which is the one moment its pixels
    // can be captured.
    if (++idleCalls == 1) seenWhileOpen = ht::ReadWindowPixels(window, w, h);
    // Waiting for the third call shows that the open menu keeps calling back, as the game needs in
    // order to go on running behind it.
    if (idleCalls == 3) ht::PushKey(window, SDLK_x, true, false, 0);  // E&xit
  });
  ht::PushKey(window, SDLK_f, true, false, host::kModAlt);
  const auto events = MenuEvents();
  EXPECT_GE(idleCalls, 3);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].command, kExit);

  // While open, the menu covers the view's top-left corner (its border is dark),
  // and the back buffer's picture never changed.
  ASSERT_FALSE(seenWhileOpen.empty());
  const int32_t strip = host::MenuStripHeight(window);
  // The same pixel is read while the menu is open and after it has closed: first the border, then
  // the black view, so closing restores what was covered.
  EXPECT_EQ(PixelAt(seenWhileOpen, w, 2, strip), 0x404040u);
  const auto after = ht::ReadWindowPixels(window, w, h);
  EXPECT_EQ(PixelAt(after, w, 2, strip), 0u);
}

TEST_F(HostMenuTest, KeyboardWalksTheItemsSkippingSeparators) {
  ShowStrip();
  // Alt+H opens Help; Left wraps to File with Open highlighted; Up skips the
  // separator and wraps to Exit; Return chooses it.
  ht::PushKey(window, SDLK_h, true, false, host::kModAlt);
  ht::PushKey(window, SDLK_LEFT, true, false, 0);
  ht::PushKey(window, SDLK_UP, true, false, 0);
  ht::PushKey(window, SDLK_RETURN, true, false, 0);
  auto events = MenuEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].command, kExit);

  ht::PushKey(window, SDLK_f, true, false, host::kModAlt);
  ht::PushKey(window, SDLK_ESCAPE, true, false, 0);
  events = MenuEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, EventKind::kMenuClosed);

  // Return and Escape held from before the menu opened: their repeats
  // choose and close nothing; Up steps on its repeat; a press chooses.
  ht::PushKey(window, SDLK_h, true, false, host::kModAlt);
  ht::PushKey(window, SDLK_LEFT, true, false, 0);
  // The second true marks a repeat. Had this one counted, the command would be Open's, which is
  // highlighted at this point.
  ht::PushKey(window, SDLK_RETURN, true, true, 0);
  ht::PushKey(window, SDLK_ESCAPE, true, true, 0);
  ht::PushKey(window, SDLK_UP, true, true, 0);
  ht::PushKey(window, SDLK_RETURN, true, false, 0);
  events = MenuEvents();
  ASSERT_EQ(events.size(), 2u);
  // The repeated Up moved from Open round to Exit, and the fresh Return chose it.
  EXPECT_EQ(events[1].command, kExit);
}

// A key held before the menu opened and let go while it is open: the game
// gets the release once the menu has closed, so the key is not left held.
TEST_F(HostMenuTest, AKeyLetGoWhileAMenuIsOpenReachesTheGameAfterIt) {
  constexpr uint16_t kRightArrowVirtualKey = 0x27;
  ShowStrip();
  ht::PushKey(window, SDLK_RIGHT, true, false, 0);
  // The press is handed to the game before the menu opens, so the game believes the key is down.
  ASSERT_EQ(Drain().size(), 1u);
  int idleCalls = 0;
  host::SetIdleCallback([&] {
    ++idleCalls;
    // The release comes while the menu is taking the input; the Escape on the next call then
    // closes the menu.
    if (idleCalls == 1) ht::PushKey(window, SDLK_RIGHT, false, false, 0);
    if (idleCalls == 2) ht::PushKey(window, SDLK_ESCAPE, true, false, 0);
  });
  ht::PushKey(window, SDLK_f, true, false, host::kModAlt);
  const auto events = Drain();
  // The callback refers to the local idleCalls, so it is removed while that still exists.
  host::SetIdleCallback(nullptr);
  ASSERT_EQ(events.size(), 2u);
  // The closing comes first, so the game is out of the menu when the key-up arrives.
  EXPECT_EQ(events[0].kind, EventKind::kMenuClosed);
  EXPECT_EQ(events[1].kind, EventKind::kKeyUp);
  EXPECT_EQ(events[1].virtualKey, kRightArrowVirtualKey);
}

TEST_F(HostMenuTest, CloseRequestWhileAMenuIsOpenReachesTheGame) {
  ShowStrip();
  ht::PushKey(window, SDLK_f, true, false, host::kModAlt);
  // The request reaches the open menu's loop. It has to end the menu and still be passed on, or
  // closing the window would only close the menu.
  ht::PushWindowEvent(window, ht::WindowEventKind::kClose);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, EventKind::kMenuClosed);
  EXPECT_EQ(events[1].kind, EventKind::kCloseRequest);
}

TEST_F(HostMenuTest, RegisteredRendererDrawsLabelsAndSetsTheStripHeight) {
  BoxRenderer renderer;
  // The host holds a pointer to this local object, so it must be taken back before the test
  // returns.
  host::SetTextRenderer(&renderer);
  ShowStrip();
  // The text height of 16 plus 4 pixels above and 4 below gives 24.
  EXPECT_EQ(host::MenuStripHeight(window), 24);
  EXPECT_EQ(host::GetViewLayout(window).windowHeight, kHeight + 24);
  int32_t w = 0, h = 0;
  const auto shown = ht::ReadWindowPixels(window, w, h);
  EXPECT_NE(renderer.drawn.find("File|"), std::string::npos);
  EXPECT_NE(renderer.drawn.find("Help|"), std::string::npos);
  // The mnemonic of "&File" is underlined under its first letter, one pixel below the text.
  int32_t x = 0, y = 0;
  ASSERT_TRUE(ht::MenuTitleCentre(window, 0, x, y));
  // "File" is 4 × 8 = 32 pixels wide, so its left edge lies 16 pixels before the centre.
  const int32_t textLeft = x - 16;  // title centre minus half of "File"
  // Row 20 is the first below the text, which covers rows 4 to 19. Offset 3 lies under the F and
  // is black; offset 11 lies under the i and keeps the strip colour.
  EXPECT_EQ(PixelAt(shown, w, textLeft + 3, 4 + 16), 0u);
  EXPECT_EQ(PixelAt(shown, w, textLeft + 11, 4 + 16), 0xD4D0C8u);
  host::SetTextRenderer(nullptr);
  // Removing the renderer brings back the default text at once, and the strip's height follows
  // without being shown again.
  EXPECT_EQ(host::MenuStripHeight(window), 20);
}

}  // namespace
