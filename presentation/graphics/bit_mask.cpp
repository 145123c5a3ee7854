/*
 * Stores one bit per pixel in a movable block and builds such masks from existing bits, a fill,
 * another mask or a picture. Each constructor calls Init for the size and then obtains a block,
 * and a refused size leaves the mask without one. The bits can be reached only between Lock and
 * Unlock, which nest; bits_ is null outside them. setBounds_ starts as the whole mask, and
 * ComputeSetBounds narrows it to the set pixels so that IsSet can reject points early.
 */
#include "presentation/graphics/bit_mask.h"

#include <cstring>
#include <utility>

#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"

// ComputeSetBounds moves this shared cursor, so a walk of one's own with it does not survive that
// call.
MaskBitCursor gMaskBitCursor;

void BitMask::Init(int32_t width, int32_t height) {
  const bool usable = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
                      static_cast<int64_t>(width) * height <= kMaxPixels;
  // A refused size leaves an empty mask: no block, nothing set.
  if (!usable) {
    // A side that is acceptable by itself is kept, so 0 by 50 stays 0 by 50. Two good sides with
    // too large a product both become 0. Either way the byte count is 0 and AllocateBits refuses
    // it.
    width = width > 0 && width <= kMaxSide ? width : 0;
    height = height > 0 && height <= kMaxSide ? height : 0;
    if (static_cast<int64_t>(width) * height > kMaxPixels) width = height = 0;
  }
  rowBytes_ = RowBytesFor(width);
  bounds_ = IntRect{0, 0, width, height};
  setBounds_ = bounds_;
}

bool BitMask::AllocateBits(uint8_t fillByte) {
  const size_t size = static_cast<size_t>(rowBytes_) * static_cast<size_t>(bounds_.height);
  if (size == 0) return false;
  block_.Allocate(size);
  if (block_.IsEmpty()) return false;
  // A zero fill writes nothing and relies on the block arriving cleared.
  if (fillByte != 0) {
    void* data = block_.Lock();
    std::memset(data, fillByte, size);
    block_.Unlock();
  }
  return true;
}

BitMask::BitMask(int32_t width, int32_t height, MovableBlock& block, BlockUse use) {
  Init(width, height);
  const size_t need = static_cast<size_t>(rowBytes_) * static_cast<size_t>(bounds_.height);
  if (need == 0 || block.IsEmpty() || block.GetSize() < need) {
    // Short or missing bits (a damaged saved game, say): a cleared mask.
    AllocateBits(0);
    // An adopted block is given up by the caller even when its bits cannot be used, so it is freed
    // here.
    if (use == BlockUse::kAdopt) block.Free();
    return;
  }
  if (use == BlockUse::kAdopt) {
    // The block is taken whole, even if larger than needed; a copy takes only the needed bytes.
    block_ = std::move(block);
    return;
  }
  if (!AllocateBits(0)) return;
  const void* from = block.Lock();
  void* to = block_.Lock();
  std::memcpy(to, from, need);
  block_.Unlock();
  block.Unlock();
}

BitMask::BitMask(int32_t width, int32_t height, MaskFill fill) {
  Init(width, height);
  AllocateBits(fill == MaskFill::kSet ? 0xFF : 0x00);
}

BitMask::BitMask(int32_t width, int32_t height, BitMask& source) {
  Init(width, height);
  if (!AllocateBits(0)) return;
  // The source's bits are readable only while it is locked, so the lock comes before the test of
  // GetBits.
  source.Lock();
  if (source.GetBits() != nullptr && source.GetWidth() > 0 && source.GetHeight() > 0) {
    Lock();
    ScaleBitMask(*this, bounds_, source, *source.GetBounds());
    Unlock();
  }
  source.Unlock();
}

BitMask::BitMask(const PixelBuffer& picture, const PixelColor& colour) {
  Init(picture.width, picture.height);
  if (!AllocateBits(0)) return;
  if (picture.GetPixels() != nullptr) {
    Lock();
    MaskFromPixels(*this, PixelPoint{bounds_.x, bounds_.y}, picture, bounds_, colour);
    Unlock();
  }
  // Takes its own lock, so it can follow the Unlock above.
  ComputeSetBounds();
}

void BitMask::Lock() {
  if (block_.IsEmpty()) return;
  // Only the outermost lock fetches the pointer, and inner ones just count. An empty block is not
  // counted, and Unlock at depth 0 does nothing, so the pairs still balance.
  if (lockDepth_++ == 0) bits_ = static_cast<uint8_t*>(block_.Lock());
}

void BitMask::Unlock() {
  if (lockDepth_ == 0) return;
  if (--lockDepth_ == 0) {
    block_.Unlock();
    bits_ = nullptr;
  }
}

void BitMask::SetOrigin(int32_t x, int32_t y) {
  bounds_.x = x;
  bounds_.y = y;
  setBounds_.x = x;
  setBounds_.y = y;
}

void BitMask::Invert() {
  // The caller must hold the lock; without it nothing changes.
  if (bits_ == nullptr) return;
  const int32_t width = bounds_.width;
  const uint32_t fullBytes = static_cast<uint32_t>(width) / 8;
  const uint32_t tailBits = static_cast<uint32_t>(width) % 8;
  // The lowest bit is the leftmost pixel. A width of 13 gives one full byte and 5 tail bits, so
  // the mask is 0x1F.
  const auto tailMask = static_cast<uint8_t>((1u << tailBits) - 1u);
  for (int32_t row = 0; row < bounds_.height; ++row) {
    uint8_t* p = bits_ + static_cast<size_t>(row) * rowBytes_;
    for (uint32_t i = 0; i < fullBytes; ++i) p[i] = static_cast<uint8_t>(~p[i]);
    // Bits past the width belong to no pixel and are left alone.
    if (tailBits != 0) p[fullBytes] = static_cast<uint8_t>(p[fullBytes] ^ tailMask);
  }
}

void BitMask::ComputeSetBounds() {
  Lock();
  if (bits_ == nullptr) return;
  int32_t minX = bounds_.width, minY = bounds_.height, maxX = -1, maxY = -1;
  for (int32_t y = 0; y < bounds_.height; ++y) {
    gMaskBitCursor.Place(bits_, rowBytes_, 0, 0, 0, y);
    for (int32_t x = 0; x < bounds_.width; ++x) {
      // Whole clear bytes are skipped at once.
      if (gMaskBitCursor.bit == 1 && *gMaskBitCursor.current == 0 && x + 8 <= bounds_.width) {
        ++gMaskBitCursor.current;
        x += 7;
        continue;
      }
      if (gMaskBitCursor.IsSet()) {
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        maxY = y;
      }
      gMaskBitCursor.Step();
    }
  }
  Unlock();
  // Set pixels from column 3 to column 9 give a width of 7. A mask with nothing set keeps the
  // bounds it had.
  if (maxX >= 0) setBounds_ = IntRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

bool BitMask::IsSet(int32_t x, int32_t y) {
  const int64_t rx = static_cast<int64_t>(x) - bounds_.x;
  const int64_t ry = static_cast<int64_t>(y) - bounds_.y;
  if (rx < setBounds_.x || ry < setBounds_.y || rx >= setBounds_.Right() || ry >= setBounds_.Bottom()) {
    return false;
  }
  if (rx < 0 || ry < 0 || rx >= bounds_.width || ry >= bounds_.height) return false;
  Lock();
  if (bits_ == nullptr) return false;
  // Column 10 is bit 2 of the row's second byte (10 / 8 = 1, 10 % 8 = 2).
  const bool set = (bits_[ry * rowBytes_ + rx / 8] >> (rx % 8)) & 1;
  Unlock();
  return set;
}
