/*
 * Text rows become a map, and a walked path becomes text again, so a test can compare both as
 * drawings. GridMapOf sizes the map from the rows and fills its cells; the last start or goal read
 * wins. DrawPath marks the steps on its own copy of the rows. Text is indexed row first, the map's
 * cells column first.
 */
#include "tests/world/grid_map.h"

#include "tests/fixtures/data_stream_fixtures.h"
#include "world/path_finder.h"

namespace kqtest {

GridMap GridMapOf(const std::vector<std::string>& rows, int32_t cellSize) {
  GridMap grid;
  auto stream = MemoryStreamOf("");
  grid.map = std::make_unique<Map>(*stream);
  Map& map = *grid.map;
  map.height = static_cast<int32_t>(rows.size());
  map.width = rows.empty() ? 0 : static_cast<int32_t>(rows.front().size());
  map.cellWidth = map.cellHeight = cellSize;
  map.solidMargin = cellSize / 2;
  map.cells.assign(static_cast<size_t>(map.width), std::vector<MapCell>(static_cast<size_t>(map.height)));
  for (int32_t y = 0; y < map.height; ++y) {
    for (int32_t x = 0; x < map.width; ++x) {
      // No row may be shorter than the first, which alone sets the width.
      const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      map.cells[static_cast<size_t>(x)][static_cast<size_t>(y)].walkable = c == '#' || c == 'X' ? 0 : 1;
      if (c == 'S') {
        grid.startX = x;
        grid.startY = y;
      } else if (c == 'G' || c == 'X') {
        grid.goalX = x;
        grid.goalY = y;
      }
    }
  }
  return grid;
}

std::vector<std::string> DrawPath(std::vector<std::string> rows, const Path& path) {
  static const std::string kMarks = "123456789abcdefghijklmnopqrstuvwxyz";
  const std::vector<PathNode*>& steps = path.Steps();
  // Steps are kept goal first: the walk goes from the back.
  size_t walked = 0;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it, ++walked) {
    const PathNode* node = *it;
    // A step outside the drawing leaves no mark but still uses up its number, since continue runs
    // the loop's increments.
    if (node->y < 0 || node->x < 0 || static_cast<size_t>(node->y) >= rows.size() ||
        static_cast<size_t>(node->x) >= rows[static_cast<size_t>(node->y)].size()) {
      continue;
    }
    rows[static_cast<size_t>(node->y)][static_cast<size_t>(node->x)] = walked < kMarks.size() ? kMarks[walked] : '+';
  }
  return rows;
}

}  // namespace kqtest
