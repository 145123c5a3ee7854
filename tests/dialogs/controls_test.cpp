// The simple controls, the text field and the framed button.
#include <memory>

#include "core/app/input_state.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/text_field.h"
#include "presentation/graphics/pixel_ops.h"
#include "tests/dialogs/dialog_env.h"

namespace dialogtest {
namespace {

class ControlsTest : public DialogEnv {};

// The caller owns the picture. Tests either lend it with get() or hand it to a control with
// release(), after which the control has to delete it.
std::unique_ptr<PixelBuffer> Picture(int32_t w, int32_t h) {
  auto p = std::make_unique<PixelBuffer>();
  p->Allocate(w, h, kPixelFormatOpaque24);
  return p;
}

TEST_F(ControlsTest, TheFactoryMakesEachKind) {
  const IntRect r{0, 0, 40, 20};
  // Kinds run from 1 to 8; a number on either side of that range gives no control rather than a
  // default one.
  EXPECT_EQ(MakeControl(0, r), nullptr);
  EXPECT_EQ(MakeControl(9, r), nullptr);
  EXPECT_EQ(MakeControl(-1, r), nullptr);
  // The temporary unique_ptr lives to the end of the whole statement, so the pointer from get() is
  // still valid while the cast reads it.
  EXPECT_NE(dynamic_cast<PictureButton*>(MakeControl(1, r).get()), nullptr);
  EXPECT_NE(dynamic_cast<TextButton*>(MakeControl(2, r).get()), nullptr);
  EXPECT_NE(dynamic_cast<PictureControl*>(MakeControl(3, r).get()), nullptr);
  EXPECT_NE(dynamic_cast<TextLabel*>(MakeControl(4, r).get()), nullptr);
  EXPECT_NE(dynamic_cast<ListBox*>(MakeControl(5, r).get()), nullptr);
  EXPECT_NE(dynamic_cast<TextField*>(MakeControl(6, r).get()), nullptr);
  EXPECT_NE(dynamic_cast<FramedButton*>(MakeControl(7, r).get()), nullptr);
  EXPECT_NE(dynamic_cast<CheckList*>(MakeControl(8, r).get()), nullptr);
  // Only the lists draw into layers of their own; only buttons take the focus when made.
  for (int32_t kind = 1; kind <= 8; ++kind) {
    auto c = MakeControl(kind, r);
    EXPECT_EQ(c->WantsOwnLayer(), kind == 5 || kind == 8) << kind;
    EXPECT_EQ(c->IsActive(), kind == 1 || kind == 2 || kind == 7) << kind;
    EXPECT_TRUE(c->IsShown()) << kind;
  }
}

// Every row starts from a fresh button, so just the global input could carry over. The last column
// tells whether the click flag survives Track: a button that answers uses the click up, even when
// Return was what pressed it, as in the second row, while a button that does not answer leaves the
// click standing.
TEST_F(ControlsTest, AButtonAnswersReturnWhenFocusedAndAClickWhenHoveredIfEnabled) {
  struct Row {
    bool focused, returnDown, hovered, clicked, enabled;
    int32_t code;
    bool clickAfter;
  };
  const Row rows[] = {
      {true, true, false, false, true, 42, false},
      {true, true, false, true, true, 42, false},
      // A disabled button answers neither Return nor a click.
      {true, true, false, true, false, 0, true},
      {false, false, true, true, false, 0, true},
      {false, false, true, true, true, 42, false},
      {false, true, true, false, true, 0, false},
      {false, false, false, true, true, 0, true},
      {true, false, false, true, true, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.focused << row.returnDown << row.hovered << row.clicked << row.enabled);
    TextButton button(IntRect{0, 0, 40, 20});
    button.SetCommand(42);
    button.SetFocused(row.focused);
    button.SetHover(row.hovered);
    button.SetEnabled(row.enabled);
    // Hold changes the live key and Frame turns that into the press Track reads, so both must come
    // before Track, in this order.
    Hold(kKeyReturn, row.returnDown);
    Frame();
    // Written in both cases, so a click left unanswered by the row before cannot reach this one.
    gMouseClicked = row.clicked ? 1 : 0;
    EXPECT_EQ(button.Track(0, 0, 0), row.code);
    EXPECT_EQ(WasClicked(), row.clickAfter);
    // The release is put into a snapshot too, so the next row starts with the key up.
    Hold(kKeyReturn, false);
    Frame();
  }
}

// A press of Return presses a focused button once, however many steps the
// key stays down and whatever repeats the desktop sends meanwhile; the next
// press presses it again.
TEST_F(ControlsTest, AFocusedButtonAnswersEachPressOfReturnOnce) {
  TextButton button(IntRect{0, 0, 40, 20});
  button.SetCommand(42);
  button.SetFocused(true);
  std::vector<int32_t> codes;
  // Each round gives five codes: four steps with the key down and one after its release. The first
  // step of a round answers 42 and the other four 0, which puts 42 at positions 0 and 5 of the
  // ten.
  for (int32_t press = 0; press < 2; ++press) {
    Hold(kKeyReturn, true);
    for (int32_t step = 0; step < 4; ++step) {
      // Steps 2 and 3 get a repeat message, steps 0 and 1 none, so a key held silently and a
      // repeating one are both covered.
      if (step > 1) OnKeyMessage(VirtualKeyOf(kKeyReturn), KeyMessage::kRepeat);  // the desktop's repeat
      Frame();
      codes.push_back(button.Track(0, 0, 0));
    }
    Hold(kKeyReturn, false);
    Frame();
    codes.push_back(button.Track(0, 0, 0));
  }
  EXPECT_EQ(codes, (std::vector<int32_t>{42, 0, 0, 0, 0, 42, 0, 0, 0, 0}));
  // A press and its release between two steps still count.
  Hold(kKeyReturn, true);
  Hold(kKeyReturn, false);
  Frame();
  // The key is up again by the time of the snapshot, so the answer has to come from the recorded
  // press, not from whether the key is down.
  EXPECT_EQ(button.Track(0, 0, 0), 42);
}

TEST_F(ControlsTest, SetEnabledAndEnableWithCommand) {
  FramedButton button(IntRect{0, 0, 40, 20});
  button.SetEnabled(false);
  EXPECT_FALSE(button.IsActive());
  EXPECT_FALSE(button.IsEnabled());
  // Command 0 leaves the button disabled; a nonzero command is stored and enables the button in
  // the same call.
  button.EnableWithCommand(0);
  EXPECT_FALSE(button.IsEnabled());
  button.EnableWithCommand(15);
  EXPECT_TRUE(button.IsEnabled());
  EXPECT_TRUE(button.IsActive());
  EXPECT_EQ(button.GetCommand(), 15);
  button.SetEnabled(false);
  // SetTitle enables the button as a side effect. Code that wants a titled but disabled button has
  // to call SetEnabled(false) after it.
  button.SetTitle("OK");
  EXPECT_TRUE(button.IsEnabled());
}

// Draw clears the redraw mark. The two kinds differ on equal text: a label compares and stays
// unmarked, a button marks itself again. For hover and focus the button does compare, so setting
// the state it already has asks for no redraw.
TEST_F(ControlsTest, RedrawMarksOfLabelsButtonsAndFlags) {
  TextLabel label(IntRect{0, 0, 80, 20});
  label.SetText("Gold");
  EXPECT_TRUE(label.NeedsRedraw());
  label.Draw(scene);
  EXPECT_FALSE(label.NeedsRedraw());
  label.SetText("Gold");
  EXPECT_FALSE(label.NeedsRedraw());
  TextButton button(IntRect{0, 0, 80, 20});
  button.SetText("Buy");
  button.Draw(scene);
  button.SetText("Buy");
  EXPECT_TRUE(button.NeedsRedraw());
  button.Draw(scene);
  button.SetHover(false);
  button.SetFocused(false);
  EXPECT_FALSE(button.NeedsRedraw());
  button.SetFocused(true);
  EXPECT_TRUE(button.NeedsRedraw());
}

TEST_F(ControlsTest, AnEmptyLabelDrawsNothingAndLeavesTheFont) {
  LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  TextLabel label(IntRect{0, 0, 80, 20});
  label.SetFont(3);
  // Font 5 differs from the label's own font 3, so a font change by the empty label would show in
  // the check below.
  scene.currentFont = scene.GetFont(5);
  label.Draw(scene);
  EXPECT_EQ(scene.currentFont, scene.GetFont(5));
  EXPECT_TRUE(scene.GetCurrentLayer()->GetSprites().empty());
  label.SetText("Hi");
  label.Draw(scene);
  EXPECT_EQ(scene.currentFont, scene.GetFont(3));
  // One sprite for each of the two letters.
  EXPECT_EQ(scene.GetCurrentLayer()->GetSprites().size(), 2u);
}

TEST_F(ControlsTest, AHiddenControlDrawsNothingAndStaysMarked) {
  LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  TextField field(IntRect{0, 0, 80, 20});
  // A text field is the one control that can be made and then not shown by its dialog.
  struct Hidden : public PictureControl {
    using PictureControl::PictureControl;
    void Hide() { shown_ = false; }
  } control(IntRect{0, 0, 10, 10});
  auto picture = Picture(10, 10);
  // Lent, because the unique_ptr still deletes the picture; passing it as owned would delete it
  // twice.
  control.SetPicture(picture.get(), PictureOwnership::kBorrowed);
  control.Hide();
  control.Draw(scene);
  // Draw leaves the mark set when the control is hidden, so the control is still due for drawing.
  EXPECT_TRUE(control.NeedsRedraw());
  EXPECT_TRUE(scene.GetCurrentLayer()->GetSprites().empty());
}

TEST_F(ControlsTest, PictureButtonPicturesAreFreedOnceEach) {
  // Run under the address sanitizer: a picture deleted twice or leaked fails.
  PictureButton button(IntRect{0, 0, 10, 10});
  PixelBuffer* a = Picture(4, 4).release();
  PixelBuffer* b = Picture(4, 4).release();
  PixelBuffer* c = Picture(4, 4).release();
  // A null pressed picture falls back to the normal one. Both slots then hold the same pointer,
  // which must be deleted once, not once per slot.
  button.SetPictures(a, nullptr);
  EXPECT_EQ(button.GetPressedPicture(), a);
  // Two nulls leave the normal picture in place instead of clearing it.
  button.SetPictures(nullptr, nullptr);
  EXPECT_EQ(button.GetNormalPicture(), a);
  button.SetPictures(a, b);  // a stays, b joins
  EXPECT_EQ(button.GetNormalPicture(), a);
  EXPECT_EQ(button.GetPressedPicture(), b);
  // The old pictures have to be compared with both new ones. Deleting the old normal picture
  // merely because its slot changes would destroy a, which is now the pressed picture.
  button.SetPictures(b, a);  // swapped: nothing freed
  EXPECT_EQ(button.GetNormalPicture(), b);
  button.SetPictures(c, nullptr);  // a and b go
  EXPECT_EQ(button.GetPressedPicture(), c);
  // When a pressed picture is given, a null normal one is taken as it stands and empties that
  // slot. This last picture goes with the button itself.
  button.SetPictures(nullptr, Picture(4, 4).release());  // c goes
  EXPECT_EQ(button.GetNormalPicture(), nullptr);
}

TEST_F(ControlsTest, APictureButtonShowsItsPressedPictureOnlyWhenFocusedAndEnabled) {
  LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  PictureButton button(IntRect{5, 6, 10, 10});
  PixelBuffer* pressed = Picture(4, 4).release();
  // With no normal picture the unfocused button has nothing to draw, so a sprite can come from the
  // pressed picture alone.
  button.SetPictures(nullptr, pressed);
  button.Draw(scene);
  EXPECT_TRUE(scene.GetCurrentLayer()->GetSprites().empty());
  button.SetFocused(true);
  button.Draw(scene);
  ASSERT_EQ(scene.GetCurrentLayer()->GetSprites().size(), 1u);
  EXPECT_EQ(scene.GetCurrentLayer()->GetSprites().front().picture, pressed);
  EXPECT_EQ(scene.GetCurrentLayer()->GetSprites().front().x, 5);
}

TEST_F(ControlsTest, APictureControlFreesOnlyAnOwnedPicture) {
  auto borrowed = Picture(4, 4);
  {
    PictureControl control(IntRect{0, 0, 4, 4});
    control.SetPicture(Picture(4, 4).release(), PictureOwnership::kOwned);
    control.SetPicture(borrowed.get(), PictureOwnership::kBorrowed);  // the owned one goes
    // Setting the same borrowed picture again must neither delete it nor turn it into an owned
    // one.
    control.SetPicture(borrowed.get(), PictureOwnership::kBorrowed);
    EXPECT_EQ(control.GetPicture(), borrowed.get());
  }
  // The control is destroyed by now, and the borrowed picture still has its pixels.
  EXPECT_NE(borrowed->GetPixels(), nullptr);
}

// Border pieces with one colour per piece: corners, edges and the inside.
std::unique_ptr<PixelBuffer> Pieces() {
  auto p = Picture(16, 16);
  // The 9 of the inside is laid over the whole picture first; the eight border pieces then
  // overwrite a rim 2 pixels wide, leaving a 12 x 12 middle.
  FillPixelRect(*p, {0, 0, 16, 16}, PixelColor{9, 9, 9, 255});
  FillPixelRect(*p, {0, 0, 2, 2}, PixelColor{1, 0, 0, 255});
  FillPixelRect(*p, {2, 0, 12, 2}, PixelColor{2, 0, 0, 255});
  FillPixelRect(*p, {14, 0, 2, 2}, PixelColor{3, 0, 0, 255});
  FillPixelRect(*p, {0, 2, 2, 12}, PixelColor{4, 0, 0, 255});
  FillPixelRect(*p, {14, 2, 2, 12}, PixelColor{5, 0, 0, 255});
  FillPixelRect(*p, {0, 14, 2, 2}, PixelColor{6, 0, 0, 255});
  FillPixelRect(*p, {2, 14, 12, 2}, PixelColor{7, 0, 0, 255});
  FillPixelRect(*p, {14, 14, 2, 2}, PixelColor{8, 0, 0, 255});
  return p;
}

// The frame as a grid of the piece numbers (the blue byte).
std::vector<std::string> Grid(const PixelBuffer& frame) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < frame.height; ++y) {
    std::string row;
    // Rows are stepped by rowBytes, as they may be longer than width * 3. The piece numbers 1 to 9
    // are single digits, so adding '0' gives a readable character.
    for (int32_t x = 0; x < frame.width; ++x) row += char('0' + frame.pixels[y * frame.rowBytes + x * 3]);
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ControlsTest, TheFrameIsBuiltPieceByPiece) {
  auto pieces = Pieces();
  // Corners take 2 pixels each, so a 4 x 4 button has no room for a middle and gets no frame.
  FramedButton small(IntRect{0, 0, 4, 4});
  small.BuildFrame(pieces.get());
  EXPECT_EQ(small.GetFrame(), nullptr);
  // Room for 2 + 1 + 2 pixels each way. The top row reads 11233: the 12-pixel edge piece 2 is cut
  // to the single pixel between the corners.
  FramedButton five(IntRect{0, 0, 5, 5});
  five.BuildFrame(pieces.get());
  ASSERT_NE(five.GetFrame(), nullptr);
  EXPECT_EQ(Grid(*five.GetFrame()), (std::vector<std::string>{"11233", "11233", "44955", "66788", "66788"}));
  // At 16 wide the top edge keeps all its 12 pixels; at 8 high the sides shrink to 8 - 2 - 2 = 4
  // rows.
  FramedButton wide(IntRect{0, 0, 16, 8});
  wide.BuildFrame(pieces.get());
  ASSERT_NE(wide.GetFrame(), nullptr);
  EXPECT_EQ(Grid(*wide.GetFrame()),
            (std::vector<std::string>{"1122222222222233", "1122222222222233", "4499999999999955", "4499999999999955",
                                      "4499999999999955", "4499999999999955", "6677777777777788", "6677777777777788"}));
  // Pieces 4 pixels wide leave no middle column between their corners. The refused build also
  // drops the frame made before, so no stale frame stays.
  auto tiny = Picture(4, 16);
  wide.BuildFrame(tiny.get());
  EXPECT_EQ(wide.GetFrame(), nullptr);
}

TEST_F(ControlsTest, AFramedButtonDrawsItsTitleInTheFontOfItsState) {
  LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  FramedButton button(IntRect{0, 0, 60, 20});
  button.Draw(scene);
  EXPECT_TRUE(scene.GetCurrentLayer()->GetSprites().empty());  // no title: not even a frame
  button.SetTitle("OK");
  struct Row {
    bool focused, enabled;
    int32_t font;
  };
  // Disabled wins over focused: both disabled rows give font 6. Among the enabled rows focus picks
  // font 1 and its absence font 0. The layer is not cleared between rows because the check looks
  // at the scene's font, not at sprites.
  for (const Row row : {Row{false, true, 0}, Row{true, true, 1}, Row{true, false, 6}, Row{false, false, 6}}) {
    button.SetFocused(row.focused);
    button.SetEnabled(row.enabled);
    button.Draw(scene);
    EXPECT_EQ(scene.currentFont, scene.GetFont(row.font));
  }
}

TEST_F(ControlsTest, TheTextFieldKeepsTheEndOfALongTextInViewWithTheCaretAfterIt) {
  // Fixed metrics: every character advances 6 pixels.
  LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  EnableTextInput(true);
  TextField field(IntRect{10, 20, 40, 16});
  TextField twin(IntRect{10, 60, 40, 16});
  SetTypedText("abcdefghij");
  field.Track(0, 0, 0);
  // The second field gets the same text as the first, so Track reads the shared typed text without
  // using it up.
  twin.Track(0, 0, 0);
  EXPECT_EQ(twin.GetText(), "abcdefghij");
  field.Draw(scene);
  // The field, six glyphs ("efghij" is 36 pixels wide) and the caret.
  const auto& sprites = scene.GetCurrentLayer()->GetSprites();
  ASSERT_EQ(sprites.size(), 8u);
  // A screen layer keeps its newest sprite first.
  const LayerSprite& caret = sprites.front();
  EXPECT_EQ(caret.picture->width, 1);
  EXPECT_EQ(caret.picture->height, 14);
  // Field left 10, inset 2, six glyphs of 6 pixels and a gap of 1 give 49. All ten characters
  // would need 60 pixels in a field 40 wide, so the first four are left out.
  EXPECT_EQ(caret.x, 10 + 2 + 36 + 1);
  EXPECT_EQ(caret.y, 20 + 1 + 1);
  scene.GetCurrentLayer()->Clear();
  SetTypedText("");
  field.Track(0, 0, 0);
  field.Draw(scene);
  // Without text there are just the field's picture and the caret, which moves back to 10 + 2 + 0
  // + 1 = 13.
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites.front().x, 13);
  EXPECT_EQ(sprites.front().y, 22);
  // SetText writes the shared typed text as well; otherwise the next Track would bring the old
  // text back.
  field.SetText("typed");
  std::string typed;
  GetTypedText(typed, false);
  EXPECT_EQ(typed, "typed");
  EnableTextInput(false);
}

TEST_F(ControlsTest, AnEmptyFieldIsMadeWithoutItsPicture) {
  // A width of 0 leaves no pixels for the field's own picture, so Draw has to work without it and
  // still place the caret.
  TextField field(IntRect{0, 0, 0, 16});
  LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  field.Draw(scene);
  ASSERT_EQ(scene.GetCurrentLayer()->GetSprites().size(), 1u);  // only the caret
}

}  // namespace
}  // namespace dialogtest
