// The event dialog: where its picture or movie and its panel go, how it
// closes, its journal, its movie, and the "D" and "As" actions around it.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/data/scenario_paths.h"
#include "core/script/action_table.h"
#include "core/script/dialog_actions.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "host/host_media_encoder.h"
#include "host/host_media_player.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/media/movie_clip.h"
#include "presentation/screens/event_dialog.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/no_host_events.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/wait_for.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

// Control numbers as the dialog's layout orders them: the text is 0, the choices are 1 to 3 and
// the journal button is 4.
constexpr int32_t kText = 0;
constexpr int32_t kJournal = 4;
constexpr uint32_t kDialogParameters = 10;

// Parameters go by position: 0 names the picture, 1 is the text, 2 and 3 are the first choice's
// text and label, 4 and 5 the second's, 6 and 7 the third's. Trailing ones may be left off here,
// even all of them.
EventAction DialogAction(std::vector<std::string> parameters) { return ActionOf("D", std::move(parameters)); }

// A solid 24-bit picture. Its green of 200 is the value the render test looks for in the back
// buffer, so the two must change together.
PixelBuffer* Picture(int32_t w, int32_t h) {
  auto* picture = new PixelBuffer();
  picture->Allocate(w, h, kPixelFormatOpaque24);
  FillPixelRect(*picture, IntRect{0, 0, w, h}, PixelColor{10, 200, 30, 255});
  return picture;
}

using kqtest::WaitFor;

// The media clock's time in microseconds. It stands at namespace scope so that the clock lambda
// can read it without a capture.
int64_t gMediaNow = 0;

class EventDialogTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    // The modal loops run real frames without a window.
    SetMessageSource(kqtest::NoHostEvents());
    // The flag stays set for the whole test; the quit test clears it to show what a dialog does
    // once the game is stopping.
    gGameState |= kGameRunning;
  }
  // Puts back the globals these tests change before the base fixture goes down, so that nothing
  // carries over into the next test.
  void TearDown() override {
    gGameState = 0;
    ResetMessageSource();
    // The journal key is global and the journal test leaves it at 'k'. Without this line a later
    // test that taps 'j' would store nothing.
    SetEventDialogJournalKey('j');
    ScreenTest::TearDown();
  }
};

// With a reserve the picture and the panel are centred as one: (480 - (100 + 183)) / 2 = 98. The
// panel follows 20 below the picture, at 98 + 100 + 20 = 218, but never lower than 480 - 183 - 20
// = 277. In the second row the centre would be above the screen, so the picture starts at 20, and
// 20 + 300 + 20 = 340 is cut back to 277.
TEST(EventPlacementTest, PictureAndPanelFollowTheScreensRules) {
  const IntRect panel{70, 148, 500, 183};
  const struct {
    const char* what;
    int32_t w, h, reserve;
    IntRect picture;
    int32_t panelTop;
    // The smallest rectangle around both parts. With the tall picture it runs from 15 to 465, past
    // the panel's end at 460; with the movie alone it runs from 120 to 460, where the panel ends.
    IntRect bounds;
  } rows[] = {
      {"centred with the panel below", 200, 100, 183, {220, 98, 200, 100}, 218, {70, 98, 500, 303}},
      {"kept 20 from the top, panel pushed up", 200, 300, 183, {220, 20, 200, 300}, 277, {70, 20, 500, 440}},
      {"tall: centred with no margin", 100, 450, 183, {270, 15, 100, 450}, 277, {70, 15, 500, 450}},
      {"taller than the screen", 100, 600, 183, {270, -60, 100, 600}, 277, {70, -60, 500, 600}},
      {"a movie alone: no reserve", 320, 240, 0, {160, 120, 320, 240}, 277, {70, 120, 500, 340}},
  };
  for (const auto& row : rows) {
    const EventPlacement placed = PlaceEventMedia(640, 480, row.w, row.h, row.reserve, panel);
    EXPECT_EQ(placed.picture, row.picture) << row.what;
    EXPECT_EQ(placed.panel, (IntRect{70, row.panelTop, 500, 183})) << row.what;
    EXPECT_EQ(placed.bounds, row.bounds) << row.what;
  }
}

TEST_F(EventDialogTest, APictureGoesAboveThePanelAndTheControlsMoveWithIt) {
  EventDialog dialog(nullptr, DialogAction({"", "Hello", "Yes", "yes"}));
  // Without a picture the panel alone is centred: (640 - 500) / 2 = 70 and (480 - 183) / 2 = 148.
  EXPECT_EQ(dialog.GetRect(), (IntRect{70, 148, 500, 183}));
  dialog.SetPicture(Picture(200, 100));
  EXPECT_EQ(dialog.GetPictureRect(), (IntRect{220, 98, 200, 100}));
  EXPECT_EQ(dialog.GetRect(), (IntRect{70, 218, 500, 183}));
  EXPECT_EQ(dialog.GetBounds(), (IntRect{70, 98, 500, 303}));
  // The picture is drawn below the panel's own layers.
  Region out;
  scene.Render(&out);
  const PixelBuffer* back = scene.GetBackBuffer();
  // The pixel at x 300, y 150 lies inside the picture, which covers 220 to 420 across and 98 to
  // 198 down, and above the panel's top at 218. Rows are rowBytes apart and a pixel takes 3 bytes;
  // green is the middle one, so the check holds for either order of red and blue.
  const uint8_t* pixel = back->pixels + size_t(back->rowBytes) * 150 + 300 * 3;
  EXPECT_EQ(pixel[1], 200) << "the picture shows";
  dialog.Close();
}

// One choice is enough to turn off both ways out: neither a click beside the controls nor Escape
// closes the dialog then.
TEST_F(EventDialogTest, WithoutChoicesAnyClickReturnOrEscapeCloses) {
  const struct {
    std::vector<std::string> parameters;
    int32_t key;  // 0: a click beside the controls
    bool closes;
  } rows[] = {
      {{"", "Hello"}, 0, true},
      {{"", "Hello"}, kKeyReturn, true},
      {{"", "Hello"}, kKeyEscape, true},
      {{"", "Hello", "Go", "go"}, 0, false},
      {{"", "Hello", "Go", "go"}, kKeyEscape, false},
  };
  for (const auto& row : rows) {
    EventDialog dialog(nullptr, DialogAction(row.parameters));
    // The point (5, 5) is outside the panel, which starts at (70, 148), so the click can hit no
    // control.
    MouseAt(5, 5);
    StepOnce(dialog);
    if (row.key == 0) {
      Click();
      StepOnce(dialog);
    } else {
      Tap(dialog, row.key);
    }
    EXPECT_EQ(dialog.IsRunning(), !row.closes) << row.parameters.size() << " " << row.key;
    if (dialog.IsRunning()) dialog.Close();
  }
}

TEST_F(EventDialogTest, AChoiceClosesAndHandsItsLabelOnWhenItHasOne) {
  const struct {
    int32_t choice;
    const char* label;  // what the event goes on at
    bool closes;
  } rows[] = {{1, "first", true}, {2, "", true}, {3, "", false}, {0, "", true}};
  for (const auto& row : rows) {
    // A marker that shows whether the dialog wrote the label at all. Choice 2 closes with an empty
    // label and must leave "before" standing, not clear it.
    gDialogChoiceLabel = "before";
    // Choice 3 has neither a text nor a label; code 13 from control 0 closes.
    EventDialog dialog(nullptr, DialogAction({"", "Pick", "One", "first", "Two", ""}));
    EXPECT_EQ(dialog.ClosesOnEscape(), false);
    // The code is handed straight to the dialog without a mouse. A result of 3 goes with closing
    // and 0 with staying open.
    const int32_t result = dialog.HandleEvent(row.choice, 13);
    EXPECT_EQ(dialog.IsRunning(), !row.closes) << row.choice;
    EXPECT_EQ(result, row.closes ? 3 : 0) << row.choice;
    EXPECT_EQ(gDialogChoiceLabel, row.choice == 1 ? "first" : "before") << row.choice;
    if (dialog.IsRunning()) dialog.Close();
  }
  // The choice is clicked for real too.
  EventDialog dialog(nullptr, DialogAction({"", "Pick", "One", "first", "Two", "second"}));
  ClickOn(dialog, 2);
  EXPECT_FALSE(dialog.IsRunning());
  EXPECT_EQ(gDialogChoiceLabel, "second");
}

// The panel depends on the text and the first choice's label. The third choice's label, "kept", is
// not enough to keep it, while "lab" in the first choice's place is, even though that choice has
// no text.
TEST_F(EventDialogTest, WithNeitherTextNorTheFirstLabelsOnlyThePictureShows) {
  EventDialog bare(nullptr, DialogAction({"pic", "", "", "", "", "", "", "kept"}));
  EXPECT_EQ(bare.GetBackground(), nullptr);
  EXPECT_TRUE(bare.GetRect().IsEmpty());
  EXPECT_TRUE(bare.ClosesOnClick());
  bare.Close();
  EventDialog labelled(nullptr, DialogAction({"pic", "", "", "lab"}));
  EXPECT_NE(labelled.GetBackground(), nullptr) << "a first label keeps the panel";
  labelled.Close();
}

TEST_F(EventDialogTest, TheJournalTakesTheTextOnceAndOnlyDuringAGame) {
  MakePlayer();
  {
    EventDialog dialog(nullptr, DialogAction({"", "A clue", "Ok", ""}));
    EXPECT_TRUE(IsEnabled(dialog, kJournal));
    // The first tap stores the text and turns the button off. The second tap and the click then
    // find it stored, so the list still holds one entry.
    Tap(dialog, 'j');
    Tap(dialog, 'j');
    ClickOn(dialog, kJournal);
    EXPECT_EQ(gPlayer->entryList, (std::vector<std::string>{"A clue"}));
    EXPECT_FALSE(IsEnabled(dialog, kJournal));
    dialog.Close();
  }
  {
    // A new dialog compares its text with the player's entries when it opens, so the button starts
    // disabled for a text stored by an earlier dialog.
    EventDialog again(nullptr, DialogAction({"", "A clue"}));
    EXPECT_FALSE(IsEnabled(again, kJournal)) << "the text is there already";
    again.Close();
  }
  // A scenario's journal key "J" works as the small letter.
  SetEventDialogJournalKey('J');
  EXPECT_EQ(gEventDialogJournalKey, 'j');
  // A signed char above 127 arrives as a negative number and is taken as its unsigned byte: 256 -
  // 23 = 233.
  SetEventDialogJournalKey(-23);  // a byte above 127
  EXPECT_EQ(gEventDialogJournalKey, 233);
  SetEventDialogJournalKey('k');
  {
    EventDialog dialog(nullptr, DialogAction({"", "Another"}));
    Tap(dialog, 'k');
    EXPECT_EQ(gPlayer->entryList.size(), 2u);
    dialog.Close();
  }
  SetGameInProgress(false);
  {
    EventDialog dialog(nullptr, DialogAction({"", "Before the game"}));
    Tap(dialog, 'k');
    // Code 14 reaches the journal without going through the button, so the rule against storing
    // outside a game has to hold in the handler as well as in the button's state.
    dialog.HandleEvent(kJournal, 14);
    EXPECT_EQ(gPlayer->entryList.size(), 2u);
    dialog.Close();
  }
  DeletePlayer();
  // With no player there is no list to write to: the dialog must still open, show the button
  // disabled and answer the journal event with 0.
  EventDialog nobody(nullptr, DialogAction({"", "Nobody"}));
  EXPECT_FALSE(IsEnabled(nobody, kJournal));
  EXPECT_EQ(nobody.HandleEvent(kJournal, 14), 0);
  nobody.Close();
}

// The journal key pressed and let go between two frames keeps the text, as
// a key held over a frame does.
TEST_F(EventDialogTest, TheJournalKeyTappedWithinAFrameKeepsTheText) {
  MakePlayer();
  EventDialog dialog(nullptr, DialogAction({"", "A clue"}));
  AdvanceMs(250);
  // Both changes come before the one step, so by then the key is up again. A dialog that looked
  // only at the keys held during the frame would miss the tap.
  Hold('j', true);
  Hold('j', false);
  StepOnce(dialog);
  EXPECT_EQ(gPlayer->entryList, (std::vector<std::string>{"A clue"}));
  dialog.Close();
  DeletePlayer();
}

// Movies run on a clock that the test moves by hand, so a clip ends when the test says so and not
// when real time has passed.
class EventMovieTest : public EventDialogTest {
 protected:
  void SetUp() override {
    EventDialogTest::SetUp();
    gMediaNow = 0;
    host::SetMediaClock([] { return gMediaNow; });
    InitMovies();
    gScenarioBaseFolder = dir.path() + "/";
    host::test::TestClipSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 2;  // 80 ms
    ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("Movies/m.mov"), ""));
    ASSERT_TRUE(host::test::WriteTestClip(dir.Join("Movies/m.mov"), spec));
  }
  void TearDown() override {
    // The movies go down first, while the clock they were started with is still in place.
    ShutdownMovies();
    host::SetMediaClock(nullptr);
    gScenarioBaseFolder.clear();
    EventDialogTest::TearDown();
  }
  // A member outlives TearDown, so the folder object is still there while the movies shut down.
  // Each test has a fixture object of its own and so its own folder.
  kqtest::TempDir dir;
};

TEST_F(EventMovieTest, AMovieAloneClosesTheDialogWhenItEndsAMovieWithChoicesWaits) {
  for (const bool withChoice : {false, true}) {
    // The first round leaves the clock at 80000; without the reset the second clip would start
    // there and the jump below would not move time at all.
    gMediaNow = 0;
    EventDialog dialog(nullptr, DialogAction(withChoice ? std::vector<std::string>{"", "", "Go", "go"}
                                                        : std::vector<std::string>{}));
    MovieClip* clip = LoadMovieByName("m.mov");
    ASSERT_NE(clip, nullptr);
    dialog.SetMovie(clip);
    EXPECT_EQ(gCurrentMovie, clip);
    EXPECT_TRUE(dialog.IsMoviePending());
    // With a choice the panel's 183 are reserved and the movie sits at (480 - 231) / 2 = 124.
    // Alone it is centred by itself at (480 - 48) / 2 = 216.
    EXPECT_EQ(dialog.GetPictureRect().y, withChoice ? (480 - (48 + 183)) / 2 : (480 - 48) / 2);
    StepOnce(dialog);
    EXPECT_FALSE(dialog.IsMoviePending()) << "the movie starts on the first pass";
    PaintCurrentMovie(nullptr);
    ASSERT_TRUE(clip->playing);
    // 80000 microseconds are the clip's whole 80 ms, so the end is reached in one jump.
    gMediaNow = 80000;
    // The clip need not report its end at the moment the clock jumps, so the test waits for it
    // before it gives the dialog the step that reacts to it.
    ASSERT_TRUE(WaitFor([&] { return clip->IsDone(); }));
    StepOnce(dialog);
    EXPECT_EQ(dialog.IsRunning(), withChoice) << withChoice;
    if (dialog.IsRunning()) dialog.Close();
  }
  EXPECT_EQ(gCurrentMovie, nullptr) << "the dialog takes its movie away";
}

// "D" and "As" inside a running event, the dialogs answered from the modal
// loop's frames.
class DialogActionTest : public EventDialogTest {
 protected:
  // Runs an event of one main action and the branch actions; the hook acts on
  // each modal frame (counted from 0).
  void RunWith(const kqtest::ActionSpec& main, std::function<void(Dialog&, int32_t)> act) {
    int32_t frame = 0;
    opened = 0;
    SetModalFrameHook([&](Dialog& dialog) {
      // The frame count is not set back when a dialog closes, so this is 0 or 1 for a run: whether
      // a dialog came up, not how many did.
      if (frame == 0) ++opened;
      act(dialog, frame++);
    });
    // This second main action is the witness that the event went on after the dialog: "after"
    // becomes "ran" only if it is reached.
    kqtest::ActionSpec after = kqtest::ChangeGlobalAction("after", 1, "ran");
    kqtest::EventSpec spec({main, after},
                           {kqtest::ActionSpec{"go", "Change G", {"branch", "1", "went"}},
                            kqtest::ActionSpec{"12", "Change G", {"branch", "1", "twelve"}},
                            kqtest::ActionSpec{"end", "End", {}}});
    auto stream = kqtest::MemoryStreamOf(kqtest::BuildEventBytes(spec));
    Event event(*stream);
    event.Run();
    // The hook holds references to this call's locals, so it has to be gone before they are.
    SetModalFrameHook(nullptr);
  }
  void SetUp() override {
    EventDialogTest::SetUp();
    // Both globals are set before any run, as the tests read the value through the found variable
    // without a check.
    kqtest::SetGlobal("branch", "");
    kqtest::SetGlobal("after", "");
    MakePlayer();
  }
  static kqtest::ActionSpec Dialog10(std::vector<std::string> p) {
    // Fills the list up with empty strings so a row need only give its leading parameters. A
    // longer list would be cut to ten.
    p.resize(kDialogParameters);
    return kqtest::ActionSpec{"", "D", p};
  }
  int32_t opened = 0;
};

TEST_F(DialogActionTest, TheChosenLabelRunsItsBranchActionThenTheEventGoesOn) {
  const struct {
    std::vector<std::string> parameters;
    int32_t choice;  // 0: close without a choice
    int32_t opens;
    // What the global "branch" holds afterwards: "went" if the action labelled "go" ran, empty if
    // no branch action did.
    const char* branch;
  } rows[] = {
      {{}, 0, 0, ""},                                     // all empty: nothing shown
      {{"", "Hi", "Go", "go"}, 1, 1, "went"},
      {{"", "Hi", "Go", "", "Stay", "go"}, 1, 1, ""},      // an empty label: no branch
      {{"", "Hi", "Go", "nowhere"}, 1, 1, ""},             // no such branch action
      {{"missing", ""}, 0, 1, ""},                         // a picture that does not load
      {{"", "", "", "", "", "", "", "", "m.mov**0", "1"}, 0, 0, ""},  // no movie: nothing
  };
  for (const auto& row : rows) {
    kqtest::SetGlobal("branch", "");
    kqtest::SetGlobal("after", "");
    // For rows that expect no dialog this hook is never called. In the third row choice 1 has the
    // empty label and "go" belongs to choice 2, so picking 1 must not run it.
    RunWith(Dialog10(row.parameters), [&](Dialog& dialog, int32_t) {
      if (row.choice != 0) {
        dialog.HandleEvent(row.choice, 13);
      } else {
        dialog.Close();
      }
    });
    EXPECT_EQ(opened, row.opens) << ::testing::PrintToString(row.parameters);
    EXPECT_EQ(FindGlobalVariable("branch")->value, row.branch) << ::testing::PrintToString(row.parameters);
    EXPECT_EQ(FindGlobalVariable("after")->value, "ran") << ::testing::PrintToString(row.parameters);
  }
}

TEST_F(DialogActionTest, AnEndBeforeTheDialogIsForgottenAnEndInTheBranchStopsTheEvent) {
  // Choice 1 carries the label "end", whose branch action is an End. It stops the main list too,
  // so the second main action is not reached.
  RunWith(Dialog10({"", "Hi", "Stop", "end"}), [](Dialog& dialog, int32_t) { dialog.HandleEvent(1, 13); });
  EXPECT_EQ(FindGlobalVariable("after")->value, "") << "the branch's End stops the event";
  // A quit during the dialog runs no branch.
  RunWith(Dialog10({"", "Hi", "Go", "go"}), [](Dialog& dialog, int32_t) {
    // Only the running bit is cleared, and then the choice is made as usual. The label is valid,
    // so an empty "branch" can only come from the stopped game.
    gGameState &= ~uint32_t{kGameRunning};
    dialog.HandleEvent(1, 13);
  });
  EXPECT_EQ(FindGlobalVariable("branch")->value, "");
}

TEST_F(DialogActionTest, TheQuestionBranchesOnTheAnswerAndKeepsTheLastOne) {
  UseLayout(22, kqtest::LayoutSpec{"ask 300 120", {{"prompt", 10, 10, 280, 20}, {"answer", 40, 10, 200, 20}, {"ok", 80, 200, 60, 24}}});
  auto answer = [](const std::string& text) {
    // The text is captured by copy, so the returned function owns it. Characters are queued in
    // frame 0 and the dialog closes from frame 2 on, which leaves it a frame to take them in.
    return [text](Dialog& dialog, int32_t frame) {
      if (frame == 0) {
        for (const char c : text) QueueTypedChar(static_cast<uint8_t>(c));
      } else if (text.empty()) {
        dialog.Dialog::Close();  // the question itself refuses to close empty
      } else if (frame >= 2) {
        dialog.Close();
      }
    };
  };
  // Parameter 1 is the question and 4 the expected answer; 5 is the label to run on a match and 6
  // the one for anything else. "Sesame" therefore runs "12" and "Nope" runs "go".
  kqtest::ActionSpec ask{"", "As", {"", "Password?", "", "", "Sesame", "12", "go"}};
  RunWith(ask, answer("Sesame"));
  EXPECT_EQ(FindGlobalVariable("branch")->value, "twelve");
  EXPECT_EQ(GetGlobalEntryText(), "Sesame");
  kqtest::SetGlobal("branch", "");
  RunWith(ask, answer("Nope"));
  EXPECT_EQ(FindGlobalVariable("branch")->value, "went");
  // An empty answer compares the last one.
  kqtest::SetGlobal("branch", "");
  // The answer kept from the run before is "Nope", so the comparison with "Sesame" fails and "go"
  // runs again. Swapping the runs would change the expected branch.
  RunWith(ask, answer(""));
  EXPECT_EQ(FindGlobalVariable("branch")->value, "went");
}

}  // namespace
}  // namespace screenstest
