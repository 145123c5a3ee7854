// The spell book: its levels, what can be cast, and the "Sp" action's
// quick cast that opens it.
#include <memory>
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/script/player_actions.h"
#include "core/rules/spell_queue.h"
#include "core/script/event_action.h"
#include "core/script/game_queries.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/screens/spell_book_dialog.h"
#include "platform/runtime/plat_clock.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/small_map.h"
#include "tests/screens/screen_env.h"
#include "world/map.h"
#include "world/map_file.h"
#include "world/map_sprite.h"

namespace screenstest {
namespace {

// Indices of the spell book's controls. kCast also serves as the control number when a test sends
// an event straight to HandleEvent.
constexpr int32_t kPrevious = 0;
constexpr int32_t kNext = 1;
constexpr int32_t kLevel = 2;
constexpr int32_t kSpells = 3;
constexpr int32_t kAbout = 4;
constexpr int32_t kCost = 5;
constexpr int32_t kMagic = 6;
constexpr int32_t kCast = 8;
constexpr int32_t kMaxMagic = 9;

// Level, cost, and whether a condition gates the spell on the global "gate".
kqtest::SpellSpec BookSpell(int16_t level, int16_t cost, const std::string& about, bool gated = false) {
  kqtest::SpellSpec spec;
  spec.description = about;
  // The record keeps the level and the cost as the first two numbers of its head.
  spec.head[0] = level;
  spec.head[1] = cost;
  if (gated) {
    // The condition holds while "gate" is anything but "no". The parameters are then brought to
    // the length the action table gives for "Co".
    kqtest::ActionSpec condition{"", "Co", {"gate,is different of,no", "0"}};
    condition.parameters.resize(GetActionParameterCount(GetActionTypeIndex("Co")));
    spec.condition = condition;
  }
  return spec;
}

class SpellBookTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    // With the gate at "yes" a gated spell's condition holds, until a test sets it to "no".
    kqtest::SetGlobal("gate", "yes");
    MakePlayer();
  }
  // Registers the spell and teaches it in one step. The order of the calls becomes the known-spell
  // order, which is also the order of the rows within a level.
  void Learn(const std::string& name, const kqtest::SpellSpec& spec) {
    gPlayer->AddKnownSpell(kqtest::AddSpell(name, spec));
  }
  static std::vector<std::string> Rows(const Dialog& dialog) {
    std::vector<std::string> rows;
    for (const ListItem& item : dynamic_cast<const ListBox*>(dialog.GetControl(kSpells))->GetItems()) {
      rows.push_back(item.text);
    }
    return rows;
  }
};

// Learning levels 3, 1 and 3 gives the level list {1, 3}: sorted, without repeats, and without the
// empty level 2 between them. The book opens on the lowest. With two levels, next from 3 wraps to
// 1 and previous from 1 wraps to 3.
TEST_F(SpellBookTest, LevelsAreTheKnownSpellsLevelsAscendingAndWrapBothWays) {
  Learn("Storm", BookSpell(3, 5, "a storm"));
  Learn("Spark", BookSpell(1, 2, "a spark"));
  Learn("Quake", BookSpell(3, 5, "a quake"));
  SpellBookDialog book;
  EXPECT_EQ(book.GetLevels(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(LabelText(book, kLevel), "1");
  EXPECT_EQ(Rows(book), (std::vector<std::string>{"Spark"}));
  EXPECT_EQ(LabelText(book, kAbout), "a spark");
  EXPECT_EQ(LabelText(book, kCost), "2");
  EXPECT_EQ(LabelText(book, kMagic), "20");
  EXPECT_EQ(LabelText(book, kMaxMagic), "20");
  ClickOn(book, kNext);
  EXPECT_EQ(LabelText(book, kLevel), "3");
  EXPECT_EQ(Rows(book), (std::vector<std::string>{"Storm", "Quake"})) << "in the known-spell order";
  ClickOn(book, kNext);
  EXPECT_EQ(LabelText(book, kLevel), "1");
  ClickOn(book, kPrevious);
  EXPECT_EQ(LabelText(book, kLevel), "3");
  book.Close();
}

// The player has 20 magic, so the three spells of this level cover three cases: Spark (5) can be
// cast, Blaze (50) costs too much, and Ward (1) is cheap but held back by its condition.
TEST_F(SpellBookTest, AClickTestsTheCostAKeyMoveOnlyTheConditionADoubleClickCastsWhatIsCastable) {
  Learn("Spark", BookSpell(1, 5, "a spark"));
  Learn("Blaze", BookSpell(1, 50, "a blaze"));
  Learn("Ward", BookSpell(1, 1, "a ward", true));
  // Closes the gate, so Ward fails on its condition although its cost of 1 is well within the
  // player's magic.
  kqtest::SetGlobal("gate", "no");
  SpellBookDialog book;
  EXPECT_TRUE(IsEnabled(book, kCast)) << "Spark, selected at first, is castable";
  // Clicking the dear spell shows it and disables Cast.
  ClickRow(book, kSpells, 1);
  EXPECT_EQ(LabelText(book, kAbout), "a blaze");
  EXPECT_EQ(LabelText(book, kCost), "50");
  EXPECT_FALSE(IsEnabled(book, kCast));
  // A double click on it does nothing.
  DoubleClickRow(book, kSpells, 1);
  // The refused double click must leave the book open as well as the queue empty; a cast would
  // have closed it.
  EXPECT_TRUE(book.IsRunning());
  EXPECT_FALSE(HasQueuedSpells());
  // The gated spell: a click and a key move both disable Cast.
  ClickRow(book, kSpells, 2);
  EXPECT_FALSE(IsEnabled(book, kCast));
  MouseAt(0, 0);  // keys move the selection while the mouse is elsewhere
  StepOnce(book);
  // Moves the selection up from Ward in row 2 to Blaze in row 1, the same spell whose click
  // disabled Cast above.
  Tap(book, kKeyUp);
  EXPECT_EQ(LabelText(book, kAbout), "a blaze");
  EXPECT_TRUE(IsEnabled(book, kCast)) << "a key move does not compare the cost";
  // Cast then queues the dear spell (the cast itself refuses it later).
  ClickOn(book, kCast);
  EXPECT_FALSE(book.IsRunning());
  ASSERT_EQ(gQueuedSpells.size(), 1u);
  EXPECT_EQ(gQueuedSpells[0]->GetName(), "Blaze");
  // Casting from the book also makes the spell the prepared one, which the quick cast uses later.
  EXPECT_EQ(gPlayer->preparedSpell, FindSpellByName("Blaze"));
}

// The double click does the work of selecting the row and pressing Cast: one spell is queued, it
// becomes the prepared one, and the book closes.
TEST_F(SpellBookTest, ADoubleClickOnACastableSpellQueuesPreparesAndCloses) {
  Learn("Spark", BookSpell(1, 5, "a spark"));
  SpellBookDialog book;
  DoubleClickRow(book, kSpells, 0);
  EXPECT_FALSE(book.IsRunning());
  EXPECT_EQ(gQueuedSpells, (std::vector<Spell*>{FindSpellByName("Spark")}));
  EXPECT_EQ(gPlayer->preparedSpell, FindSpellByName("Spark"));
}

// With no known spells the level list still holds a 1, so the book has a level to show. The step
// buttons and Cast are disabled.
TEST_F(SpellBookTest, WithoutSpellsTheBookShowsLevelOneAndCastOnlyCloses) {
  SpellBookDialog book;
  EXPECT_EQ(book.GetLevels(), (std::vector<int32_t>{1}));
  EXPECT_EQ(LabelText(book, kLevel), "1");
  EXPECT_TRUE(Rows(book).empty());
  for (const int32_t button : {kPrevious, kNext, kCast}) EXPECT_FALSE(IsEnabled(book, button)) << button;
  // The event is sent directly because Cast is disabled here. With no spell selected it closes the
  // book and queues nothing.
  EXPECT_EQ(book.HandleEvent(kCast, 15), 2);
  EXPECT_FALSE(book.IsRunning());
  EXPECT_FALSE(HasQueuedSpells());
}

TEST_F(SpellBookTest, WithoutAMapWhatTheBookQueuedIsCastAtOnce) {
  Learn("Spark", BookSpell(1, 5, "a spark"));
  // RunSpellBook runs its own loop, so the test acts from inside it through this hook, which must
  // be set first. Pressing Cast there also closes the book and lets the call return.
  SetModalFrameHook([](Dialog& dialog) { dialog.HandleEvent(kCast, 15); });
  RunSpellBook();
  EXPECT_FALSE(HasQueuedSpells());
  // Spark's cost of 5 has come off the 20 magic by the time the call returns. The empty queue
  // alone would not show that the spell was cast.
  EXPECT_EQ(gPlayer->magic, 15);
}

// A prepared spell the player can pay for is queued and the book stays shut. One that is too dear
// (Blaze, 50 against 20 magic), or none at all, opens the book instead. Without a sprite, or while
// the sprite is playing, neither happens, even with Spark prepared.
TEST_F(SpellBookTest, TheQuickCastQueuesThePreparedSpellOrOpensTheBookOnlyWhileTheSpriteRests) {
  Learn("Spark", BookSpell(1, 5, "a spark"));
  Learn("Blaze", BookSpell(1, 50, "a blaze"));
  int32_t opened = 0;
  // Counts the openings and closes the book at once, so DoSpellAction returns without a spell
  // being chosen.
  SetModalFrameHook([&](Dialog& dialog) {
    ++opened;
    dialog.Close();
  });
  const EventAction quick = ActionOf("Sp", {"", "4"});
  const struct {
    const char* prepared;  // null: none
    bool sprite;
    bool playing;
    int32_t opens;
    size_t queued;
  } rows[] = {
      {"Spark", true, false, 0, 1},  {"Blaze", true, false, 1, 0}, {nullptr, true, false, 1, 0},
      {"Spark", false, false, 0, 0}, {"Spark", true, true, 0, 0},
  };
  for (const auto& row : rows) {
    opened = 0;
    // The action leaves its spell in the queue, so the queue is emptied for each row or the counts
    // would add up.
    ClearQueuedSpells();
    gPlayer->preparedSpell = row.prepared != nullptr ? FindSpellByName(row.prepared) : nullptr;
    // The test makes and frees the player's sprite itself. Clearing the pointer after the delete
    // keeps the rows without a sprite from seeing the old one.
    delete gPlayer->sprite;
    gPlayer->sprite = nullptr;
    if (row.sprite) {
      gPlayer->sprite = new MapSprite();
      gPlayer->sprite->playing = row.playing ? 1 : 0;
    }
    DoSpellAction(quick);
    EXPECT_EQ(opened, row.opens) << (row.prepared ? row.prepared : "none") << row.sprite << row.playing;
    EXPECT_EQ(gQueuedSpells.size(), row.queued) << (row.prepared ? row.prepared : "none");
  }
  // Frees the last row's sprite and clears the pointer, so nothing later can reach a deleted
  // sprite through the player.
  delete gPlayer->sprite;
  gPlayer->sprite = nullptr;
}

// The book the quick cast opens holds the game: the map's characters do not
// count its time as waited.
TEST_F(SpellBookTest, TheBookOfTheQuickCastIsNoTimeTheCharactersWaited) {
  Learn("Blaze", BookSpell(1, 50, "a blaze"));
  SetModalFrameHook([](Dialog& dialog) { dialog.Close(); });
  // A picture pool is selected and a do-nothing loading frame is set before the map is read. Both
  // are undone at the end.
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  SetMapLoadingFrame([] { return 0; });
  auto stream = kqtest::MemoryStreamOf(kqtest::SmallMapBytes(8, 6));
  stream->PushPathPart("Field.zma");
  auto map = std::make_unique<Map>(*stream);
  Character* npc = new Character();
  map->characters.push_back(npc);
  gCurrentMap = map.get();
  gPlayer->preparedSpell = FindSpellByName("Blaze");  // too dear: the book opens
  gPlayer->sprite = new MapSprite();
  constexpr uint32_t kHeldMs = 5000;
  // Makes the map look as if it was last updated 5000 ms ago, as it would after the book had been
  // open that long. If the clock reads less than 5000 the subtraction wraps, but an unsigned
  // 32-bit difference from it still gives 5000.
  map->lastUpdateTime = static_cast<uint32_t>(PlatMilliseconds()) - kHeldMs;
  DoSpellAction(ActionOf("Sp", {"", "4"}));
  // The character's last action time has moved forward by the held time, so the pause does not
  // count as waiting. The test asks for at least 5000 because the clock may move on between the
  // two readings.
  EXPECT_GE(npc->lastActionTime, kHeldMs);
  delete gPlayer->sprite;
  gPlayer->sprite = nullptr;
  // The map goes before the picture pool that was selected while it was loaded; keep this order.
  map.reset();
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(pool);
}

}  // namespace
}  // namespace screenstest
