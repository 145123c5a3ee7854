/*
 * Answers script questions by reading gPlayer afresh on each call and changing nothing. Without a
 * player each function gives a plain default, such as 0, false or an empty text, so callers need
 * no check of their own. CutExperience stands apart from the player: it brings a floating-point
 * experience into the 32-bit range the numeric answers use.
 */
#include "core/rules/player_queries.h"

#include <cmath>
#include <limits>

#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/rules/character.h"

// The limits are tested before the cast, since converting an out-of-range double to an integer is
// undefined in C++. NaN needs its own test because it fails both comparisons. For example, 3e9
// gives 2147483647 and -2.7 gives -2.
int32_t CutExperience(double experience) {
  if (std::isnan(experience)) return 0;
  if (experience >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (experience <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::trunc(experience));
}

bool PlayerExistsAnswer() { return gPlayer != nullptr; }

int32_t PlayerValueAnswer(PlayerValue value) {
  const Character* p = gPlayer;
  if (p == nullptr) return 0;
  switch (value) {
    case PlayerValue::kGold:
      return p->gold;
    case PlayerValue::kLevel:
      return p->level;
    case PlayerValue::kExperience:
      return p->experience;
    case PlayerValue::kNextLevelNeeded:
      // The needed experience is computed as a floating-point value, so it alone goes through the
      // cut.
      return CutExperience(p->GetNextLevelExperience());
    case PlayerValue::kStamina:
      return p->stamina;
    case PlayerValue::kMaxStamina:
      return p->maxStamina;
    case PlayerValue::kMagic:
      return p->magic;
    case PlayerValue::kMaxMagic:
      return p->maxMagic;
    case PlayerValue::kMinDamage:
      return p->minDamage;
    case PlayerValue::kMaxDamage:
      return p->maxDamage;
    case PlayerValue::kSpecialDamage:
      return p->specialDamage;
    case PlayerValue::kStrength:
      return p->strength;
    case PlayerValue::kDexterity:
      return p->dexterity;
    case PlayerValue::kVitality:
      return p->vitality;
    case PlayerValue::kWisdom:
      return p->wisdom;
    case PlayerValue::kKarma:
      return p->karma;
    case PlayerValue::kLuck:
      return p->luck;
    case PlayerValue::kSpeed:
      return p->speed;
    case PlayerValue::kPerception:
      return p->perception;
    case PlayerValue::kNaturalProtection:
      // Reads the base value, unlike the four protections below it.
      return p->baseNaturalProtection;
    case PlayerValue::kFireProtection:
      return p->fireProtection;
    case PlayerValue::kColdProtection:
      return p->coldProtection;
    case PlayerValue::kChemicalProtection:
      return p->chemicalProtection;
    case PlayerValue::kElectricalProtection:
      return p->electricalProtection;
  }
  // Reached only by a value outside the enumeration.
  return 0;
}

std::string PlayerTextAnswer(PlayerText text) {
  const Character* p = gPlayer;
  if (p == nullptr) return {};
  switch (text) {
    case PlayerText::kName:
      return p->GetName();
    case PlayerText::kClassName:
      // A player may have no class, and likewise no race; the name is then empty.
      return p->GetClass() != nullptr ? p->GetClass()->GetName() : std::string();
    case PlayerText::kRaceName:
      return p->GetRace() != nullptr ? p->GetRace()->GetName() : std::string();
  }
  return {};
}

bool PlayerCarriesItemAnswer(std::string_view itemName) { return gPlayer != nullptr && gPlayer->HasItemNamed(itemName); }

QueryPoint PlayerCellAnswer() {
  if (gPlayer == nullptr) return {};
  return QueryPoint{gPlayer->tileX, gPlayer->tileY};
}
