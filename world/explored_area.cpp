#include "world/explored_area.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/data/data_stream.h"
#include "core/data/stream_checks.h"
#include "core/data/text_utils.h"

ExploredAreaMap gExploredAreas;

namespace {

// Half-open extent of the revealed block around the scaled position.
constexpr int64_t kRevealBefore = 11;
constexpr int64_t kRevealSide = 20;
// The marker that announces the taken ids of an area.
constexpr int16_t kTakenIdsMarker = 1;
// The smallest stored area: name length, byte count, width, height.
constexpr uint64_t kMinAreaBytes = 1 + 4 + 2 + 2;
// Counts are stored as i16: no more than this many are written.
constexpr size_t kMaxStoredCount = 32767;

int16_t ReadI16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

// Whether a mask of the size holds bits at all (as BitMask decides).
bool MaskCanHold(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= BitMask::kMaxSide && height <= BitMask::kMaxSide &&
         int64_t{width} * height <= BitMask::kMaxPixels;
}

}  // namespace

ExploredArea::ExploredArea(int32_t width, int32_t height)
    : mask_(std::make_unique<BitMask>(width, height, MaskFill::kClear)) {}

ExploredArea::ExploredArea(std::set<int32_t> ids, std::unique_ptr<BitMask> mask)
    : takenItemIds_(std::move(ids)), mask_(std::move(mask)) {}

std::unique_ptr<ExploredArea> ExploredArea::Read(DataStream& stream, std::optional<uint64_t> leastAfter) {
  const auto byteCount = static_cast<int32_t>(stream.ReadInt32());
  if (!StreamIntact(stream) || byteCount < 0 || static_cast<uint64_t>(byteCount) > StreamBytesLeft(stream)) {
    return nullptr;
  }
  MovableBlock bits;
  if (byteCount > 0) {
    bits.Allocate(static_cast<size_t>(byteCount));
    if (bits.IsEmpty()) return nullptr;
    const int32_t error = stream.ReadBytes(std::span(static_cast<uint8_t*>(bits.Lock()), size_t(byteCount)));
    bits.Unlock();
    if (error != 0) return nullptr;
  }
  const int16_t width = ReadI16(stream);
  const int16_t height = ReadI16(stream);
  if (!StreamIntact(stream) || width < 0 || height < 0) return nullptr;
  // The bytes must be exactly the mask's rows, and the mask must be one a
  // map could have made; anything else would be read or written past.
  if (static_cast<uint64_t>(BitMask::RowBytesFor(width)) * static_cast<uint64_t>(height) !=
      static_cast<uint64_t>(byteCount)) {
    return nullptr;
  }
  if (byteCount > 0 && !MaskCanHold(width, height)) return nullptr;

  std::set<int32_t> ids;
  const uint64_t left = StreamBytesLeft(stream);
  if (left >= 2) {
    const uint32_t markerAt = stream.GetPosition();
    bool marked = ReadI16(stream) == kTakenIdsMarker;
    int16_t count = 0;
    if (marked && left >= 4) count = ReadI16(stream);
    const auto idBytes = static_cast<uint64_t>(std::max<int16_t>(count, 0)) * 2;
    // An older area has no marker, and the value 1 may then begin what
    // follows (the high half of a 32-bit value): when the caller knows how
    // much must follow, a marker whose ids leave no room for it is none.
    if (marked && leastAfter.has_value() && (left < 4 || 4 + idBytes + *leastAfter > left)) marked = false;
    if (marked) {
      if (!StreamIntact(stream) || idBytes > StreamBytesLeft(stream)) {
        return nullptr;
      }
      for (int16_t i = 0; i < count; ++i) ids.insert(ReadI16(stream));
      if (!StreamIntact(stream)) return nullptr;
    } else {
      // An older area: those bytes begin whatever follows it.
      stream.SetPosition(markerAt);
    }
  }
  auto mask = std::make_unique<BitMask>(width, height, bits, BlockUse::kAdopt);
  return std::unique_ptr<ExploredArea>(new ExploredArea(std::move(ids), std::move(mask)));
}

void ExploredArea::Write(DataStream& stream) const {
  const uint32_t byteCount = mask_->HasBlock() ? mask_->GetByteSize() : 0;
  stream.WriteInt32(byteCount);
  if (byteCount != 0) {
    mask_->Lock();
    stream.WriteBytes(std::span<const uint8_t>(mask_->GetBits(), byteCount));
    mask_->Unlock();
  }
  // Without bits (a size no mask holds, or memory refused) the sizes written
  // must still describe no bytes, or the reader would refuse the save.
  const int32_t width = byteCount != 0 || mask_->GetHeight() == 0 ? mask_->GetWidth() : 0;
  stream.WriteInt16(static_cast<uint16_t>(width));
  stream.WriteInt16(static_cast<uint16_t>(mask_->GetHeight()));
  stream.WriteInt16(static_cast<uint16_t>(kTakenIdsMarker));
  const size_t count = std::min(takenItemIds_.size(), kMaxStoredCount);
  stream.WriteInt16(static_cast<uint16_t>(count));
  size_t written = 0;
  for (const int32_t id : takenItemIds_) {
    if (written++ == count) break;
    stream.WriteInt16(static_cast<uint16_t>(id));
  }
}

void ExploredArea::Reveal(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (x == lastX_ && y == lastY_) return;
  if (width <= 0 || height <= 0) return;
  const int64_t maskWidth = mask_->GetWidth();
  const int64_t maskHeight = mask_->GetHeight();
  // Scaled in 64 bits: a cell set by a script need not lie on the map.
  int64_t left = maskWidth * x / width - kRevealBefore;
  int64_t top = maskHeight * y / height - kRevealBefore;
  int64_t columns = kRevealSide;
  int64_t rows = kRevealSide;
  if (left < 0) {
    columns = std::max<int64_t>(0, kRevealSide + left);
    left = 0;
  }
  if (top < 0) {
    rows = std::max<int64_t>(0, kRevealSide + top);
    top = 0;
  }
  columns = std::max<int64_t>(0, std::min(columns, maskWidth - left));
  rows = std::max<int64_t>(0, std::min(rows, maskHeight - top));
  if (columns > 0 && rows > 0) {
    mask_->Lock();
    uint8_t* bits = mask_->GetBits();
    if (bits != nullptr) {
      const uint32_t rowBytes = mask_->GetRowBytes();
      for (int64_t row = top; row < top + rows; ++row) {
        uint8_t* line = bits + row * rowBytes;
        for (int64_t column = left; column < left + columns; ++column) {
          line[column / 8] = static_cast<uint8_t>(line[column / 8] | (1u << (column % 8)));
        }
      }
    }
    mask_->Unlock();
  }
  lastX_ = x;
  lastY_ = y;
}

void ExploredArea::AdoptSizeIfEmpty(int32_t width, int32_t height) {
  if (mask_->HasBlock() || !MaskCanHold(width, height)) return;
  mask_ = std::make_unique<BitMask>(width, height, MaskFill::kClear);
  lastX_ = -1;
  lastY_ = -1;
}

ExploredArea* GetExploredArea(std::string_view mapName, int32_t width, int32_t height) {
  const std::string key(mapName);
  auto it = gExploredAreas.find(key);
  if (it == gExploredAreas.end()) {
    it = gExploredAreas.emplace(key, std::make_unique<ExploredArea>(width, height)).first;
  } else {
    it->second->AdoptSizeIfEmpty(width, height);
  }
  return it->second.get();
}

const ExploredArea* FindExploredArea(std::string_view mapName) {
  const auto it = gExploredAreas.find(std::string(mapName));
  return it != gExploredAreas.end() ? it->second.get() : nullptr;
}

void ClearExploredAreas() { gExploredAreas.clear(); }

void ResetExploredAreas() { ClearExploredAreas(); }

void WriteExploredAreas(DataStream& stream) {
  const size_t count = std::min(gExploredAreas.size(), kMaxStoredCount);
  stream.WriteInt16(static_cast<uint16_t>(count));
  size_t written = 0;
  for (const auto& [name, area] : gExploredAreas) {
    if (written++ == count) break;
    stream.WriteShiftedString(name, ShiftDirection::kSubtract);
    area->Write(stream);
  }
}

bool ReadExploredAreas(DataStream& stream, ExploredAreaMap& out, std::optional<uint64_t> leastAfter) {
  out.clear();
  // A negative count reads no area, as the loop over it always did.
  const int16_t count = ReadI16(stream);
  const auto leastBytes = static_cast<uint64_t>(std::max<int16_t>(count, 0)) * kMinAreaBytes;
  if (!StreamIntact(stream) || leastBytes > StreamBytesLeft(stream)) {
    return false;
  }
  std::string name;
  for (int16_t i = 0; i < count; ++i) {
    if (!ReadShiftedName(stream, name, ShiftDirection::kAdd)) return false;
    // After this area: the later ones, each at least its smallest form.
    std::optional<uint64_t> leastAfterArea;
    if (leastAfter.has_value()) leastAfterArea = *leastAfter + static_cast<uint64_t>(count - 1 - i) * kMinAreaBytes;
    std::unique_ptr<ExploredArea> area = ExploredArea::Read(stream, leastAfterArea);
    if (area == nullptr) return false;
    out[name] = std::move(area);
  }
  return StreamIntact(stream);
}

bool ReadExploredAreas(DataStream& stream) {
  ExploredAreaMap areas;
  if (!ReadExploredAreas(stream, areas)) return false;
  gExploredAreas = std::move(areas);
  return true;
}
