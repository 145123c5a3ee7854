#pragma once
// The "&&" names of scenario texts and their values: a text shown on a
// control or given to some event actions has each "&&" followed by a known
// name replaced by that name's value at the moment it is set. Names starting
// with "gb_" are the scenario's global variables; the others are the fixed
// table below (the player's values, the current place, the map, the music).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The text variable names in the order the expansion tries them: the first
// name the text after "&&" begins with wins, so a longer name placed after a
// shorter one that begins it could never match.
inline constexpr int32_t kTextVariableCount = 43;
extern const std::array<std::string_view, kTextVariableCount> kTextVariableNames;

// The value of a numeric text variable name; 0 for the names of texts, for
// the player's names without a player, the map's names without a map, and
// any other name. Global variables are not consulted.
int32_t GetVariableNumber(std::string_view name);

// A declared global variable of exactly this name gives its value (so one may
// stand in for a table name); the names of texts give their text; any other
// name its number in decimal, or the empty text when the number is 0.
std::string GetVariableText(std::string_view name);

// The destination receives the source with every "&&" that a known name
// follows replaced by its value; an "&&" that no name follows stays as
// written, and replacements are not expanded again. A source without "&&"
// is one search and one copy. The source may be the destination's own text.
void ExpandText(std::string& destination, std::string_view source);
std::string ExpandText(std::string_view source);
