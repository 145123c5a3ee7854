// The bitmap and GIF readers end to end: worlds, colour tables, transfer
// modes and picture information, and no world after a failure.
#include <gtest/gtest.h>

#include "platform/graphics/plat_graphics.h"
#include "platform/pictures/plat_picture_readers.h"
#include "tests/pictures/picture_builders.h"
#include "tests/pictures/reader_support.h"

namespace kqtest {
namespace {

// Small pictures are built in memory, run through a reader, and checked through the ReadResult
// that comes back: pixel bytes, bounds, colour table, transfer mode and information. BMP, GIF and
// PICT are read directly by ReadPicture; PNG and JPEG are covered through recognition and the
// common loader. There the test itself owns the handle and the worlds and has to release them.
// Failing inputs are either cut short or carry bad data, and they are checked for the exact error
// as well as for the outputs left behind.
TEST(BmpReader, MakesWorldsInTheFilesFormat) {
  BmpSpec direct;
  direct.width = 2, direct.height = 1;
  direct.pixels = BmpRow({0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  ReadResult r = ReadPicture(PlatReadBmp, BuildBmp(direct));
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_FALSE(r.hasMask);
  EXPECT_EQ(r.bytesPerPixel, 3u);
  EXPECT_EQ(r.Pixel(0, 0), 0x302010u);  // blue, green, red in memory
  // Pixel puts the lowest-addressed byte in the low bits, so the bytes 40 50 60 read as 0x605040.
  EXPECT_EQ(r.Pixel(1, 0), 0x605040u);
  EXPECT_EQ(r.info.fileType, kPlatPictureTypeBmp);
  EXPECT_EQ(r.info.gamma, 2.2);
  EXPECT_EQ(r.mode.mode, 0u);
  EXPECT_EQ(r.mode.value, 0xFFFFFFFFu);

  BmpSpec indexed;
  indexed.width = 3, indexed.height = 1, indexed.bits = 8, indexed.colorsUsed = 2;
  indexed.palette = {0x123456, 0xABCDEF};
  // The row holds palette indices, and the world keeps them as they are. Pixel 0 stays 1, and its
  // colour 0xABCDEF is found in entry 1 of the colour table.
  indexed.pixels = BmpRow({1, 0, 1});
  r = ReadPicture(PlatReadBmp, BuildBmp(indexed));
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.bytesPerPixel, 1u);
  EXPECT_EQ(r.Pixel(0, 0), 1u);
  EXPECT_EQ(r.colors.entries[1].red, 0xAB);
  EXPECT_EQ(r.colors.entries[0].blue, 0x56);

  BmpSpec sixteen;
  // The bytes 00 7C form 0x7C00, which is red 31 in the 5-5-5 layout of a plain 16-bit bitmap. The
  // world has a 6-bit green, so red moves up one bit and reads as 0xF800.
  sixteen.bits = 16, sixteen.pixels = BmpRow({0x00, 0x7C});
  r = ReadPicture(PlatReadBmp, BuildBmp(sixteen));
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.bytesPerPixel, 2u);
  EXPECT_EQ(r.Pixel(0, 0), 0xF800u);  // pure red in a 5-6-5 world
}

TEST(BmpReader, FailuresReturnNoWorldAndClearedOutputs) {
  BmpSpec s;
  s.width = 4, s.height = 4, s.pixels = std::string(10, '\0');  // cut inside the pixels
  ReadResult r = ReadPicture(PlatReadBmp, BuildBmp(s));
  EXPECT_EQ(r.error, kPlatErrBadPicture);
  EXPECT_FALSE(r.hasWorld);
  EXPECT_FALSE(r.hasMask);
  EXPECT_EQ(r.info.fileType, 0u);
  EXPECT_EQ(ReadPicture(PlatReadBmp, "GIF89a").error, kPlatErrBadPicture);  // too short for a header
  // These 62 bytes are long enough for the headers, so the wrong signature decides the error. The
  // 6 bytes above fail on length first and give the other code.
  EXPECT_EQ(ReadPicture(PlatReadBmp, std::string("XX") + std::string(60, '\1')).error,
            kPlatErrNotPicture);
}

TEST(GifReader, TransparencyPlacementAndInterlaceReachTheCaller) {
  GifSpec s;
  // The image offset becomes the origin of the world's bounds, so right is 10 + 2 = 12.
  s.width = 2, s.height = 2, s.left = 10, s.top = 20;
  s.global = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  s.minimumCodeSize = 2;
  // Bit 0 of the control flags says that the transparent index is valid, here index 2.
  s.control = true, s.controlFlags = 1, s.controlIndex = 2;
  // With two rows the interlaced order is still row 0, then row 1, so the data reads as 1 2 over 3
  // 0.
  s.interlaced = true;
  s.data = LzwEncode({1, 2, 3, 0}, 2);
  ReadResult r = ReadPicture(PlatReadGif, BuildGif(s));
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.bounds.left, 10);
  EXPECT_EQ(r.bounds.top, 20);
  EXPECT_EQ(r.bounds.right, 12);
  EXPECT_EQ(r.bytesPerPixel, 1u);
  EXPECT_EQ(r.Pixel(1, 0), 2u);
  EXPECT_EQ(r.Pixel(0, 1), 3u);
  EXPECT_EQ(r.mode.mode, 5u);
  // Transparency arrives twice: as the index in the transfer mode and as alpha 0 in that colour
  // table entry.
  EXPECT_EQ(r.mode.value, 2u);
  EXPECT_EQ(r.colors.entries[2].alpha, 0);
  EXPECT_EQ(r.colors.entries[1].alpha, 255);
  EXPECT_EQ(r.info.fileType, kPlatPictureTypeGif);
  EXPECT_EQ(r.info.interlaced, 1);
  EXPECT_FALSE(r.hasMask);

  // The control block is still in the file, but under the older version the reader does not act on
  // it and the mode stays 0.
  s.version = "GIF87a";
  r = ReadPicture(PlatReadGif, BuildGif(s));
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.mode.mode, 0u);
}

TEST(GifReader, BadCodesReturnNoWorld) {
  GifSpec s;
  s.width = 4, s.height = 1, s.global = {0, 0xFFFFFF, 0, 0}, s.minimumCodeSize = 2;
  // With a minimum code size of 2, code 4 clears the table and 5 ends the data, so the first free
  // code is 6. After the literal 1 the decoder can accept at most 6, and 7 refers to an entry that
  // does not exist.
  s.data = PackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}});
  ReadResult r = ReadPicture(PlatReadGif, BuildGif(s));
  EXPECT_EQ(r.error, kPlatErrNotPicture);
  EXPECT_FALSE(r.hasWorld);
  EXPECT_EQ(r.mode.mode, 0u);
}

// An 8-bit PackBitsRect over a 4 x 1 frame with its own colour table.
PictBits PictEightBit(std::vector<std::pair<uint16_t, uint32_t>> colors, std::string row) {
  PictBits b;
  // PICT rows are packed only when they have 8 or more row bytes, so this 4-pixel row is declared
  // as 8 bytes wide.
  b.op = 0x98, b.rowBytes = 8, b.pixelSize = 8;
  // Rectangles are stored as top, left, bottom, right, so element 2 is the height and element 3
  // the width.
  b.bounds[2] = b.source[2] = 1, b.bounds[3] = b.source[3] = 4;
  b.colors = std::move(colors);
  // Four zero bytes fill the row up to the declared 8 before it is packed.
  b.rows = {PackBitsEncode(row + std::string(4, '\0'))};
  return b;
}

TEST(PictReader, IndexedRecordsKeepTheirColoursInTheWorld) {
  PictBuilder pict(0, 0, 1, 4);
  AddPictBits(pict, PictEightBit({{0, 0xFFFFFF}, {1, 0xFF0000}, {2, 0x0000FF}},
                                 std::string("\x00\x01\x02\x01", 4)));
  // A later record with other colours maps through the world's colours.
  PictBits later = PictEightBit({{0, 0x0000FF}, {1, 0xFFFFFF}}, std::string("\x00\x01\x01\x00", 4));
  // At 4 row bytes the row is stored raw, so it is set again without packing. It covers the whole
  // frame and replaces the first record. Its index 0 is blue, which is entry 2 in the world's
  // table, and its index 1 is white, which is entry 0.
  later.op = 0x90, later.rowBytes = 4, later.rows = {std::string("\x00\x01\x01\x00", 4)};
  AddPictBits(pict, later);
  ReadResult r = ReadPicture(PlatReadPict, pict.Finish());
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_FALSE(r.hasMask);
  ASSERT_EQ(r.bytesPerPixel, 1u);
  EXPECT_EQ(r.Pixel(0, 0), 2u);  // blue
  EXPECT_EQ(r.Pixel(1, 0), 0u);  // white
  EXPECT_EQ(r.colors.entries[1].red, 255);
  EXPECT_EQ(r.colors.entries[1].green, 0);
  EXPECT_EQ(r.info.fileType, kPlatPictureTypePict);
  EXPECT_DOUBLE_EQ(r.info.gamma, 1.7);
}

TEST(PictReader, DirectPixelsAndWhitePictures) {
  PictBuilder pict(0, 0, 1, 2);
  PictBits direct;
  direct.op = 0x9A, direct.rowBytes = 8, direct.pixelSize = 32, direct.packType = 4;
  direct.componentCount = 3;
  direct.bounds[2] = direct.source[2] = 1, direct.bounds[3] = direct.source[3] = 2;
  // Pack type 4 stores a row one component after another: reds 10 40, greens 20 50, blues 30 60,
  // then two filler bytes. Pixel 0 is therefore 10 20 30, and the alpha of 0xFF is supplied by the
  // reader.
  direct.rows = {PackBitsEncode(std::string("\x10\x40\x20\x50\x30\x60\0\0", 8))};
  AddPictBits(pict, direct);
  ReadResult r = ReadPicture(PlatReadPict, pict.Finish());
  ASSERT_EQ(r.error, kPlatErrNone);
  ASSERT_EQ(r.bytesPerPixel, 4u);
  EXPECT_EQ(r.Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(r.Pixel(1, 0), 0xFF405060u);

  // A picture without drawing records still gives a world of its frame's size, filled with opaque
  // white.
  r = ReadPicture(PlatReadPict, PictBuilder(0, 0, 3, 5).Finish());
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.width(), 5);
  EXPECT_EQ(r.Pixel(4, 2), 0xFFFFFFFFu);

  // A PICT file opens with a 512-byte header, so this cut leaves only 18 bytes of the picture
  // itself.
  std::string cut = PictBuilder(0, 0, 3, 5).Finish().substr(0, 530);
  r = ReadPicture(PlatReadPict, cut);
  EXPECT_EQ(r.error, kPlatErrBadPicture);
  EXPECT_FALSE(r.hasWorld);
  EXPECT_EQ(r.info.fileType, 0u);
}

TEST(PictureReaders, EveryFormatLoadsThroughRecognitionWithOrWithoutTheOptionalOutputs) {
  BmpSpec bmp;
  bmp.pixels = BmpRow({1, 2, 3});
  GifSpec gif;
  gif.global = {0, 0xFFFFFF}, gif.minimumCodeSize = 2, gif.data = LzwEncode({1}, 2);
  PngSpec png;
  // Colour type 6 carries alpha, which is why this is the one case that expects a mask below.
  png.colorType = 6, png.rows = {std::string("\x01\x02\x03\x80", 4)};
  JpegSpec jpeg;
  jpeg.samples.assign(4 * 3 * 3, 90);
  struct Case { const char* name; std::string bytes; uint32_t type; };
  const Case cases[] = {{"bmp", BuildBmp(bmp), kPlatPictureTypeBmp},
                        {"gif", BuildGif(gif), kPlatPictureTypeGif},
                        {"png", WritePng(png), kPlatPictureTypePng},
                        {"jpeg", WriteJpeg(jpeg), kPlatPictureTypeJpeg},
                        {"pict", PictBuilder(0, 0, 2, 2).Finish(), kPlatPictureTypePict}};
  PlatInitGraphics();
  for (const Case& k : cases) {
    PlatHandle handle = PlatAllocHandle(k.bytes.size());
    std::copy(k.bytes.begin(), k.bytes.end(), PlatHandleData(handle));
    EXPECT_EQ(PlatIdentifyPicture(handle), k.type) << k.name;
    PlatPort* world = nullptr;
    EXPECT_EQ(PlatLoadPicture(handle, &world, nullptr, nullptr, nullptr), kPlatErrNone) << k.name;
    EXPECT_NE(world, nullptr) << k.name;
    // The pointer is used again by the second load, so the first world must be disposed of before
    // it is overwritten.
    PlatDisposeWorld(world);
    PlatPort* mask = nullptr;
    PlatPictureInfo info;
    EXPECT_EQ(PlatLoadPicture(handle, &world, &mask, nullptr, &info), kPlatErrNone) << k.name;
    EXPECT_EQ(info.fileType, k.type) << k.name;
    EXPECT_EQ(mask != nullptr, k.type == kPlatPictureTypePng) << k.name;
    PlatDisposeWorld(world);
    if (mask) PlatDisposeWorld(mask);
    PlatFreeHandle(handle);
  }
}

TEST(PictureReaders, RecognisersLookAtTheFirstBytes) {
  auto is = [](bool (*f)(const uint8_t*, uint32_t), const std::string& s) {
    return f(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
  };
  EXPECT_TRUE(is(PlatIsGif, "GIF87a"));
  EXPECT_TRUE(is(PlatIsGif, "GIF89a...."));
  EXPECT_FALSE(is(PlatIsGif, "GIF90a"));
  EXPECT_FALSE(is(PlatIsGif, "GIF8"));
  // Four signature bytes are enough for recognition; the rest of the PNG signature is not looked
  // at.
  EXPECT_TRUE(is(PlatIsPng, "\x89PNGxxxx"));
  EXPECT_FALSE(is(PlatIsPng, "\x89PN"));
  // The length is given because the string contains zero bytes, which would otherwise end it
  // early.
  std::string jfif("\xFF\xD8\xFF\xE0\x00\x10JFIF\0", 11);
  EXPECT_TRUE(is(PlatIsJpeg, jfif));
  // The literal is split because E is a hexadecimal digit and would be read as part of the \x10
  // escape.
  std::string exif("\xFF\xD8\xFF\xE1\x00\x10" "Exif\0", 11);
  EXPECT_FALSE(is(PlatIsJpeg, exif));
  // The zero that closes the JFIF name is the eleventh byte and is required too.
  EXPECT_FALSE(is(PlatIsJpeg, jfif.substr(0, 10)));
}

}  // namespace
}  // namespace kqtest
