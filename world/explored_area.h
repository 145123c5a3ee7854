#pragma once
// What the party knows of each map it has visited: the placement ids of the
// items it has taken (or opened where they lie) and a 1-bit mask of the cells
// it has seen. One area per map name lives in gExploredAreas for the whole
// game and goes into saved games.
//
// Saved-game chunk (big-endian): i16 area count; per area in ascending name
// order: the name (length byte, then each byte minus its position counted
// from 1, modulo 256), i32 mask byte count N, N mask bytes (rows top first,
// the leftmost cell of a byte in bit 0), i16 mask width in bits, i16 height,
// i16 marker 1, i16 taken id count, the ids as i16 in ascending order. Older
// saves lack the marker and the ids: an area whose next i16 is not 1 has no
// taken ids and that i16 starts the next area.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "presentation/graphics/bit_mask.h"

class DataStream;

class ExploredArea {
 public:
  // A blank area: no ids, a clear mask of width x height bits.
  ExploredArea(int32_t width, int32_t height);
  ExploredArea(const ExploredArea&) = delete;
  ExploredArea& operator=(const ExploredArea&) = delete;

  // One area from a saved game (from the mask byte count on); null when the
  // stored sizes disagree, run past the bytes left or the stream fails.
  // leastAfter, when known, is how many bytes at least follow the area in
  // the stream: a marker that would leave fewer is taken for the start of
  // what follows an older area without one.
  static std::unique_ptr<ExploredArea> Read(DataStream& stream, std::optional<uint64_t> leastAfter = std::nullopt);
  // The same fields, as Read takes them.
  void Write(DataStream& stream) const;

  bool IsItemTaken(int32_t id) const { return takenItemIds_.contains(id); }
  void MarkItemTaken(int32_t id) { takenItemIds_.insert(id); }
  const std::set<int32_t>& GetTakenItemIds() const { return takenItemIds_; }
  // The explored mask (the map view draws it); a set bit is a seen cell.
  BitMask& GetMask() { return *mask_; }
  // Marks the 20 x 20 block from 11 cells before to 8 after the position
  // (x, y), scaled from a map of width x height cells to the mask and clipped
  // to it; nothing when the position is the one revealed last.
  void Reveal(int32_t x, int32_t y, int32_t width, int32_t height);
  // An area that holds no cells (made by the map view for a map never
  // visited) takes a clear mask of the map's size when the map asks for it,
  // so that its fog is recorded from then on; the taken ids stay.
  void AdoptSizeIfEmpty(int32_t width, int32_t height);

  int32_t GetLastX() const { return lastX_; }
  int32_t GetLastY() const { return lastY_; }

 private:
  ExploredArea(std::set<int32_t> ids, std::unique_ptr<BitMask> mask);

  std::set<int32_t> takenItemIds_;
  std::unique_ptr<BitMask> mask_;
  int32_t lastX_ = -1;
  int32_t lastY_ = -1;
};

// Keyed by the map's name, compared byte by byte (case counts).
using ExploredAreaMap = std::map<std::string, std::unique_ptr<ExploredArea>>;
extern ExploredAreaMap gExploredAreas;

// The area of the map; a map without one gets a blank area of width x height
// cells. The sizes matter only then, or for an area that holds no cells yet.
ExploredArea* GetExploredArea(std::string_view mapName, int32_t width, int32_t height);
// The area of the map when it has one, else null; nothing is made.
const ExploredArea* FindExploredArea(std::string_view mapName);
// Deletes every area (a game ends, or a saved game is about to be read).
void ClearExploredAreas();
// The same, for a new game.
void ResetExploredAreas();
// The saved-game chunk above.
void WriteExploredAreas(DataStream& stream);
// Reads the chunk into out (emptied first); a later area of a name already
// read replaces the earlier one, and a negative count reads as none. False
// when the chunk is damaged (a count or size past the bytes left, a byte
// count that does not match the sizes, a failed stream): the save is refused.
// leastAfter, when known, is how many bytes at least follow the chunk (a
// version-11 saved game ends with two 32-bit values after it).
[[nodiscard]] bool ReadExploredAreas(DataStream& stream, ExploredAreaMap& out,
                                     std::optional<uint64_t> leastAfter = std::nullopt);
// The same into gExploredAreas, replaced whole on success and left as it was
// on failure.
[[nodiscard]] bool ReadExploredAreas(DataStream& stream);
