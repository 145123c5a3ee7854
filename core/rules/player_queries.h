#pragma once
// The player's answers to what scripts ask (game_queries.h), read from
// gPlayer: its numbers and names, the items it carries and its cell.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/script/game_queries.h"

bool PlayerExistsAnswer();
int32_t PlayerValueAnswer(PlayerValue value);
std::string PlayerTextAnswer(PlayerText text);
bool PlayerCarriesItemAnswer(std::string_view itemName);
QueryPoint PlayerCellAnswer();
// The experience the next level needs, truncated toward zero and saturated
// to 32 bits (a value that is not a number gives 0).
int32_t CutExperience(double experience);
