/*
 * Manages the pixel memory of pictures, either owned in a block or borrowed as a view of another
 * buffer. The state bits carry the result of each operation: valid shape, pixels present, pixels
 * locked; GetStatus turns the first two into a code. Allocate and CopyRect release the old
 * contents, set the shape, then gain pixels and lock them. The pixel pointer is set only while
 * locked, and copying needs a locked source. A running total counts owned bytes only.
 */
#include "presentation/graphics/pixel_buffer.h"

#include <cstring>

#include "presentation/graphics/blitter.h"

int64_t gPixelBufferBytes = 0;

namespace {

// The rectangle cut to {0, 0, width, height}, computed in 64 bits.
IntRect ClampToBuffer(const IntRect& r, int32_t width, int32_t height) {
  const int64_t left = r.x > 0 ? r.x : 0;
  const int64_t top = r.y > 0 ? r.y : 0;
  // For a width of 10, x = -5 with width 20 gives left 0 and right 15, cut to 10, so the result is
  // 10 wide from 0.
  int64_t right = static_cast<int64_t>(r.x) + r.width;
  int64_t bottom = static_cast<int64_t>(r.y) + r.height;
  if (right > width) right = width;
  if (bottom > height) bottom = height;
  if (right <= left || bottom <= top) return IntRect{0, 0, 0, 0};
  return IntRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                 static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

}  // namespace

PixelBuffer::~PixelBuffer() { Release(); }

bool PixelBuffer::IsValidShape(int32_t w, int32_t h, uint32_t fmt) {
  const uint32_t bytes = fmt & kPixelSizeMask;
  return w >= 1 && h >= 1 && bytes >= 2 && bytes <= 4;
}

int PixelBuffer::GetStatus() const {
  if ((state & kPixelBufferValid) == 0) return kPixelStatusInvalid;
  if ((state & kPixelBufferAllocated) == 0) return kPixelStatusNoPixels;
  return kPixelStatusOk;
}

int PixelBuffer::Allocate(int32_t w, int32_t h, uint32_t fmt) {
  Release();
  width = w;
  height = h;
  format = fmt;
  // Release left state at 0, so a bad shape reports invalid, while width, height and format keep
  // the refused values.
  if (!IsValidShape(w, h, fmt)) return GetStatus();
  // Sides and products are checked in 64 bits before anything is allocated.
  const int64_t bytesPerPixel = fmt & kPixelSizeMask;
  const int64_t pixelCount = static_cast<int64_t>(w) * h;
  const int64_t fullRow = static_cast<int64_t>(w) * bytesPerPixel;
  // The side limit is tested only below, so a huge width gets this far: 2000000000 pixels of 4
  // bytes make 8000000000, which is capped to fit the field.
  rowBytes = fullRow > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(fullRow);
  state = kPixelBufferValid;
  // Too large a picture stays valid but without pixels, the same status as a failed allocation.
  // 16384 x 4096 is exactly the pixel limit and passes; 16384 x 4097 does not.
  if (w > kPixelBufferMaxSide || h > kPixelBufferMaxSide || pixelCount > kPixelBufferMaxPixels) {
    return GetStatus();
  }
  const size_t size = static_cast<size_t>(pixelCount * bytesPerPixel);
  block.Allocate(size);  // zero-filled
  if (block.IsEmpty()) return GetStatus();
  ownsPixels = 1;
  ownedBytes_ = static_cast<int64_t>(size);
  gPixelBufferBytes += ownedBytes_;
  state |= kPixelBufferAllocated;
  // Must follow the allocated bit, because Lock does nothing without it.
  Lock();
  return GetStatus();
}

void PixelBuffer::Release() {
  if (state == 0 && block.IsEmpty()) return;
  // Has to run while ownsPixels is still set, or the block's lock would not be undone before it is
  // freed.
  Unlock();
  if (ownsPixels != 0) {
    gPixelBufferBytes -= ownedBytes_;
    ownedBytes_ = 0;
    block.Free();
  }
  pixels = nullptr;
  viewPixels_ = nullptr;
  // Width, height and rowBytes keep their old values, so only the state tells that the buffer is
  // empty.
  state = 0;
  format = 0;
  ownsPixels = 0;
}

// Locks are not counted: a second Lock does nothing, and one Unlock ends them all.
void PixelBuffer::Lock() {
  if ((state & kPixelBufferLocked) != 0 || (state & kPixelBufferAllocated) == 0) return;
  uint8_t* address = ownsPixels != 0 ? static_cast<uint8_t*>(block.Lock()) : viewPixels_;
  if (address == nullptr) {
    if (ownsPixels != 0) block.Unlock();
    return;
  }
  pixels = address;
  state |= kPixelBufferLocked;
}

void PixelBuffer::Unlock() {
  if ((state & kPixelBufferLocked) == 0) return;
  if (ownsPixels != 0) block.Unlock();
  pixels = nullptr;
  state &= ~kPixelBufferLocked;
}

void PixelBuffer::ClearPixels() {
  if ((state & kPixelBufferLocked) == 0 || pixels == nullptr) return;
  if (ownsPixels != 0) {
    // Uses the size recorded at allocation, so changed public fields cannot make the clear run
    // past the block.
    std::memset(pixels, 0, static_cast<size_t>(ownedBytes_));
    return;
  }
  // A view clears only its own rectangle, never the rest of the viewed rows.
  const size_t rowLength = static_cast<size_t>(width) * GetBytesPerPixel();
  for (int32_t y = 0; y < height; ++y) {
    std::memset(pixels + static_cast<size_t>(y) * rowBytes, 0, rowLength);
  }
}

bool PixelBuffer::SharesMemoryWith(const PixelBuffer& source) const {
  // A view owns no memory, so releasing it cannot free what the source reads.
  if (ownsPixels == 0 || source.pixels == nullptr || block.IsEmpty()) return false;
  // The memory does not move, so its address outlives this lock.
  auto& own = const_cast<MovableBlock&>(block);
  const auto* begin = static_cast<const uint8_t*>(own.Lock());
  own.Unlock();
  if (begin == nullptr) return false;
  const uint8_t* end = begin + block.GetSize();
  // Testing the first pixel is enough, as a view's rectangle lies wholly within one block.
  return source.pixels >= begin && source.pixels < end;
}

int PixelBuffer::CopyRect(const PixelBuffer& source, const IntRect& rect, CopyRectMode mode) {
  // Making this buffer frees its own pixels first, so a source that reads
  // them is copied out through a temporary before anything is released.
  if (&source == this || SharesMemoryWith(source)) {
    PixelBuffer temporary;
    // Always copies, even when a view was asked for: a view of this buffer's own pixels would
    // point into memory that is about to be freed.
    temporary.CopyRectDirect(source, rect, CopyRectMode::kCopy);
    if (temporary.GetStatus() != kPixelStatusOk) {
      Release();
      width = temporary.width;
      height = temporary.height;
      format = temporary.format;
      rowBytes = temporary.rowBytes;
      // Keeps only the valid bit, so the caller sees the same status as from a direct copy that
      // failed, and the old pixels are gone.
      state = temporary.state & kPixelBufferValid;
      return GetStatus();
    }
    return CopyRectDirect(temporary, IntRect{0, 0, temporary.width, temporary.height},
                          CopyRectMode::kCopy);
  }
  return CopyRectDirect(source, rect, mode);
}

int PixelBuffer::CopyRectDirect(const PixelBuffer& source, const IntRect& rect,
                                CopyRectMode mode) {
  const IntRect r = ClampToBuffer(rect, source.width, source.height);
  const uint32_t sourceBytes = source.format & kPixelSizeMask;
  // An unlocked source counts as having no pixels, even if it still holds its block.
  const bool sourceHasPixels = source.pixels != nullptr &&
                               (source.state & kPixelBufferLocked) != 0 &&
                               IsValidShape(source.width, source.height, source.format);
  if (mode == CopyRectMode::kCopy) {
    if (!sourceHasPixels) {
      // The shape is kept so that the status tells "no pixels" from "invalid".
      Release();
      width = r.width;
      height = r.height;
      format = source.format;
      // An empty rectangle has width 0 and fails here, so it reports invalid rather than no
      // pixels.
      if (IsValidShape(width, height, format)) {
        rowBytes = static_cast<uint32_t>(width) * sourceBytes;
        state = kPixelBufferValid;
      }
      return GetStatus();
    }
    if (Allocate(r.width, r.height, source.format) != kPixelStatusOk) return GetStatus();
    // With 3-byte pixels and 30-byte rows, a rectangle at x 2, y 3 starts at byte 2 * 3 + 3 * 30 =
    // 96.
    const uint8_t* from = source.pixels + static_cast<size_t>(r.x) * sourceBytes +
                          static_cast<size_t>(r.y) * source.rowBytes;
    // The new rows are packed, while the source advances by its own rowBytes, which is longer when
    // only part of each row is taken.
    gPixelConvertTable[PixelConvertKey(format, sourceBytes)](pixels, from, rowBytes,
                                                              source.rowBytes, width, height);
    return GetStatus();
  }

  Release();
  width = r.width;
  height = r.height;
  format = source.format & ~kPixelFormatCarried;
  if (!IsValidShape(width, height, format)) return GetStatus();
  // A view steps through the source's memory, so its rowBytes can exceed its width in bytes.
  rowBytes = source.rowBytes;
  state = kPixelBufferValid;
  if (!sourceHasPixels) return GetStatus();
  viewPixels_ = source.pixels + static_cast<size_t>(r.x) * sourceBytes +
                static_cast<size_t>(r.y) * source.rowBytes;
  pixels = viewPixels_;
  // Release left ownsPixels at 0, so releasing this view later drops the pointers and frees
  // nothing.
  state |= kPixelBufferAllocated | kPixelBufferLocked;
  return GetStatus();
}

int PixelBuffer::CopyFrom(const PixelBuffer& source) {
  return CopyRect(source, IntRect{0, 0, source.width, source.height}, CopyRectMode::kCopy);
}
