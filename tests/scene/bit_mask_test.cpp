/*
 * Checks a mask that holds one bit per pixel, in rows of whole bytes with the leftmost pixel in
 * the lowest bit. The bits can be reached only between Lock and Unlock. Writing them directly does
 * not refresh the set bounds, which IsSet relies on, so the tests call ComputeSetBounds after
 * changing bits. Further tests cover who owns the memory block, sizes that get no block, the
 * global cursor that walks the bits, and masks made from a picture or from another mask.
 */
#include "presentation/graphics/bit_mask.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The mask must have a block and the pixel must lie inside it, as nothing is checked here. In a
// mask 10 wide, pixel (9, 1) is byte 1 * 2 + 1 = 3, bit 1.
void SetBit(BitMask& mask, int x, int y) {
  mask.Lock();
  uint8_t* bits = mask.GetBits();
  bits[y * mask.GetRowBytes() + x / 8] |= static_cast<uint8_t>(1u << (x % 8));
  mask.Unlock();
}

TEST(BitMask, RowBytesRoundUpToWholeBytes) {
  // Rows are not padded past the byte: 17 pixels take 3 bytes, not 4, and three such rows take 9.
  const struct {
    int width;
    uint32_t rowBytes;
  } cases[] = {{10, 2}, {16, 2}, {17, 3}, {1, 1}, {8, 1}};
  for (const auto& c : cases) {
    BitMask mask(c.width, 3, MaskFill::kClear);
    EXPECT_EQ(mask.GetRowBytes(), c.rowBytes) << c.width;
    EXPECT_EQ(mask.GetByteSize(), c.rowBytes * 3) << c.width;
  }
}

TEST(BitMask, SetBoundsFindTheSetBits) {
  BitMask mask(16, 16, MaskFill::kClear);
  mask.ComputeSetBounds();
  // With no bit set, the bounds are the whole mask and not an empty rectangle.
  EXPECT_EQ(*mask.GetSetBounds(), (IntRect{0, 0, 16, 16}));
  SetBit(mask, 4, 7);
  mask.ComputeSetBounds();
  EXPECT_EQ(*mask.GetSetBounds(), (IntRect{4, 7, 1, 1}));
  SetBit(mask, 15, 9);
  SetBit(mask, 9, 2);
  mask.ComputeSetBounds();
  // Position, then size: left 4 and top 2 come from different pixels, the width is 15 - 4 + 1 = 12
  // and the height 9 - 2 + 1 = 8.
  EXPECT_EQ(*mask.GetSetBounds(), (IntRect{4, 2, 12, 8}));
  EXPECT_TRUE(mask.IsSet(15, 9));
  EXPECT_FALSE(mask.IsSet(14, 9));
  // Outside the set bounds nothing is set, whatever the bits say.
  EXPECT_FALSE(mask.IsSet(3, 7));
}

TEST(BitMask, IsSetStaysInsideTheMask) {
  BitMask mask(16, 16, MaskFill::kSet);
  // A mask created set answers at once, without a call to ComputeSetBounds.
  EXPECT_TRUE(mask.IsSet(0, 0));
  EXPECT_TRUE(mask.IsSet(15, 15));
  EXPECT_FALSE(mask.IsSet(16, 0));
  EXPECT_FALSE(mask.IsSet(0, 16));
  EXPECT_FALSE(mask.IsSet(-1, 0));
  // An outer lock survives the lock and unlock inside IsSet.
  mask.Lock();
  uint8_t* bits = mask.GetBits();
  EXPECT_TRUE(mask.IsSet(3, 3));
  EXPECT_EQ(mask.GetBits(), bits);
  mask.Unlock();
  // Locks nest, and the pointer becomes null only when the outermost one is released.
  EXPECT_EQ(mask.GetBits(), nullptr);
}

TEST(BitMask, InvertFlipsOnlyPixelBits) {
  BitMask mask(10, 2, MaskFill::kClear);
  SetBit(mask, 0, 0);
  SetBit(mask, 9, 1);
  mask.Lock();
  mask.Invert();
  const uint8_t* bits = mask.GetBits();
  EXPECT_EQ(bits[0], 0xFE);
  EXPECT_EQ(bits[1], 0x03);  // pixels 8 and 9; the six bits past the width stay clear
  EXPECT_EQ(bits[2], 0xFF);
  // Row 1 began as 00 02. Flipping 02 gives FD, of which only the two bits inside the width are
  // kept, hence 01.
  EXPECT_EQ(bits[3], 0x01);
  mask.Unlock();
}

TEST(BitMask, BlocksAreAdoptedCopiedOrRefusedWhenShort) {
  const int32_t blocksBefore = gMovableBlockCount;
  {
    MovableBlock block(4);
    std::memcpy(block.Lock(), "\x01\x02\x03\x04", 4);
    block.Unlock();
    BitMask copied(16, 2, block, BlockUse::kCopy);
    EXPECT_FALSE(block.IsEmpty());
    BitMask adopted(16, 2, block, BlockUse::kAdopt);
    EXPECT_TRUE(block.IsEmpty());
    for (BitMask* mask : {&copied, &adopted}) {
      mask->Lock();
      EXPECT_EQ(std::memcmp(mask->GetBits(), "\x01\x02\x03\x04", 4), 0);
      mask->Unlock();
    }
    // One block belongs to the copy; the other is the original, now held by the adopting mask.
    EXPECT_EQ(gMovableBlockCount, blocksBefore + 2);

    // A block too short for the size (a damaged saved game): a cleared mask.
    MovableBlock shortBlock(3);
    std::memset(shortBlock.Lock(), 0xFF, 3);
    shortBlock.Unlock();
    BitMask refused(16, 2, shortBlock, BlockUse::kAdopt);
    // The short block is taken from the caller even though its 3 bytes are not used; the mask gets
    // a cleared block of 2 * 2 = 4 bytes instead.
    EXPECT_TRUE(shortBlock.IsEmpty());
    ASSERT_TRUE(refused.HasBlock());
    EXPECT_EQ(refused.GetBlock().GetSize(), 4u);
    refused.Lock();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(refused.GetBits()[i], 0) << i;
    refused.Unlock();
  }
  // The inner scope has destroyed the masks by now, so a block that was not released would show in
  // the count.
  EXPECT_EQ(gMovableBlockCount, blocksBefore);
}

TEST(BitMask, UnusableSizesGiveNoBlock) {
  // The last pair is refused too: it would need 2048 * 16384 = 33554432 bytes.
  const int sizes[][2] = {{0, 5}, {5, 0}, {-3, 4}, {16385, 1}, {16384, 16384}};
  for (const auto& s : sizes) {
    BitMask mask(s[0], s[1], MaskFill::kSet);
    EXPECT_FALSE(mask.HasBlock()) << s[0] << "x" << s[1];
    // Without a block, locking still leaves the pointer null, and the calls below must do nothing.
    mask.Lock();
    EXPECT_EQ(mask.GetBits(), nullptr);
    mask.Invert();
    mask.ComputeSetBounds();
    EXPECT_FALSE(mask.IsSet(0, 0));
    mask.Unlock();
  }
}

TEST(MaskBitCursor, StepsAcrossBytesAndRows) {
  BitMask mask(12, 2, MaskFill::kClear);
  mask.SetOrigin(100, 50);
  mask.Lock();
  // Place takes coordinates that include the origin: 106 - 100 is column 6, row 0. The four steps
  // set columns 6 to 9, across the byte boundary.
  gMaskBitCursor.Place(mask, 106, 50);
  for (int i = 0; i < 4; ++i) {
    gMaskBitCursor.Set();
    gMaskBitCursor.Step();
  }
  // Goes back to the column given to Place, not the one reached by stepping, so the next bit is
  // column 6 of row 1, which is 0x40 in byte 2.
  gMaskBitCursor.NextRow(mask.GetRowBytes());
  gMaskBitCursor.Set();
  const uint8_t* bits = mask.GetBits();
  EXPECT_EQ(bits[0], 0xC0);
  EXPECT_EQ(bits[1], 0x03);
  EXPECT_EQ(bits[2], 0x40);
  EXPECT_EQ(bits[3], 0x00);
  mask.Unlock();
}

}  // namespace

#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"

namespace {

TEST(BitMask, MadeFromAPictureOrAnotherMask) {
  PixelBuffer picture;
  ASSERT_EQ(picture.Allocate(6, 4, kPixelFormatOpaque24), 0);
  FillPixelRect(picture, {0, 0, 6, 4}, PixelColor{0, 0, 0, 255});
  FillPixelRect(picture, {2, 1, 3, 2}, PixelColor{9, 9, 9, 255});
  // Pixels that differ from the given colour are set. The black ones count as equal although their
  // alpha was filled as 255 and the colour has 0.
  BitMask fromPicture(picture, PixelColor{0, 0, 0, 0});
  EXPECT_EQ(*fromPicture.GetSetBounds(), (IntRect{2, 1, 3, 2}));
  EXPECT_TRUE(fromPicture.IsSet(4, 2));
  EXPECT_FALSE(fromPicture.IsSet(1, 1));

  // 2 x 2 to 5 x 5: the second column and row get the extra pixel.
  BitMask small(2, 2, MaskFill::kClear);
  SetBit(small, 1, 1);
  BitMask scaled(5, 5, small);
  scaled.ComputeSetBounds();
  // Source column 1 covers columns 2 to 4 and row 1 covers rows 2 to 4, so the one set pixel grows
  // to 3 x 3.
  EXPECT_EQ(*scaled.GetSetBounds(), (IntRect{2, 2, 3, 3}));
}

}  // namespace
