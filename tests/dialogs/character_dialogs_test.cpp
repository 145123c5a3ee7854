// The dialogs that read the player: notes, journal texts, the level-up
// notice and the name entry.
#include <functional>
#include <string>
#include <vector>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/records/record_lists.h"
#include "core/records/skill_table.h"
#include "core/rules/character.h"
#include "core/rules/rules_hooks.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/text_field.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

// Gives each test a player and small layouts for the dialogs under test. A layout's place in the
// table selects its dialog: 0 is the notes, 2 the journal texts, 4 the name entry and 14 the
// level-up notice. The areas are written as top, left, width, height, and their order is the
// control index that the tests pass to GetControl.
class CharacterDialogsTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    std::vector<LayoutSpec> layouts(34);
    layouts[0] = LayoutSpec{"notes 400 300", {{"titles", 10, 10, 150, 240}, {"text", 10, 170, 220, 240}, {"ok", 260, 300, 80, 26}}};
    layouts[2] = LayoutSpec{"journal 400 300",
                            {{"page", 10, 10, 380, 200}, {"ok", 260, 20, 80, 26}, {"remove", 260, 120, 80, 26}, {"at", 262, 300, 80, 20}}};
    layouts[4] = LayoutSpec{"name 300 120", {{"name", 30, 20, 200, 22}, {"ok", 80, 200, 80, 26}}};
    layouts[14] = LayoutSpec{"level 300 120", {{"level", 30, 20, 200, 22}, {"next", 60, 20, 200, 22}}};
    UseLayouts(layouts);
    CreatePlayer();
  }
  void TearDown() override {
    // The player goes before the record lists, because it can point into them, as its skillTable
    // does in LevelUpTest.
    DeletePlayer();
    DrainRetired();
    ClearAllRecordLists();
    DialogEnv::TearDown();
  }
  // The mouse over control i of the dialog, with a click.
  static void ClickOn(const Dialog& dialog, int32_t i) {
    // A control's rectangle is relative to its dialog, so the dialog's origin is added, and 2 more
    // pixels put the mouse inside the edge. The click takes effect in the next StepOnce.
    const IntRect r = dialog.GetControl(i)->GetRect();
    MouseAt(dialog.GetRect().x + r.x + 2, dialog.GetRect().y + r.y + 2);
    Click();
  }
  static std::string LabelText(const Dialog& dialog, int32_t i) {
    // Control i has to be a TextLabel, since the cast gives null for any other kind.
    return dynamic_cast<TextLabel*>(dialog.GetControl(i))->GetText();
  }
};

TEST_F(CharacterDialogsTest, NotesOpenOnTheFirstNoteAndFollowTheSelection) {
  gPlayer->AddJournalEntry("k1", "The well", "Something stirs in the old well.");
  gPlayer->AddJournalEntry("k2", "The smith", "The smith wants iron.");
  NotesDialog notes;
  auto* list = dynamic_cast<ListBox*>(notes.GetControl(0));
  ASSERT_EQ(list->GetItems().size(), 2u);
  EXPECT_EQ(notes.GetFocusedControl(), list);
  EXPECT_EQ(LabelText(notes, 1), "Something stirs in the old well.");
  EXPECT_EQ(dynamic_cast<FramedButton*>(notes.GetControl(2))->GetTitle(), "OK");
  StepOnce(notes);
  AdvanceMs(250);
  // The key is held for a single step, so the selection moves by one note.
  Hold(kKeyDown, true);
  StepOnce(notes);
  Hold(kKeyDown, false);
  EXPECT_EQ(list->GetSelection(), 1);
  EXPECT_EQ(LabelText(notes, 1), "The smith wants iron.");
  ClickOn(notes, 2);
  StepOnce(notes);
  EXPECT_FALSE(notes.IsRunning());
}

// With no note to select, the focus goes to OK instead of the list.
TEST_F(CharacterDialogsTest, NotesOfAPlayerWithoutNotesFocusOk) {
  NotesDialog notes;
  EXPECT_EQ(notes.GetFocusedControl(), notes.GetControl(2));
  EXPECT_EQ(LabelText(notes, 1), "");
}

// Tries Escape, Return and a click on OK, each without and with a typed name. Without a name none
// of them closes the dialog and the player keeps the old name; with one, each closes it and hands
// the name over.
TEST_F(CharacterDialogsTest, TheNameDialogClosesOnlyWithANameAndGivesItToThePlayer) {
  struct Case {
    const char* typed;
    std::function<void(Dialog&)> act;
    const char* what;
    bool closes;
  };
  // k is captured by value because the returned function is called long after this one has ended.
  const auto key = [](int32_t k) { return [k](Dialog& d) { Hold(k, true); StepOnce(d); Hold(k, false); }; };
  const auto click = [](Dialog& d) {
    ClickOn(d, 1);
    StepOnce(d);
  };
  const Case cases[] = {
      {"", key(kKeyEscape), "Escape", false}, {"", key(kKeyReturn), "Return", false}, {"", click, "a click", false},
      {"Ada", key(kKeyEscape), "Escape", true}, {"Ada", key(kKeyReturn), "Return", true}, {"Ada", click, "a click", true},
  };
  for (const Case& c : cases) {
    // A known old name makes it visible if a refused close still writes to the player.
    gPlayer->SetName("before");
    NameEntryDialog dialog;
    auto* ok = dynamic_cast<FramedButton*>(dialog.GetControl(1));
    EXPECT_EQ(dialog.GetFocusedControl(), ok);
    for (const char ch : std::string(c.typed)) QueueTypedChar(static_cast<uint8_t>(ch));
    StepOnce(dialog);  // the field takes the text
    StepOnce(dialog);  // the button follows it
    EXPECT_EQ(ok->IsEnabled(), c.closes) << c.typed;
    c.act(dialog);
    EXPECT_EQ(dialog.IsRunning(), !c.closes) << c.typed << " " << c.what;
    EXPECT_EQ(gPlayer->GetName(), c.closes ? c.typed : "before") << c.what;
    // The qualified call runs the base class's Close instead of the name dialog's own, which would
    // refuse while the name is empty. It ends the dialog before the next case builds another.
    if (dialog.IsRunning()) dialog.Dialog::Close();
  }
}

TEST_F(CharacterDialogsTest, TheNameDialogLimitsTheNameAndDisablesOkWhenEmptied) {
  NameEntryDialog dialog;
  EXPECT_EQ(gTypedTextLimit, 30u);
  auto* ok = dynamic_cast<FramedButton*>(dialog.GetControl(1));
  QueueTypedChar('B');
  StepOnce(dialog);
  // The second step is needed because the button sees the field's text one step late.
  StepOnce(dialog);
  EXPECT_TRUE(ok->IsEnabled());
  SetTypedText("");
  StepOnce(dialog);
  StepOnce(dialog);
  EXPECT_FALSE(ok->IsEnabled());
  // Without a player the name goes nowhere, but the dialog closes.
  QueueTypedChar('C');
  StepOnce(dialog);
  DeletePlayer();
  DrainRetired();
  // A result other than 0 means that the dialog did close.
  EXPECT_NE(dialog.Close(), 0);
  EXPECT_FALSE(dialog.IsRunning());
}

class JournalTextsTest : public CharacterDialogsTest {
 protected:
  void SetUp() override {
    CharacterDialogsTest::SetUp();
    // Texts are stored oldest first, and the dialog lists them from the back, so its first page is
    // the last element here.
    gPlayer->entryList = {"oldest", "middle", "newest"};
  }
  // Control 3 is the label with the shown page and the page count, such as "2/3".
  static std::string Position(const Dialog& dialog) { return LabelText(dialog, 3); }
};

TEST_F(JournalTextsTest, OnePagePerTextNewestFirstAndThePageInTheLabel) {
  EntryListDialog dialog;
  auto* list = dynamic_cast<ListBox*>(dialog.GetControl(0));
  ASSERT_EQ(list->GetItems().size(), 3u);
  EXPECT_EQ(list->GetItems()[0].text, "newest");
  // A line is as high as the whole page area of the layout, 200 pixels, so the list shows one text
  // at a time and moving the selection turns the page.
  EXPECT_EQ(list->GetLineHeight(), 200);
  EXPECT_EQ(dialog.GetFocusedControl(), list);
  StepOnce(dialog);
  EXPECT_EQ(Position(dialog), "1/3");
  // The third press finds no further page and stays on the last one.
  for (const char* expected : {"2/3", "3/3", "3/3"}) {
    AdvanceMs(250);
    Hold(kKeyDown, true);
    StepOnce(dialog);
    Hold(kKeyDown, false);
    StepOnce(dialog);
    EXPECT_EQ(Position(dialog), expected);
  }
  EXPECT_EQ(list->GetSelectedText(), "oldest");
  dialog.Close();
}

TEST_F(JournalTextsTest, ReturnHeldOnRemoveRemovesOneText) {
  EntryListDialog dialog;
  auto* remove = dynamic_cast<FramedButton*>(dialog.GetControl(2));
  EXPECT_TRUE(remove->IsEnabled());
  StepOnce(dialog);
  // The mouse moving onto Remove focuses it.
  const IntRect r = remove->GetRect();
  MouseAt(dialog.GetRect().x + r.x + 4, dialog.GetRect().y + r.y + 4);
  StepOnce(dialog);
  ASSERT_EQ(dialog.GetFocusedControl(), remove);
  Hold(kKeyReturn, true);
  // Return stays down for four steps over 400 ms. One text may go in that time; if the button
  // acted on every step, the list would end up empty.
  for (int32_t i = 0; i < 4; ++i) {
    AdvanceMs(100);
    StepOnce(dialog);
  }
  Hold(kKeyReturn, false);
  EXPECT_EQ(gPlayer->entryList, (std::vector<std::string>{"oldest", "middle"})) << "the shown (newest) text goes";
  EXPECT_TRUE(dialog.IsRunning());
  EXPECT_EQ(Position(dialog), "1/2");
  dialog.Close();
}

// Removing the only text leaves the dialog open with "0/0", and the button is disabled because
// nothing is left to remove.
TEST_F(JournalTextsTest, RemovingTheLastTextDisablesRemoveAndShowsNoPage) {
  gPlayer->entryList = {"only"};
  EntryListDialog dialog;
  auto* remove = dynamic_cast<FramedButton*>(dialog.GetControl(2));
  StepOnce(dialog);
  ClickOn(dialog, 2);
  StepOnce(dialog);
  EXPECT_TRUE(gPlayer->entryList.empty());
  EXPECT_FALSE(remove->IsEnabled());
  EXPECT_EQ(Position(dialog), "0/0");
  EXPECT_TRUE(dialog.IsRunning());
  dialog.Close();
  // Without texts Remove starts disabled.
  EntryListDialog empty;
  EXPECT_FALSE(dynamic_cast<FramedButton*>(empty.GetControl(2))->IsEnabled());
  empty.Close();
}

// Brackets each test with BeginModalFrames and EndModalFrames, so that a hook can act on the
// frames of a dialog that runs its own loop. They end before the base class takes the player and
// layouts away.
class LevelUpTest : public CharacterDialogsTest {
 protected:
  void SetUp() override {
    CharacterDialogsTest::SetUp();
    BeginModalFrames();
  }
  void TearDown() override {
    EndModalFrames();
    CharacterDialogsTest::TearDown();
  }
};

// The table entry at the current level is the experience needed for the next one. With 260 points,
// level 1 passes 100 and becomes 2, level 2 passes 250 and becomes 3, and level 3 stops short of
// 500. Each notice shows the new level and the next threshold.
TEST_F(LevelUpTest, CheckLevelUpShowsTheNoticeWhichAClickClosesWithinItsDelay) {
  kqtest::SkillTableSpec table;
  table.experience = {0, 100, 250, 500};
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildSkillTableBytes(table));
  // The table takes its name from the last part of this path, which is how FindByName finds
  // "Fighter" below.
  stream->SetPath("Players/Skill Tables/Fighter");
  AddSkillTableFromStream(*stream);
  Character& p = *gPlayer;
  p.skillTable = gSkillTableList.FindByName("Fighter");
  ASSERT_NE(p.skillTable, nullptr);
  p.level = 1;
  p.experience = 260;
  std::vector<std::string> shown;
  // CheckLevelUp returns only after its notices have closed, so this hook is where the test can
  // see and click them. It adds one entry per frame; a notice that outlived its first click would
  // appear twice in the list.
  SetModalFrameHook([&](Dialog& dialog) {
    auto* notice = dynamic_cast<LevelUpDialog*>(&dialog);
    ASSERT_NE(notice, nullptr);
    // Below 2000 ms the notice has not run out by itself, so it is the click that closes it.
    EXPECT_LT(notice->GetElapsedMs(), 2000.0);
    shown.push_back(LabelText(dialog, 0) + " " + LabelText(dialog, 1));
    Click();
  });
  InstallLevelUpNotice();
  EXPECT_EQ(gRuleHooks.showLevelUp, &ShowLevelUpNotice);
  p.CheckLevelUp();
  // The hook is a global, so it is taken out again before the test ends.
  RemoveLevelUpNotice();
  EXPECT_EQ(gRuleHooks.showLevelUp, nullptr);
  // Two levels at once: two notices, each closed by its first click.
  EXPECT_EQ(shown, (std::vector<std::string>{"2 250", "3 500"}));
  EXPECT_EQ(p.level, 3);
}

}  // namespace
}  // namespace dialogtest
