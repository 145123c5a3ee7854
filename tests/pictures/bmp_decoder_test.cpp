// The bitmap decoder over plain memory: headers, row layouts, run-length
// codings and damaged files.
#include <gtest/gtest.h>

#include "platform/pictures/bmp_decoder.h"
#include "tests/pictures/capture_canvas.h"
#include "tests/pictures/picture_builders.h"

namespace kqtest {
namespace {

// Feeds bitmap files held in memory to DecodeBmp and compares the pixels that reach a
// CaptureCanvas. Most tests fill a BmpSpec, let BuildBmp turn it into bytes, pass these through
// this helper, and read the canvas by Argb for direct colours or by IndexRow and IndexedArgb for
// indexed ones, with row 0 at the top. The helper checks the reported facts only after a success
// and returns the error for the caller to judge. The input is built on the string's own memory, so
// the string has to live through the call.
PlatError Decode(const std::string& file, CaptureCanvas& canvas) {
  MemoryPictureInput input(file.data(), uint32_t(file.size()));
  PictureFacts facts;
  PlatError e = DecodeBmp(input, canvas, facts);
  if (!e) {
    EXPECT_EQ(facts.fileType, 0x424D5066u);
    EXPECT_EQ(facts.gamma, 2.2);
  }
  return e;
}

TEST(BmpDecoder, ByteByByteFileOfTwoByTwoPixels) {
  // 2 x 2, 24 bits, bottom-up: the first stored row is the bottom one.
  const uint8_t file[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,       // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,     // size, width, height, planes, bits
      0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,               // bottom row: red, green, pad
      0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};              // top row: blue, white, pad
  // The sizes agree with the header fields: a row of 2 x 3 bytes is padded to 8, two rows make 16,
  // and 54 + 16 is the file size of 70.
  std::string bytes(reinterpret_cast<const char*>(file), sizeof file);
  ASSERT_TRUE(PlatIsBmp(file, sizeof file));
  CaptureCanvas c;
  ASSERT_EQ(Decode(bytes, c), kPlatErrNone);
  EXPECT_EQ(c.bounds(), (PictureBounds{0, 0, 2, 2}));
  EXPECT_EQ(c.format(), 24u);
  // Pixels are stored blue, green, red, so the bytes FF 00 00 of the second stored row are blue,
  // and that row is the top one.
  EXPECT_EQ(c.Argb(0, 0), 0xFF0000FFu);
  EXPECT_EQ(c.Argb(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(c.Argb(0, 1), 0xFFFF0000u);
  EXPECT_EQ(c.Argb(1, 1), 0xFF00FF00u);
}

TEST(BmpDecoder, RecognitionFollowsTheTypeSizeAndOffsetFields) {
  struct Case { const char* type; uint32_t size; uint32_t offset; bool expected; };
  // The pairs sit on both sides of a limit: with the offset at 54, "BM" needs a size of at least
  // 55, and "BA" needs a size of at least 40, whatever its small offset.
  const Case cases[] = {{"BM", 55, 54, true}, {"BM", 54, 54, false}, {"BA", 40, 1, true},
                        {"BA", 39, 1, false}, {"BM", 100, 0, false}, {"XM", 100, 54, false}};
  for (const Case& k : cases) {
    ByteWriter w;
    w.U8(k.type[0]).U8(k.type[1]).Le32(k.size).Le32(0).Le32(k.offset);
    EXPECT_EQ(PlatIsBmp(reinterpret_cast<const uint8_t*>(w.bytes.data()), 14), k.expected)
        << k.type << " " << k.size;
  }
  // The bytes hold a good type, a size of 112 and an offset of 54, so only the length of 13, one
  // short of the file header, makes the answer false.
  EXPECT_FALSE(PlatIsBmp(reinterpret_cast<const uint8_t*>("BM\x70\0\0\0\0\0\0\0\x36\0\0"), 13));
}

TEST(BmpDecoder, IndexedLayoutsGiveOneIndexPerPixel) {
  // 1 bit, 9 pixels wide: 2 data bytes per row padded to 4.
  BmpSpec one;
  one.width = 9, one.height = 2, one.bits = 1, one.palette = {0x000000, 0xFFFFFF};
  // The highest bit is the leftmost pixel, and the ninth pixel is the top bit of the second byte:
  // 0x80 0x80 sets the first and last pixels of the bottom row.
  one.pixels = BmpRow({0x80, 0x80}) + BmpRow({0x55, 0x00});
  CaptureCanvas c1;
  ASSERT_EQ(Decode(BuildBmp(one), c1), kPlatErrNone);
  EXPECT_EQ(c1.IndexRow(1), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(c1.IndexRow(0), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(c1.IndexedArgb(0, 1), 0xFFFFFFFFu);

  // 4 bits, 3 pixels: high nibble first.
  BmpSpec four;
  four.width = 3, four.height = 1, four.bits = 4, four.colorsUsed = 16;
  for (uint32_t i = 0; i < 16; ++i) four.palette.push_back(i * 0x111111);
  // Three pixels use three nibbles, 3, C and F; the low nibble of 0xF0 is filler and must not show
  // up as a pixel.
  four.pixels = BmpRow({0x3C, 0xF0});
  CaptureCanvas c4;
  ASSERT_EQ(Decode(BuildBmp(four), c4), kPlatErrNone);
  EXPECT_EQ(c4.IndexRow(0), (std::vector<uint8_t>{3, 12, 15}));

  // 8 bits with two colours used: the other entries are opaque black.
  BmpSpec eight;
  eight.width = 2, eight.height = 1, eight.bits = 8, eight.colorsUsed = 2;
  eight.palette = {0x102030, 0x405060};
  // Index 200 lies past the two stored colours. The decoder keeps the index and gives it a defined
  // colour instead of refusing the file.
  eight.pixels = BmpRow({1, 200});
  CaptureCanvas c8;
  ASSERT_EQ(Decode(BuildBmp(eight), c8), kPlatErrNone);
  EXPECT_EQ(c8.format(), kPictureIndexed);
  EXPECT_EQ(c8.IndexedArgb(0, 0), 0xFF405060u);
  EXPECT_EQ(c8.IndexedArgb(1, 0), 0xFF000000u);
}

TEST(BmpDecoder, BottomUpAndTopDownGiveTheSameWorld) {
  BmpSpec up;
  up.width = 1, up.height = 3;
  up.pixels = BmpRow({3, 3, 3}) + BmpRow({2, 2, 2}) + BmpRow({1, 1, 1});
  BmpSpec down = up;
  // A negative height means that the top row is stored first, so the rows below are written in the
  // opposite order to give the same picture.
  down.height = -3;
  down.pixels = BmpRow({1, 1, 1}) + BmpRow({2, 2, 2}) + BmpRow({3, 3, 3});
  CaptureCanvas a, b;
  ASSERT_EQ(Decode(BuildBmp(up), a), kPlatErrNone);
  ASSERT_EQ(Decode(BuildBmp(down), b), kPlatErrNone);
  for (int y = 0; y < 3; ++y) {
    // Row y holds y + 1 in all three channels, so the check depends on row order alone and not on
    // channel order.
    EXPECT_EQ(a.Argb(0, y), 0xFF000000u | uint32_t(y + 1) * 0x010101u);
    EXPECT_EQ(a.Argb(0, y), b.Argb(0, y));
  }
}

TEST(BmpDecoder, DirectPixelsFollowTheChannelMasks) {
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t compression, headerSize;
    uint32_t masks[3];
    std::vector<uint8_t> pixel;
    uint32_t expected;
  };
  // Pixel bytes are little-endian: {0x00, 0x7C} is 0x7C00, the five red bits of 5-5-5. Channels
  // are scaled to the full range, so red 16 of 31 becomes 0x84, not 0x80, and a ten-bit 0x3FF
  // becomes 0xFF. The fourth byte of the 32-bit default, 0x99, is dropped and the pixel comes out
  // opaque.
  const Case cases[] = {
      {"16 default 5-5-5", 16, 0, 40, {0, 0, 0}, {0x00, 0x7C}, 0xFFFF0000u},
      {"16 default green", 16, 0, 40, {0, 0, 0}, {0xE0, 0x03}, 0xFF00FF00u},
      {"16 fields 5-6-5", 16, 3, 56, {0xF800, 0x7E0, 0x1F}, {0xE0, 0x07}, 0xFF00FF00u},
      {"16 fields half red", 16, 3, 52, {0xF800, 0x7E0, 0x1F}, {0x00, 0x80}, 0xFF840000u},
      {"32 default", 32, 0, 40, {0, 0, 0}, {0x30, 0x20, 0x10, 0x99}, 0xFF102030u},
      {"32 fields swapped", 32, 3, 56, {0xFF, 0xFF00, 0xFF0000}, {0x30, 0x20, 0x10, 0}, 0xFF302010u},
      {"32 ten-bit channels", 32, 3, 56, {0x3FF00000, 0xFFC00, 0x3FF}, {0xFF, 0x03, 0, 0}, 0xFF0000FFu},
  };
  for (const Case& k : cases) {
    BmpSpec s;
    s.bits = k.bits, s.compression = k.compression, s.headerSize = k.headerSize;
    std::copy(k.masks, k.masks + 3, s.masks);
    s.pixels = BmpRow(k.pixel);
    CaptureCanvas c;
    ASSERT_EQ(Decode(BuildBmp(s), c), kPlatErrNone) << k.name;
    EXPECT_EQ(c.Argb(0, 0), k.expected) << k.name;
  }
}

TEST(BmpDecoder, OldHeaderAndBitmapArrayAreRead) {
  BmpSpec old;
  old.headerSize = 12, old.width = 2, old.height = 1, old.bits = 8;
  // Colours behind a 12-byte header take three bytes each, so two entries would put the pixels at
  // 14 + 12 + 6 = 32; 256 entries move them well past 54.
  old.palette.assign(256, 0);  // the data offset must reach 54
  old.palette[0] = 0x112233, old.palette[1] = 0x445566;
  old.pixels = BmpRow({1, 0});
  CaptureCanvas c;
  ASSERT_EQ(Decode(BuildBmp(old), c), kPlatErrNone);
  EXPECT_EQ(c.IndexedArgb(0, 0), 0xFF445566u);
  EXPECT_EQ(c.IndexedArgb(1, 0), 0xFF112233u);

  BmpSpec inner;
  inner.width = 1, inner.height = 1, inner.pixels = BmpRow({1, 2, 3});
  inner.offsetDelta = 14;  // the data offset counts from the start of the array
  ByteWriter array;
  // The array header is 14 bytes long: type, size, offset of the next header, and the screen's
  // width and height.
  array.U8('B').U8('A').Le32(40).Le32(0).Le16(640).Le16(480);
  std::string file = array.bytes + BuildBmp(inner);
  // Array header, file header and info header end at 14 + 14 + 40 = 68, where the filler begins.
  // With it removed the pixels start at 68, which is just what the raised data offset, 54 + 14,
  // says.
  file.erase(14 + 14 + 40, 14);  // no filler: the array header took its place
  CaptureCanvas a;
  ASSERT_EQ(Decode(file, a), kPlatErrNone);
  EXPECT_EQ(a.Argb(0, 0), 0xFF030201u);

  // A second array header, or one of another size, is not a picture.
  CaptureCanvas x;
  EXPECT_EQ(Decode(array.bytes + array.bytes + BuildBmp(inner), x), kPlatErrNotPicture);
  std::string wrongSize = file;
  // Byte 2 is the low byte of the array header's size field, so 40 becomes 41.
  wrongSize[2] = 41;
  EXPECT_EQ(Decode(wrongSize, x), kPlatErrNotPicture);
}

// RLE data for a picture of the given width and height, 8 or 4 bits.
std::string RleFile(int32_t width, int32_t height, bool rle4, const std::vector<uint8_t>& data) {
  BmpSpec s;
  // Compression 1 is the 8-bit run-length coding and 2 the 4-bit one; each needs its own pixel
  // depth.
  s.width = width, s.height = height, s.bits = rle4 ? 4 : 8, s.compression = rle4 ? 2 : 1;
  for (uint32_t i = 0; i < (rle4 ? 16u : 256u); ++i) s.palette.push_back(i);
  // The codes go in as they are, without row padding or an added end code, so a case can leave the
  // end out.
  s.pixels.assign(data.begin(), data.end());
  return BuildBmp(s);
}

TEST(BmpDecoder, RunLengthCodes) {
  struct Case {
    const char* name;
    int32_t width, height;
    bool rle4;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> rows;  // from the top
  };
  // A pair is a count and a value. After a zero, 0 ends the line, 1 ends the picture, 2 moves by
  // the next two bytes, and 3 or more copies that many pixels, padded to an even number of bytes.
  // Rows fill from the bottom and skipped pixels stay 0. Positions count in the width rounded up
  // to 4: in a picture 2 wide, a run of 6 puts 4 in the bottom row, 2 of them visible, and 2 in
  // the next. A delta of 200 stops at the row's end, so the next pixel opens the row above.
  const Case cases[] = {
      {"runs and end of line", 3, 2, false, {2, 7, 1, 8, 0, 0, 3, 9, 0, 1},
       {{9, 9, 9}, {7, 7, 8}}},
      {"end of picture after the first row", 2, 3, false, {2, 5, 0, 0, 1, 6, 0, 1},
       {{0, 0}, {6, 0}, {5, 5}}},
      {"delta three right and one down", 5, 2, false, {1, 4, 0, 2, 3, 1, 1, 6, 0, 1},
       {{0, 0, 0, 0, 6}, {4, 0, 0, 0, 0}}},
      {"odd absolute run with its pad", 3, 1, false, {0, 3, 1, 2, 3, 0, 0, 1},
       {{1, 2, 3}}},
      {"run wraps past the rounded width", 2, 2, false, {6, 3, 0, 1},
       {{3, 3}, {3, 3}}},
      {"end of line after a full row ends that row", 4, 2, false, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1},
       {{2, 2, 2, 2}, {1, 1, 1, 1}}},
      {"rle4 alternates nibbles", 3, 1, true, {3, 0x12, 0, 1}, {{1, 2, 1}}},
      {"rle4 absolute run", 5, 1, true, {0, 5, 0x34, 0x56, 0x70, 0x00, 0, 1}, {{3, 4, 5, 6, 7}}},
      {"delta clamped to the row", 2, 2, false, {0, 2, 200, 0, 1, 9, 0, 1}, {{9, 0}, {0, 0}}},
      {"delta clamped to the rows", 2, 2, false, {0, 2, 0, 200}, {{0, 0}, {0, 0}}},
      {"long run in a narrow picture stops after the last row", 2, 2, false,
       {255, 1}, {{1, 1}, {1, 1}}},
  };
  for (const Case& k : cases) {
    CaptureCanvas c;
    ASSERT_EQ(Decode(RleFile(k.width, k.height, k.rle4, k.data), c), kPlatErrNone) << k.name;
    for (size_t y = 0; y < k.rows.size(); ++y) EXPECT_EQ(c.IndexRow(int64_t(y)), k.rows[y]) << k.name;
  }
}

TEST(BmpDecoder, AbsoluteRunOfMaximumLengthInANarrowPicture) {
  std::vector<uint8_t> data = {0, 255};
  // 255 pixels and one pad byte. No end code follows, so the decoder has to finish once the
  // picture is full.
  for (int i = 0; i < 256; ++i) data.push_back(uint8_t(i));
  CaptureCanvas c;
  ASSERT_EQ(Decode(RleFile(2, 3, false, data), c), kPlatErrNone);
  EXPECT_EQ(c.IndexRow(2), (std::vector<uint8_t>{0, 1}));
  // The bottom row takes 0 to 3, the middle one 4 to 7 and the top one 8 to 11; the remaining
  // values have no row and are dropped.
  EXPECT_EQ(c.IndexRow(0), (std::vector<uint8_t>{8, 9}));  // rows of 4 (the rounded width)
}

TEST(BmpDecoder, DamagedFilesAreRefused) {
  BmpSpec good;
  good.width = 4, good.height = 2, good.bits = 8, good.palette = {0, 0xFFFFFF};
  good.colorsUsed = 2;
  good.pixels = BmpRow({0, 1, 0, 1}) + BmpRow({1, 0, 1, 0});
  // Works on a copy of the good picture, so a case holds only its own change and none leaks into
  // the next.
  auto with = [&](auto change) {
    BmpSpec s = good;
    change(s);
    return BuildBmp(s);
  };
  struct Case { const char* name; std::string file; PlatError expected; };
  std::string good_file = BuildBmp(good);
  // Once the type is recognised, damage gives kPlatErrBadPicture; a foreign signature gives
  // kPlatErrNotPicture. The good file has 54 header bytes, 8 of colours and 8 of pixels, so cuts
  // at 30, 58 and 69 fall in the header, the colour table and the pixels. The smallest height has
  // no positive counterpart in 32 bits and must be caught before it is negated. 16384 x 4097 keeps
  // each side in range but is one row over 64 x 1024 x 1024 pixels.
  const Case cases[] = {
      {"cut inside the pixels", good_file.substr(0, good_file.size() - 1), kPlatErrBadPicture},
      {"cut inside the header", good_file.substr(0, 30), kPlatErrBadPicture},
      {"cut inside the colour table", good_file.substr(0, 58), kPlatErrBadPicture},
      {"data offset behind the headers", with([](BmpSpec& s) { s.offsetDelta = -2; }),
       kPlatErrBadPicture},
      {"two bits per pixel", with([](BmpSpec& s) { s.bits = 2; }), kPlatErrBadPicture},
      {"rle8 with four bits", with([](BmpSpec& s) { s.bits = 4, s.compression = 1; }),
       kPlatErrBadPicture},
      {"bit fields behind a 40-byte header",
       with([](BmpSpec& s) { s.bits = 16, s.compression = 3, s.palette.clear(), s.colorsUsed = 0; }),
       kPlatErrBadPicture},
      {"too many colours", with([](BmpSpec& s) { s.colorsUsed = 257; }), kPlatErrBadPicture},
      {"zero width", with([](BmpSpec& s) { s.width = 0; }), kPlatErrBadPicture},
      {"negative width", with([](BmpSpec& s) { s.width = -4; }), kPlatErrBadPicture},
      {"zero height", with([](BmpSpec& s) { s.height = 0; }), kPlatErrBadPicture},
      {"smallest height", with([](BmpSpec& s) { s.height = INT32_MIN; }), kPlatErrBadPicture},
      {"side above 16384", with([](BmpSpec& s) { s.width = 16385; }), kPlatErrBadPicture},
      {"more than 64 Mpixels", with([](BmpSpec& s) { s.width = 16384, s.height = 4097; }),
       kPlatErrBadPicture},
      {"header smaller than 12", with([](BmpSpec& s) { s.headerSize = 8, s.palette.resize(16); }), kPlatErrBadPicture},
      {"compression 4", with([](BmpSpec& s) { s.compression = 4; }), kPlatErrBadPicture},
      {"rle data ending early", RleFile(4, 4, false, {2, 1, 0, 0, 3}), kPlatErrBadPicture},
      {"not a bitmap", "GIF89a" + std::string(40, '\0'), kPlatErrNotPicture},
  };
  for (const Case& k : cases) {
    CaptureCanvas c;
    EXPECT_EQ(Decode(k.file, c), k.expected) << k.name;
  }
}

TEST(BmpDecoder, UnpackNibblesReportsAHighNibbleEnd) {
  const uint8_t source[] = {0xAB, 0xCD};
  uint8_t out[4] = {};
  // The last argument says whether to start at the low nibble. Three nibbles from the high one are
  // A, B, C, and C is a high nibble, so the result is 1: the next pixel would be the low half of
  // the same byte. Starting low gives B, C, D, which ends on a whole byte, so the result is 0.
  EXPECT_EQ(PlatUnpackNibbles(out, source, 3, false), 1u);
  EXPECT_EQ(out[0], 0xA); EXPECT_EQ(out[1], 0xB); EXPECT_EQ(out[2], 0xC);
  EXPECT_EQ(PlatUnpackNibbles(out, source, 3, true), 0u);
  EXPECT_EQ(out[0], 0xB); EXPECT_EQ(out[1], 0xC); EXPECT_EQ(out[2], 0xD);
}

}  // namespace
}  // namespace kqtest
