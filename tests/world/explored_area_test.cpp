// Explored areas: the revealed block and its clipping, finding and making
// areas (the empty area the map view makes included), the saved-game chunk
// written byte by byte, round trips, older areas without their ids, and
// damaged chunks refused without touching the areas held.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/data_stream.h"
#include "core/data/stream_checks.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/world/world_test_support.h"
#include "world/explored_area.h"
#include "world/map.h"
#include "world/map_file.h"

namespace kqtest {
namespace {

using Shift = RecordBytes::Shift;

// The set bits of a mask: their bounding box and how many there are.
struct SetBits {
  int32_t count = 0;
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  bool operator==(const SetBits&) const = default;
};

SetBits Collect(BitMask& mask) {
  SetBits out;
  mask.Lock();
  const uint8_t* bits = mask.GetBits();
  for (int32_t y = 0; bits != nullptr && y < mask.GetHeight(); ++y) {
    for (int32_t x = 0; x < mask.GetWidth(); ++x) {
      if ((bits[y * mask.GetRowBytes() + x / 8] & (1u << (x % 8))) == 0) continue;
      if (out.count++ == 0) {
        out.left = out.right = x;
        out.top = out.bottom = y;
      }
      out.left = std::min(out.left, x);
      out.right = std::max(out.right, x);
      out.top = std::min(out.top, y);
      out.bottom = std::max(out.bottom, y);
    }
  }
  mask.Unlock();
  return out;
}

// A filled block of columns left..right and rows top..bottom.
SetBits Block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {(right - left + 1) * (bottom - top + 1), left, top, right, bottom};
}

std::string Written() { return BytesWrittenBy(WriteExploredAreas); }

bool ReadBack(const std::string& bytes) {
  auto stream = MemoryStreamOf(bytes);
  return ReadExploredAreas(*stream);
}

class ExploredAreaTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearExploredAreas(); }
};

TEST_F(ExploredAreaTest, RevealSetsTheClippedBlockAroundThePosition) {
  const struct {
    int32_t maskW, maskH, mapW, mapH, x, y;
    SetBits expected;
  } rows[] = {
      {50, 50, 50, 50, 0, 0, Block(0, 0, 8, 8)},
      {50, 50, 50, 50, 49, 49, Block(38, 38, 49, 49)},
      {50, 50, 50, 50, 20, 30, Block(9, 19, 28, 38)},
      // A mask half the map's size: the position scales down first.
      {25, 25, 50, 50, 20, 40, Block(0, 9, 18, 24)},
      // A cell set by a script off the map: at most a clipped corner, no write past.
      {50, 50, 50, 50, -1, 0, Block(0, 0, 7, 8)},
      {50, 50, 50, 50, -40, 10, SetBits{}},
      {50, 50, 50, 50, 99999, 10, SetBits{}},
      {50, 50, 50, 50, 2000000000, 2000000000, SetBits{}},
      {20, 20, 0, 20, 5, 5, SetBits{}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " on " + std::to_string(r.mapW));
    ExploredArea area(r.maskW, r.maskH);
    area.Reveal(r.x, r.y, r.mapW, r.mapH);
    EXPECT_EQ(Collect(area.GetMask()), r.expected);
  }
}

TEST_F(ExploredAreaTest, RevealAtTheSamePositionAgainChangesNothing) {
  ExploredArea area(60, 60);
  area.Reveal(30, 30, 60, 60);
  EXPECT_EQ(area.GetLastX(), 30);
  // Clear the bits by hand: a second reveal at the same cell must not set them.
  BitMask& mask = area.GetMask();
  mask.Lock();
  std::fill_n(mask.GetBits(), mask.GetByteSize(), uint8_t{0});
  mask.Unlock();
  area.Reveal(30, 30, 60, 60);
  EXPECT_EQ(Collect(mask).count, 0);
  area.Reveal(31, 30, 60, 60);
  EXPECT_EQ(Collect(mask), Block(20, 19, 39, 38));
}

TEST_F(ExploredAreaTest, FindsTheStoredAreaAndGivesAnEmptyOneTheMapsSize) {
  ExploredArea* cave = GetExploredArea("Cave", 10, 8);
  ASSERT_NE(cave, nullptr);
  EXPECT_EQ(cave->GetMask().GetWidth(), 10);
  EXPECT_EQ(cave->GetLastX(), -1);
  cave->MarkItemTaken(4);
  cave->MarkItemTaken(4);
  EXPECT_TRUE(cave->IsItemTaken(4));
  EXPECT_FALSE(cave->IsItemTaken(5));
  // Sizes count only when the area is made; names compare with their case.
  EXPECT_EQ(GetExploredArea("Cave", 99, 99), cave);
  EXPECT_EQ(cave->GetMask().GetWidth(), 10);
  EXPECT_NE(GetExploredArea("cave", 10, 8), cave);

  // The map view asks for a map never visited with no sizes; once the map
  // itself asks, the area records its fog, and what it knew stays.
  ExploredArea* town = GetExploredArea("Town", 0, 0);
  town->MarkItemTaken(9);
  EXPECT_EQ(GetExploredArea("Town", 0, 0), town);
  EXPECT_EQ(town->GetMask().GetWidth(), 0);
  EXPECT_EQ(GetExploredArea("Town", 30, 20), town);
  EXPECT_EQ(town->GetMask().GetWidth(), 30);
  EXPECT_EQ(town->GetMask().GetHeight(), 20);
  EXPECT_TRUE(town->IsItemTaken(9));
  town->Reveal(0, 0, 30, 20);
  EXPECT_EQ(Collect(town->GetMask()), Block(0, 0, 8, 8));
  EXPECT_EQ(GetExploredArea("Town", 5, 5)->GetMask().GetWidth(), 30);

  ResetExploredAreas();
  EXPECT_TRUE(gExploredAreas.empty());
}

// Two areas written as the chunk lays them out, byte by byte.
std::string HandWrittenChunk() {
  return RecordBytes()
      .U16(2)
      // "Aa": 'A' - 1, 'a' - 2; 9 x 2 bits: rows of 2 bytes.
      .U8(2).U8('A' - 1).U8('a' - 2)
      .U32(4).U8(0x01).U8(0x80).U8(0x00).U8(0x01)
      .U16(9).U16(2)
      .U16(1).U16(3).U16(0xFFFE).U16(7).U16(300)
      // "b": no ids.
      .U8(1).U8('b' - 1)
      .U32(1).U8(0xFF)
      .U16(3).U16(1)
      .U16(1).U16(0)
      .bytes();
}

TEST_F(ExploredAreaTest, ChunkFromTheLayout) {
  ASSERT_TRUE(ReadBack(HandWrittenChunk()));
  ASSERT_EQ(gExploredAreas.size(), 2u);
  ExploredArea& aa = *gExploredAreas.at("Aa");
  EXPECT_EQ(aa.GetMask().GetWidth(), 9);
  EXPECT_EQ(aa.GetMask().GetHeight(), 2);
  // Bit 0 is the leftmost cell: cells (0,0) and (8,1); bit 15 of row 0 lies
  // past the width, yet is kept and written back.
  EXPECT_EQ(Collect(aa.GetMask()).count, 2);
  EXPECT_EQ(aa.GetTakenItemIds(), (std::set<int32_t>{-2, 7, 300}));
  ExploredArea& b = *gExploredAreas.at("b");
  EXPECT_EQ(Collect(b.GetMask()), Block(0, 0, 2, 0));
  EXPECT_TRUE(b.GetTakenItemIds().empty());
  // Written again: the same bytes, in ascending name order.
  EXPECT_EQ(Written(), HandWrittenChunk());
}

TEST_F(ExploredAreaTest, RoundTripKeepsNamesBitsAndIds) {
  const std::string names[] = {std::string("\x00\xFF", 2), "\xFE\x01\xFF", std::string(255, '\xFF'), "Map 1", ""};
  int32_t side = 3;
  for (const std::string& name : names) {
    ExploredArea* area = GetExploredArea(name, side, side + 1);
    area->Reveal(side, 0, side, side + 1);
    area->MarkItemTaken(side);
    area->MarkItemTaken(-side);
    side += 7;
  }
  GetExploredArea("none", 0, 0);  // an area the map view made, never visited
  const std::string bytes = Written();
  std::vector<std::pair<std::string, SetBits>> before;
  for (auto& [name, area] : gExploredAreas) before.emplace_back(name, Collect(area->GetMask()));

  ClearExploredAreas();
  ASSERT_TRUE(ReadBack(bytes));
  ASSERT_EQ(gExploredAreas.size(), before.size());
  side = 3;
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_TRUE(gExploredAreas.contains(name));
    ExploredArea& area = *gExploredAreas.at(name);
    EXPECT_EQ(area.GetMask().GetWidth(), side);
    EXPECT_EQ(area.GetMask().GetHeight(), side + 1);
    EXPECT_EQ(area.GetTakenItemIds(), (std::set<int32_t>{-side, side}));
    side += 7;
  }
  for (auto& [name, bits] : before) EXPECT_EQ(Collect(gExploredAreas.at(name)->GetMask()), bits) << name.size();
  EXPECT_EQ(Written(), bytes);
}

TEST_F(ExploredAreaTest, AnAreaWithoutItsMarkerHasNoIdsAndTheNextAreaFollows) {
  const std::string old = RecordBytes()
                              .U16(3)
                              .U8(1).U8('a' - 1).U32(1).U8(0x03).U16(2).U16(1)  // no marker
                              .U8(1).U8('b' - 1).U32(0).U16(0).U16(0)           // no marker
                              .U8(1).U8('c' - 1).U32(0).U16(0).U16(4).U16(1).U16(1).U16(12)
                              .bytes();
  ASSERT_TRUE(ReadBack(old));
  ASSERT_EQ(gExploredAreas.size(), 3u);
  EXPECT_EQ(Collect(gExploredAreas.at("a")->GetMask()), Block(0, 0, 1, 0));
  EXPECT_TRUE(gExploredAreas.at("a")->GetTakenItemIds().empty());
  EXPECT_TRUE(gExploredAreas.at("b")->GetTakenItemIds().empty());
  EXPECT_EQ(gExploredAreas.at("c")->GetMask().GetHeight(), 4);
  EXPECT_EQ(gExploredAreas.at("c")->GetTakenItemIds(), std::set<int32_t>{12});

  // The last area of the stream may lack them too; a later duplicate wins.
  ASSERT_TRUE(ReadBack(RecordBytes()
                           .U16(2)
                           .U8(1).U8('a' - 1).U32(0).U16(0).U16(0).U16(1).U16(1).U16(5)
                           .U8(1).U8('a' - 1).U32(1).U8(1).U16(1).U16(1)
                           .bytes()));
  ASSERT_EQ(gExploredAreas.size(), 1u);
  EXPECT_EQ(gExploredAreas.at("a")->GetMask().GetWidth(), 1);
  EXPECT_TRUE(gExploredAreas.at("a")->GetTakenItemIds().empty());
}

TEST_F(ExploredAreaTest, DamagedChunksAreRefusedAndTheAreasStay) {
  // One area "a" of w x h with N bytes, then its ids.
  auto area = [](uint32_t n, uint32_t w, uint32_t h, uint32_t idCount = 0) {
    RecordBytes out;
    out.U16(1).U8(1).U8('a' - 1).U32(n);
    for (uint32_t i = 0; i < n && n < 65536; ++i) out.U8(0xFF);
    out.U16(w).U16(h).U16(1).U16(idCount);
    return out.bytes();
  };
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"empty stream", ""},
      {"half a count", std::string(1, '\0')},
      {"count past the bytes", RecordBytes().U16(2).U8(0).U32(0).U16(0).U16(0).bytes()},
      {"name past the end", RecordBytes().U16(1).U8(200).U32(0).U16(0).U16(0).U16(0).bytes()},
      {"bytes fewer than the rows", area(1, 9, 1)},
      {"bytes more than the rows", area(3, 9, 1)},
      {"negative width", area(0, 0xFFFF, 0)},
      {"negative height", area(0, 0, 0xFFF0)},
      {"negative byte count", area(0xFFFFFFF8u, 8, 1)},
      {"byte count past the end", area(0x7FFFFFFF, 8, 1)},
      {"wider than any mask", area(2049, 16392, 1)},
      {"id count past the end", area(1, 8, 1, 3)},
      {"cut in the height", area(1, 8, 1).substr(0, 2 + 2 + 4 + 1 + 2 + 1)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ClearExploredAreas();
    GetExploredArea("kept", 4, 4)->MarkItemTaken(2);
    EXPECT_FALSE(ReadBack(r.bytes));
    ASSERT_EQ(gExploredAreas.size(), 1u);
    EXPECT_TRUE(gExploredAreas.at("kept")->IsItemTaken(2));
  }
  // The same shapes whole are read; negative counts read as none, as the
  // loops over them always did.
  EXPECT_TRUE(ReadBack(area(2, 9, 1)));
  EXPECT_EQ(gExploredAreas.count("kept"), 0u);
  EXPECT_TRUE(ReadBack(area(1, 8, 1, 0x8000)));
  EXPECT_TRUE(gExploredAreas.at("a")->GetTakenItemIds().empty());
  EXPECT_TRUE(ReadBack(RecordBytes().U16(0xFFFF).bytes()));
  EXPECT_TRUE(gExploredAreas.empty());
}

TEST_F(ExploredAreaTest, ReadingIntoAValueLeavesTheAreasAlone) {
  GetExploredArea("kept", 4, 4);
  ExploredAreaMap read;
  read["stale"] = std::make_unique<ExploredArea>(1, 1);
  auto stream = MemoryStreamOf(HandWrittenChunk());
  ASSERT_TRUE(ReadExploredAreas(*stream, read));
  EXPECT_EQ(read.size(), 2u);
  EXPECT_TRUE(read.contains("Aa"));
  ASSERT_EQ(gExploredAreas.size(), 1u);
  EXPECT_TRUE(gExploredAreas.contains("kept"));
}

class MapExploredAreaTest : public WorldTest {
 protected:
  void TearDown() override {
    ClearExploredAreas();
    SetMapLoadingFrame(nullptr);
    gGroundPicturePool = nullptr;
    WorldTest::TearDown();
  }
};

TEST_F(MapExploredAreaTest, ReadingAMapMakesItsArea) {
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SetMapLoadingFrame([] { return 0; });
  Mount({});
  MapSpec spec;
  spec.width = 7;
  spec.height = 5;
  spec.cells = {{1, "", 34}};
  spec.levels.emplace_back();
  auto stream = MemoryStreamOf(BuildMapBytes(spec));
  stream->PushPathPart("Cave.zma");
  {
    Map map(*stream);
    ASSERT_EQ(map.Read(*stream), 0);
    ASSERT_TRUE(gExploredAreas.contains(map.GetName()));
    EXPECT_EQ(gExploredAreas.at(map.GetName())->GetMask().GetWidth(), 7);
    EXPECT_EQ(gExploredAreas.at(map.GetName())->GetMask().GetHeight(), 5);
  }
}

}  // namespace
}  // namespace kqtest
