#pragma once
// The scenario's interface layouts: per layout a background picture name and
// a list of named rectangles (its areas). The dialogs take their backgrounds
// and control rectangles from them, the location screens their frames, and a
// few fixed uses (the scroll bar, the default item pictures) their pictures.
//
// Stored form inside the options file (big-endian, i16 signed):
//   i16 count, then count layout records;
//   layout record: i16 (unused), picture name (length byte + bytes),
//                  i16 area count, then the area records;
//   area record:   name (length byte + bytes, byte i from 1 stored plus i),
//                  i16 top, i16 left, i16 width, i16 height.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presentation/graphics/int_rect.h"

class DataStream;

// Slots of the table: 0 to 33 come from the scenario's options file, 34 and
// 35 always stay empty.
inline constexpr int32_t kInterfaceLayoutSlots = 36;
inline constexpr int32_t kStoredInterfaceLayouts = 34;

class LayoutArea {
 public:
  // Reads one area record.
  explicit LayoutArea(DataStream& stream);
  const std::string& GetName() const { return name_; }
  IntRect GetRect() const { return rect_; }
  // All four edges included; a negative width or height contains nothing.
  bool ContainsPoint(int32_t x, int32_t y) const { return rect_.ContainsPoint(x, y); }

 private:
  std::string name_;
  IntRect rect_;
};

class InterfaceLayout {
 public:
  // An empty layout, into which surplus records are read and dropped.
  InterfaceLayout();
  // An empty layout for the slot, then one record read into it.
  InterfaceLayout(DataStream& stream, int32_t index);
  InterfaceLayout(const InterfaceLayout&) = delete;
  InterfaceLayout& operator=(const InterfaceLayout&) = delete;

  // Reads one record: the picture name replaces the stored one and the areas
  // are appended. A negative area count reads no areas. Returns 0.
  int32_t Read(DataStream& stream);
  void ClearAreas();
  int32_t GetIndex() const { return index_; }
  const std::string& GetPictureName() const { return pictureName_; }
  int32_t GetAreaCount() const { return static_cast<int32_t>(areas_.size()); }
  // Null for an index outside the stored areas.
  const LayoutArea* GetArea(int32_t i) const;

 private:
  int32_t index_ = 0;
  std::string pictureName_;
  std::vector<std::unique_ptr<LayoutArea>> areas_;
};

using InterfaceLayoutTable = std::array<std::unique_ptr<InterfaceLayout>, kInterfaceLayoutSlots>;

// Null until the options file has been read.
extern std::unique_ptr<InterfaceLayoutTable> gInterfaceLayouts;

// Forgets the table (start-up, before the options file is read).
void ResetInterfaceLayouts();
// Reads the layout section at the stream's position. With a count of 34 or
// more, 34 records fill slots 0-33 and the rest are read and dropped; a
// smaller count fills that many slots and leaves the others empty; a
// negative count reads none.
void ReadInterfaceLayouts(DataStream& stream);
// Deletes every layout of the table (shutdown).
void FreeInterfaceLayouts();
// The slot's layout; null for an empty slot, an index outside 0..35 or no table.
InterfaceLayout* GetInterfaceLayout(int32_t index);
