// Golden frames of text in the start-up fonts and of the menu strip, drawn
// headless with the installed Liberation Sans and compared byte for byte.
#include <gtest/gtest.h>

#include <memory>

#include "core/app/game_entry.h"
#include "core/app/main_loop.h"
#include "core/app/settings.h"
#include "host/host.h"
#include "host/host_test_hooks.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"
#include "tests/fixtures/golden_frames.h"

namespace {

using screentest::CompareWithGolden;
using screentest::Frame;

bool DefaultFaceInstalled() {
  BitmapFont probe;
  probe.SetFace("");
  probe.BuildGlyphs();
  return probe.GetCellHeight() == 12;
}

// The scene and its nine fonts come from the engine's own window start-up, so
// the frames show the fonts the game really makes.
class GoldenTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DefaultFaceInstalled()) << "the font family \"Liberation Sans\" is not installed; the golden "
                                           "frames are drawn with it (install fonts-liberation2)";
    ASSERT_EQ(host::Init(), host::Status::kOk);
  }
  void TearDown() override {
    ShutdownGame();
    ResetSettings();
    host::Shutdown();
  }
  void MakeScene(int32_t w, int32_t h) {
    ResetSettings();
    SetScreenWidth(w);
    SetScreenHeight(h);
    SetScreenMode(kScreenModeWindowed);
    ASSERT_EQ(InitWindow(), 0);
    scene = gMainScene;
    ASSERT_EQ(scene->fonts.size(), 9u);
    back = scene->AddLayer(kLayerScreen);
    text = scene->AddLayer(kLayerScreen);
    // A grey backdrop on which black, white and the colours all show.
    ASSERT_EQ(backdrop.Allocate(w, h, kPixelFormatOpaque24), 0);
    FillPixelRect(backdrop, {0, 0, w, h}, PixelColor{150, 140, 130, 255});
    FillPixelRect(backdrop, {0, 0, w / 2, h}, PixelColor{70, 60, 50, 255});
    scene->SetCurrentLayer(back);
    scene->SetSourcePicture(&backdrop);
    scene->GetCurrentLayer()->AddSprite(nullptr, 0, 0);
    scene->SetCurrentLayer(text);
  }
  Frame Render() {
    Region out;
    scene->Render(&out);
    const PixelBuffer* b = scene->GetBackBuffer();
    Frame f{b->width, b->height, {}};
    f.bgr.assign(b->pixels, b->pixels + size_t(b->rowBytes) * size_t(b->height));
    return f;
  }

  Scene* scene = nullptr;
  PixelBuffer backdrop;
  LayerRef back, text;
};

TEST_F(GoldenTextTest, NineStartupFonts) {
  MakeScene(360, 180);
  int32_t y = 4;
  for (int i = 0; i < 9; ++i) {
    scene->currentFont = scene->GetFont(i);
    // Mac OS Roman accents: 0x80 A-diaeresis, 0x8E e-acute, 0xA7 sharp s, 0xDB euro.
    scene->DrawTextAt(6, y, std::string("Font ") + char('0' + i) + ": The quick brown fox, 0123 \x80\x8E\xA7\xDB");
    y += scene->GetCurrentFontSize() + 5;
  }
  EXPECT_EQ(CompareWithGolden(Render(), "text_startup_fonts.png"), "");
}

TEST_F(GoldenTextTest, WrappedAndCentredText) {
  MakeScene(240, 160);
  scene->currentFont = scene->GetFont(0);
  const IntRect box{10, 8, 150, 100};
  scene->DrawWrappedText(box, "A word-wrapped paragraph breaks its lines at the right edge.\rA return starts a new one.",
                        true);
  scene->currentFont = scene->GetFont(4);
  scene->DrawTextCentred({0, 120, 240, 40}, "Centred in the band");
  EXPECT_EQ(CompareWithGolden(Render(), "text_wrapped_centred.png"), "");
}

TEST_F(GoldenTextTest, MenuStripWithAnOpenMenu) {
  MakeScene(200, 120);
  scene->currentFont = scene->GetFont(0);
  scene->DrawTextAt(8, 40, "The game view");
  Render();
  {
    GameWindow window(200, 120, 24, FullscreenMode::kWindowed, MenuBarMode::kShown, "kq", NativeHandles{});
    host::MenuBar bar;
    bar.menus.push_back({"&Game", {{"&New game", 1}, {"&Load...\tCtrl+L", 2}, {"", 0, true}, {"E&xit", 3}}});
    bar.menus.push_back({"&Options", {{"&Full screen", 4, false, true, true}}});
    window.SetMenuHandle(bar);
    ASSERT_EQ(window.Create(FullscreenMode::kWindowed), kGameWindowOk);
    ScreenPresenter presenter(&window, 200, 120);
    Region all;
    all.SetToRect({0, 0, 200, 120});
    ASSERT_EQ(presenter.Present(*scene->GetBackBuffer(), all), 120);
    Frame shown;
    int idle = 0;
    const host::WindowId id = window.GetHostWindow();
    host::SetIdleCallback([&] {
      if (++idle == 1) shown.bgr = host::test::ReadWindowPixels(id, shown.width, shown.height);
      if (idle == 2) host::test::PushKey(id, 27, true, false, 0);  // Escape closes it
    });
    host::test::PushKey(id, 'g', true, false, host::kModAlt);
    host::Event e;
    for (int i = 0; i < 20 && host::PollEvent(e);) {
      if (e.kind == host::EventKind::kMenuClosed) break;
    }
    host::SetIdleCallback(nullptr);
    ASSERT_FALSE(shown.bgr.empty()) << "the menu did not open";
    EXPECT_EQ(shown.width, 200);
    EXPECT_EQ(shown.height, 120 + host::MenuStripHeight(id));
    EXPECT_EQ(CompareWithGolden(shown, "menu_strip_open.png"), "");
  }
}

// The columns of the strip between two x positions that hold a pixel of the
// menu text's black, counted as runs: one run per letter that touches no other.
int32_t InkRuns(const Frame& shown, int32_t stripHeight, int32_t from, int32_t to) {
  int32_t runs = 0;
  bool inInk = false;
  for (int32_t x = from; x < to; ++x) {
    bool ink = false;
    for (int32_t y = 0; y < stripHeight && !ink; ++y) {
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x)) * 3;
      ink = shown.bgr[at] == 0 && shown.bgr[at + 1] == 0 && shown.bgr[at + 2] == 0;
    }
    if (ink && !inInk) ++runs;
    inInk = ink;
  }
  return runs;
}

// In a window at twice the scale the strip's titles are drawn from the font
// at twice its size: "File" and "Help" show four letters apart each, as a
// doubled 1x raster (where 'i' and 'l' touch their neighbours) would not.
TEST_F(GoldenTextTest, MenuStripLettersStayApartAtTwiceTheScale) {
  MakeScene(200, 120);
  Render();
  GameWindow window(200, 120, 24, FullscreenMode::kWindowed, MenuBarMode::kShown, "kq", NativeHandles{});
  host::MenuBar bar;
  bar.menus.push_back({"File", {{"Exit", 1}}});
  bar.menus.push_back({"Help", {{"About", 2}}});
  window.SetMenuHandle(bar);
  ASSERT_EQ(window.Create(FullscreenMode::kWindowed), kGameWindowOk);
  const host::WindowId id = window.GetHostWindow();
  ASSERT_EQ(host::SetWindowScale(id, 2), host::Status::kOk);
  ScreenPresenter presenter(&window, 200, 120);
  Region all;
  all.SetToRect({0, 0, 200, 120});
  presenter.Present(*scene->GetBackBuffer(), all);
  Frame shown;
  shown.bgr = host::test::ReadWindowPixels(id, shown.width, shown.height);
  ASSERT_EQ(shown.width, 400);
  int32_t fileX = 0, helpX = 0, y = 0;
  ASSERT_TRUE(host::test::MenuTitleCentre(id, 0, fileX, y));
  ASSERT_TRUE(host::test::MenuTitleCentre(id, 1, helpX, y));
  const int32_t strip = host::MenuStripHeight(id);
  const int32_t middle = (fileX + helpX) / 2;
  EXPECT_EQ(InkRuns(shown, strip, 0, middle), 4) << "File";
  EXPECT_EQ(InkRuns(shown, strip, middle, std::min(shown.width, 2 * helpX - middle)), 4) << "Help";
}

}  // namespace
