// Scene text on a fake font: measuring, placing glyph sprites line by line,
// centring and word wrapping, with the spacing and trimming rules kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/graphics/scene.h"
#include "tests/fixtures/fake_rasteriser.h"

namespace {

struct Placed {
  const PixelBuffer* picture;
  int32_t x;
  int32_t y;
  bool operator==(const Placed&) const = default;
};

class SceneTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& setup = screentest::UseFakeRasteriser();
    // 'a' 7, 'b' 8, 'W' 20 wide, everything else 6; all 14 high.
    setup.widths['a'] = {0, 7, 0};
    setup.widths['b'] = {0, 8, 0};
    setup.widths['W'] = {0, 10, 10};
    setup.maxWidth = 20;
    ASSERT_EQ(scene.Create(200, 100, 24, 0), 0);
    ASSERT_EQ(scene.AddFont("", 14, {0, 0, 0, 255}, 0), 0);
    scene.currentFont = scene.GetFont(0);
    layer = scene.AddLayer(kLayerScreen);
    scene.SetCurrentLayer(layer);
  }
  void TearDown() override { screentest::UseRealRasteriser(); }

  // The sprites of the text layer in the order they were added.
  std::vector<Placed> Sprites() const {
    std::vector<Placed> out;
    for (const LayerSprite& s : scene.GetLayer(layer)->GetSprites()) out.push_back({s.picture, s.x, s.y});
    std::reverse(out.begin(), out.end());  // new sprites go to the front
    return out;
  }
  const PixelBuffer* G(char ch) const { return scene.currentFont->GetGlyph(static_cast<uint8_t>(ch)); }
  // The x and y of every sprite, in order.
  std::vector<std::pair<int32_t, int32_t>> Positions() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Placed& p : Sprites()) out.emplace_back(p.x, p.y);
    return out;
  }

  Scene scene;
  LayerRef layer;
};

TEST_F(SceneTextTest, Measuring) {
  struct Case {
    std::string text;
    IntRect rect;
  } cases[] = {
      {"", {3, 4, 0, 0}},
      {"\r", {3, 4, 0, 14}},            // two empty lines: the height of 'l'
      {"ab", {3, 4, 15, 14}},
      {"ab\rc", {3, 4, 15, 28}},
      {"ab\r", {3, 4, 15, 14}},         // the empty last line adds nothing
      {std::string("a\x01\x1f" "b", 4), {3, 4, 15, 14}},  // no glyph: no room
      {"a\r\rb", {3, 4, 8, 28}},
  };
  for (const Case& c : cases) {
    IntRect r;
    scene.MeasureText(3, 4, c.text, &r);
    EXPECT_EQ(r.x, c.rect.x);
    EXPECT_EQ(r.y, c.rect.y);
    EXPECT_EQ(r.width, c.rect.width) << "'" << c.text << "'";
    EXPECT_EQ(r.height, c.rect.height) << "'" << c.text << "'";
  }
  scene.currentFont = nullptr;
  IntRect r;
  scene.MeasureText(1, 2, "ab", &r);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(scene.GetCurrentFontSize(), 0);
}

TEST_F(SceneTextTest, DrawingAtAPointPlacesGlyphsAtThePen) {
  int32_t x = 10, y = 20;
  scene.DrawTextLines(&x, &y, "ab", -1);
  EXPECT_EQ(Sprites(), (std::vector<Placed>{{G('a'), 10, 20}, {G('b'), 17, 20}}));
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 20);  // one line without a return ends on its own line
  EXPECT_EQ(scene.GetCurrentFontSize(), 14);
}

TEST_F(SceneTextTest, LinesAdvanceByTheWholeTextsHeight) {
  struct Case {
    std::string text;
    int32_t margin;
    std::vector<std::pair<int32_t, int32_t>> at;
    int32_t endX, endY;
  } cases[] = {
      {"a\rb", 5, {{40, 0}, {5, 28}}, 13, 28},
      {"a\rb", -1, {{40, 0}, {40, 28}}, 48, 28},
      {"a\r", 5, {{40, 0}}, 5, 14},  // ends one line lower, at the margin
      {"a\rb\rc", 5, {{40, 0}, {5, 42}, {5, 84}}, 11, 84},
  };
  for (const Case& c : cases) {
    scene.GetLayer(layer)->Clear();
    int32_t x = 40, y = 0;
    scene.DrawTextLines(&x, &y, c.text, c.margin);
    EXPECT_EQ(Positions(), c.at) << c.text;
    EXPECT_EQ(x, c.endX) << c.text;
    EXPECT_EQ(y, c.endY) << c.text;
  }
}

TEST_F(SceneTextTest, CentringTruncatesTowardZero) {
  scene.DrawTextCentred({0, 0, 101, 20}, "aaaaaaab");  // 57 x 14
  EXPECT_EQ(Sprites().front().x, 22);
  EXPECT_EQ(Sprites().front().y, 3);
  scene.GetLayer(layer)->Clear();
  scene.DrawTextCentred({0, 0, 10, 5}, "aaa");  // 21 wide: (10 - 21) / 2 = -5
  EXPECT_EQ(Sprites().front().x, -5);
  EXPECT_EQ(Sprites().front().y, -4);
}

TEST_F(SceneTextTest, WrappingWordsAtTheRightEdge) {
  // Words: "aa " is 20 wide, "bb" 16.
  struct Case {
    std::string text;
    bool wrap;
    IntRect rect;
    std::vector<std::pair<int32_t, int32_t>> at;
  } cases[] = {
      {"aa bb", true, {10, 5, 40, 50}, {{10, 5}, {17, 5}, {24, 5}, {30, 5}, {38, 5}}},
      {"aa bb", true, {10, 5, 30, 50}, {{10, 5}, {17, 5}, {24, 5}, {10, 19}, {18, 19}}},
      // A return always starts a new line.
      {"a\rb", true, {10, 5, 100, 50}, {{10, 5}, {10, 19}}},
      // Without wrap the word is cut from its end until it fits.
      {"aa bb", false, {10, 5, 27, 50}, {{10, 5}, {17, 5}, {24, 5}}},
      {"aa bb", false, {10, 5, 35, 50}, {{10, 5}, {17, 5}, {24, 5}, {30, 5}}},
      // An over-long first word is drawn whole.
      {"aaaaaa", false, {0, 0, 10, 50}, {{0, 0}, {7, 0}, {14, 0}, {21, 0}, {28, 0}, {35, 0}}},
      {"aaaaaa", true, {0, 0, 10, 50}, {{0, 0}, {7, 0}, {14, 0}, {21, 0}, {28, 0}, {35, 0}}},
  };
  for (const Case& c : cases) {
    scene.GetLayer(layer)->Clear();
    scene.DrawWrappedText(c.rect, c.text, c.wrap);
    EXPECT_EQ(Positions(), c.at) << c.text << " wrap " << c.wrap << " width " << c.rect.width;
  }
}

TEST_F(SceneTextTest, TextMovesWithAnOpenMotionAndFontsGoWithTheScene) {
  Layer* l = scene.GetLayer(layer);
  l->StartMove(0, -40, 2.0f);
  scene.DrawTextAt(0, 50, "ab");
  l->StopMove();
  EXPECT_TRUE(l->GetSprites().empty());
  ASSERT_EQ(l->GetMotions().size(), 1u);
  EXPECT_EQ(l->GetMotions().front().entries.size(), 2u);
  scene.ReleaseAll();
  EXPECT_TRUE(scene.fonts.empty());
  EXPECT_EQ(scene.currentFont, nullptr);
}

}  // namespace
