// The PICT decoder over plain memory: opcode lengths, the bits records in
// their row layouts and colour tables, and damaged files.
#include <gtest/gtest.h>

#include "platform/pictures/pict_decoder.h"
#include "tests/pictures/capture_canvas.h"
#include "tests/pictures/picture_builders.h"

namespace kqtest {
namespace {

// The facts are copied out whether or not the decode succeeds, so a caller must look at the
// returned error first.
PlatError Decode(const std::string& file, CaptureCanvas& canvas, PictureFacts* out = nullptr) {
  MemoryPictureInput input(file.data(), uint32_t(file.size()));
  PictureFacts facts;
  PlatError e = DecodePict(input, canvas, facts, PlatPictUnpackRow);
  if (out) *out = facts;
  return e;
}

// Taking ints lets tests write values above 127 without casts; each is cut to one byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

// An 8-bit PackBitsRect over a 4 x 2 frame.
PictBits EightBit(uint32_t rowBytes = 4) {
  // Rectangles run top, left, bottom, right, so setting entries 2 and 3 gives two rows of four
  // pixels with the origin at 0, 0. Colours are pairs of a value and 0xRRGGBB, and the values 0 to
  // 3 are the ones the rows use.
  PictBits b;
  b.op = 0x98, b.rowBytes = rowBytes, b.pixelSize = 8;
  b.bounds[2] = 2, b.bounds[3] = 4;
  b.source[2] = 2, b.source[3] = 4;
  b.colors = {{0, 0xFFFFFF}, {1, 0xFF0000}, {2, 0x00FF00}, {3, 0x0000FF}};
  b.rows = {Bytes({0, 1, 2, 3}), Bytes({3, 2, 1, 0})};
  return b;
}

TEST(PictDecoder, ByteByByteVersionOneBitmap) {
  // Version 1, frame 0,0 to 2,8, a BitsRect of a plain bitmap (row bytes 2,
  // bit 15 clear): 1 is black, 0 is white.
  std::string file(512, '\0');
  file += Bytes({0, 0, 0, 0, 0, 0, 0, 2, 0, 8,  // size, frame top left bottom right
                 0x11, 0x01,                     // version 1
                 0x90, 0, 2, 0, 0, 0, 0, 0, 2, 0, 8,   // BitsRect: row bytes, bounds
                 0, 0, 0, 0, 0, 2, 0, 8,             // source
                 0, 0, 0, 0, 0, 2, 0, 8, 0, 0,       // destination, mode
                 0xF0, 0, 0x0F, 0,                   // two rows of two bytes
                 0xFF});
  // The records end at byte 558 (512 of header and 46 of picture); zeros after the end opcode
  // bring the file to 612 bytes, the length the recognition test below also passes.
  file.resize(612, '\0');
  ASSERT_TRUE(PlatIsPict(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size())));
  CaptureCanvas c;
  PictureFacts facts;
  ASSERT_EQ(Decode(file, c, &facts), kPlatErrNone);
  EXPECT_EQ(facts.fileType, 0x50494354u);
  EXPECT_EQ(facts.gamma, 1.7);
  ASSERT_EQ(c.format(), kPictureIndexed);
  // 0xF0 is 11110000, with the high bit leftmost. The second byte of each row lies past the width
  // of 8 and adds no pixels.
  EXPECT_EQ(c.IndexRow(0), (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(c.IndexRow(1), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(c.IndexedArgb(0, 0), 0xFF000000u);
  EXPECT_EQ(c.IndexedArgb(4, 0), 0xFFFFFFFFu);
}

TEST(PictDecoder, RecognitionComparesTheFrameUnsigned) {
  struct Case { int16_t top, bottom; int version; bool expected; };
  // Read unsigned, a top of -10 is 65526, which is above the bottom of 100, so that frame is not
  // recognised. Equal top and bottom fail as well, since the frame has no height.
  const Case cases[] = {{0, 10, 2, true}, {0, 10, 1, true}, {-10, 100, 2, false}, {10, 10, 2, false}};
  for (const Case& k : cases) {
    std::string file = PictBuilder(k.top, 0, k.bottom, 10, k.version).Finish();
    EXPECT_EQ(PlatIsPict(reinterpret_cast<const uint8_t*>(file.data()), 612), k.expected)
        << k.top << " " << k.bottom;
  }
  std::string bad = PictBuilder(0, 0, 10, 10).Finish();
  // After the 512-byte header come the size (2 bytes) and the frame (8), so the version opcode
  // starts at 522 as 0x00 0x11 0x02 0xFF and its last byte is at 525.
  bad[525] = 0x00;  // 0x02 0x00 instead of 0x02 0xFF
  EXPECT_FALSE(PlatIsPict(reinterpret_cast<const uint8_t*>(bad.data()), 612));
}

TEST(PictDecoder, EightBitRowsUseTheRecordsColourTable) {
  for (uint32_t rowBytes : {4u, 8u}) {  // below 8 unpacked, else packed
    PictBits b = EightBit(rowBytes);
    // A packed row has to unpack to the full row bytes, so the four pixels get four bytes of
    // padding before they are encoded. The padding lies past the width and is not drawn.
    if (rowBytes == 8)
      for (std::string& row : b.rows) row = PackBitsEncode(row + std::string(4, '\0'));
    PictBuilder pict(0, 0, 2, 4);
    AddPictBits(pict, b);
    CaptureCanvas c;
    ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone) << rowBytes;
    ASSERT_EQ(c.format(), kPictureIndexed);
    EXPECT_EQ(c.IndexRow(0), (std::vector<uint8_t>{0, 1, 2, 3})) << rowBytes;
    EXPECT_EQ(c.IndexRow(1), (std::vector<uint8_t>{3, 2, 1, 0})) << rowBytes;
    EXPECT_EQ(c.IndexedArgb(1, 0), 0xFFFF0000u);
    EXPECT_EQ(c.IndexedArgb(2, 0), 0xFF00FF00u);
    EXPECT_EQ(c.color(200), (PictureColor{255, 0, 0, 0}));  // missing entries are black
  }
}

TEST(PictDecoder, ColourTableIndexesByValueOrByPosition) {
  PictBits byValue = EightBit();
  // The values are out of order on purpose of the comparison: by value the first entry is colour 3
  // and the second is colour 0, while by position they are colours 0 and 1.
  byValue.colors = {{3, 0x112233}, {0, 0x445566}};
  PictBits byPosition = byValue;
  byPosition.colorFlags = 0x8000;
  for (const PictBits& b : {byValue, byPosition}) {
    PictBuilder pict(0, 0, 2, 4);
    AddPictBits(pict, b);
    CaptureCanvas c;
    ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone);
    bool position = b.colorFlags & 0x8000;
    EXPECT_EQ(c.color(0), position ? (PictureColor{255, 0x11, 0x22, 0x33})
                                   : (PictureColor{255, 0x44, 0x55, 0x66}));
    // By position only colours 0 and 1 are filled, so colour 3 keeps the opaque black of a missing
    // entry.
    EXPECT_EQ(c.color(3), position ? (PictureColor{255, 0, 0, 0})
                                   : (PictureColor{255, 0x11, 0x22, 0x33}));
  }
}

TEST(PictDecoder, LaterRecordsMapThroughTheirOwnTable) {
  PictBits first = EightBit();
  PictBits second = EightBit();
  // The second record's index 0 is red, its index 1 is blue.
  second.colors = {{0, 0xFF0000}, {1, 0x0000FF}};
  // Index 0 is red here but red is 1 in the first record's table, and index 1 is blue, which is 3
  // there. The row 0 1 0 1 must therefore be stored as 1 3 1 3; copying the indexes unchanged
  // would show white and red.
  second.rows = {Bytes({0, 1, 0, 1}), Bytes({1, 1, 1, 1})};
  PictBuilder pict(0, 0, 2, 4);
  AddPictBits(pict, first);
  AddPictBits(pict, second);
  CaptureCanvas c;
  ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone);
  // Both records are indexed, so the second draws into the world the first one made.
  EXPECT_EQ(c.makes, 1);
  EXPECT_EQ(c.IndexRow(0), (std::vector<uint8_t>{1, 3, 1, 3}));  // red and blue of the world
  EXPECT_EQ(c.IndexRow(1), (std::vector<uint8_t>{3, 3, 3, 3}));
}

TEST(PictDecoder, SmallPixelSizesAreDrawnThroughTheirTable) {
  struct Case { uint16_t size; std::string row; std::vector<uint8_t> indexes; };
  // Pixels are taken from the high bits down: 0xA0 is 1 0 1 0 at one bit, 0x1B is 00 01 10 11 at
  // two bits, and 0x31 0x20 is 3 1 2 0 at four.
  const Case cases[] = {{1, Bytes({0xA0}), {1, 0, 1, 0}},
                        {2, Bytes({0x1B}), {0, 1, 2, 3}},
                        {4, Bytes({0x31, 0x20}), {3, 1, 2, 0}}};
  for (const Case& k : cases) {
    PictBits b = EightBit(2);
    b.op = 0x90, b.pixelSize = k.size;
    // With row bytes 2, every row must take up two bytes in the file, so shorter ones are filled
    // with zeros.
    b.rows = {k.row + std::string(2 - k.row.size(), '\0'), std::string(2, '\0')};
    PictBuilder pict(0, 0, 2, 4);
    AddPictBits(pict, b);
    CaptureCanvas c;
    ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone) << k.size;
    EXPECT_EQ(c.IndexRow(0), k.indexes) << k.size;
  }
}

// A DirectBitsRect over a 2 x 1 frame.
PictBits Direct(uint16_t pixelSize, uint16_t packType, uint32_t rowBytes) {
  // Direct pixels carry their own colour, so no colour table is set. The caller adds the rows,
  // which must match the pack type and row bytes.
  PictBits b;
  b.op = 0x9A, b.pixelSize = pixelSize, b.packType = packType, b.rowBytes = rowBytes;
  b.componentCount = 3;
  b.bounds[2] = 1, b.bounds[3] = 2;
  b.source[2] = 1, b.source[3] = 2;
  return b;
}

TEST(PictDecoder, DirectRowsInEveryLayout) {
  struct Case { const char* name; PictBits bits; std::string row; uint32_t left, right; };
  // With four components the first plane is alpha. Its 0x99 bytes must not reach the result: the
  // expected pixels have alpha 0xFF, as in the other layouts.
  PictBits planes4 = Direct(32, 4, 8);
  planes4.componentCount = 4;
  // The layouts place the same two colours differently. Pack type 2 drops the unused byte, so its
  // row has 6 bytes although row bytes is 8; pack type 4 stores both reds, then both greens, then
  // both blues. In 16 bits each channel has five bits, so 0x7C00 is full red and 0x03FF is full
  // green and blue, and 31 must widen to 255.
  const Case cases[] = {
      {"32 bits unpacked", Direct(32, 1, 8), Bytes({0, 0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60}),
       0xFF102030u, 0xFF405060u},
      {"three bytes per pixel", Direct(32, 2, 8), Bytes({0x10, 0x20, 0x30, 0x40, 0x50, 0x60}),
       0xFF102030u, 0xFF405060u},
      {"three planes packed", Direct(32, 4, 8),
       PackBitsEncode(Bytes({0x10, 0x40, 0x20, 0x50, 0x30, 0x60, 0, 0})), 0xFF102030u, 0xFF405060u},
      {"alpha plane first", planes4,
       PackBitsEncode(Bytes({0x99, 0x99, 0x10, 0x40, 0x20, 0x50, 0x30, 0x60})), 0xFF102030u,
       0xFF405060u},
      {"16 bits unpacked", Direct(16, 1, 4), Bytes({0x7C, 0x00, 0x03, 0xFF}), 0xFFFF0000u,
       0xFF00FFFFu},
  };
  for (const Case& k : cases) {
    PictBits b = k.bits;
    b.rows = {k.row};
    PictBuilder pict(0, 0, 1, 2);
    AddPictBits(pict, b);
    CaptureCanvas c;
    ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone) << k.name;
    // The canvas keeps four bytes a pixel for 16-bit worlds too, so Argb reads both kinds.
    EXPECT_EQ(c.format(), b.pixelSize == 16 ? 16u : 32u) << k.name;
    EXPECT_EQ(c.Argb(0, 0), k.left) << k.name;
    EXPECT_EQ(c.Argb(1, 0), k.right) << k.name;
  }
  // 16 bits packed in words over a 5 x 1 frame (row bytes 10).
  PictBits words = Direct(16, 3, 10);
  words.bounds[3] = words.source[3] = 5;
  // The unit of 2 makes the runs repeat words, not bytes: 0x7C00 three times and 0x001F twice.
  // Pixels 0 to 2 are red and pixels 3 and 4 blue, so the checks at 2 and 4 see the last word of
  // each run.
  words.rows = {PackBitsEncode(Bytes({0x7C, 0, 0x7C, 0, 0x7C, 0, 0, 0x1F, 0, 0x1F}), 2)};
  PictBuilder pict(0, 0, 1, 5);
  AddPictBits(pict, words);
  CaptureCanvas c;
  ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone);
  EXPECT_EQ(c.Argb(2, 0), 0xFFFF0000u);
  EXPECT_EQ(c.Argb(4, 0), 0xFF0000FFu);
}

TEST(PictDecoder, PicturesWithoutBitsAreWhiteAndOtherRecordsAreSkipped) {
  // Each record must be passed over by its exact length; one byte too few or too many and the next
  // opcode would be read from the middle of other data.
  PictBuilder pict(0, 0, 3, 3);
  pict.Op(0x0001).body().Be16(10).Fill(8, 0);            // clip region
  pict.Op(0x0022).body().Fill(6, 0);                     // short line
  pict.Op(0x0028).body().Fill(4, 0).U8(3).Raw("abc");    // long text, odd end
  pict.Op(0x00A1).body().Be16(100).Be16(3).Raw("xyz");   // long comment
  pict.Op(0x8200).body().Be32(6).Fill(6, 0);             // compressed movie data
  pict.Op(0x0012).body().Be16(2).Fill(14, 0);            // dithered pattern
  pict.Op(0x0C01).body().Fill(24, 0);                    // reserved: twice the high byte
  pict.Op(0x00A2).body().Be16(2).Fill(2, 0);
  // Its source is 2 rows by 4 columns against a 3 x 3 frame, so it is not drawn and the picture
  // ends up as a white 32-bit world.
  PictBits skipped = EightBit();                          // source differs from the frame
  AddPictBits(pict, skipped);
  CaptureCanvas c;
  ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone);
  EXPECT_EQ(c.format(), 32u);
  EXPECT_EQ(c.Argb(2, 2), 0xFFFFFFFFu);
}

TEST(PictDecoder, AWorldOfAnotherFormatIsReplaced) {
  PictBuilder pict(0, 0, 2, 4);
  AddPictBits(pict, EightBit());
  PictBits direct = Direct(32, 1, 16);
  // Four pixels of four bytes fill the 16 row bytes. Every byte is 0x7F, the unused first one of
  // each pixel included, yet the result must have alpha 0xFF.
  direct.bounds[2] = direct.source[2] = 2, direct.bounds[3] = direct.source[3] = 4;
  direct.rows = {std::string(16, '\x7F'), std::string(16, '\x7F')};
  AddPictBits(pict, direct);
  CaptureCanvas c;
  ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone);
  // The first record made an indexed world, which cannot hold direct pixels, so it is dropped once
  // and a 32-bit one takes its place.
  EXPECT_EQ(c.drops, 1);
  EXPECT_EQ(c.format(), 32u);
  EXPECT_EQ(c.Argb(3, 1), 0xFF7F7F7Fu);
}

TEST(PictDecoder, OversizedPixelMapsAreClippedToTheWorld) {
  PictBits tall = EightBit(8);
  tall.bounds[2] = 4, tall.bounds[3] = 8;  // 8 x 4 pixels into a 4 x 2 frame
  tall.source[2] = 2, tall.source[3] = 4;
  // All four packed rows are in the file although the world has only two. The decoder has to get
  // past the extra ones to reach the end opcode, and store just the first four of each row's eight
  // pixels.
  tall.rows.assign(4, PackBitsEncode(std::string(8, '\x02')));
  PictBuilder pict(0, 0, 2, 4);
  AddPictBits(pict, tall);
  CaptureCanvas c;
  ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone);
  EXPECT_EQ(c.IndexRow(1), (std::vector<uint8_t>(4, 2)));
}

TEST(PictDecoder, DamagedFilesAreRefused) {
  auto file = [](auto change) {
    PictBuilder pict(0, 0, 2, 4);
    PictBits b = EightBit();
    // The change runs before the bits are added, so it can put an opcode in front of them or alter
    // the record itself.
    change(pict, b);
    AddPictBits(pict, b);
    return pict.Finish();
  };
  auto bitsOnly = [&](auto change) { return file([&](PictBuilder&, PictBits& b) { change(b); }); };
  std::string good = file([](PictBuilder&, PictBits&) {});
  std::string v1 = PictBuilder(0, 0, 2, 2, 1).Finish();
  v1[523] = 3;  // version 3
  // 0x9000 does not fit a positive int16_t and becomes -28672.
  std::string negative = PictBuilder(0, 0, int16_t(0x9000), 4).Finish();
  struct Case { const char* name; std::string data; PlatError expected; };
  const Case cases[] = {
      {"cut inside the rows", good.substr(0, 600), kPlatErrBadPicture},
      {"no end opcode", good.substr(0, good.find('\xFF', 540)), kPlatErrBadPicture},
      {"version 3", v1, kPlatErrNotPicture},
      {"frame bottom read as negative", negative, kPlatErrBadPicture},
      {"side above 16384", PictBuilder(0, 0, 20000, 4).Finish(), kPlatErrBadPicture},
      {"full pixel pattern",
       file([](PictBuilder& p, PictBits&) { p.Op(0x0012).body().Be16(1).Fill(40, 0); }),
       kPlatErrUnsupported},
      {"pattern kind 3",
       file([](PictBuilder& p, PictBits&) { p.Op(0x0013).body().Be16(3).Fill(40, 0); }),
       kPlatErrNotPicture},
      {"reserved length below 2",
       file([](PictBuilder& p, PictBits&) { p.Op(0x0024).body().Be16(1).Fill(40, 0); }),
       kPlatErrNotPicture},
      {"long reserved length below 4",
       file([](PictBuilder& p, PictBits&) { p.Op(0x00D0).body().Be32(3).Fill(40, 0); }),
       kPlatErrNotPicture},
      {"pixel size 24", bitsOnly([](PictBits& b) { b.pixelSize = 24; }), kPlatErrNotPicture},
      {"pack type 5", file([](PictBuilder&, PictBits& b) {
         b = Direct(32, 5, 8), b.rows = {std::string(8, '\0')};
       }), kPlatErrNotPicture},
      {"region shorter than 10", bitsOnly([](PictBits& b) { b.op = 0x99, b.regionSize = 4; }),
       kPlatErrNotPicture},
      {"row length too short for the width", bitsOnly([](PictBits& b) {
         // Four pixels of 8 bits need 4 bytes, but a row has only 2.
         b.rowBytes = 2, b.op = 0x90, b.rows = {"ab", "cd"};
       }), kPlatErrBadPicture},
      {"packed row that unpacks short", bitsOnly([](PictBits& b) {
         // Each row unpacks without trouble, but to 2 bytes where row bytes asks for 8.
         b.rowBytes = 8, b.rows = {PackBitsEncode("ab"), PackBitsEncode("cd")};
       }), kPlatErrBadPicture},
      {"unpacked rows of no bytes", bitsOnly([](PictBits& b) {
         // A right edge of 0 makes the width 0, so the rows would take nothing from the file.
         b.op = 0x90, b.pixMap = false, b.rowBytes = 0, b.bounds[3] = 0, b.rows = {"", ""};
       }), kPlatErrBadPicture},
      {"three-byte rows of no bytes", bitsOnly([](PictBits& b) {
         // Row bytes is 1 here, but at three bytes a pixel a width of 0 still gives rows of no
         // bytes.
         b = Direct(32, 2, 1), b.bounds[3] = 0, b.rows = {"", ""};
       }), kPlatErrBadPicture},
      {"packed row that does not unpack", bitsOnly([](PictBits& b) {
         // A control byte of 5 announces six literal bytes and only one follows. The unpacking
         // itself fails, which is reported with another error than a row that merely comes out
         // short.
         b.rowBytes = 8, b.rows = {Bytes({5, 1}), Bytes({5, 1})};
       }), kPlatErrFailed},
  };
  for (const Case& k : cases) {
    CaptureCanvas c;
    EXPECT_EQ(Decode(k.data, c), k.expected) << k.name;
  }
}

TEST(PictDecoder, LargeColourTablesKeepTheirFirstEntries) {
  PictBits b = EightBit();
  b.colors.clear();
  // Values 256 to 299 are beyond what an 8-bit pixel can name.
  for (int i = 0; i < 300; ++i) b.colors.push_back({uint16_t(i), uint32_t(i % 256) * 0x010101u});
  b.colors[1].second = 0x123456;
  // 257 cut to one byte would be 1, so a decoder that did so would replace 0x123456 with this
  // colour.
  b.colors[257].second = 0xABCDEF;  // value 257 has no index
  PictBuilder pict(0, 0, 2, 4);
  AddPictBits(pict, b);
  CaptureCanvas c;
  ASSERT_EQ(Decode(pict.Finish(), c), kPlatErrNone);
  EXPECT_EQ(c.IndexedArgb(1, 0), 0xFF123456u);
}

}  // namespace
}  // namespace kqtest
