/*
 * Applies scripted event actions to the current player, reading their codes, names and amounts
 * from the action's text parameters. Most handlers first ask PlayerInGame for the player and
 * return when it gives null. Amounts go through ExpandText and ParseInteger, then through one of
 * two operation helpers: one for 32-bit values, one that clamps to 16 bits. Item and spell lists
 * are walked by ForEachName, and their handlers test the player again before each name, since
 * handling the previous name can replace or retire it.
 */
#include "core/script/player_actions.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/data/text_utils.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/character_spells.h"
#include "core/rules/retired_item.h"
#include "core/rules/rules_hooks.h"
#include "core/rules/spell_queue.h"
#include "core/saves/player_picture.h"
#include "core/script/event_action.h"
#include "core/script/event_numbers.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "core/script/text_expansion.h"
#include "presentation/screens/spell_book_dialog.h"
#include "world/map.h"

namespace {

// Null covers both cases, no game in progress and no player, so callers need a single test.
Character* PlayerInGame() { return IsGameInProgress() ? gPlayer : nullptr; }

// The five operations on a 32-bit value (gold, experience, level): cut to 32
// bits; a division by 0 changes nothing.
int32_t ApplyNumberOperation(int32_t code, int32_t value, int32_t operand) {
  switch (code) {
    case 1:
      return operand;
    case 2:
      return EventAdd(value, operand);
    case 3:
      return EventSub(value, operand);
    case 4:
      return EventMul(value, operand);
    case 5:
      return operand == 0 ? value : EventDiv(value, operand);
    default:
      return value;
  }
}

// The same on a 16-bit statistic: results beyond the 16-bit range stop at
// its ends.
int32_t ApplyStatisticOperation(int32_t code, int32_t value, int32_t operand) {
  // The 64-bit intermediate holds the sum, difference or product of any two 32-bit arguments, so
  // nothing overflows before the clamp. For example 300 * 200 gives 60000, which is stored as
  // 32767. A division by 0 keeps the value, as does an unknown code.
  int64_t result = value;
  switch (code) {
    case 1:
      result = operand;
      break;
    case 2:
      result = int64_t{value} + operand;
      break;
    case 3:
      result = int64_t{value} - operand;
      break;
    case 4:
      result = int64_t{value} * operand;
      break;
    case 5:
      if (operand != 0) result = int64_t{value} / operand;
      break;
    default:
      break;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(result, INT16_MIN, INT16_MAX));
}

// A statistic by its "A" name: the value read, and the base field that moves
// by the difference (or takes the value itself).
struct StatisticField {
  std::string_view name;
  // The value with its bonuses, on which the operation is computed; for rows that are not direct,
  // it is not the field changed.
  int16_t Character::*read;
  int16_t Character::*write;
  bool direct;  // the field read is the field written
};

// DoAttributeAction compares these names exactly, including case. A row whose two fields differ
// must have direct false, or the total would be stored as the base.
constexpr StatisticField kStatistics[] = {
    {"Stamina", &Character::stamina, &Character::stamina, true},
    {"MaxStamina", &Character::maxStamina, &Character::baseMaxStamina, false},
    {"Magic", &Character::magic, &Character::magic, true},
    {"MaxMagic", &Character::maxMagic, &Character::baseMaxMagic, false},
    {"Strength", &Character::strength, &Character::baseStrength, false},
    {"Dexterity", &Character::dexterity, &Character::baseDexterity, false},
    {"Vitality", &Character::vitality, &Character::baseVitality, false},
    {"Wisdom", &Character::wisdom, &Character::baseWisdom, false},
    {"Karma", &Character::karma, &Character::baseKarma, false},
    {"Luck", &Character::luck, &Character::baseLuck, false},
    {"Perception", &Character::perception, &Character::basePerception, false},
    {"Speed", &Character::speed, &Character::baseSpeed, false},
    {"NatPro", &Character::baseNaturalProtection, &Character::baseNaturalProtection, true},
    {"ChemPro", &Character::chemicalProtection, &Character::baseChemicalProtection, false},
    {"FirePro", &Character::fireProtection, &Character::baseFireProtection, false},
    {"ColdPro", &Character::coldProtection, &Character::baseColdProtection, false},
    {"ElecPro", &Character::electricalProtection, &Character::baseElectricalProtection, false},
};

// Visits the fields in list order, and a name listed twice is visited twice. With "give once" the
// second visit finds the copy already carried and adds none.
template <typename Visit>
void ForEachName(std::string_view list, Visit visit) {
  const int32_t count = CountFields(list, ":");
  for (int32_t i = 1; i <= count; ++i) visit(GetField(list, ":", i));
}

}  // namespace

void DoAttributeAction(const EventAction& action) {
  Character* player = PlayerInGame();
  if (player == nullptr) return;
  const std::string& which = action.GetParameter(0);
  const int32_t code = ParseInteger(action.GetParameter(1));
  // Handled before the operand is expanded, so markers in a new name are kept as typed, and the
  // operation code plays no part.
  if (which == "Player name") {
    player->SetName(action.GetParameter(2));
    return;
  }
  const std::string operand = ExpandText(action.GetParameter(2));
  if (which == "Experience") {
    // An empty operand leaves the experience alone, yet the level-up check still runs.
    if (!operand.empty()) player->experience = ApplyNumberOperation(code, player->experience, ParseInteger(operand));
    player->CheckLevelUp();
    return;
  }
  if (which == "Level") {
    // Changes only the level number: neither CheckLevelUp nor RecomputeValues follows on this
    // path.
    if (!operand.empty()) player->level = ApplyNumberOperation(code, player->level, ParseInteger(operand));
    return;
  }
  // A numeric variable that is 0 expands to empty text, so "set" with such an operand changes
  // nothing, while a typed "0" does set 0.
  if (operand.empty()) return;
  // The operand wraps to 16 bits before the operation, unlike the result, which is clamped: 70000
  // becomes 4464.
  const int32_t n = static_cast<int16_t>(ParseInteger(operand));
  for (const StatisticField& field : kStatistics) {
    if (field.name != which) continue;
    const int32_t current = player->*field.read;
    const int32_t wanted = ApplyStatisticOperation(code, current, n);
    int16_t& written = player->*field.write;
    // Bonuses lie between base and total, so the base moves by the change wanted in the total.
    // With base 10 and total 14, "set 20" stores 10 + 20 - 14 = 16, which keeps the 4 points of
    // bonus. Storing 20 in the base would count them twice.
    written = field.direct ? Cut16(wanted) : Cut16(int32_t{written} + wanted - current);
    break;
  }
  // Must come before the caps below, which compare with maxStamina and maxMagic. It also runs when
  // no statistic had the given name.
  player->RecomputeValues();
  // Only these four fields are raised to 0 here; the other statistics get no such floor.
  for (int16_t* value : {&player->stamina, &player->baseMaxStamina, &player->magic, &player->baseMaxMagic}) {
    if (*value < 0) *value = 0;
  }
  // Setting stamina to 80 with a maximum of 50 therefore ends at 50, and lowering the maximum
  // pulls the current value down with it.
  if (player->stamina > player->maxStamina) player->stamina = player->maxStamina;
  if (player->magic > player->maxMagic) player->magic = player->maxMagic;
}

void DoItemsAction(const EventAction& action) {
  Character* player = PlayerInGame();
  if (player == nullptr) return;
  const int32_t code = ParseInteger(action.GetParameter(1));
  ForEachName(action.GetParameter(0), [&](const std::string& name) {
    // An item's own event may have ended the game or replaced the player.
    if (gPlayer != player || player->IsRetired()) return;
    switch (code) {
      case 1:
        player->AddItemCopy(FindItemByName(name));
        break;
      case 2:
        if (!player->HasItemNamed(name)) player->AddItemCopy(FindItemByName(name));
        break;
      case 3:
        // Takes one item for each mention of the name and passes over a name that is not carried.
        // The dropped item is retired, not deleted, because code up the stack may still hold it.
        if (Item* item = player->FindCarriedItem(name, false)) RetireItem(player->DropItem(item, false));
        break;
      case 4:
        if (Item* item = player->FindCarriedItem(name, true)) player->UseItem(item);
        break;
      default:
        break;
    }
  });
}

void DoGoldAction(const EventAction& action) {
  Character* player = PlayerInGame();
  if (player == nullptr) return;
  const int32_t code = ParseInteger(action.GetParameter(0));
  // Unlike in DoAttributeAction, an empty amount is not skipped but parsed and applied.
  const int32_t amount = ParseInteger(ExpandText(action.GetParameter(1)));
  player->gold = ApplyNumberOperation(code, player->gold, amount);
}

void DoSpellAction(const EventAction& action) {
  Character* player = PlayerInGame();
  if (player == nullptr) return;
  // Compared as text, so "01" matches no mode. With "4" the listed names are still looked up, but
  // none is acted on.
  const std::string& mode = action.GetParameter(1);
  ForEachName(action.GetParameter(0), [&](const std::string& name) {
    if (gPlayer != player || player->IsRetired()) return;
    // The lookup depends on the character as well as the name; a name without a result is skipped
    // and the list goes on.
    Spell* spell = FindSpellForCharacter(*player, name);
    if (spell == nullptr) return;
    if (mode == "1") {
      if (!player->KnowsSpell(spell)) player->AddKnownSpell(spell);
    } else if (mode == "2") {
      player->ForgetSpell(spell);
    } else if (mode == "3") {
      // On a map the spell joins the queue; without one it is cast at once, inside this loop.
      if (QueryCurrentMap() != nullptr) {
        QueueSpell(spell);
      } else {
        player->CastSpell(spell, nullptr, true);
      }
    }
  });
  // "4" casts the prepared spell again while the player's sprite rests on
  // the map; without a sprite nothing happens. Without a prepared spell, or
  // with too little magic for it, the spell book opens.
  if (mode != "4" || gPlayer != player || player->IsRetired()) return;
  if (player->GetSprite() == nullptr || player->IsSpriteInMotion()) return;
  Spell* prepared = player->preparedSpell;
  // A cost equal to the remaining magic is enough: with 10 magic a cost of 10 is queued, while 11
  // opens the book.
  if (prepared != nullptr && prepared->magicCost <= player->magic) {
    QueueSpell(prepared);
  } else {
    RunSpellBook();
    ShiftCharacterTimers();
  }
}

std::vector<SpellChoice> ParseSpellChoices(std::string_view text) {
  std::vector<SpellChoice> choices;
  const int32_t count = CountFields(text, ":");
  for (int32_t i = 1; i <= count; ++i) {
    const std::string pair = GetField(text, ":", i);
    SpellChoice choice{ParseInteger(GetField(pair, ",", 1)), ParseInteger(GetField(pair, ",", 2))};
    // "3,2:0,5:4,1" yields (3,2) and (4,1). The test is for zero only, so negative numbers pass
    // through to the caller.
    if (choice.level != 0 && choice.count != 0) choices.push_back(choice);
  }
  return choices;
}

void DoSpellChoiceAction(const EventAction& action) {
  // Reads gPlayer directly instead of calling PlayerInGame, so this choice also works while no
  // game is in progress.
  if (gPlayer == nullptr) return;
  const std::vector<SpellChoice> choices = ParseSpellChoices(action.GetParameter(0));
  // The hook may be unset, and it is not called with an empty list.
  if (choices.empty() || gRuleHooks.chooseSpellsToLearn == nullptr) return;
  gRuleHooks.chooseSpellsToLearn(choices);
}

void DoPortraitAction(const EventAction& action) {
  if (Character* player = PlayerInGame()) player->LoadPortrait(action.GetParameter(0));
}

void DoPlayerPictureAction(const EventAction& action) {
  // The player serves only as a condition here; the name goes to SetPlayerPictureName, not to the
  // character.
  if (PlayerInGame() != nullptr) SetPlayerPictureName(action.GetParameter(0));
}

void ApplyJournalClauses(Character& character, std::string_view text) {
  const int32_t clauses = CountFields(text, "****");
  // Clauses take effect in order, so "2****0###k###T###X" empties the journal and then leaves the
  // one new entry.
  for (int32_t i = 1; i <= clauses; ++i) {
    const std::string clause = GetField(text, "****", i);
    switch (ParseInteger(GetField(clause, "###", 1))) {
      case 0:
        // The key is stored unexpanded, and removal passes its key unexpanded too, so the same
        // written key matches even when variables have changed between the two.
        character.AddJournalEntry(GetField(clause, "###", 2), ExpandText(GetField(clause, "###", 3)),
                                  ExpandText(GetField(clause, "###", 4)));
        break;
      case 1:
        character.RemoveJournalEntry(GetField(clause, "###", 2));
        break;
      case 2:
        character.ClearJournal();
        break;
      default:
        break;
    }
  }
}

void DoJournalAction(const EventAction& action) {
  Character* player = PlayerInGame();
  if (player == nullptr || QueryCurrentMap() == nullptr) return;
  ApplyJournalClauses(*player, action.GetParameter(0));
}

void DoPlayerBAction(const EventAction&) {}
