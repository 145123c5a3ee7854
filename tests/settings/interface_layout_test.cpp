// Reading the interface layouts of the options file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/data_stream.h"
#include "presentation/dialogs/interface_layout.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"

namespace kqtest {
namespace {

// Checks that interface layouts are read from a section of records into a table of slots, and that
// the stream then stands at the next field whatever the counts say. The tests make a section with
// BuildLayoutSection or byte by byte, read it with ReadInterfaceLayouts and inspect the slots
// through GetInterfaceLayout. The table is global and outlives a test, so TearDown resets it.
class InterfaceLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetInterfaceLayouts(); }
};

// Each layout is named by its slot so that the test sees which record went where.
std::vector<LayoutSpec> NumberedLayouts(int32_t count) {
  std::vector<LayoutSpec> layouts(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    layouts[static_cast<size_t>(i)].picture = "P" + std::to_string(i);
    // The first number is the area's top edge, so the slot number can be read back as GetRect().y.
    layouts[static_cast<size_t>(i)].areas = {{"a", int16_t(i), 0, 1, 1}};
  }
  return layouts;
}

TEST_F(InterfaceLayoutTest, StoredCountDecidesHowManyRecordsAreRead) {
  struct Row {
    int32_t stored;   // records present and counted
    int32_t filled;   // slots expected to hold a layout
  };
  // The table has 34 slots, and records beyond them are read but not kept: with 36 stored, two are
  // dropped and 0x1234 still follows. No reset happens between rows, so 20 after 40 also shows
  // that slots 20 to 33 lose their earlier layouts.
  const Row rows[] = {{34, 34}, {36, 34}, {40, 34}, {20, 20}, {1, 1}, {0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    auto stream = MemoryStreamOf(BuildLayoutSection(NumberedLayouts(row.stored)) + "\x12\x34");
    ReadInterfaceLayouts(*stream);
    for (int32_t i = 0; i < kInterfaceLayoutSlots; ++i) {
      InterfaceLayout* layout = GetInterfaceLayout(i);
      if (i < row.filled) {
        ASSERT_NE(layout, nullptr) << i;
        EXPECT_EQ(layout->GetIndex(), i);
        EXPECT_EQ(layout->GetPictureName(), "P" + std::to_string(i));
        EXPECT_EQ(layout->GetArea(0)->GetRect().y, i);
      } else {
        EXPECT_EQ(layout, nullptr) << i;
      }
    }
    // Whatever the count, the field after the section is next.
    EXPECT_EQ(stream->ReadInt16(), 0x1234);
  }
}

TEST_F(InterfaceLayoutTest, NegativeCountsReadNothing) {
  auto stream = MemoryStreamOf(BuildLayoutSection({}, true, -3) + "\x12\x34");
  ReadInterfaceLayouts(*stream);
  ASSERT_NE(gInterfaceLayouts, nullptr);
  EXPECT_EQ(GetInterfaceLayout(0), nullptr);
  EXPECT_EQ(stream->ReadInt16(), 0x1234);

  // A negative area count gives a layout without areas, and the record after it is still found at
  // its proper place.
  LayoutSpec negative;
  negative.picture = "Neg";
  negative.overrideAreaCount = true;
  negative.areaCount = -1;
  stream = MemoryStreamOf(BuildLayoutSection({negative, LayoutSpec{"Next", {}}}));
  ReadInterfaceLayouts(*stream);
  EXPECT_EQ(GetInterfaceLayout(0)->GetAreaCount(), 0);
  EXPECT_EQ(GetInterfaceLayout(1)->GetPictureName(), "Next");
}

TEST_F(InterfaceLayoutTest, AreasFromStoredBytes) {
  // Name bytes 0x42 0x44 are "AB" shifted up by their positions; 0x00 in
  // position 1 wraps to 0xFF.
  const std::string section = std::string{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02,
                                          0x02, 0x42, 0x44, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00, 0x28,
                                          0x01, 0x00, (char)0xFF, (char)0xFE, 0x00, 0x05, 0x00, 0x00, (char)0xFF, (char)0xFB};
  // The section has a record count of 1, then two bytes, an empty picture name and an area count
  // of 2. Each area is a name and four signed 16-bit numbers, high byte first: top, left, width
  // and height. In the first area 0x000A, 0x0014, 0x001E and 0x0028 give y 10, x 20, width 30 and
  // height 40.
  auto stream = MemoryStreamOf(section);
  ReadInterfaceLayouts(*stream);
  const InterfaceLayout* layout = GetInterfaceLayout(0);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetPictureName(), "");
  ASSERT_EQ(layout->GetAreaCount(), 2);
  const LayoutArea* area = layout->GetArea(0);
  EXPECT_EQ(area->GetName(), "AB");
  EXPECT_EQ(area->GetRect().x, 20);
  EXPECT_EQ(area->GetRect().y, 10);
  EXPECT_EQ(area->GetRect().width, 30);
  EXPECT_EQ(area->GetRect().height, 40);
  // The far edges belong to the area: 20 + 30 = 50 and 10 + 40 = 50 are inside and 51 is not, so a
  // width of 30 spans 31 columns.
  EXPECT_TRUE(area->ContainsPoint(50, 50));
  EXPECT_TRUE(area->ContainsPoint(20, 10));
  EXPECT_FALSE(area->ContainsPoint(51, 50));
  EXPECT_FALSE(area->ContainsPoint(50, 51));
  EXPECT_FALSE(area->ContainsPoint(19, 10));

  const LayoutArea* negative = layout->GetArea(1);
  EXPECT_EQ(negative->GetName(), "\xFF");
  EXPECT_EQ(negative->GetRect().y, -2);
  EXPECT_EQ(negative->GetRect().width, 0);
  EXPECT_EQ(negative->GetRect().height, -5);
  // A width of 0 still spans the column x = 5, but a height of -5 puts the bottom at -7, above the
  // top at -2, so no row fits.
  EXPECT_FALSE(negative->ContainsPoint(5, -2));
  EXPECT_FALSE(negative->ContainsPoint(5, -4));

  EXPECT_EQ(layout->GetArea(2), nullptr);
  EXPECT_EQ(layout->GetArea(-1), nullptr);
}

TEST_F(InterfaceLayoutTest, SlotsOutsideTheTable) {
  EXPECT_EQ(GetInterfaceLayout(0), nullptr);  // nothing read yet
  auto stream = MemoryStreamOf(BuildLayoutSection(NumberedLayouts(36)));
  ReadInterfaceLayouts(*stream);
  for (int32_t index : {-1, 34, 35, 36, 1000}) EXPECT_EQ(GetInterfaceLayout(index), nullptr) << index;
  FreeInterfaceLayouts();
  EXPECT_EQ(GetInterfaceLayout(0), nullptr);
}

TEST_F(InterfaceLayoutTest, ReadAppendsAreasAndReplacesThePicture) {
  InterfaceLayout layout;
  // substr(2) drops the section's record count, because InterfaceLayout::Read starts at a single
  // record.
  auto first = MemoryStreamOf(BuildLayoutSection({LayoutSpec{"One", {{"x", 1, 1, 1, 1}}}}).substr(2));
  auto second = MemoryStreamOf(BuildLayoutSection({LayoutSpec{"Two", {{"y", 2, 2, 2, 2}}}}).substr(2));
  EXPECT_EQ(layout.Read(*first), 0);
  EXPECT_EQ(layout.Read(*second), 0);
  EXPECT_EQ(layout.GetPictureName(), "Two");
  ASSERT_EQ(layout.GetAreaCount(), 2);
  EXPECT_EQ(layout.GetArea(1)->GetName(), "y");
  // A record cut before its picture name replaces the name by an empty one.
  auto cut = MemoryStreamOf(std::string("\0\0", 2));
  EXPECT_EQ(layout.Read(*cut), 0);
  EXPECT_EQ(layout.GetPictureName(), "");
  EXPECT_EQ(layout.GetAreaCount(), 2);
  layout.ClearAreas();
  EXPECT_EQ(layout.GetAreaCount(), 0);
}

TEST_F(InterfaceLayoutTest, TruncatedSectionsReadEmptyLayouts) {
  const std::string bytes = BuildLayoutSection(NumberedLayouts(34));
  for (size_t cut : {size_t{0}, size_t{1}, size_t{7}, bytes.size() / 2, bytes.size() - 1}) {
    auto stream = MemoryStreamOf(std::string_view(bytes).substr(0, cut));
    ReadInterfaceLayouts(*stream);
    ASSERT_NE(gInterfaceLayouts, nullptr);
  }
  // The count at the start survives the cut and still says 34, so slots whose bytes lie past the
  // end get a layout with an empty name instead of staying null.
  auto stream = MemoryStreamOf(std::string_view(bytes).substr(0, bytes.size() / 2));
  ReadInterfaceLayouts(*stream);
  ASSERT_NE(GetInterfaceLayout(33), nullptr);
  EXPECT_EQ(GetInterfaceLayout(33)->GetPictureName(), "");
}

}  // namespace
}  // namespace kqtest
