#pragma once
// The character sheet of a location's interface frame: the player's name and
// values as 28 texts, each in its own area of the layout (area 0 holds the
// portrait, area 28 the view). InterfaceLayout builds, updates and draws them
// (character_sheet.cpp); the rows are kept here so other sheets can show the
// same values.
#include <array>
#include <cstdint>
#include <string>

class Character;

inline constexpr int32_t kCharacterSheetRows = 28;
inline constexpr int32_t kPortraitArea = 0;

// The layout area each row is drawn in: rows 0 to 26 in areas 1 to 27, the
// location name (row 27) in area 29.
constexpr int32_t CharacterSheetArea(int32_t row) { return row < 27 ? row + 1 : 29; }

using CharacterSheetTexts = std::array<std::string, kCharacterSheetRows>;

// The rows for the character: numbers in decimal with a leading "-" when
// negative, the race, class and current location by name (empty when there
// is none). Without a character every text is empty.
CharacterSheetTexts MakeCharacterSheetTexts(const Character* character);

// The experience the character still lacks for its next level: never
// negative, saturated to 32 bits.
int32_t MissingExperience(const Character& character);
