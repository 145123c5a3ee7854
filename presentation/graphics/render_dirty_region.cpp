#include "presentation/graphics/render_dirty_region.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/graphics/plat_region.h"

namespace {

// A bitmap of at most this many pixels (2 MiB); larger regions are answered
// through a region instead.
constexpr int64_t kMaxBitmapPixels = int64_t{16} << 20;
// Cells of 16 x 16 pixels.
constexpr uint32_t kCellShift = 4;

// The intersection, or an empty rectangle.
IntRect Intersect(const IntRect& a, const IntRect& b) {
  const int64_t left = std::max<int64_t>(a.x, b.x);
  const int64_t top = std::max<int64_t>(a.y, b.y);
  const int64_t right = std::min(a.Right(), b.Right());
  const int64_t bottom = std::min(a.Bottom(), b.Bottom());
  if (right <= left || bottom <= top) return IntRect{};
  return IntRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                 static_cast<int32_t>(bottom - top)};
}

// The words of a line of bits that bits from..to (inclusive) fall into, with
// the masks of the first and the last one (those between are whole).
struct Words {
  uint32_t first, last;
  uint64_t firstMask, lastMask;
  Words(uint32_t from, uint32_t to)
      : first(from >> 6), last(to >> 6), firstMask(~uint64_t{0} << (from & 63)), lastMask(~uint64_t{0} >> (63 - (to & 63))) {
    if (first == last) firstMask = lastMask = firstMask & lastMask;
  }
};

[[gnu::always_inline]] inline void SetBits(uint64_t* line, const Words& w) {
  line[w.first] |= w.firstMask;
  for (uint32_t i = w.first + 1; i < w.last; ++i) line[i] = ~uint64_t{0};
  line[w.last] |= w.lastMask;
}

[[gnu::always_inline]] inline bool AnyBits(const uint64_t* line, const Words& w) {
  uint64_t any = (line[w.first] & w.firstMask) | (line[w.last] & w.lastMask);
  for (uint32_t i = w.first + 1; i < w.last; ++i) any |= line[i];
  return any != 0;
}

}  // namespace

void RenderDirtyRegion::Reset(const Region& composed) {
  // What the last render marked is cleared in one go.
  if (usedWords_ > 0) std::memset(rows_.data(), 0, usedWords_ * sizeof(uint64_t));
  if (usedCellWords_ > 0) std::memset(cells_.data(), 0, usedCellWords_ * sizeof(uint64_t));
  usedWords_ = usedCellWords_ = 0;
  added_.clear();
  base_ = &composed;
  bounds_ = IntRect{};
  mode_ = Mode::kEmpty;
  if (composed.IsEmpty()) return;
  composed.GetBounds(&bounds_);
  if (bounds_.IsEmpty()) return;
  const PlatRegion* handle = composed.GetHandle();
  const int32_t count = PlatCountRegionRects(handle);
  if (count == 1) {
    mode_ = Mode::kRectangle;
    return;
  }
  if (int64_t{bounds_.width} * bounds_.height > kMaxBitmapPixels) {
    UseRegion();
    return;
  }
  mode_ = Mode::kBitmap;
  rowWords_ = (static_cast<uint32_t>(bounds_.width) + 63) >> 6;
  cellWords_ = (((static_cast<uint32_t>(bounds_.width) - 1) >> kCellShift) + 64) >> 6;
  const uint32_t cellRows = ((static_cast<uint32_t>(bounds_.height) - 1) >> kCellShift) + 1;
  usedWords_ = static_cast<size_t>(rowWords_) * static_cast<size_t>(bounds_.height);
  usedCellWords_ = static_cast<size_t>(cellWords_) * cellRows;
  if (rows_.size() < usedWords_) rows_.resize(usedWords_, 0);
  if (cells_.size() < usedCellWords_) cells_.resize(usedCellWords_, 0);
  for (int32_t i = 0; i < count; ++i) {
    PlatRect r{};
    if (!PlatGetRegionRect(handle, i, &r)) continue;
    const IntRect inside = Intersect(FromPlatRect(r), bounds_);
    if (!inside.IsEmpty()) Mark(SpanOf(inside));
  }
}

RenderDirtyRegion::Span RenderDirtyRegion::SpanOf(const IntRect& inside) const {
  const uint32_t x0 = static_cast<uint32_t>(static_cast<int64_t>(inside.x) - bounds_.x);
  const uint32_t y0 = static_cast<uint32_t>(static_cast<int64_t>(inside.y) - bounds_.y);
  return Span{x0, y0, x0 + static_cast<uint32_t>(inside.width) - 1, y0 + static_cast<uint32_t>(inside.height) - 1};
}

void RenderDirtyRegion::Mark(const Span& s) {
  const Words words(s.x0, s.x1);
  uint64_t* row = rows_.data() + static_cast<size_t>(s.y0) * rowWords_;
  for (uint32_t y = s.y0; y <= s.y1; ++y, row += rowWords_) SetBits(row, words);
  const Words cellWords(s.x0 >> kCellShift, s.x1 >> kCellShift);
  for (uint32_t cy = s.y0 >> kCellShift; cy <= s.y1 >> kCellShift; ++cy) {
    SetBits(cells_.data() + static_cast<size_t>(cy) * cellWords_, cellWords);
  }
}

bool RenderDirtyRegion::TouchedCellRows(const Span& s, uint32_t* first, uint32_t* last) const {
  const Words cellWords(s.x0 >> kCellShift, s.x1 >> kCellShift);
  const uint32_t from = s.y0 >> kCellShift, to = s.y1 >> kCellShift;
  uint32_t cy = from;
  while (cy <= to && !AnyBits(cells_.data() + static_cast<size_t>(cy) * cellWords_, cellWords)) ++cy;
  if (cy > to) return false;
  *first = cy;
  cy = to;
  while (!AnyBits(cells_.data() + static_cast<size_t>(cy) * cellWords_, cellWords)) --cy;
  *last = cy;
  return true;
}

bool RenderDirtyRegion::IntersectsRect(const IntRect& rect) const {
  IntRect box = rect;
  ClipRect(&box);
  return !box.IsEmpty();
}

void RenderDirtyRegion::ClipRect(IntRect* rect) const {
  const IntRect query = *rect;
  *rect = IntRect{};
  if (query.IsEmpty()) return;
  switch (mode_) {
    case Mode::kEmpty: return;
    case Mode::kRectangle: *rect = Intersect(query, bounds_); return;
    case Mode::kRegion:
      *rect = query;
      region_.ClipRect(rect);
      return;
    case Mode::kBitmap: break;
  }
  const IntRect inside = Intersect(query, bounds_);
  if (inside.IsEmpty()) return;
  const Span s = SpanOf(inside);
  uint32_t firstCells = 0, lastCells = 0;
  if (!TouchedCellRows(s, &firstCells, &lastCells)) return;
  const Words words(s.x0, s.x1);
  const uint64_t* rows = rows_.data();
  const auto line = [&](uint32_t y) { return rows + static_cast<size_t>(y) * rowWords_; };
  // The first and the last row with a bit in the columns, looked for only in
  // the rows of cells that hold one.
  uint32_t top = std::max(s.y0, firstCells << kCellShift);
  const uint32_t lowest = std::min(s.y1, ((lastCells + 1) << kCellShift) - 1);
  while (top <= lowest && !AnyBits(line(top), words)) ++top;
  if (top > lowest) return;
  uint32_t bottom = lowest;
  while (!AnyBits(line(bottom), words)) --bottom;
  // The first and the last column: the rows between united word by word from
  // the outside in, each stopping once the word's outermost column shows.
  uint32_t left = s.x0, right = s.x1;
  for (uint32_t w = words.first; w <= words.last; ++w) {
    const uint64_t mask = w == words.first ? words.firstMask : w == words.last ? words.lastMask : ~uint64_t{0};
    const uint64_t edge = mask & (~mask + 1);  // the lowest bit of the mask
    uint64_t united = 0;
    for (uint32_t y = top; y <= bottom && (united & edge) == 0; ++y) united |= line(y)[w] & mask;
    if (united != 0) {
      left = (w << 6) + static_cast<uint32_t>(std::countr_zero(united));
      break;
    }
  }
  for (uint32_t w = words.last + 1; w-- > words.first;) {
    const uint64_t mask = w == words.last ? words.lastMask : w == words.first ? words.firstMask : ~uint64_t{0};
    const uint64_t edge = uint64_t{1} << (63 - std::countl_zero(mask));  // the highest bit of the mask
    uint64_t united = 0;
    for (uint32_t y = top; y <= bottom && (united & edge) == 0; ++y) united |= line(y)[w] & mask;
    if (united != 0) {
      right = (w << 6) + 63 - static_cast<uint32_t>(std::countl_zero(united));
      break;
    }
  }
  *rect = IntRect{bounds_.x + static_cast<int32_t>(left), bounds_.y + static_cast<int32_t>(top),
                  static_cast<int32_t>(right - left + 1), static_cast<int32_t>(bottom - top + 1)};
}

void RenderDirtyRegion::UseRegion() {
  mode_ = Mode::kRegion;
  region_.CopyFrom(*base_);
  for (const IntRect& r : added_) region_.AddRect(r);
}

void RenderDirtyRegion::AddRect(const IntRect& rect) {
  if (base_ == nullptr || rect.IsEmpty()) return;
  added_.push_back(rect);
  // The boxes the drawing adds lie inside the bounds; any other one is
  // answered through a region from then on.
  const bool inside = !bounds_.IsEmpty() && bounds_.ContainsRect(rect);
  switch (mode_) {
    case Mode::kRegion: region_.AddRect(rect); return;
    case Mode::kRectangle:
      // The region is the whole of its bounds: a box inside changes nothing.
      if (!inside) UseRegion();
      return;
    case Mode::kEmpty: UseRegion(); return;
    case Mode::kBitmap: break;
  }
  if (!inside) {
    UseRegion();
    return;
  }
  Mark(SpanOf(rect));
}

void RenderDirtyRegion::AddTo(Region& region) const {
  for (const IntRect& r : added_) region.AddRect(r);
}
