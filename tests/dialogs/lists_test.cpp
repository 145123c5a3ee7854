// The list and the check list: their shared scrolling, their rows and codes.
#include <memory>
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/graphics/pixel_ops.h"
#include "tests/dialogs/dialog_env.h"

namespace dialogtest {
namespace {

// A strip of eight 10 x 10 parts, each of its own colour.
PixelBuffer* Strip() {
  // Part i holds i x 30 in its first colour byte, so a part can be told by its pixels: part 3
  // reads 90. The strip is handed to SetScrollBarPicture, and no test deletes it.
  auto* strip = new PixelBuffer();
  strip->Allocate(10, 80, kPixelFormatOpaque24);
  for (int32_t i = 0; i < 8; ++i) {
    FillPixelRect(*strip, {0, i * 10, 10, 10}, PixelColor{static_cast<uint8_t>(i * 30), 0, 0, 255});
  }
  return strip;
}

class ListsTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    SetScrollBarPicture(Strip());
    icon.Allocate(8, 10, kPixelFormatOpaque24);
  }
  // A focused, hovered list of n rows 20 pixels apart (10-pixel pictures and
  // line height 10) in {0, 0, 100, 60}: the largest offset is 20 n - 60.
  std::unique_ptr<ListBox> MakeList(int32_t n, bool pixelScrolling = true) {
    auto list = std::make_unique<ListBox>(IntRect{0, 0, 100, 60});
    // The first argument is the arrow step of 6 pixels used with pixel scrolling. The second is
    // added to the line height, which gives the pitch of 10 + 10 = 20.
    list->Configure(6, 10, pixelScrolling, false);
    for (int32_t i = 0; i < n; ++i) list->AddItem(&icon, "row " + std::to_string(i), false, ListMerge::kSeparate);
    list->SetFocused(true);
    list->SetHover(true);
    return list;
  }
  // The button is not released, so a second call with another point continues the same press,
  // which is how the tests drag the thumb. Track with buttons 0 ends it.
  static int32_t Press(ScrollingList& list, int32_t x, int32_t y) {
    MouseAt(x, y);
    Frame();
    return list.Track(x, y, kButtonDown);
  }
  PixelBuffer icon;
};

TEST_F(ListsTest, TheBarIsCutFromTheStripAtTheRightEdge) {
  auto list = MakeList(10);
  // A part is 80 / 8 = 10 pixels high. The bar keeps one pixel free at the right and bottom: 100 -
  // 10 - 1 = 89 and 60 - 10 - 1 = 49. The track gets 60 - 2 x 10 = 40.
  EXPECT_EQ(list->GetUpArrow(), (IntRect{89, 0, 10, 10}));
  EXPECT_EQ(list->GetTrack(), (IntRect{89, 9, 10, 40}));
  EXPECT_EQ(list->GetThumb(), (IntRect{89, 9, 10, 10}));
  EXPECT_EQ(list->GetDownArrow(), (IntRect{89, 49, 10, 10}));
  EXPECT_EQ(list->GetPitch(), 20);
  EXPECT_EQ(list->GetLargestOffset(), 140);
  // The parts share the strip's pixels and keep them alive when the strip is replaced.
  const PixelBuffer* part = list->GetPartPicture(3);
  SetScrollBarPicture(nullptr);
  EXPECT_EQ(part->pixels[0], 90);
}

TEST_F(ListsTest, AddingMergesEqualTextsAndSelectsTheFirstRow) {
  ListBox list(IntRect{0, 0, 100, 60});
  list.AddItem(&icon, "Sword", false, ListMerge::kMerge);
  list.AddItem(&icon, "Shield", false, ListMerge::kMerge);
  list.AddItem(&icon, "Sword", false, ListMerge::kMerge);
  ASSERT_EQ(list.GetItems().size(), 2u);
  // The count tells how many equal texts were merged in after the first, so two Swords give 1, not
  // 2.
  EXPECT_EQ(list.GetItems()[0].count, 1);
  list.AddItem(&icon, "Sword", false, ListMerge::kSeparate);
  EXPECT_EQ(list.GetItems().size(), 3u);
  EXPECT_EQ(list.GetSelection(), 0);
  EXPECT_TRUE(list.IsActive());
  // A row without a picture makes room for a line of font 0 (size 14).
  list.AddItem(nullptr, "Note", false, ListMerge::kSeparate);
  EXPECT_EQ(list.GetLineHeight(), 21);
  list.Clear();
  EXPECT_EQ(list.GetSelectedText(), "");
  EXPECT_EQ(list.GetFirstVisible(), -1);
}

TEST_F(ListsTest, AHeldArrowFiresAtOnceThenAfter200MsThenEvery20) {
  auto list = MakeList(10);
  struct Row {
    double at;  // ms since the press began
    int32_t offset;
  };
  // Steps of 6 come at 0 ms, at 200 and then at 220, 240 and 260. Reading just before a step, at
  // 199 and 259, shows that it does not come early.
  const Row rows[] = {{0, 6}, {100, 6}, {199, 6}, {200, 12}, {210, 12}, {220, 18}, {240, 24}, {259, 24}, {260, 30}};
  double now = 0;
  for (const Row& row : rows) {
    AdvanceMs(row.at - now);
    now = row.at;
    Press(*list, 94, 55);
    EXPECT_EQ(list->GetOffset(), row.offset) << row.at;
    EXPECT_EQ(list->GetPressedPart(), kPartDownArrow);
  }
  // The thumb follows: 10 + 30 x 30 / 140.
  EXPECT_EQ(list->GetThumb().y, 16);
  // Releasing ends the press; the next press fires at once again.
  MouseAt(94, 55);
  Frame();
  list->Track(94, 55, 0);
  EXPECT_EQ(list->GetPressedPart(), kPartNone);
  Press(*list, 94, 2);
  EXPECT_EQ(list->GetOffset(), 24);
}

TEST_F(ListsTest, WithoutPixelScrollingMovesLandOnRowsExceptAtTheEnd) {
  struct Row {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> presses;  // mouse points, held in turn
    int32_t offset;
  };
  // Without pixel scrolling an arrow moves one pitch of 20 instead of 6 pixels. In the first drag
  // the pointer moves 30 - 12 = 18, the thumb goes from 9 to 27, and 160 x (27 - 10) / 30 = 90
  // drops to the row boundary at 80.
  const Row rows[] = {
      {"down arrow", {{94, 55}}, 20},
      {"track below the thumb: one height towards the point", {{94, 45}}, 60},
      {"thumb dragged: 160 x 17 / 30 = 90, snapped", {{94, 12}, {94, 30}}, 80},
      {"thumb dragged to the bottom: the end is kept", {{94, 12}, {94, 100}}, 140},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new list is needed per case, since the offset and the pressed part carry over from one
    // Press to the next.
    auto list = MakeList(10, false);
    for (const auto& [x, y] : row.presses) Press(*list, x, y);
    EXPECT_EQ(list->GetOffset(), row.offset);
  }
}

TEST_F(ListsTest, AScrollBarStepKeepsTheSelectionInView) {
  auto list = MakeList(10);
  Press(*list, 94, 12);
  EXPECT_EQ(Press(*list, 94, 30), kCommandListMoved);
  // Thumb at 9 + 18 = 27: 160 x (27 - 10) / 30.
  EXPECT_EQ(list->GetOffset(), 90);
  // Row 4 starts at 80, above the view, so the selection goes to row 5 at 100, the first that is
  // whole.
  EXPECT_EQ(list->GetSelection(), 5);  // (90 + 19) / 20
  // Back to the top: the selection is below the view now.
  EXPECT_EQ(Press(*list, 94, 12), kCommandListMoved);
  EXPECT_EQ(list->GetOffset(), 0);
  // Row 2 ends at 60, the lower edge of the view, and is the last whole row.
  EXPECT_EQ(list->GetSelection(), 2);  // (0 + 60 - 20) / 20
}

TEST_F(ListsTest, ClicksAndKeys) {
  auto list = MakeList(3);
  // A click below the last row selects nothing.
  MouseAt(20, 65);
  Frame();
  Click();
  EXPECT_EQ(list->Track(20, 65, 0), 0);
  // The click hit no row, so it is cleared by hand; one that selects a row is used up by Track, as
  // WasClicked shows below.
  ClearClick();
  MouseAt(20, 45);
  Frame();
  Click();
  EXPECT_EQ(list->Track(20, 45, 0), kCommandListClick);
  EXPECT_EQ(list->GetSelection(), 2);
  EXPECT_FALSE(WasClicked());
  DoubleClick();
  EXPECT_EQ(list->Track(20, 5, 0), kCommandListActivate);
  EXPECT_EQ(list->GetSelection(), 0);
  // Keys move the row on their press and on each desktop repeat; a key held
  // without repeats moves nothing more however long it is held.
  Hold(kKeyUp, true);
  Frame();
  // The point lies outside the list, so only keys act. A key press at the first row still reports
  // a move although the selection stays at 0.
  EXPECT_EQ(list->Track(200, 200, 0), kCommandListMoved);
  EXPECT_EQ(list->GetSelection(), 0);
  Hold(kKeyUp, false);
  Hold(kKeyDown, true);
  Frame();
  EXPECT_EQ(list->Track(200, 200, 0), kCommandListMoved);
  AdvanceMs(500);
  Frame();
  EXPECT_EQ(list->Track(200, 200, 0), 0) << "held, not repeated";
  OnKeyMessage(VirtualKeyOf(kKeyDown), KeyMessage::kRepeat);
  Frame();
  EXPECT_EQ(list->Track(200, 200, 0), kCommandListMoved);
  EXPECT_EQ(list->GetSelection(), 2);
  EXPECT_EQ(list->GetOffset(), 0);  // three rows fit
  Hold(kKeyDown, false);
  // Return activates the row at its press, once however long it is held.
  Hold(kKeyReturn, true);
  Frame();
  EXPECT_EQ(list->Track(200, 200, 0), kCommandListActivate);
  AdvanceMs(201);
  Frame();
  EXPECT_EQ(list->Track(200, 200, 0), 0);
  Hold(kKeyReturn, false);
  // An unfocused list takes nothing.
  list->SetFocused(false);
  Click();
  EXPECT_EQ(list->Track(20, 5, 0), 0);
  ClearClick();
}

TEST_F(ListsTest, KeysActUnderARestingMouseWhileNoButtonIsHeld) {
  // A button swallowed when the dialog opened, or released while another
  // was pressed, is not held.
  for (const int32_t buttons : {int32_t{kButtonSwallowed}, int32_t{kButtonUpByOther}, int32_t{kButtonUp}}) {
    auto list = MakeList(3);
    Hold(kKeyDown, true);
    MouseAt(20, 5);
    Frame();
    AdvanceMs(151);
    EXPECT_EQ(list->Track(20, 5, buttons), kCommandListMoved) << buttons;
    EXPECT_EQ(list->GetSelection(), 1) << buttons;
    Hold(kKeyDown, false);
  }
  // A held button over the rows keeps the keys out.
  auto list = MakeList(3);
  Hold(kKeyDown, true);
  Frame();
  AdvanceMs(151);
  EXPECT_EQ(list->Track(20, 5, kButtonDown), 0);
  EXPECT_EQ(list->GetSelection(), 0);
  Hold(kKeyDown, false);
}

TEST_F(ListsTest, DownKeepsTheSelectionInViewAndRestoreSelectionFitsAShorterList) {
  auto list = MakeList(10);
  Hold(kKeyDown, true);
  Frame();
  // Frame runs only once, before the loop, so each Track still sees the key's press and moves one
  // row. A Frame call inside would leave only the first step.
  for (int32_t i = 0; i < 8; ++i) {
    AdvanceMs(151);
    list->Track(200, 200, 0);
  }
  Hold(kKeyDown, false);
  EXPECT_EQ(list->GetSelection(), 8);
  EXPECT_EQ(list->GetOffset(), 120);  // 9 x 20 - 60
  list->SaveSelection();
  list->Clear();
  // kSeparate is needed here, as merging would turn the four equal texts into one row.
  for (int32_t i = 0; i < 4; ++i) list->AddItem(&icon, "again", false, ListMerge::kSeparate);
  // The saved selection 8 does not exist among four rows and becomes the last, 3; the offset falls
  // from 120 to 4 x 20 - 60 = 20.
  list->RestoreSelection();
  EXPECT_EQ(list->GetSelection(), 3);
  EXPECT_EQ(list->GetOffset(), 20);  // the largest offset of four rows
}

TEST_F(ListsTest, TextModeShowsOnePagePerItemAndEachStepMovesAPage) {
  ListBox list(IntRect{0, 0, 100, 60});
  // The last argument turns on text mode. The pitch of 60 equals the height of the list, so one
  // arrow press scrolls by 60 and the first visible item becomes 60 / 60 = 1.
  list.Configure(0, 60, false, true);
  for (const char* text : {"one", "two", "three"}) list.AddItem(nullptr, text, false, ListMerge::kSeparate);
  list.SetFocused(true);
  list.SetHover(true);
  EXPECT_EQ(list.GetPitch(), 60);
  Press(list, 94, 55);
  EXPECT_EQ(list.GetOffset(), 60);
  EXPECT_EQ(list.GetFirstVisible(), 1);
}

TEST_F(ListsTest, ARowPitchBelowOneIsOne) {
  ListBox list(IntRect{0, 0, 100, 60});
  // Line height 10 plus -10 would give a pitch of 0. It is raised to 1, so that a row can still be
  // found by dividing by the pitch: y 1 hits row 1 / 1 = 1.
  list.Configure(0, -10, false, false);
  list.AddItem(&icon, "a", false, ListMerge::kSeparate);
  list.AddItem(&icon, "b", false, ListMerge::kSeparate);
  EXPECT_EQ(list.GetPitch(), 1);
  list.SetFocused(true);
  list.SetHover(true);
  Click();
  MouseAt(10, 1);
  Frame();
  EXPECT_EQ(list.Track(10, 1, 0), kCommandListClick);
  EXPECT_EQ(list.GetSelection(), 1);
  LayerRef layer = scene.AddLayerWithRect({0, 0, 100, 60}, kLayerScreen);
  list.SetLayer(layer);
  list.Draw(scene);
}

TEST_F(ListsTest, ListsWithoutAStripHaveNoBar) {
  SetScrollBarPicture(nullptr);
  ListBox list(IntRect{0, 0, 100, 60});
  EXPECT_EQ(list.GetPartPicture(0), nullptr);
  EXPECT_EQ(list.GetUpArrow(), IntRect{});
  auto flat = new PixelBuffer();
  flat->Allocate(10, 7, kPixelFormatOpaque24);  // parts would be 0 pixels high
  // A strip of fewer than eight pixel rows is treated like no strip at all.
  SetScrollBarPicture(flat);
  ListBox flatList(IntRect{0, 0, 100, 60});
  EXPECT_EQ(flatList.GetPartPicture(0), nullptr);
}

TEST_F(ListsTest, ADrawnListShowsOnlyItsVisibleRowsAndTheBar) {
  auto list = MakeList(10);
  LayerRef layer = scene.AddLayerWithRect({0, 0, 100, 60}, kLayerScreen);
  list->SetLayer(layer);
  // At offset 0 the view holds 60 / 20 = 3 rows. A text such as "row 0" counts five glyphs with
  // its space, so the sum below is 18 + 1 + 8 = 27.
  list->Draw(scene);
  // Three rows of a picture and five glyphs, the highlight, then the bar:
  // up arrow, five track parts, down arrow and thumb.
  EXPECT_EQ(scene.GetLayer(layer)->GetSprites().size(), 3u * 6u + 1u + 8u);
  EXPECT_EQ(list->GetHighlight()->format, kPixelFormatKeyed24);
  EXPECT_FALSE(list->NeedsRedraw());
  EXPECT_TRUE(scene.layerStack.empty());
  // The list takes its layer with it, before the pictures the layer shows.
  list.reset();
  EXPECT_EQ(scene.GetLayer(layer), nullptr);
}

class CheckListTest : public ListsTest {
 protected:
  // Rows 22 pixels apart (12-pixel boxes and line height 10); the box
  // column lies strictly between x 5 and 17.
  std::unique_ptr<CheckList> MakeChecks(const std::vector<std::string>& texts) {
    auto list = std::make_unique<CheckList>(IntRect{0, 0, 100, 60});
    for (const std::string& text : texts) list->AddItem(text, false);
    list->SetFocused(true);
    list->SetHover(true);
    return list;
  }
  // A click that Track does not use could stay pending into the next step, so both flags are
  // cleared after the code is read.
  static int32_t ClickAt(CheckList& list, int32_t x, int32_t y, bool twice) {
    MouseAt(x, y);
    Frame();
    if (twice) {
      DoubleClick();
    } else {
      Click();
    }
    const int32_t code = list.Track(x, y, 0);
    ClearClick();
    ClearDoubleClick();
    return code;
  }
};

TEST_F(CheckListTest, CodesFollowTheLimitTheCountAndWhereTheRowWasHit) {
  enum Input { kClick, kDouble, kReturn };
  struct Row {
    const char* name;
    int32_t limit;
    bool firstChecked, secondChecked;
    int32_t x;
    Input input;
    int32_t code;
    bool firstAfter;
  };
  // Codes 6, 7 and 8 mean a row highlighted, checked and unchecked by a single click; a double
  // click or Return reports the same outcome plus 4, as 10, 11 and 12. The box answers for x 6 to
  // 16 only.
  const Row rows[] = {
      {"box clicked: checked", kNoCheckLimit, false, false, 10, kClick, 7, true},
      {"box clicked: unchecked", kNoCheckLimit, true, false, 10, kClick, 8, false},
      {"text clicked: only highlighted", kNoCheckLimit, false, false, 50, kClick, 6, false},
      {"the box's left edge is outside", kNoCheckLimit, false, false, 5, kClick, 6, false},
      {"the box's right edge is outside", kNoCheckLimit, false, false, 17, kClick, 6, false},
      {"box clicked at the limit", 1, false, true, 10, kClick, 6, false},
      {"box clicked below the limit", 2, false, true, 10, kClick, 7, true},
      {"double click anywhere checks", kNoCheckLimit, false, false, 50, kDouble, 11, true},
      {"double click unchecks", kNoCheckLimit, true, false, 50, kDouble, 12, false},
      {"double click at the limit", 1, false, true, 50, kDouble, 10, false},
      {"Return toggles the highlighted item", kNoCheckLimit, false, false, 0, kReturn, 11, true},
      {"Return at the limit", 1, false, true, 0, kReturn, 10, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto list = std::make_unique<CheckList>(IntRect{0, 0, 100, 60});
    // The limit is set before the items are added, because AddItem already applies it.
    list->SetLimit(row.limit);
    list->AddItem("first", row.firstChecked);
    list->AddItem("second", row.secondChecked);
    list->SetFocused(true);
    list->SetHover(true);
    int32_t code = 0;
    if (row.input == kReturn) {
      Hold(kKeyReturn, true);
      Frame();
      AdvanceMs(201);
      // The point outside the list keeps the mouse out, so Return acts on the highlighted item,
      // which is the first one added.
      code = list->Track(200, 200, 0);
      Hold(kKeyReturn, false);
    } else {
      code = ClickAt(*list, row.x, 8, row.input == kDouble);
    }
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(list->GetItems()[0].checked, row.firstAfter);
    EXPECT_EQ(list->GetHighlight(), 0);
    EXPECT_EQ(list->GetCheckedCount(), int32_t{row.firstAfter} + int32_t{row.secondChecked});
  }
}

TEST_F(CheckListTest, CheckNamedMakesOneForwardPass) {
  struct Row {
    std::vector<std::string> names;
    int32_t limit;
    std::vector<std::string> checked;
  };
  // Items and names are walked together, and the next name is tried only after the current one has
  // matched. With C, A the pass is already beyond A when C matches, and an X that matches nothing
  // blocks the names after it.
  const Row rows[] = {
      {{"A", "C"}, kNoCheckLimit, {"A", "C"}},
      {{"C", "A"}, kNoCheckLimit, {"C"}},
      {{"X", "A"}, kNoCheckLimit, {}},
      {{"A", "X", "C"}, kNoCheckLimit, {"A"}},
      {{"A", "A"}, kNoCheckLimit, {"A"}},
      {{"A", "C", "D"}, 2, {"A", "C"}},
  };
  for (const Row& row : rows) {
    auto list = MakeChecks({"A", "B", "C", "D"});
    list->SetLimit(row.limit);
    list->CheckNamed(row.names);
    std::vector<std::string> checked;
    list->GetChecked(checked);
    EXPECT_EQ(checked, row.checked) << row.names.size();
    EXPECT_EQ(list->GetCheckedCount(), static_cast<int32_t>(row.checked.size()));
  }
}

TEST_F(CheckListTest, TheLimitHoldsInAddItemAndCheckAllAndConfigureRemovesIt) {
  CheckList list(IntRect{0, 0, 100, 60});
  list.SetLimit(1);
  list.AddItem("a", true);
  // The item is added but stays unchecked, as the first one has used up the limit of 1.
  list.AddItem("b", true);
  EXPECT_TRUE(list.GetItems()[0].checked);
  EXPECT_FALSE(list.GetItems()[1].checked);
  list.CheckAll();
  EXPECT_EQ(list.GetCheckedCount(), 1);
  // Configure resets the limit, so a limit that is to last must be set after it.
  list.Configure(10, 10, true);
  EXPECT_EQ(list.GetLimit(), kNoCheckLimit);
  list.CheckAll();
  EXPECT_EQ(list.GetCheckedCount(), 2);
  list.Clear();
  EXPECT_EQ(list.GetCheckedCount(), 0);
  EXPECT_EQ(list.GetHighlightedText(), "");
}

TEST_F(CheckListTest, TheBoxesAreWhiteWithABlackOutlineAndTheCheckedOneCrossed) {
  CheckList list(IntRect{0, 0, 100, 60});
  // Rows lie rowBytes apart and pixels three bytes; the first byte is enough to tell black from
  // white.
  auto at = [](const PixelBuffer* box, int32_t x, int32_t y) { return box->pixels[y * box->rowBytes + x * 3]; };
  const PixelBuffer* on = list.GetCheckedBox();
  const PixelBuffer* off = list.GetUncheckedBox();
  ASSERT_EQ(on->width, 12);
  EXPECT_EQ(at(off, 0, 5), 0);
  EXPECT_EQ(at(off, 5, 5), 255);
  EXPECT_EQ(at(off, 3, 3), 255);
  // The two strokes of the cross are mirrored: in row 3 they pass x 3 and 11 - 3 = 8, and x 5
  // between them stays white.
  EXPECT_EQ(at(on, 3, 3), 0);
  EXPECT_EQ(at(on, 8, 3), 0);
  EXPECT_EQ(at(on, 5, 3), 255);
}

TEST_F(CheckListTest, KeysMoveTheHighlightWithCode9) {
  auto list = MakeChecks({"a", "b", "c", "d", "e"});
  Hold(kKeyDown, true);
  Frame();
  AdvanceMs(151);
  EXPECT_EQ(list->Track(200, 200, 0), kCommandCheckMoved);
  EXPECT_EQ(list->GetHighlightedText(), "b");
  Hold(kKeyDown, false);
  // A thumb drag moves the highlight into view, also with code 9.
  Press(*list, 94, 12);
  // Five rows of 22 make 110 pixels, so the list can scroll by up to 50. Row 1 covers 22 to 43 and
  // leaves the view, which forces the highlight further down.
  EXPECT_EQ(Press(*list, 94, 40), kCommandCheckMoved);
  EXPECT_GT(list->GetHighlight(), 1);
}

}  // namespace
}  // namespace dialogtest
