/*
 * Reads the interface layouts from a stream into a table and hands them out by index.
 * ReadInterfaceLayouts starts a new table, each layout reads its picture name and areas, and each
 * area reads its name and rectangle. The reads must keep their order, since each starts where the
 * last ended. The frame picture, its mask and its name are shared by all layouts.
 */
#include "presentation/dialogs/interface_layout.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/data/data_stream.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/pixel_buffer.h"

std::unique_ptr<InterfaceLayoutTable> gInterfaceLayouts;
std::shared_ptr<PixelBuffer> gInterfacePicture;
std::unique_ptr<BitMask> gInterfaceMask;
std::string gInterfacePictureName;

namespace {
// The cast restores the sign: 0xFFFF becomes -1, not 65535.
int32_t ReadSigned16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }
}  // namespace

LayoutArea::LayoutArea(DataStream& stream) {
  stream.ReadShiftedString(name_, ShiftDirection::kSubtract);
  // The stream has top before left, while IntRect takes x first.
  const int32_t top = ReadSigned16(stream);
  const int32_t left = ReadSigned16(stream);
  const int32_t width = ReadSigned16(stream);
  const int32_t height = ReadSigned16(stream);
  rect_ = IntRect{left, top, width, height};
}

InterfaceLayout::InterfaceLayout() = default;

InterfaceLayout::InterfaceLayout(DataStream& stream, int32_t index) : index_(index) { Read(stream); }

int32_t InterfaceLayout::Read(DataStream& stream) {
  // The value is not kept, but it must be read to reach the name.
  stream.ReadInt16();
  // The picture name replaces the stored one, even when the record is cut short.
  std::string pictureName;
  stream.ReadString(pictureName);
  pictureName_ = std::move(pictureName);
  const int32_t count = ReadSigned16(stream);
  // Areas are appended to those already there; a zero or negative count adds none.
  if (count > 0) areas_.reserve(areas_.size() + static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) areas_.push_back(std::make_unique<LayoutArea>(stream));
  return 0;
}

void InterfaceLayout::ClearAreas() {
  areas_.clear();
  texts_.clear();
}

const LayoutArea* InterfaceLayout::GetArea(int32_t i) const {
  if (i < 0 || i >= GetAreaCount()) return nullptr;
  return areas_[static_cast<size_t>(i)].get();
}

void ResetInterfaceLayouts() { gInterfaceLayouts.reset(); }

void ReadInterfaceLayouts(DataStream& stream) {
  const int32_t count = ReadSigned16(stream);
  gInterfaceLayouts = std::make_unique<InterfaceLayoutTable>();
  // The records are read into the slots as long as the count says there are
  // any, so that a short table never takes the fields after it for records.
  const int32_t kept = std::clamp(count, 0, kStoredInterfaceLayouts);
  for (int32_t i = 0; i < kept; ++i) (*gInterfaceLayouts)[static_cast<size_t>(i)] = std::make_unique<InterfaceLayout>(stream, i);
  // Records past the stored slots are read into a temporary and dropped, so that the stream ends
  // up after the last one.
  for (int32_t i = kept; i < count; ++i) {
    InterfaceLayout surplus;
    surplus.Read(stream);
  }
}

void FreeInterfaceLayouts() {
  if (gInterfaceLayouts) {
    // Destroying a layout calls Hide, which takes its layers out of the main scene. The table
    // stays with empty slots, so GetInterfaceLayout then gives null.
    for (auto& layout : *gInterfaceLayouts) layout.reset();
  }
  // Show compares names, so clearing this one makes it build the picture again even for the same
  // name.
  gInterfacePictureName.clear();
  gInterfacePicture.reset();
  gInterfaceMask.reset();
}

InterfaceLayout* GetInterfaceLayout(int32_t index) {
  if (!gInterfaceLayouts || index < 0 || index >= kInterfaceLayoutSlots) return nullptr;
  return (*gInterfaceLayouts)[static_cast<size_t>(index)].get();
}
