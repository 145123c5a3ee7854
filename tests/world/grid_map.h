#pragma once
// Small maps drawn as text for the path and search tests: one string per
// row, '#' a cell that cannot be entered, any other character one that can;
// 'S' and 'G' mark a start and a goal, 'X' a goal that cannot be entered.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/map.h"

class Path;

namespace kqtest {

struct GridMap {
  std::unique_ptr<Map> map;
  int32_t startX = -1;
  int32_t startY = -1;
  int32_t goalX = -1;
  int32_t goalY = -1;
};

// A map of the rows' size with square cells of the given side; it becomes
// gCurrentMap.
GridMap GridMapOf(const std::vector<std::string>& rows, int32_t cellSize = 32);

// The rows with the path's steps written over them in walking order: '1' to
// '9', then 'a' to 'z' (a path with more steps shows '+').
std::vector<std::string> DrawPath(std::vector<std::string> rows, const Path& path);

}  // namespace kqtest
