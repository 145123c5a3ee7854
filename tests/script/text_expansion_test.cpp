/*
 * Checks how "&&" markers in a text are replaced by game values or declared variables, mostly
 * through tables of source and expected text. Some tests run without a player or map; others call
 * UseScriptedWorld and then fill World(), which the queries read at the time of expansion. Numbers
 * and positions are also read directly, to show where they differ from the expanded text. The
 * fixture resets variables, world and position stack around its tests, so declarations do not
 * carry over.
 */
#include "core/script/text_expansion.h"

#include <climits>

#include <gtest/gtest.h>

#include "core/app/settings.h"
#include "core/script/actual_position.h"
#include "core/script/global_variables.h"
#include "presentation/media/music.h"
#include "tests/script/scripted_world.h"

namespace kqtest {
namespace {

class TextExpansionTest : public ScriptStateTest {};

struct ExpandCase {
  const char* source;
  const char* expected;
};

TEST(TextVariableNames, EveryNameCanMatchInTableOrder) {
  // The first name the text begins with wins: no name may be shadowed by an
  // earlier name that begins it.
  for (size_t i = 0; i < kTextVariableNames.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      // With "Name" first, a later "NameTag" could never be reached, since the text would already
      // match "Name".
      EXPECT_FALSE(kTextVariableNames[i].starts_with(kTextVariableNames[j]))
          << kTextVariableNames[i] << " behind " << kTextVariableNames[j];
    }
  }
  // Fixed positions show up a row added, removed or moved before them.
  EXPECT_EQ(kTextVariableNames.front(), "Name");
  EXPECT_EQ(kTextVariableNames[22], "Armor");
  EXPECT_EQ(kTextVariableNames[28], "GlobalEntry");
  EXPECT_EQ(kTextVariableNames.back(), "MusicName");
}

TEST_F(TextExpansionTest, TextsWithoutKnownNamesWithoutPlayer) {
  // Declared ahead of the longer name it begins: taking the first match would turn "&&gb_xy" into
  // "shorty", so the expected "long" needs the longest match, while "&&gb_xz" falls back to this
  // one and keeps its "z".
  Declare("gb_x", "short");
  Declare("gb_xy", "long");
  Declare("gb_loop", "&&Gold &&gb_x");
  const ExpandCase cases[] = {
      {"", ""},
      {"Plain text without a marker.", "Plain text without a marker."},
      {"&&Gold", ""},                   // no player: 0 gives the empty text
      {"&&Armor!", "!"},                // no value is defined
      {"&&Name, welcome", ", welcome"},  // no player: empty name
      {"before &&Foo after", "before &&Foo after"},
      {"ends with &&", "ends with &&"},
      {"&&", "&&"},
      {"a&&&Gold", "a&&&Gold"},  // the search goes on after the first "&&"
      {"&&gb_xy", "long"},
      {"&&gb_xz", "shortz"},
      {"[&&gb_x][&&gb_xy]", "[short][long]"},
      {"&&gb_q stays", "&&gb_q stays"},
      {"&&gb_loop", "&&Gold &&gb_x"},  // replacements are not expanded again
      {"&&gb_", "&&gb_"},
      {"&&Gb_x", "&&Gb_x"},  // case counts
      {"&&gold", "&&gold"},
      {"&&CounterNPCs/&&CameraX", "/"},  // no map
      {"&&LocationName|&&LocationType", "|"},
  };
  for (const ExpandCase& c : cases) {
    // Filled beforehand so that a source giving empty text must also clear the destination.
    std::string out = "old contents";
    ExpandText(out, c.source);
    EXPECT_EQ(out, c.expected) << "source: " << c.source;
  }
}

TEST_F(TextExpansionTest, DoubleMarkerBeforeAName) {
  UseScriptedWorld();
  World().player.emplace();
  (*World().player)[PlayerValue::kGold] = 7;
  EXPECT_EQ(ExpandText("&&&&Gold"), "&&7");
  // Six signs are three pairs: the first two have no name after them and stay, the third becomes
  // 7, and the closing pair stays too.
  EXPECT_EQ(ExpandText("x&&&&&&Gold&&"), "x&&&&7&&");
}

TEST_F(TextExpansionTest, PlayerValuesAndNames) {
  UseScriptedWorld();
  ScriptedPlayer& p = World().player.emplace();
  p.name = "Aldric";
  p.className = "Ranger";
  p.raceName = "Elf";
  p[PlayerValue::kGold] = -5;
  p[PlayerValue::kLevel] = 3;
  // Zero is shown as empty text, so "E&&Experience." becomes "E.".
  p[PlayerValue::kExperience] = 0;
  p[PlayerValue::kNextLevelNeeded] = 70000;  // shown cut to 16 bits: 4464
  p[PlayerValue::kMaxStamina] = 40;
  p[PlayerValue::kStamina] = 12;
  p[PlayerValue::kNaturalProtection] = 2;
  // Shown whole, unlike the 16-bit value above.
  p[PlayerValue::kElectricalProtection] = INT_MIN;
  // 0-based, while the text counts from 1: (4, 7) is shown as (5,8).
  p.cell = {4, 7};
  const ExpandCase cases[] = {
      {"&&Gold", "-5"},
      {"&&NameX", "AldricX"},  // the first table name that begins the text wins
      {"&&Job the &&Race", "Ranger the Elf"},
      {"L&&Level E&&Experience.", "L3 E."},
      {"&&NextLevelNeeded", "4464"},
      {"&&StaminaPoints/&&MaxStaminaPoints", "12/40"},
      {"&&NaturalPro", "2"},
      {"&&ElectricalPro", "-2147483648"},
      {"&&Armor", ""},
      {"(&&PlayerX,&&PlayerY)", "(5,8)"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(ExpandText(c.source), c.expected) << "source: " << c.source;
}

TEST_F(TextExpansionTest, DeclaredVariableStandsInForATableName) {
  UseScriptedWorld();
  World().player.emplace();
  (*World().player)[PlayerValue::kGold] = 99;
  // Needs no "gb_" prefix, because the name is in the table; its text then takes the place of the
  // player's 99.
  Declare("Gold", "plenty");
  EXPECT_EQ(ExpandText("&&Gold"), "plenty");
  EXPECT_EQ(GetVariableText("Gold"), "plenty");
  EXPECT_EQ(GetVariableNumber("Gold"), 99);  // numbers never read variables
}

TEST_F(TextExpansionTest, EqualGlobalNamesTakeTheFirstDeclared) {
  Declare("gb_twin", "first");
  Declare("gb_twin", "second");
  Declare("g", "never");  // only "gb_" names take part
  EXPECT_EQ(ExpandText("&&gb_twin"), "first");
  // A match on "g" would give "neverb_other" here.
  EXPECT_EQ(ExpandText("&&gb_other"), "&&gb_other");
}

TEST_F(TextExpansionTest, GlobalEntryIsLowerCased) {
  SetGlobalEntryText("Open SESAME");
  EXPECT_EQ(ExpandText("You said &&GlobalEntry."), "You said open sesame.");
}

TEST_F(TextExpansionTest, PlaceMapAndMusic) {
  UseScriptedWorld();
  World().locationName = "Castle GATE";
  World().locationKind = 10;
  // Nine characters with four dead make the aggressive count 9 - 4 = 5; the 3 is the encounter's
  // own count and is shown as hostile.
  World().map = ScriptedMap{9, 4, 3, {320, -16}, false};
  World().musicName = "Theme";
  // Volume 0 gives empty text as other zeros do, hence "[Theme:]".
  World().musicVolume = 0;
  const ExpandCase cases[] = {
      {"&&LocationName (&&LocationType)", "castle gate (10)"},
      {"&&CounterNPCs &&CounterPassiveNPCs &&CounterAggressiveNPCs &&CounterHostileNPCs", "9 4 5 3"},
      {"&&CameraX,&&CameraY", "320,-16"},
      {"[&&MusicName:&&MusicVolume]", "[Theme:]"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(ExpandText(c.source), c.expected) << "source: " << c.source;
  // Without a player the player's names stay empty but the place still answers.
  EXPECT_EQ(ExpandText("&&PlayerX&&LocationType"), "10");
}

TEST_F(TextExpansionTest, MusicVolumeAndNameFromTheMusic) {
  InitMusic();
  EXPECT_EQ(ExpandText("&&MusicVolume"), "100");
  SetMusicVolume(40);
  EXPECT_EQ(GetVariableNumber("MusicVolume"), 40);
  EXPECT_EQ(ExpandText("&&MusicName"), "");
  // Puts the volume back to its start value after the 40 set above.
  InitMusic();
}

TEST_F(TextExpansionTest, ActualPositionIsOneMoreThanTheTop) {
  // An empty stack gives the 0-based cell of the player, (0, 0) without one.
  EXPECT_EQ(ExpandText("&&ActualX,&&ActualY"), "1,1");
  EXPECT_TRUE(gActualPositionStack.empty());
  PushActualPosition(4, 7);  // kept as (5, 8)
  EXPECT_EQ(ExpandText("&&ActualX,&&ActualY"), "6,9");
  PopActualPosition();
  PushActualPosition(-7, -2);  // kept as (-6, -1)
  // Shown one above the kept cell: -6 gives -5, and -1 gives 0, which turns into empty text.
  EXPECT_EQ(ExpandText("&&ActualX|&&ActualY"), "-5|");
}

TEST_F(TextExpansionTest, EmptyStackTakesThePlayersCell) {
  UseScriptedWorld();
  World().player.emplace().cell = {4, 7};
  EXPECT_EQ(GetActualPosition(), (ActualPosition{4, 7}));
  EXPECT_TRUE(gActualPositionStack.empty()) << "read, not kept";
  PushActualPosition(4, 7);
  // Pushing the same cell gives one more in each direction, unlike the player's cell read from an
  // empty stack.
  EXPECT_EQ(GetActualPosition(), (ActualPosition{5, 8}));
  PopActualPosition();
  World().player->cell = {1, 1};
  EXPECT_EQ(GetActualPosition(), (ActualPosition{1, 1})) << "the player's cell of now, not an old one";
}

TEST_F(TextExpansionTest, SourceMayBeTheDestination) {
  Declare("gb_a", "value");
  std::string text = "x &&gb_a y";
  // The result must not overwrite the source while it is still being read.
  ExpandText(text, text);
  EXPECT_EQ(text, "x value y");
  text = "no marker here";
  ExpandText(text, text);
  EXPECT_EQ(text, "no marker here");
}

TEST_F(TextExpansionTest, VariableNumberAndTextOfNames) {
  EXPECT_EQ(GetVariableNumber("Name"), 0);
  EXPECT_EQ(GetVariableNumber("Unknown"), 0);
  EXPECT_EQ(GetVariableText("Unknown"), "");
  Declare("plain", "text value");
  EXPECT_EQ(GetVariableText("plain"), "text value");
  EXPECT_EQ(GetVariableNumber("plain"), 0);
}

}  // namespace
}  // namespace kqtest
