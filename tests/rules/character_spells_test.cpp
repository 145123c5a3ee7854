/*
 * Checks how a character pays for and casts spells, carries their effects from turn to turn and
 * works through queued casts. LoggedSpell builds spells whose events write lines to gRuleLog, so a
 * test can compare the order of events as well as magic, stamina and effect counts. Where an event
 * has to act instead of log, a test overwrites one event slot and may route the "Eng" action to
 * its own handler. The player, the spell queue and the log are shared globals, so the loops that
 * read the log clear it on each pass.
 */
#include <gtest/gtest.h>

#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/event_run_state.h"
#include "core/script/retire_list.h"
#include "tests/rules/rules_test_support.h"

namespace {

using kqtest::RulesTest;
using kqtest::SpellSpec;

// head: level, cost, duration, purpose, target kind, reserved, amount min,
// amount max, damage kind, effect kind; ranges: two reserved, min, max.
SpellSpec LoggedSpell(const std::string& name, int16_t cost, int16_t duration, int16_t targetKind, int16_t effectKind,
                      int16_t rangeMin = 0, int16_t rangeMax = 0, int16_t amount = 0) {
  SpellSpec spec;
  // The amount serves as both minimum and maximum, which leaves nothing to chance and lets tests
  // expect exact stamina.
  spec.head = {1, cost, duration, 0, targetKind, 0, amount, amount, 1, effectKind};
  spec.ranges = {0, 0, rangeMin, rangeMax};
  // The order here fixes the slot numbers: 0 cast, 1 applied, 2 no magic, 3 ended. Tests below
  // replace slots 0 and 1 by number.
  for (const char* slot : {"cast", "applied", "no magic", "ended"}) {
    spec.events.push_back(kqtest::EventSpec({kqtest::LogAction(name + " " + slot)}));
  }
  return spec;
}

TEST_F(RulesTest, CastingPaysAndReachesByTargetKind) {
  // Magic equal to the cost is enough (10 for 10 leaves 0), and a cast that reaches nobody still
  // costs its magic. With the target three columns away, band 2-2 reaches it and 1-1 does not, so
  // the band is not held against the plain column difference of 3. The inverted band 3-2 reaches
  // nothing.
  const struct {
    int16_t magic, cost, targetKind, effectKind, rangeMin, rangeMax;
    bool withTarget;
    int16_t magicAfter;
    bool casterEffect, targetEffect;
    std::vector<std::string> log;
  } rows[] = {
      {5, 10, 0, 2, 0, 0, false, 5, false, false, {"s no magic"}},
      {10, 10, 0, 2, 0, 0, false, 0, true, false, {"s cast", "s applied", "s applied"}},
      {10, 4, 0, 0, 0, 0, false, 6, false, false, {"s cast"}},
      {10, 4, 3, 1, 1, 3, true, 6, false, true, {"s cast", "s applied", "s applied"}},
      {10, 4, 3, 2, 2, 2, true, 6, false, true, {"s cast", "s applied", "s applied"}},
      {10, 4, 3, 2, 1, 1, true, 6, false, false, {"s cast"}},
      {10, 4, 3, 2, 3, 2, true, 6, false, false, {"s cast"}},
      {10, 4, 3, 2, 1, 3, false, 6, false, false, {"s cast"}},
      {10, 4, 2, 2, 0, 9, false, 6, false, false, {"s cast"}},
      {10, 4, 1, 1, 0, 9, false, 6, false, false, {"s cast"}},
  };
  for (const auto& row : rows) {
    ClearAllRecordLists();
    Spell* spell = kqtest::AddSpell(
        "S", LoggedSpell("s", row.cost, 3, row.targetKind, row.effectKind, row.rangeMin, row.rangeMax));
    Character& p = MakePlayer();
    p.magic = row.magic;
    Character target;
    target.baseMaxStamina = 10;
    target.RecomputeValues();
    target.stamina = 10;
    target.tileX = 3;
    target.tileY = 0;
    p.tileX = p.tileY = 0;
    // Cleared right before the cast, so the comparison below sees this cast's lines alone.
    kqtest::gRuleLog.clear();
    p.CastSpell(spell, row.withTarget ? &target : nullptr, true);
    const auto what = testing::Message() << row.targetKind << "/" << row.effectKind << " " << row.rangeMin << "-"
                                         << row.rangeMax << " target " << row.withTarget;
    EXPECT_EQ(p.magic, row.magicAfter) << what;
    EXPECT_EQ(p.GetSpellEffects().size(), row.casterEffect ? 1u : 0u) << what;
    EXPECT_EQ(target.GetSpellEffects().size(), row.targetEffect ? 1u : 0u) << what;
    EXPECT_EQ(kqtest::gRuleLog, row.log) << what;
    if (row.targetEffect) {
      EXPECT_EQ(p.facing, 3) << "the caster turns toward the target";
    }
  }
}

// An effect deals its amount when added and is skipped by that turn's
// update; later updates deal it again until it runs out, which runs the end
// event and takes its bonuses away.
TEST_F(RulesTest, EffectsApplyEachTurnAndRunOut) {
  // Duration 3 and amount 2 give three deals: one on adding and one in each of the second and
  // third updates, from 40 down to 34. Stamina carries on through the rest of the test, so
  // changing an amount here shifts the later expectations too.
  SpellSpec spec = LoggedSpell("e", 0, 3, 0, 2, 0, 0, 2);
  spec.repeatsEachTurn = 1;
  spec.bonuses[6] = 4;  // strength
  Spell* spell = kqtest::AddSpell("E", spec);
  Character& p = MakePlayer();
  p.AddSpellEffect(spell);
  EXPECT_EQ(p.stamina, 38);
  EXPECT_EQ(p.strength, 14);
  p.UpdateSpellEffects(0);
  EXPECT_EQ(p.stamina, 38) << "skipped in the turn it was added";
  p.UpdateSpellEffects(0);
  EXPECT_EQ(p.stamina, 36);
  p.UpdateSpellEffects(0);
  EXPECT_EQ(p.stamina, 34);
  EXPECT_TRUE(p.GetSpellEffects().empty());
  EXPECT_EQ(p.strength, 10);
  // Four applied lines stand against three deals, so these lines do not count deals; a single
  // successful cast in the test above already logs two.
  EXPECT_EQ(kqtest::gRuleLog,
            (std::vector<std::string>{"e applied", "e applied", "e applied", "e applied", "e ended"}));

  SpellSpec once = LoggedSpell("o", 0, 1, 0, 2, 0, 0, 5);
  p.AddSpellEffect(kqtest::AddSpell("Once", once));
  EXPECT_EQ(p.stamina, 29) << "a one-turn effect deals once and is gone";
  EXPECT_TRUE(p.GetSpellEffects().empty());

  SpellSpec lasting = LoggedSpell("l", 0, 5, 0, 2, 0, 0, 3);
  p.AddSpellEffect(kqtest::AddSpell("Lasting", lasting));
  for (int i = 0; i < 5; ++i) p.UpdateSpellEffects(0);
  EXPECT_EQ(p.stamina, 26) << "without repeats the amount is dealt once";
  EXPECT_TRUE(p.GetSpellEffects().empty());
}

// One update moves the modifier a single step from either side and never past zero, even for a
// player without spell effects.
TEST_F(RulesTest, MoraleModifierMovesTowardZero) {
  Character& p = MakePlayer();
  for (const auto& [before, after] : {std::pair{3, 2}, {-1, 0}, {0, 0}}) {
    p.moraleModifier = before;
    p.UpdateSpellEffects(0);
    EXPECT_EQ(p.moraleModifier, after) << before;
  }
}

void DeleteThePlayer(const EventAction&) { DeletePlayer(); }

// A spell whose effect event casts the spell again stops when the magic runs
// out; one whose event ends the player's existence stops the operation, and
// the retired player is freed only by the drain.
TEST_F(RulesTest, EffectEventsThatCastAgainOrDeleteTheirCharacter) {
  // Each cast costs 3, so the chain runs 10, 7, 4, 1 and the next cast is refused. The duration of
  // 4 keeps the three effects in place for the count below.
  SpellSpec again = LoggedSpell("a", 3, 4, 0, 2);
  again.events[1] = kqtest::EventSpec({kqtest::ActionSpec{"", "Sp", {"Again", "3"}}});
  Spell* spell = kqtest::AddSpell("Again", again);
  Character& p = MakePlayer();
  p.magic = 10;
  p.CastSpell(spell, nullptr, true);
  EXPECT_EQ(p.magic, 1);
  EXPECT_EQ(p.GetSpellEffects().size(), 3u);

  const ScopedActionHandler engine(GetActionTypeIndex("Eng"), DeleteThePlayer);
  SpellSpec deadly = LoggedSpell("d", 0, 4, 0, 2);
  deadly.events[1] = kqtest::EventSpec({kqtest::ActionSpec{"", "Eng", {"1"}}});
  Spell* ending = kqtest::AddSpell("Deadly", deadly);
  // Kept because gPlayer becomes null during the cast, while the retired object must still be
  // readable. The three effects counted below are those of the first spell; a fourth would mean
  // the deadly one was added after the deletion.
  Character* player = gPlayer;
  player->CastSpell(ending, nullptr, true);
  EXPECT_EQ(gPlayer, nullptr);
  EXPECT_TRUE(player->IsRetired());
  EXPECT_EQ(player->GetSpellEffects().size(), 3u) << "the retired player took no new effect";
  // Has to follow the last use of the player, since this is what frees it.
  DrainRetired();
}

TEST_F(RulesTest, QueuedSpellsWaitForALivingTarget) {
  Spell* self = kqtest::AddSpell("Self", LoggedSpell("self", 1, 2, 0, 2));
  Spell* one = kqtest::AddSpell("One", LoggedSpell("one", 1, 2, 3, 2, 1, 4));
  Character& p = MakePlayer();
  QueueSpell(self);
  QueueSpell(nullptr);
  QueueSpell(one);
  EXPECT_TRUE(HasQueuedSpells());
  Character dead;
  dead.stamina = 0;
  // The self spell needs no target and is cast, taking magic from 20 to 19. The targeted one stays
  // queued at no cost, and the null entry leaves no trace.
  CastQueuedSpells(&dead);
  EXPECT_EQ(gQueuedSpells, (std::vector<Spell*>{one}));
  EXPECT_EQ(p.magic, 19);
  Character alive;
  alive.baseMaxStamina = 5;
  alive.RecomputeValues();
  alive.stamina = 5;
  CastQueuedSpells(&alive);
  EXPECT_FALSE(HasQueuedSpells());
  EXPECT_EQ(alive.GetSpellEffects().size(), 1u);
}

void ChangeTheGame(const EventAction&) { EndGameRuns(); }

// A queued spell whose event begins, opens or ends a game is the last cast:
// the spells still waiting were the old game's, and none waits in the next.
TEST_F(RulesTest, QueuedSpellsStopAtAChangeOfGame) {
  SpellSpec changing = LoggedSpell("change", 0, 2, 0, 2);
  // Slot 0 runs on the cast itself, so the game changes while CastQueuedSpells is still working
  // through the queue.
  changing.events[0] = kqtest::EventSpec({kqtest::ActionSpec{"", "Eng", {"2"}}});
  Spell* change = kqtest::AddSpell("Change", changing);
  Spell* after = kqtest::AddSpell("After", LoggedSpell("after", 0, 2, 0, 2));
  Spell* one = kqtest::AddSpell("One", LoggedSpell("one", 1, 2, 3, 2, 1, 4));
  MakePlayer();
  const ScopedActionHandler engine(GetActionTypeIndex("Eng"), ChangeTheGame);
  // The first pass shows that a spell behind the change is not cast. The second has nothing behind
  // it, yet the spell set aside for want of a target must still not return to the queue.
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last ? "the last spell changes the game" : "a spell waits after it");
    kqtest::gRuleLog.clear();
    QueueSpell(one);  // waits for a target
    QueueSpell(change);
    if (!last) QueueSpell(after);
    CastQueuedSpells(nullptr);
    EXPECT_FALSE(HasQueuedSpells());
    // Searching backwards from position 0 can match only at the start, so this rejects lines
    // beginning with "after".
    for (const std::string& line : kqtest::gRuleLog) EXPECT_EQ(line.rfind("after", 0), std::string::npos) << line;
  }
}

TEST_F(RulesTest, KnownSpells) {
  Spell* a = kqtest::AddSpell("A", {});
  Spell* b = kqtest::AddSpell("B", {});
  Character c;
  c.AddKnownSpell(a);
  c.AddKnownSpell(a);
  c.AddKnownSpell(nullptr);
  // Duplicates are kept and null is ignored. The size alone would not tell which of the two was
  // dropped, but A still being known after one ForgetSpell does: one call removes one copy.
  EXPECT_EQ(c.knownSpells.size(), 2u);
  c.ForgetSpell(b);
  EXPECT_EQ(c.knownSpells.size(), 2u);
  c.ForgetSpell(a);
  EXPECT_TRUE(c.KnowsSpell(a));
  EXPECT_FALSE(c.KnowsSpell(b));
}

}  // namespace
