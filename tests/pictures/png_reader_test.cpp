// The PNG reader over fixtures written by libpng: colour types, masks,
// gamma, physical size, offsets and damaged data.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include "platform/pictures/plat_picture_readers.h"
#include "tests/pictures/picture_builders.h"
#include "tests/pictures/reader_support.h"

namespace kqtest {
namespace {

// An empty file means WritePng hit a libpng error, so a broken fixture is reported before the
// reader gets the blame.
ReadResult Read(const PngSpec& spec, bool wantMask = true) {
  std::string file = WritePng(spec);
  EXPECT_FALSE(file.empty());
  return ReadPicture(PlatReadPng, file, wantMask);
}

// Pixel (x, y) is red x * 10, green y * 10 and blue 200, so (8, 6) reads back as 0xFF503CC8. A
// coordinate above 25 would wrap past 255.
PngSpec Rgb(uint32_t width, uint32_t height) {
  PngSpec s;
  s.width = width, s.height = height, s.colorType = PNG_COLOR_TYPE_RGB;
  for (uint32_t y = 0; y < height; ++y) {
    std::string row;
    for (uint32_t x = 0; x < width; ++x) row += {char(x * 10), char(y * 10), char(200)};
    s.rows.push_back(row);
  }
  return s;
}

TEST(PngReader, ByteByByteFileOfOneGreyPixel) {
  // Signature, IHDR (1 x 1, 8-bit grey), IDAT of a stored deflate block holding
  // the filter byte 0 and the sample 0x80, IEND.
  auto chunk = [](const std::string& type, const std::string& data) {
    ByteWriter w;
    w.Be32(uint32_t(data.size())).Raw(type).Raw(data);
    std::string crcInput = type + data;
    w.Be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(crcInput.data()), uInt(crcInput.size()))));
    return w.bytes;
  };
  ByteWriter ihdr;
  ihdr.Be32(1).Be32(1).U8(8).U8(0).U8(0).U8(0).U8(0);
  // The length is given because the first byte is zero and would end a C string.
  const std::string raw("\x00\x80", 2);
  ByteWriter idat;
  // 0x78 0x01 is the zlib header and the next 0x01 marks a final stored block; 0xFFFD is the
  // complement of the length 2. The Adler-32 that follows covers the two unpacked bytes, high byte
  // first.
  idat.U8(0x78).U8(0x01).U8(0x01).Le16(2).Le16(0xFFFD).Raw(raw);
  idat.Be32(uint32_t(adler32(1, reinterpret_cast<const Bytef*>(raw.data()), 2)));
  std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr.bytes) +
                     chunk("IDAT", idat.bytes) + chunk("IEND", "");
  ReadResult r = ReadPicture(PlatReadPng, file);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.bytesPerPixel, 1u);
  EXPECT_EQ(r.Pixel(0, 0), 0x80u);
  EXPECT_EQ(r.colors.entries[0x80].red, 0x80);
  EXPECT_EQ(r.info.fileType, kPlatPictureTypePng);
  EXPECT_FALSE(r.hasMask);
}

TEST(PngReader, GreyPicturesGetEvenlySpacedTables) {
  struct Case { int depth; std::string row; std::vector<uint8_t> indexes; int step; };
  // Samples sit high bits first: 0xA0 starts 1 0 1 0, and 0x1B is 00 01 10 11. Sixteen-bit samples
  // keep their high byte, so 0xABCD gives index 0xAB. The step is 255 / (2^depth - 1), such as 255
  // / 3 = 85 for two bits; depth 16 uses a 256-entry table and so steps by 1.
  const Case cases[] = {{1, "\xA0", {1, 0, 1, 0}, 255},
                        {2, "\x1B", {0, 1, 2, 3}, 85},
                        {4, std::string("\x3F\x10", 2), {3, 15, 1, 0}, 17},
                        {16, std::string("\x12\x34\xAB\xCD\x00\x00\xFF\xFF", 8), {0x12, 0xAB, 0, 0xFF}, 1}};
  for (const Case& k : cases) {
    PngSpec s;
    s.width = 4, s.depth = k.depth, s.rows = {k.row};
    ReadResult r = Read(s);
    ASSERT_EQ(r.error, kPlatErrNone) << k.depth;
    ASSERT_EQ(r.bytesPerPixel, 1u);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(r.Pixel(x, 0), k.indexes[size_t(x)]) << k.depth;
    int entries = k.depth == 16 ? 256 : 1 << k.depth;
    EXPECT_EQ(r.colors.entries[entries - 1].green, 255) << k.depth;
    EXPECT_EQ(r.colors.entries[1].blue, k.step) << k.depth;
  }
}

TEST(PngReader, DirectColourIsBlueGreenRedAlpha) {
  PngSpec wide;
  wide.width = 1, wide.colorType = PNG_COLOR_TYPE_RGB, wide.depth = 16;
  // The low bytes 0x99 tell cutting from rounding: 0x1299 scaled to 8 bits would round to 0x13,
  // but 0x12 is expected.
  wide.rows = {std::string("\x12\x99\x34\x99\x56\x99", 6)};
  ReadResult r = Read(wide);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.bytesPerPixel, 4u);
  EXPECT_EQ(r.Pixel(0, 0), 0xFF123456u);  // bytes 56 34 12 FF: blue first
  EXPECT_FALSE(r.hasMask);
  EXPECT_EQ(r.mode.mode, 0u);

  PngSpec rgba;
  rgba.width = 2, rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.rows = {std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8)};
  r = Read(rgba);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.Pixel(1, 0), 0x80506070u);
  ASSERT_TRUE(r.hasMask);
  EXPECT_EQ(r.Mask(0, 0), 0x40);
  EXPECT_EQ(r.Mask(1, 0), 0x80);
  // The mode goes from 0 for the opaque picture above to 1 once a mask comes with the picture.
  EXPECT_EQ(r.mode.mode, 1u);
  EXPECT_EQ(r.mode.value & 0xFF, 0xFFu);

  PngSpec greyAlpha;
  greyAlpha.width = 1, greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {std::string("\x33\x44", 2)};
  r = Read(greyAlpha);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.Pixel(0, 0), 0x44333333u);
  EXPECT_EQ(r.Mask(0, 0), 0x44);

  // Without a mask output a transparent picture gives no mask and no mode.
  r = Read(rgba, false);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.mode.mode, 0u);
}

TEST(PngReader, PalettePicturesAndTheirTransparency) {
  PngSpec s;
  s.width = 3, s.colorType = PNG_COLOR_TYPE_PALETTE, s.depth = 2;
  s.palette = {0x112233, 0x445566, 0x778899};
  s.rows = {"\x24"};  // 0, 2, 1
  ReadResult r = Read(s);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_FALSE(r.hasMask);
  EXPECT_EQ(r.Pixel(1, 0), 2u);
  EXPECT_EQ(r.colors.entries[2].red, 0x77);
  EXPECT_EQ(r.colors.entries[3].alpha, 255);  // padding entries are opaque black
  EXPECT_EQ(r.colors.entries[3].red, 0);

  // Alphas belong to palette entries, not to pixels: the pixels hold 0, 2, 1 and therefore get 0,
  // 255 and 128.
  s.alphas = {0, 128};
  r = Read(s);
  ASSERT_EQ(r.error, kPlatErrNone);
  ASSERT_TRUE(r.hasMask);
  EXPECT_EQ(r.Mask(0, 0), 0);
  EXPECT_EQ(r.Mask(1, 0), 255);  // entries beyond the tRNS count stay opaque
  EXPECT_EQ(r.Mask(2, 0), 128);
  EXPECT_EQ(r.colors.entries[1].alpha, 128);
}

TEST(PngReader, InterlacedEqualsPlain) {
  // Nine pixels across reach past one 8 x 8 Adam7 block and seven down stop short of it, so partly
  // filled passes are covered.
  PngSpec plain = Rgb(9, 7);
  PngSpec interlaced = plain;
  interlaced.interlaced = true;
  ReadResult a = Read(plain), b = Read(interlaced);
  ASSERT_EQ(a.error, kPlatErrNone);
  ASSERT_EQ(b.error, kPlatErrNone);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.Pixel(8, 6), 0xFF503CC8u);
}

TEST(PngReader, PhysicalSizeScalesThePicture) {
  // At unit 1 a side is scaled by density / 2835: 10 * 5670 / 2835 = 20, while 10 / 2835 would
  // round to nothing and is kept at 1. At unit 0 only the ratio counts, and 1:2 doubles the width
  // rather than halving the height. A density of 2000000 would enlarge about 705 times, so those
  // cases keep just their ratio.
  struct Case { const char* name; uint32_t x, y; int unit; int64_t width, height; };
  const Case cases[] = {
      {"72 dpi", 2835, 2835, 1, 10, 6},
      {"144 dpi doubles", 5670, 5670, 1, 20, 12},
      {"aspect 1:2 widens", 1, 2, 0, 20, 6},
      {"aspect 2:1 heightens", 2, 1, 0, 10, 12},
      {"one pixel per metre keeps a pixel", 1, 1, 1, 1, 1},
      {"too large falls back to the aspect", 2000000, 2000000, 1, 10, 6},
      {"too large keeps its aspect", 2000000, 4000000, 1, 20, 6},
      {"other units change nothing", 5670, 5670, 2, 10, 6},
  };
  for (const Case& k : cases) {
    PngSpec s = Rgb(10, 6);
    s.phys = true, s.physX = k.x, s.physY = k.y, s.physUnit = k.unit;
    ReadResult r = Read(s);
    ASSERT_EQ(r.error, kPlatErrNone) << k.name;
    EXPECT_EQ(r.width(), k.width) << k.name;
    EXPECT_EQ(r.height(), k.height) << k.name;
  }
  // Doubling repeats pixels, and the mask is scaled with the picture.
  PngSpec rgba;
  rgba.width = 2, rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.rows = {std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8)};
  rgba.phys = true, rgba.physX = 5670, rgba.physY = 5670, rgba.physUnit = 1;
  ReadResult r = Read(rgba);
  ASSERT_EQ(r.error, kPlatErrNone);
  ASSERT_EQ(r.width(), 4);
  // Columns 2 and 3 repeat the second source pixel in both rows, and columns 0 and 1 the first.
  EXPECT_EQ(r.Pixel(3, 1), 0x80506070u);
  EXPECT_EQ(r.Mask(1, 1), 0x40);
  EXPECT_EQ(r.Mask(2, 0), 0x80);
}

TEST(PngReader, OffsetsMoveTheBounds) {
  struct Case { int32_t x, y; int unit; int32_t left, top; };
  // Unit 0 counts pixels and unit 1 micrometres: 25400 of them are one inch, hence 72. Unit 2 is
  // ignored.
  const Case cases[] = {{5, 7, 0, 5, 7}, {25400, 50800, 1, 72, 144}, {-3, 0, 0, -3, 0}, {9, 9, 2, 0, 0}};
  for (const Case& k : cases) {
    PngSpec s = Rgb(3, 2);
    s.offs = true, s.offsX = k.x, s.offsY = k.y, s.offsUnit = k.unit;
    ReadResult r = Read(s);
    ASSERT_EQ(r.error, kPlatErrNone);
    EXPECT_EQ(r.bounds.left, k.left);
    EXPECT_EQ(r.bounds.top, k.top);
    EXPECT_EQ(r.width(), 3);
    // Pixel counts from the picture's own corner, so moved bounds leave these coordinates alone.
    EXPECT_EQ(r.Pixel(2, 1), 0xFF140AC8u);
  }
}

TEST(PngReader, GammaAndBackgroundReachThePictureInformation) {
  PngSpec s = Rgb(1, 1);
  ReadResult r = Read(s);
  EXPECT_DOUBLE_EQ(r.info.gamma, 2.2);
  EXPECT_EQ(r.info.hasBackground, 0);
  // The reader reports the inverse of the stored value, 1 / 0.5 = 2. With neither a gamma nor an
  // sRGB chunk it gives 2.2.
  s.gamma = 0.5;
  r = Read(s);
  EXPECT_NEAR(r.info.gamma, 2.0, 1e-4);
  s.gamma = 0, s.srgb = true;
  r = Read(s);
  EXPECT_DOUBLE_EQ(r.info.gamma, 2.2);
  s.srgb = false, s.background = true;
  s.backgroundValues[1] = 0x1234, s.backgroundValues[2] = 0x56, s.backgroundValues[3] = 0x78;
  s.depth = 16;
  // Three 16-bit samples take 6 bytes for the one pixel, so the 3-byte row is doubled.
  for (std::string& row : s.rows) row += row;
  r = Read(s);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.info.hasBackground, 1);
  EXPECT_EQ(r.info.background.red, 0x34);  // the low byte of each sample
  EXPECT_EQ(r.info.background.blue, 0x78);
  EXPECT_EQ(r.info.background.alpha, 255);
}

TEST(PngReader, DamagedDataIsRefused) {
  std::string good = WritePng(Rgb(8, 8));
  std::string wrongSignature = good;
  wrongSignature[5] = 'x';
  std::string badCrc = good;
  badCrc[29] ^= 1;  // inside the IHDR CRC
  PngSpec huge = Rgb(1, 1);
  struct Case { const char* name; std::string data; };
  // The end chunk takes 12 bytes: length, type and CRC of 4 each, with no data.
  const Case cases[] = {
      {"cut in the data", good.substr(0, good.size() / 2)},
      {"cut before the end chunk", good.substr(0, good.size() - 12)},
      {"wrong signature after the first four bytes", wrongSignature},
      {"damaged header checksum", badCrc},
      {"only the signature", good.substr(0, 8)},
  };
  for (const Case& k : cases) {
    ReadResult r = ReadPicture(PlatReadPng, k.data);
    EXPECT_EQ(r.error, kPlatErrBadPicture) << k.name;
    // ReadPicture starts the world pointer non-null, so this holds only if the reader itself
    // cleared it on failure.
    EXPECT_FALSE(r.hasWorld) << k.name;
    EXPECT_FALSE(r.hasMask) << k.name;
    EXPECT_EQ(r.info.fileType, 0u) << k.name;
    EXPECT_EQ(r.mode.mode, 0u) << k.name;
  }
  // A side above 16384 pixels is refused before any pixel memory is made.
  std::string wide = good;
  wide[16] = 0, wide[17] = 0, wide[18] = 0x40, wide[19] = 0x01;  // width 16385
  // The CRC range starts after the 8-byte signature and the 4-byte length, and covers 4 type bytes
  // plus 13 header bytes. Left stale, it would get the file refused for its checksum, as in the
  // badCrc case, and not for its width.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(wide.data() + 12), 17);
  for (int i = 0; i < 4; ++i) wide[29 + i] = char(crc >> (24 - 8 * i));
  EXPECT_EQ(ReadPicture(PlatReadPng, wide).error, kPlatErrBadPicture);
}

}  // namespace
}  // namespace kqtest
