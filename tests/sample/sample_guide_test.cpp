// What the sample tells a new player, played headless through the real
// start-up: the title's choices answer clicks as well as keys, the Help
// menu and the keys tell the story and the keys, a Fighter hears that he
// learns no spells while a Mage reaches the spell learning, 'q' asks before
// a running game quits, and the File menu switches between full screen and
// a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/app/main_loop.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "world/map.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/trigger.h"
#include "core/script/global_variables.h"
#include "host/host_file_chooser.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "core/records/character_class.h"
#include "core/records/spell.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "presentation/screens/spell_learn_dialog.h"
#include "presentation/window/game_window.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_guide.h"
#include "tests/fixtures/sample_pictures.h"
#include "tests/fixtures/sample_screens.h"
#include "tests/fixtures/sample_walkthrough.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;

constexpr int32_t kReturnKeycode = 13;
// The quit question's first choice plays on, its second quits.
constexpr int32_t kPlayOnChoice = 1;
constexpr int32_t kQuitChoice = 2;

// The back buffer as a frame to compare with a golden picture.
screentest::Frame FrameOf(EngineHarness& harness) {
  const PixelBuffer* b = harness.BackBuffer();
  screentest::Frame frame{b != nullptr ? b->width : 0, b != nullptr ? b->height : 0, {}};
  for (int32_t y = 0; b != nullptr && y < b->height; ++y) {
    const uint8_t* row = b->pixels + static_cast<size_t>(y) * static_cast<size_t>(b->rowBytes);
    frame.bgr.insert(frame.bgr.end(), row, row + static_cast<size_t>(b->width) * 3);
  }
  return frame;
}

// The event dialog's place in the view; outside it the people of the map
// stand wherever their walks took them.
constexpr int32_t kDialogLeft = 70, kDialogTop = 148, kDialogWidth = 500, kDialogHeight = 183;

// Compares the event dialog's part of the frame with the same part of a
// golden picture (KQ_UPDATE_GOLDEN=1 writes the whole frame).
std::string CompareDialogWithGolden(const screentest::Frame& frame, const std::string& name) {
  const char* update = std::getenv("KQ_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") return screentest::CompareWithGolden(frame, name);
  screentest::Frame golden;
  if (!screentest::ReadPng(SourceDir() + "/tests/golden/" + name, golden)) return "no golden picture " + name;
  if (golden.width != frame.width || golden.height != frame.height) return name + ": another size";
  for (int32_t y = kDialogTop; y < kDialogTop + kDialogHeight; ++y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + kDialogLeft) * 3;
    if (!std::equal(frame.bgr.begin() + static_cast<std::ptrdiff_t>(at),
                    frame.bgr.begin() + static_cast<std::ptrdiff_t>(at + kDialogWidth * 3),
                    golden.bgr.begin() + static_cast<std::ptrdiff_t>(at))) {
      return name + ": the dialog differs in row " + std::to_string(y);
    }
  }
  return "";
}

std::string Place() { return GetCurrentLocation() != nullptr ? GetCurrentLocation()->GetName() : ""; }

// The texts of the event dialogs shown while it lives, each closed by Return
// (held a few frames) once read; a dialog still on top some frames after its
// Return counts as the next one.
class DialogReader {
 public:
  explicit DialogReader(EngineHarness& harness)
      : answers_(harness, [this, &harness](Dialog* top) {
          auto* dialog = dynamic_cast<EventDialog*>(top);
          if (wait_ > 0) --wait_;
          if (dialog == nullptr || wait_ > 0) return;
          texts_.push_back(dynamic_cast<TextLabel*>(dialog->GetControl(0))->GetText());
          harness.HoldKey(kReturnKeycode, 3);
          wait_ = 12;
        }) {}
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
  int32_t wait_ = 0;
  DialogAnswers answers_;
};

void RunUntilNoDialog(EngineHarness& harness, int32_t frames = 120) {
  for (int32_t frame = 0; frame < frames && harness.LoopRunning(); ++frame) {
    harness.RunFrames(1);
    if (frame > 8 && harness.TopDialog() == nullptr) break;
  }
}

// Presses 'q' and answers its question with Play on, in the question's
// first frame, while 'q' is still held; gives the question's text.
std::string AskToQuitAndPlayOn(EngineHarness& harness) {
  std::string asked;
  DialogAnswers answers(harness, [&](Dialog* top) {
    auto* dialog = dynamic_cast<EventDialog*>(top);
    if (dialog == nullptr || !asked.empty()) return;
    asked = dynamic_cast<TextLabel*>(dialog->GetControl(0))->GetText();
    harness.ClickControl(kPlayOnChoice);
  });
  harness.HoldKey(wt::kQuitKey, 3);
  RunUntilNoDialog(harness);
  return asked;
}

// The title's three choices by a click on each, and its keys' list by 'h'.
// File > Save before a game says why it saves nothing, and asks for no file.
TEST(SampleTitle, FileSaveBeforeAGameSaysWhy) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(3);
  const size_t choosers = host::AskedChoosers().size();
  std::string said;
  {
    DialogAnswers answers(harness, [&](Dialog* top) { TakeWordOnce(harness, top, said); });
    harness.ChooseMenuItem(wt::kFileMenu, wt::kSaveMenuItem);
    RunUntilNoDialog(harness);
  }
  EXPECT_EQ(said, kNothingToSave);
  EXPECT_EQ(host::AskedChoosers().size(), choosers);
  EXPECT_TRUE(harness.LoopRunning());
  EXPECT_EQ(harness.Finish(), 0);
}

TEST(SampleTitle, ItsChoicesAnswerClicksAndItsHelpKeyListsTheKeys) {
  ASSERT_EQ(SampleTitleChoices().size(), 3u);
  const struct {
    const char* what;
    int32_t choice;
    std::function<bool(EngineHarness&, size_t choosersBefore)> done;
  } rows[] = {
      {"new game", 0, [](EngineHarness& h, size_t) { return dynamic_cast<NameEntryDialog*>(h.TopDialog()) != nullptr; }},
      {"open", 1, [](EngineHarness&, size_t before) { return host::AskedChoosers().size() > before; }},
      {"quit", 2, [](EngineHarness& h, size_t) { return !h.LoopRunning(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EngineHarness harness;
    harness.WriteSample();
    ASSERT_EQ(harness.Start(), 0);
    harness.RunFrames(3);
    ASSERT_EQ(Place(), wt::kTitleLocation);
    const size_t choosers = host::AskedChoosers().size();
    const TitleChoice& choice = SampleTitleChoices()[static_cast<size_t>(row.choice)];
    bool done = false;
    DialogAnswers watch(harness, [&](Dialog*) {
      done = done || row.done(harness, choosers);
      // Once the choice has done its part, the window is closed.
      if (done && harness.LoopRunning()) harness.PushClose();
    });
    ClickView(harness, choice.x + 120, choice.y + 20);
    for (int32_t frame = 0; frame < 60 && !done && harness.LoopRunning(); ++frame) {
      harness.RunFrames(1);
      done = done || row.done(harness, choosers);
    }
    EXPECT_TRUE(done);
    harness.Finish();
  }

  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(3);
  DialogReader reader(harness);
  harness.HoldKey(wt::kKeysKey, 3);
  RunUntilNoDialog(harness);
  EXPECT_EQ(reader.Texts(), (std::vector<std::string>{kKeysOnTheMap, kKeysElsewhere}));
  EXPECT_EQ(Place(), wt::kTitleLocation);
  harness.Finish();
}

class SampleGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.WriteSample();
    ASSERT_EQ(harness.Start(), 0);
    harness.RunFrames(2);
    StartNewSampleGame(harness);
    ASSERT_TRUE(IsGameInProgress());
    ASSERT_NE(gPlayer, nullptr);
    harness.RunFrames(4);
  }
  void TearDown() override { harness.Finish(); }

  EngineHarness harness;
};

// Each row: what the player does in the village and the words that come.
TEST_F(SampleGuide, WhatThePlayerAsksTheGameTells) {
  const std::string fighter = "A " + std::string(wt::kFirstClass) + " learns no spells. A Mage learns them here, with l.";
  const struct {
    const char* what;
    std::function<void(EngineHarness&)> ask;
    std::vector<std::string> told;
  } rows[] = {
      {"Help > Keys", [](EngineHarness& h) { h.ChooseMenuItem(wt::kHelpMenu, wt::kKeysMenuItem); },
       {kKeysOnTheMap, kKeysElsewhere}},
      {"the key h", [](EngineHarness& h) { h.HoldKey(wt::kKeysKey, 3); }, {kKeysOnTheMap, kKeysElsewhere}},
      {"Help > About the sample", [](EngineHarness& h) { h.ChooseMenuItem(wt::kHelpMenu, wt::kAboutSampleMenuItem); },
       {kStory}},
      {"the key l as a Fighter",
       [](EngineHarness& h) {
         gPlayer->SetClass(FindClassByName(wt::kFirstClass));
         h.HoldKey('l', 3);
       },
       {fighter}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DialogReader reader(harness);
    row.ask(harness);
    RunUntilNoDialog(harness);
    EXPECT_EQ(reader.Texts(), row.told);
    EXPECT_EQ(Place(), wt::kVillageLocation);
    harness.RunFrames(4);
  }
}

TEST_F(SampleGuide, AMageReachesTheSpellLearning) {
  CharacterClass* mage = FindClassByName("Mage");
  ASSERT_NE(mage, nullptr);
  gPlayer->SetClass(mage);
  // The screen's words beside its values, seen a few frames after it opens
  // (the dialog alone: the map's people behind it wander).
  int32_t shown = 0;
  DialogAnswers answers(harness, [&](Dialog* top) {
    if (dynamic_cast<SpellLearnDialog*>(top) == nullptr) return;
    if (++shown < 4) return;
    const IntRect r = top->GetRect();
    const PixelBuffer* b = harness.BackBuffer();
    ASSERT_TRUE(b != nullptr && r.x >= 0 && r.y >= 0 && r.Right() <= b->width && r.Bottom() <= b->height);
    screentest::Frame frame{r.width, r.height, {}};
    for (int32_t y = r.y; y < r.Bottom(); ++y) {
      const uint8_t* row = b->pixels + static_cast<size_t>(y) * static_cast<size_t>(b->rowBytes) + static_cast<size_t>(r.x) * 3;
      frame.bgr.insert(frame.bgr.end(), row, row + static_cast<size_t>(r.width) * 3);
    }
    EXPECT_EQ(screentest::CompareWithGolden(frame, "dialogs_sample_spell_learning.png"), "");
    top->Close();
  });
  harness.HoldKey('l', 3);
  RunUntilNoDialog(harness);
  EXPECT_GE(shown, 4);
}

// The plugin's "Fire" of level 2 hides the scenario's level-1 Fire that the
// Mage's class lists. The learning screen shows, describes and teaches the
// class's own spell, at its own level; a known spell is not offered again,
// and a level with nothing left describes nothing. Each step is a player's
// click held three frames, a few frames after the last.
TEST_F(SampleGuide, TheSpellTickedIsTheSpellLearnedAtItsOwnLevel) {
  CharacterClass* mage = FindClassByName("Mage");
  ASSERT_NE(mage, nullptr);
  const Spell* hider = FindSpellByName("Fire");
  ASSERT_TRUE(hider != nullptr && hider->spellLevel == 2) << "the plugin's Fire hides the scenario's";
  const Spell* classFire = nullptr;
  for (const Spell* spell : mage->GetSpells()) {
    if (spell != nullptr && spell->GetName() == "Fire") classFire = spell;
  }
  ASSERT_TRUE(classFire != nullptr && classFire != hider && classFire->spellLevel == 1);
  gPlayer->SetClass(mage);
  gPlayer->knownSpells.clear();

  constexpr int32_t kNextLevel = 1, kLevel = 2, kChecks = 3, kAbout = 4, kOk = 6;
  struct Seen {
    std::string level;
    std::vector<std::string> rows;
    std::string about;
  };
  // One opening of the screen: "row0" clicks the first row's box, "next"
  // the next-level area, "ok" OK; each step first notes what the page shows.
  auto learn = [&](const std::vector<std::string>& steps) {
    std::vector<Seen> seen;
    size_t next = 0;
    int32_t wait = 4;
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<SpellLearnDialog*>(top) == nullptr || --wait > 0) return;
      const auto* list = dynamic_cast<const CheckList*>(top->GetControl(kChecks));
      Seen page{dynamic_cast<TextLabel*>(top->GetControl(kLevel))->GetText(), {},
                dynamic_cast<TextLabel*>(top->GetControl(kAbout))->GetText()};
      for (const CheckItem& item : list->GetItems()) page.rows.push_back(item.text);
      seen.push_back(page);
      if (next == steps.size()) {
        top->Close();
        return;
      }
      const std::string& step = steps[next++];
      const IntRect d = top->GetRect();
      const int32_t index = step == "row0" ? kChecks : (step == "next" ? kNextLevel : kOk);
      const IntRect c = top->GetControl(index)->GetRect();
      if (step == "row0") {
        ClickView(harness, d.x + c.x + 10, d.y + c.y + list->GetPitch() / 2);
      } else {
        ClickView(harness, d.x + c.x + c.width / 2, d.y + c.y + c.height / 2);
      }
      wait = 8;
    });
    harness.HoldKey('l', 3);
    RunUntilNoDialog(harness);
    return seen;
  };

  const std::vector<Seen> first = learn({"row0", "next", "row0", "ok"});
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first[0].level, "1");
  EXPECT_EQ(first[0].rows, (std::vector<std::string>{"Fire", "Heal"}));
  EXPECT_EQ(first[0].about, "A bolt of flame") << "the row's own spell is described, not the plugin's";
  EXPECT_EQ(first[2].level, "2");
  EXPECT_EQ(first[2].rows, (std::vector<std::string>{"Storm"}));
  ASSERT_EQ(gPlayer->knownSpells.size(), 2u);
  EXPECT_EQ(gPlayer->knownSpells[0], classFire) << "the Fire ticked on level 1 is the one learned";
  EXPECT_EQ(gPlayer->knownSpells[1]->GetName(), "Storm");
  // The book lists it on level 1 and describes the spell learned.
  std::string bookLevel, bookAbout;
  {
    int32_t frames = 0;
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<SpellBookDialog*>(top) == nullptr || ++frames < 4) return;
      bookLevel = dynamic_cast<TextLabel*>(top->GetControl(kLevel))->GetText();
      bookAbout = dynamic_cast<TextLabel*>(top->GetControl(kAbout))->GetText();
      top->Close();
    });
    harness.HoldKey('b', 3);
    RunUntilNoDialog(harness);
  }
  EXPECT_EQ(bookLevel, "1");
  EXPECT_EQ(bookAbout, "A bolt of flame");

  // Again: Fire is known and not offered; level 2 has nothing left and
  // shows no description of level 1's Heal.
  const std::vector<Seen> again = learn({"next"});
  ASSERT_GE(again.size(), 2u);
  EXPECT_EQ(again[0].rows, (std::vector<std::string>{"Heal"}));
  EXPECT_EQ(again[0].about, "Mends wounds");
  EXPECT_EQ(again[1].level, "2");
  EXPECT_TRUE(again[1].rows.empty());
  EXPECT_EQ(again[1].about, "") << "an empty level keeps no description";

  // A Fire known by name alone (as a saved game or a "Sp" action finds it:
  // the plugin's) is not offered either.
  gPlayer->knownSpells = {FindSpellByName("Fire")};
  const std::vector<Seen> byName = learn({});
  ASSERT_GE(byName.size(), 1u);
  EXPECT_EQ(byName[0].rows, (std::vector<std::string>{"Heal"}));
}

TEST_F(SampleGuide, QuittingARunningGameAsksFirst) {
  std::string asked = AskToQuitAndPlayOn(harness);
  EXPECT_EQ(asked, kQuitQuestion);
  EXPECT_TRUE(harness.LoopRunning()) << "playing on keeps the game";
  EXPECT_TRUE(IsGameInProgress());

  // Return, held as a player holds it, takes the focused first choice.
  asked.clear();
  {
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<EventDialog*>(top) == nullptr || !asked.empty()) return;
      asked = "yes";
      harness.HoldKey(kReturnKeycode, 4);
    });
    harness.HoldKey(wt::kQuitKey, 3);
    RunUntilNoDialog(harness);
  }
  EXPECT_EQ(asked, "yes");
  EXPECT_TRUE(harness.LoopRunning()) << "Return plays on";

  // The second choice quits, and is not asked again on the way out.
  std::vector<std::string> questions;
  {
    DialogAnswers answers(harness, [&](Dialog* top) {
      auto* dialog = dynamic_cast<EventDialog*>(top);
      if (dialog == nullptr) return;
      const std::string text = dynamic_cast<TextLabel*>(dialog->GetControl(0))->GetText();
      if (!questions.empty() && questions.back() == text) return;
      questions.push_back(text);
      harness.ClickControl(kQuitChoice);
    });
    harness.HoldKey(wt::kQuitKey, 3);
    RunUntilNoDialog(harness);
  }
  EXPECT_EQ(questions, (std::vector<std::string>{kQuitQuestion}));
  EXPECT_FALSE(harness.LoopRunning()) << "the second choice quits";
}

// Ctrl+Q (the engine's own Exit) closes the game whatever is answered: a
// running game is offered a save first, and closing without one quits.
TEST_F(SampleGuide, CtrlQOffersASaveBeforeTheGameCloses) {
  std::vector<std::string> asked;
  std::string golden = "not compared";
  int32_t shown = 0;
  {
    DialogAnswers answers(harness, [&](Dialog* top) {
      auto* dialog = dynamic_cast<EventDialog*>(top);
      if (dialog == nullptr) return;
      // Once it has been drawn, the question is looked at, then declined.
      if (++shown == 10) golden = CompareDialogWithGolden(FrameOf(harness), "playthrough_closing_question.png");
      if (shown < 10) return;
      const std::string text = dynamic_cast<TextLabel*>(dialog->GetControl(0))->GetText();
      if (!asked.empty() && asked.back() == text) return;
      asked.push_back(text);
      harness.ClickControl(2);  // "Close without saving"
    });
    harness.PushKey('q', true, host::kModCtrl);
    harness.RunFrames(3);
    harness.PushKey('q', false, host::kModCtrl);
    RunUntilNoDialog(harness);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{kClosingQuestion}));
  EXPECT_EQ(golden, "");
  EXPECT_FALSE(harness.LoopRunning());
}

// The journal ('e') opens on its pages, and Return there closes it as OK
// does, as Return closes every other dialog.
TEST_F(SampleGuide, ReturnClosesTheJournal) {
  gPlayer->entryList.push_back("The well is deep and the water cold.");
  bool opened = false;
  {
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<EntryListDialog*>(top) == nullptr || opened) return;
      opened = true;
      harness.HoldKey(kReturnKeycode, 4);
    });
    harness.HoldKey(kEntriesKey[0], 3);
    RunUntilNoDialog(harness);
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(harness.TopDialog(), nullptr) << "Return closed the journal";
  EXPECT_EQ(gPlayer->entryList.size(), 1u) << "and removed nothing";
}

// The forest's bottom edge shows the square: its picture says where the
// party is and draws the way back, 'q' asks there as on the maps, and a click
// on the button walks back into the forest.
TEST_F(SampleGuide, TheSquareShowsItsWayBackAndAsksBeforeQuitting) {
  const std::string before = Place();
  const size_t stacked = gLocationStack.size();
  {
    auto stream = MemoryStreamOf(BuildEventBytes(EventSpec({ActionSpec{"", "Te", {wt::kSquareLocation, "", ""}}})));
    Event(*stream).Run();
  }
  harness.RunFrames(4);
  ASSERT_EQ(Place(), wt::kSquareLocation);
  ASSERT_NE(harness.BackBuffer(), nullptr);
  EXPECT_EQ(screentest::CompareWithGolden(FrameOf(harness), "playthrough_square.png"), "");

  EXPECT_EQ(AskToQuitAndPlayOn(harness), kQuitQuestion);
  ASSERT_EQ(Place(), wt::kSquareLocation) << "playing on stays on the square";

  ClickView(harness, kSquareWayBack.x + kSquareWayBack.width / 2, kSquareWayBack.y + kSquareWayBack.height / 2);
  harness.RunFrames(8);
  EXPECT_EQ(Place(), before) << "the way back returns to where the square was entered from";
  EXPECT_EQ(gLocationStack.size(), stacked) << "a visit leaves nothing on the return stack";
}

// The File items and their Ctrl shortcuts, which work in full screen too,
// where the menu strip is hidden.
TEST_F(SampleGuide, TheFileMenuSwitchesBetweenFullScreenAndAWindow) {
  ASSERT_NE(gMainWindow, nullptr);
  ASSERT_FALSE(gMainWindow->IsFullscreen());
  const auto shortcut = [&](int32_t key) {
    harness.PushKey(key, true, host::kModCtrl);
    harness.RunFrames(3);
    harness.PushKey(key, false, host::kModCtrl);
    harness.RunFrames(3);
  };
  harness.ChooseMenuItem(wt::kFileMenu, wt::kFullScreenMenuItem);
  harness.RunFrames(6);
  EXPECT_TRUE(gMainWindow->IsFullscreen());
  EXPECT_TRUE(host::IsFullscreen(harness.Window()));
  shortcut('w');
  EXPECT_FALSE(gMainWindow->IsFullscreen());
  EXPECT_FALSE(host::IsFullscreen(harness.Window()));
  shortcut('f');
  EXPECT_TRUE(gMainWindow->IsFullscreen());
  harness.ChooseMenuItem(wt::kFileMenu, wt::kWindowMenuItem);
  shortcut('w');
  EXPECT_FALSE(gMainWindow->IsFullscreen());
  EXPECT_TRUE(IsGameInProgress());
}

}  // namespace
}  // namespace kqtest
