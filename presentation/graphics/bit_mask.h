#pragma once
// A 1-bit picture of which pixels belong to something, and the shared cursor
// through which mask routines walk its bits. Row r starts at bits + r *
// rowBytes; pixel x of a row is bit (x mod 8) of byte x / 8, bit 0 leftmost.
#include <cstdint>

#include "core/data/movable_block.h"
#include "presentation/graphics/int_rect.h"

class PixelBuffer;
struct PixelColor;

// Whether a new mask starts with every bit set or every bit clear.
enum class MaskFill : uint8_t { kClear, kSet };
// Whether a mask made from a block takes the block's memory or copies it.
enum class BlockUse : uint8_t { kCopy, kAdopt };

class BitMask {
 public:
  // The largest side and pixel count a mask may have, as for pictures.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{64} << 20;

  // From a block of bits, adopted (the caller's block is emptied) or copied. A
  // block shorter than the mask gives a cleared mask of the right size.
  BitMask(int32_t width, int32_t height, MovableBlock& block, BlockUse use);
  BitMask(int32_t width, int32_t height, MaskFill fill);
  // A mask of the given size holding the whole source mask scaled to it.
  BitMask(int32_t width, int32_t height, BitMask& source);
  // A mask of the picture's size, bit 1 where the pixel differs from the
  // colour; the set bounds are computed.
  BitMask(const PixelBuffer& picture, const PixelColor& colour);
  ~BitMask() = default;
  BitMask(const BitMask&) = delete;
  BitMask& operator=(const BitMask&) = delete;

  // Locks nest: the bits stay addressable until the last Unlock.
  void Lock();
  void Unlock();
  uint8_t* GetBits() const { return bits_; }
  bool HasBlock() const { return !block_.IsEmpty(); }

  int32_t GetWidth() const { return bounds_.width; }
  int32_t GetHeight() const { return bounds_.height; }
  uint32_t GetRowBytes() const { return rowBytes_; }
  const IntRect* GetBounds() const { return &bounds_; }
  const IntRect* GetSetBounds() const { return &setBounds_; }
  uint32_t GetByteSize() const { return rowBytes_ * static_cast<uint32_t>(bounds_.height); }
  const MovableBlock& GetBlock() const { return block_; }

  void SetOrigin(int32_t x, int32_t y);
  // Flips every pixel's bit; the mask must be locked.
  void Invert();
  // The bounding box of the set bits relative to the mask; unchanged when no
  // bit is set.
  void ComputeSetBounds();
  // Whether the point (in the coordinates the mask is placed in) is set.
  bool IsSet(int32_t x, int32_t y);

  static uint32_t RowBytesFor(int32_t width) {
    return width > 0 ? (static_cast<uint32_t>(width) + 7) / 8 : 0;
  }

 private:
  void Init(int32_t width, int32_t height);
  bool AllocateBits(uint8_t fillByte);

  MovableBlock block_;
  uint8_t* bits_ = nullptr;
  uint32_t rowBytes_ = 0;
  IntRect bounds_;
  IntRect setBounds_;
  int32_t lockDepth_ = 0;
};

// The one cursor over a mask's bits. A mask walk ends before another starts.
struct MaskBitCursor {
  uint8_t* rowStart = nullptr;
  uint8_t firstBit = 1;
  uint8_t* current = nullptr;
  uint8_t bit = 1;

  // Places the cursor at pixel (x, y) of a buffer over which the mask lies with
  // its bounds' left and top. The mask must be locked and the point inside it.
  void Place(const BitMask& mask, int32_t x, int32_t y) {
    Place(mask.GetBits(), mask.GetRowBytes(), mask.GetBounds()->x, mask.GetBounds()->y, x, y);
  }
  void Place(uint8_t* bits, uint32_t rowBytes, int32_t left, int32_t top, int32_t x, int32_t y) {
    const int64_t dx = static_cast<int64_t>(x) - left;
    const int64_t dy = static_cast<int64_t>(y) - top;
    // Floor division keeps a point left of the mask's origin on a real bit.
    int64_t byte = dx / 8;
    int64_t shift = dx % 8;
    if (shift < 0) {
      shift += 8;
      byte -= 1;
    }
    rowStart = bits + dy * static_cast<int64_t>(rowBytes) + byte;
    firstBit = static_cast<uint8_t>(1u << shift);
    current = rowStart;
    bit = firstBit;
  }
  void Step() {
    if (bit == 128) {
      bit = 1;
      ++current;
    } else {
      bit = static_cast<uint8_t>(bit << 1);
    }
  }
  void NextRow(uint32_t rowBytes) {
    rowStart += rowBytes;
    current = rowStart;
    bit = firstBit;
  }
  bool IsSet() const { return (*current & bit) != 0; }
  void Set() { *current = static_cast<uint8_t>(*current | bit); }
  void Clear() { *current = static_cast<uint8_t>(*current & ~bit); }
  void Write(bool on) { on ? Set() : Clear(); }
};

extern MaskBitCursor gMaskBitCursor;
