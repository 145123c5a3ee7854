/*
 * Turns "&&" markers in a text into current values, and answers lookups of a single variable by
 * name. ExpandText finds each marker, matches the name after it against the declared globals for
 * "gb_" names or the fixed table for others, and splices in the value. Table names become enum
 * indices, which VariableText resolves for texts and VariableNumber for numbers, both asking the
 * game at the moment of the call. The name table, the enum and the player-value table are tied by
 * position, so a change to one needs the same change in the others.
 */
#include "core/script/text_expansion.h"

#include <functional>
#include <iterator>
#include <utility>

#include "core/data/text_utils.h"
#include "core/script/actual_position.h"
#include "core/script/event_numbers.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"

// No name here begins with another one, so a prefix match is unambiguous. A new name that extends
// an existing one would have to stand before it, because MatchTextVariable takes the first hit.
const std::array<std::string_view, kTextVariableCount> kTextVariableNames = {
    "Name",          "Job",         "Race",          "Gold",
    "Level",         "Experience",  "NextLevelNeeded", "StaminaPoints",
    "MaxStaminaPoints", "MagicPoints", "MaxMagicPoints", "MinDamage",
    "MaxDamage",     "SpecialDamage", "Strength",    "Dexterity",
    "Vitality",      "Wisdom",      "Karma",         "Luck",
    "Speed",         "Perception",  "Armor",         "NaturalPro",
    "FirePro",       "ColdPro",     "ChemicalPro",   "ElectricalPro",
    "GlobalEntry",   "PlayerX",     "PlayerY",       "ActualX",
    "ActualY",       "LocationName", "LocationType", "CounterNPCs",
    "CounterPassiveNPCs", "CounterAggressiveNPCs", "CounterHostileNPCs", "CameraX",
    "CameraY",       "MusicVolume", "MusicName",
};

namespace {

// The indices of kTextVariableNames, for reading the table's rows by name.
enum TextVariable : int32_t {
  kName,
  kJob,
  kRace,
  kGold,
  kLevel,
  kExperience,
  kNextLevelNeeded,
  kStaminaPoints,
  kMaxStaminaPoints,
  kMagicPoints,
  kMaxMagicPoints,
  kMinDamage,
  kMaxDamage,
  kSpecialDamage,
  kStrength,
  kDexterity,
  kVitality,
  kWisdom,
  kKarma,
  kLuck,
  kSpeed,
  kPerception,
  kArmor,
  kNaturalPro,
  kFirePro,
  kColdPro,
  kChemicalPro,
  kElectricalPro,
  kGlobalEntry,
  kPlayerX,
  kPlayerY,
  kActualX,
  kActualY,
  kLocationName,
  kLocationType,
  kCounterNpcs,
  kCounterPassiveNpcs,
  kCounterAggressiveNpcs,
  kCounterHostileNpcs,
  kCameraX,
  kCameraY,
  kMusicVolume,
  kMusicName,
  // One past the last row, so it serves both as "not found" and as the row count.
  kNoTextVariable,
};
// Catches a missing or extra row, but not two swapped rows, which would silently show the wrong
// value.
static_assert(kNoTextVariable == kTextVariableCount);

// The player's number behind each name from "Gold" to "ElectricalPro";
// "Armor" has none.
constexpr PlayerValue kPlayerValueOf[] = {
    PlayerValue::kGold,
    PlayerValue::kLevel,
    PlayerValue::kExperience,
    PlayerValue::kNextLevelNeeded,
    PlayerValue::kStamina,
    PlayerValue::kMaxStamina,
    PlayerValue::kMagic,
    PlayerValue::kMaxMagic,
    PlayerValue::kMinDamage,
    PlayerValue::kMaxDamage,
    PlayerValue::kSpecialDamage,
    PlayerValue::kStrength,
    PlayerValue::kDexterity,
    PlayerValue::kVitality,
    PlayerValue::kWisdom,
    PlayerValue::kKarma,
    PlayerValue::kLuck,
    PlayerValue::kSpeed,
    PlayerValue::kPerception,
    PlayerValue::kGold,  // "Armor": never read
    PlayerValue::kNaturalProtection,
    PlayerValue::kFireProtection,
    PlayerValue::kColdProtection,
    PlayerValue::kChemicalProtection,
    PlayerValue::kElectricalProtection,
};
// Rows 3 (kGold) to 27 (kElectricalPro) make 25 entries. "Armor" needs its filler entry, or the
// protections after it would shift by one.
static_assert(std::size(kPlayerValueOf) == kElectricalPro - kGold + 1);

// Needs the whole name, unlike MatchTextVariable; an unknown name ends as number 0 and empty text.
TextVariable FindTextVariable(std::string_view name) {
  for (int32_t i = 0; i < kTextVariableCount; ++i) {
    if (kTextVariableNames[static_cast<size_t>(i)] == name) return static_cast<TextVariable>(i);
  }
  return kNoTextVariable;
}

// The first table name that the text begins with.
TextVariable MatchTextVariable(std::string_view text) {
  for (int32_t i = 0; i < kTextVariableCount; ++i) {
    // Text may follow the name directly: "Goldsmith" matches "Gold" and leaves "smith" to be
    // copied.
    if (text.starts_with(kTextVariableNames[static_cast<size_t>(i)])) return static_cast<TextVariable>(i);
  }
  return kNoTextVariable;
}

// The declared global variable with the longest "gb_" name that the text
// begins with; of equal lengths the first declared. Null when none.
const GlobalVariable* MatchGlobalVariable(std::string_view text) {
  const GlobalVariable* best = nullptr;
  for (const auto& variable : gGlobalVariables) {
    if (variable == nullptr || !variable->name.starts_with("gb_")) continue;
    // Only a strictly longer name replaces the best so far. With gb_a and gb_ab declared, the text
    // "gb_abc" picks gb_ab in either order of declaration.
    if (best != nullptr && variable->name.size() <= best->name.size()) continue;
    if (text.starts_with(variable->name)) best = variable.get();
  }
  return best;
}

int32_t VariableNumber(TextVariable variable) {
  switch (variable) {
    case kNextLevelNeeded:
      // Shown as the signed 16-bit number it was always stored in.
      return static_cast<int16_t>(QueryPlayerValue(PlayerValue::kNextLevelNeeded));
    // Caught here before the range lookup below, which would otherwise return the gold from the
    // filler entry.
    case kArmor:
      return 0;
    case kPlayerX:
      // Cells are counted from 0 inside the game and from 1 in scripts, so x = 4 reads as 5. That
      // leaves 0 free to mean that there is no player.
      return QueryPlayerExists() ? EventAdd(QueryPlayerCell().x, 1) : 0;
    case kPlayerY:
      return QueryPlayerExists() ? EventAdd(QueryPlayerCell().y, 1) : 0;
    case kActualX:
      return EventAdd(GetActualPosition().x, 1);
    case kActualY:
      return EventAdd(GetActualPosition().y, 1);
    case kLocationType:
      return QueryCurrentLocationKind();
    case kCounterNpcs:
      return QueryMapCharacterCount();
    case kCounterPassiveNpcs:
      return QueryMapDeadCharacterCount();
    case kCounterAggressiveNpcs:
      // The count of all characters less the dead: 9 with 2 dead gives 7.
      return EventSub(QueryMapCharacterCount(), QueryMapDeadCharacterCount());
    case kCounterHostileNpcs:
      return QueryEncounterCharacterCount();
    case kCameraX:
      // Passed on without the 1 added to cell coordinates.
      return QueryCameraPosition().x;
    case kCameraY:
      return QueryCameraPosition().y;
    case kMusicVolume:
      return QueryMusicVolume();
    default:
      break;
  }
  if (variable >= kGold && variable <= kElectricalPro) {
    // The table starts at kGold, hence the offset: kStrength is 14 - 3 = 11.
    return QueryPlayerValue(kPlayerValueOf[variable - kGold]);
  }
  return 0;  // the names of texts and unknown names
}

// The text of a name that has one; false for the numeric names.
bool VariableText(TextVariable variable, std::string* text) {
  switch (variable) {
    case kName:
      *text = QueryPlayerText(PlayerText::kName);
      return true;
    case kJob:
      *text = QueryPlayerText(PlayerText::kClassName);
      return true;
    case kRace:
      *text = QueryPlayerText(PlayerText::kRaceName);
      return true;
    case kGlobalEntry:
      *text = GetGlobalEntryText();
      ToLowerInPlace(*text);
      return true;
    case kLocationName:
      // Cleared first, so no earlier content remains if the query writes no name.
      text->clear();
      QueryCurrentLocationName(text);
      ToLowerInPlace(*text);
      return true;
    case kMusicName:
      *text = QueryMusicName();
      return true;
    default:
      return false;
  }
}

std::string TableVariableText(TextVariable variable) {
  std::string text;
  if (VariableText(variable, &text)) return text;
  const int32_t n = VariableNumber(variable);
  // Zero shows as nothing, not as "0", so a sentence about gold has a gap when the player has
  // none.
  return n == 0 ? std::string() : FormatEventNumber(n);
}

}  // namespace

// Looks only at the fixed table: the name of a global variable gives 0, and so does a name that
// stands for text.
int32_t GetVariableNumber(std::string_view name) { return VariableNumber(FindTextVariable(name)); }

std::string GetVariableText(std::string_view name) {
  // Globals come first, so a global declared as "Gold" hides the table's "Gold", in ExpandText
  // too.
  if (const GlobalVariable* variable = FindGlobalVariable(name)) return variable->value;
  return TableVariableText(FindTextVariable(name));
}

void ExpandText(std::string& destination, std::string_view source) {
  constexpr std::string_view kMarker = "&&";
  size_t found = source.find(kMarker);
  if (found == std::string_view::npos) {
    destination.assign(source.data(), source.size());
    return;
  }
  // Built in place unless the source lies in the destination's own text.
  const std::less<const char*> before;
  // std::less orders pointers into unrelated buffers, where a plain < has no specified result. The
  // test asks whether the source starts inside the destination's buffer; clearing or growing that
  // buffer would then destroy the text still being read.
  const bool aliased = !before(source.data(), destination.data()) &&
                       before(source.data(), destination.data() + destination.capacity());
  std::string aside;
  std::string& expanded = aliased ? aside : destination;
  if (aliased) aside.reserve(source.size());
  else expanded.clear();
  size_t copyFrom = 0;
  while (found != std::string_view::npos) {
    const size_t q = found + kMarker.size();
    const std::string_view rest = source.substr(q);
    size_t nameLength = 0;
    bool matched = false;
    if (rest.starts_with("gb_")) {
      if (const GlobalVariable* variable = MatchGlobalVariable(rest)) {
        // Copies the plain text since the last replacement, leaving out the marker itself.
        expanded.append(source.substr(copyFrom, found - copyFrom));
        expanded.append(variable->value);
        nameLength = variable->name.size();
        matched = true;
      }
    } else {
      const TextVariable variable = MatchTextVariable(rest);
      if (variable != kNoTextVariable) {
        const std::string_view name = kTextVariableNames[static_cast<size_t>(variable)];
        expanded.append(source.substr(copyFrom, found - copyFrom));
        expanded.append(GetVariableText(name));
        nameLength = name.size();
        matched = true;
      }
    }
    // An unmatched marker stays in the text: only the search moves past it, while copyFrom stays
    // behind. With gb_n holding "7", "a&&x&&gb_n" becomes "a&&x7".
    size_t searchFrom = q;
    if (matched) {
      // Continues in the source after the name, so inserted values are not scanned again and a
      // marker inside a global's value appears as it is.
      copyFrom = q + nameLength;
      searchFrom = copyFrom;
    }
    found = source.find(kMarker, searchFrom);
  }
  expanded.append(source.substr(copyFrom));
  // Moved only now, because the tail above was still read from the destination's old text.
  if (aliased) destination = std::move(aside);
}

std::string ExpandText(std::string_view source) {
  std::string text;
  ExpandText(text, source);
  return text;
}
