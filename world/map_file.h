#pragma once
// The map file ("Maps/" + name + ".zma") as the reader takes it, big-endian,
// strings a length byte and bytes, not shifted: i16 header value; i16 G and
// G ground picture names; i16 S and S stamp names; i16 W, H, cell width,
// cell height; the cells column by column in runs (i16 walkable, event name,
// i16 repeat); i16 N and N levels (6 reserved bytes, i16 lower-level end
// mark, level name, i16 count, sprites of i16 x, y, stamp and a name); i16 C
// character placements; i16 L local events (name, event body); then, unless
// the file ends there, the ground grid (i16 columns, rows, tile width, tile
// height and runs of i16 picture number and i16 repeat) and i16 I item
// placements (or the end of the file).
#include <cstdint>
#include <string>

class DataStream;

// Map::Read results besides 0 (complete) and a frame's stop value.
inline constexpr int32_t kMapDamaged = 2;

// What a map may hold; a file outside these is damaged.
inline constexpr int32_t kMapMaxSide = 32767;        // cells, cell and tile sizes
inline constexpr int64_t kMapMaxCells = 1048576;     // W x H, and columns x rows
inline constexpr int32_t kMapMaxLevels = 1024;
inline constexpr int64_t kMapMaxEventActions = 1048576;  // of all cell and local events

// A character record: 1-based cell, facing, NPC definition name.
struct CharacterPlacement {
  int16_t x = 0;
  int16_t y = 0;
  int16_t facing = 0;
  std::string definitionName;
  std::string secondName;  // read and not used
  uint8_t kind = 0;        // 0 for map files: the character keeps the cell
  void Read(DataStream& stream, uint8_t placementKind);
  void Reset();
};

// An item record: 1-based cell, facing (not above 0: nothing placed), item
// name and placement id (0 = none).
struct ItemPlacement {
  int16_t x = 0;
  int16_t y = 0;
  int16_t facing = 0;
  std::string itemName;
  std::string secondName;  // read and not used
  int32_t id = 0;
  void Read(DataStream& stream);
  void Reset();
};

// The frame the reader runs between its stages (RunFrame); tests script it.
using MapLoadingFrame = int32_t (*)();
void SetMapLoadingFrame(MapLoadingFrame frame);
