/*
 * Exercises a memory block whose bytes are reached between Lock and Unlock, and which is resized,
 * compressed and uncompressed in place. Two helpers carry strings into and out of a block, so
 * contents can be compared whole, zero bytes included. The count and byte tallies are globals
 * shared between blocks, so tests compare them with values taken beforehand. A failed Uncompress
 * must leave both the contents and the tallies as they were.
 */
#include "core/data/movable_block.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// An empty block locks to null, which becomes an empty string; passing the size keeps zero bytes
// inside the contents.
std::string Contents(MovableBlock& block) {
  auto* p = static_cast<const char*>(block.Lock());
  std::string s = p != nullptr ? std::string(p, block.GetSize()) : std::string();
  block.Unlock();
  return s;
}

void Fill(MovableBlock& block, const std::string& bytes) {
  block.Allocate(bytes.size());
  // The copy is skipped for no bytes because Lock then gives null, which memcpy may not be handed
  // even for a length of 0.
  if (!bytes.empty()) std::memcpy(block.Lock(), bytes.data(), bytes.size());
  block.Unlock();
}

TEST(MovableBlockTest, TalliesFollowAllocationsAndFrees) {
  const int32_t count0 = gMovableBlockCount;
  const int32_t bytes0 = gMovableBlockBytes;
  {
    MovableBlock block(100);
    EXPECT_EQ(block.GetSize(), 100u);
    EXPECT_EQ(gMovableBlockCount, count0 + 1);
    EXPECT_EQ(gMovableBlockBytes, bytes0 + 100);

    block.Allocate(200);  // frees the old block first
    EXPECT_EQ(gMovableBlockCount, count0 + 1);
    EXPECT_EQ(gMovableBlockBytes, bytes0 + 200);

    block.Allocate(0);  // only frees
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.Lock(), nullptr);
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(gMovableBlockCount, count0);
    EXPECT_EQ(gMovableBlockBytes, bytes0);

    block.Allocate(50);
    // The move hands over the one counted allocation, so freeing it through the new owner must
    // bring the count back to exactly count0.
    MovableBlock moved(std::move(block));
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(moved.GetSize(), 50u);
    moved.Free();
    moved.Free();  // a second free does nothing
    EXPECT_EQ(gMovableBlockCount, count0);

    // Left allocated on purpose: the destructor at the end of the scope has to take these 10 bytes
    // off the tallies.
    moved.Allocate(10);
  }
  EXPECT_EQ(gMovableBlockCount, count0);
  EXPECT_EQ(gMovableBlockBytes, bytes0);
}

TEST(MovableBlockTest, ResizeKeepsContentAndZeroFillsGrowth) {
  MovableBlock block;
  Fill(block, "abc");
  ASSERT_TRUE(block.Resize(6));
  EXPECT_EQ(Contents(block), std::string("abc\0\0\0", 6));
  ASSERT_TRUE(block.Resize(2));
  EXPECT_EQ(Contents(block), "ab");
  ASSERT_TRUE(block.Resize(0));
  EXPECT_TRUE(block.IsEmpty());
}

TEST(MovableBlockTest, RefusesSizesBeyondTheTallies) {
  // The cast makes the sum in size_t, not in the constant's own type. A refused size leaves the
  // block empty.
  MovableBlock block(size_t{MovableBlock::kMaxSize} + 1);
  EXPECT_TRUE(block.IsEmpty());
}

TEST(MovableBlockTest, CompressRoundTrips) {
  // The fixed seed gives the same bytes on each run. Random data hardly shrinks, so its stream can
  // be longer than the input.
  std::mt19937 rng(7);
  std::string random(1 << 20, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  const std::vector<std::string> inputs = {"", "x", std::string(65536, '\0'), random,
                                           "The quick brown fox jumps over the lazy dog"};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    MovableBlock block;
    Fill(block, input);
    ASSERT_TRUE(block.Compress());
    // The result is a plain zlib stream.
    std::string compressed = Contents(block);
    // The spare byte gives the empty input a real buffer and lets output one byte too long show up
    // in checkLen.
    std::vector<Bytef> check(input.size() + 1);
    uLongf checkLen = static_cast<uLongf>(check.size());
    ASSERT_EQ(uncompress(check.data(), &checkLen, reinterpret_cast<const Bytef*>(compressed.data()),
                         static_cast<uLong>(compressed.size())),
              Z_OK);
    EXPECT_EQ(checkLen, input.size());

    ASSERT_TRUE(block.Uncompress(input.size()));
    EXPECT_EQ(block.GetSize(), input.size());
    EXPECT_TRUE(Contents(block) == input);
  }
}

TEST(MovableBlockTest, CompressOfEmptyBlockLeavesAnEmptyStream) {
  MovableBlock block;
  ASSERT_TRUE(block.Compress());
  EXPECT_GT(block.GetSize(), 0u);
  // An empty zlib stream takes 8 bytes with a fixed-code block (2 header, 2 data, 4 checksum) or
  // 11 with a stored one.
  EXPECT_LE(block.GetSize(), 12u);
  EXPECT_TRUE(block.Uncompress(0));
  EXPECT_EQ(block.GetSize(), 0u);
}

TEST(MovableBlockTest, UncompressFailuresLeaveTheBlockUnchanged) {
  MovableBlock source;
  Fill(source, std::string(5000, 'a'));
  ASSERT_TRUE(source.Compress());
  const std::string stream = Contents(source);
  std::string corrupt = stream;
  corrupt[0] = 0x12;  // not a zlib header

  struct Case {
    const char* what;
    std::string input;
    size_t size;
  };
  // Sizes sit just past each limit: 4999 is one byte short of the 5000 packed, and deflate cannot
  // expand beyond 1032 to 1. The 300000-byte input would allow 309600000 bytes by ratio, more than
  // 256 MiB, so there the fixed limit is the one exceeded.
  const Case cases[] = {
      {"size too small", stream, 4999},
      {"corrupt stream", corrupt, 5000},
      {"truncated stream", stream.substr(0, stream.size() / 2), 5000},
      {"beyond the deflate ratio", stream, stream.size() * 1032 + 1},
      {"beyond 256 MiB", std::string(300000, 'x'), MovableBlock::kMaxUncompressedSize + 1},
      {"absurd size", stream, size_t{0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovableBlock block;
    Fill(block, c.input);
    // Taken after Fill, so a working buffer left behind by the failed call would show as a
    // difference.
    const int32_t count = gMovableBlockCount;
    const int32_t bytes = gMovableBlockBytes;
    EXPECT_FALSE(block.Uncompress(c.size));
    EXPECT_TRUE(Contents(block) == c.input);
    EXPECT_EQ(gMovableBlockCount, count);
    EXPECT_EQ(gMovableBlockBytes, bytes);
  }
}

TEST(MovableBlockTest, UncompressAcceptsAGenerousSize) {
  MovableBlock block;
  Fill(block, "hello hello hello");
  ASSERT_TRUE(block.Compress());
  // The size passed is an upper bound: 17 bytes come out, and the block must end up 17 long, not
  // 1000.
  ASSERT_TRUE(block.Uncompress(1000));
  EXPECT_EQ(Contents(block), "hello hello hello");
}

}  // namespace
