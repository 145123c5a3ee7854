// The JPEG reader over fixtures written by libjpeg, and one file written
// byte by byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/pictures/plat_picture_readers.h"
#include "presentation/graphics/picture_loading.h"
#include "tests/pictures/reader_support.h"

namespace kqtest {
namespace {

// Quadrants of red, green, blue and grey.
JpegSpec Colours(int side = 16) {
  // Samples are interleaved red, green, blue from the top row down, so the default side of 16
  // gives 16 * 16 * 3 = 768 bytes.
  JpegSpec s;
  s.width = side, s.height = side, s.components = 3;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      bool left = x < side / 2, top = y < side / 2;
      uint32_t rgb = top ? (left ? 0xFF0000 : 0x00FF00) : (left ? 0x0000FF : 0x808080);
      s.samples.insert(s.samples.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    }
  return s;
}

// Channels of a 32-bit pixel within a tolerance (libjpeg builds round their
// transforms differently).
void ExpectNear(uint32_t pixel, uint32_t expected, const char* where) {
  // Shifts 0, 8 and 16 pick blue, green and red. Each may be off by up to 8, while alpha must be
  // exactly 255.
  for (int shift : {0, 8, 16}) {
    int a = int(pixel >> shift & 0xFF), b = int(expected >> shift & 0xFF);
    EXPECT_LE(std::abs(a - b), 8) << where << " shift " << shift;
  }
  EXPECT_EQ(pixel >> 24, 0xFFu) << where;
}

TEST(JpegReader, ByteByByteFileOfOneGreyBlock) {
  // 8 x 8 grey, every quantiser 1, one-code Huffman tables: DC category 0 and
  // end of block, so every sample is the level shift 128.
  const uint8_t file[] = {
      0xFF, 0xD8,                                                    // start of image
      0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,  // JFIF
      0xFF, 0xDB, 0, 67, 0,                                          // quantisation table 0
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
      0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0,              // baseline frame, 1 component
      0xFF, 0xC4, 0, 20, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // DC table
      0xFF, 0xC4, 0, 20, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // AC table
      0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0,                        // scan
      0x3F,                                                          // codes 0 0, then padding
      0xFF, 0xD9};                                                   // end of image
  // The array holds zero bytes, so its length is passed; a string built from the pointer alone
  // would stop at the first of them.
  std::string bytes(reinterpret_cast<const char*>(file), sizeof file);
  ASSERT_TRUE(PlatIsJpeg(file, sizeof file));
  ReadResult r = ReadPicture(PlatReadJpeg, bytes);
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.width(), 8);
  EXPECT_EQ(r.height(), 8);
  EXPECT_EQ(r.bytesPerPixel, 4u);
  EXPECT_EQ(r.Pixel(0, 0), 0xFF808080u);
  EXPECT_EQ(r.Pixel(7, 7), 0xFF808080u);
  EXPECT_EQ(r.info.fileType, kPlatPictureTypeJpeg);
  EXPECT_DOUBLE_EQ(r.info.gamma, 1.0);
  EXPECT_FALSE(r.hasMask);
  EXPECT_EQ(r.mode.mode, 0u);
}

TEST(JpegReader, ColourAndGreyPicturesGive32BitWorlds) {
  ReadResult r = ReadPicture(PlatReadJpeg, WriteJpeg(Colours()));
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.width(), 16);
  // The probes at 2 and 13 lie five pixels from the nearest column or row of the next quadrant
  // (the edge is between 7 and 8), which keeps colour bleeding from shared or smoothed chroma out
  // of the comparison.
  ExpectNear(r.Pixel(2, 2), 0xFF0000, "red");
  ExpectNear(r.Pixel(13, 2), 0x00FF00, "green");
  ExpectNear(r.Pixel(2, 13), 0x0000FF, "blue");
  ExpectNear(r.Pixel(13, 13), 0x808080, "grey");

  JpegSpec grey;
  grey.width = 5, grey.height = 3, grey.components = 1;
  // The first row is 40 and the other two are 200. The loop below checks only that the three
  // channels agree and alpha is full, so it does not depend on how the transform rounds.
  for (int i = 0; i < 15; ++i) grey.samples.push_back(uint8_t(i < 5 ? 40 : 200));
  r = ReadPicture(PlatReadJpeg, WriteJpeg(grey));
  ASSERT_EQ(r.error, kPlatErrNone);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint32_t p = r.Pixel(x, y);
      EXPECT_EQ(p & 0xFF, p >> 8 & 0xFF);
      EXPECT_EQ(p & 0xFF, p >> 16 & 0xFF);
      EXPECT_EQ(p >> 24, 0xFFu);
    }
}

TEST(JpegReader, AFileCutInItsScanDecodesToFullSize) {
  std::string file = WriteJpeg(Colours(64));
  // Losing 20 bytes takes away the end-of-image marker and the tail of the coded data. The size
  // comes from the frame header near the start, so it is still known, and the pixel checked is in
  // the first block of the scan.
  ReadResult r = ReadPicture(PlatReadJpeg, file.substr(0, file.size() - 20));
  ASSERT_EQ(r.error, kPlatErrNone);
  EXPECT_EQ(r.width(), 64);
  EXPECT_EQ(r.height(), 64);
  ExpectNear(r.Pixel(2, 2), 0xFF0000, "red before the cut");
}

TEST(JpegReader, DamagedAndUnsupportedFilesAreRefused) {
  std::string good = WriteJpeg(Colours());
  JpegSpec cmyk;
  // Four components at 2 x 2 make the 16 samples.
  cmyk.width = 2, cmyk.height = 2, cmyk.components = 4, cmyk.samples.assign(16, 50);
  std::string cut = good.substr(0, good.find("\xFF\xC0"));  // ends before the frame
  std::string wide = good;
  size_t frame = wide.find("\xFF\xC0");
  // From the marker, the frame holds two marker bytes, two of length, one of precision, two of
  // height and then the width, so the width is at offsets 7 and 8. Writing 0x50 0x00 there gives
  // 20480, above the limit of 16384.
  wide[frame + 7] = char(0x50), wide[frame + 8] = 0;  // width 20480
  struct Case { const char* name; std::string data; };
  const Case cases[] = {
      {"sixteen bytes of a JFIF start", good.substr(0, 16)},
      {"cut before the frame", cut},
      {"CMYK", WriteJpeg(cmyk)},
      {"side above 16384", wide},
      {"not a JPEG", std::string(64, 'x')},
  };
  for (const Case& k : cases) {
    ReadResult r = ReadPicture(PlatReadJpeg, k.data);
    EXPECT_EQ(r.error, kPlatErrBadPicture) << k.name;
    // A refusal must also leave nothing behind: no world, and a file type still at 0.
    EXPECT_FALSE(r.hasWorld) << k.name;
    EXPECT_EQ(r.info.fileType, 0u) << k.name;
  }
  // An empty source is libjpeg's empty-input error.
  EXPECT_EQ(ReadPicture(PlatReadJpeg, "").error, kPlatErrBadPicture);
}

}  // namespace
}  // namespace kqtest

namespace kqtest {
namespace {

// The general decoding path: the reader's world, scanned and converted.
struct Decoded {
  // What a decode left in a PixelBuffer, copied out so that the two paths can be compared after
  // their buffers and worlds are gone.
  int status;
  uint32_t format;
  int32_t width, height;
  std::vector<uint8_t> pixels;
};

Decoded Collect(int status, const PixelBuffer& b) {
  Decoded d{status, b.format, b.width, b.height, {}};
  // A buffer without pixels gives an empty vector. Whole rows of rowBytes are copied, so any
  // padding at the end of a row takes part in the comparison as well.
  if (b.pixels) d.pixels.assign(b.pixels, b.pixels + size_t(b.rowBytes) * size_t(b.height));
  return d;
}

Decoded DecodeThroughWorld(PlatHandle handle) {
  PixelBuffer buffer;
  PlatPort* world = nullptr;
  // When the load fails the buffer has not been touched, so the status returned is that of a fresh
  // PixelBuffer.
  if (PlatLoadPicture(handle, &world, nullptr, nullptr, nullptr) != kPlatErrNone) return Collect(buffer.GetStatus(), buffer);
  // The world has to stay alive until its pixels are stored; it is disposed of only afterwards,
  // and the status is kept across that call.
  const int status = PixelBufferStoreWorld(buffer, world, nullptr);
  PlatDisposeWorld(world);
  return Collect(status, buffer);
}

TEST(JpegReader, DecodingStraightIntoABufferEqualsTheWorldPath) {
  JpegSpec noise;
  noise.width = 37, noise.height = 29;
  uint32_t seed = 7;
  for (int i = 0; i < 37 * 29 * 3; ++i) {
    // A fixed seed makes the noise the same on every run. The product wraps in unsigned
    // arithmetic, and bits 16 to 23 are used because the low bits of such a generator repeat after
    // short periods.
    seed = seed * 1103515245u + 12345u;
    noise.samples.push_back(uint8_t(seed >> 16));
  }
  JpegSpec white = Colours(24);
  // A row is 24 * 3 = 72 bytes, so this starts at row 16 and whitens the last eight. Row 16 is a
  // block boundary too, so no 8 x 8 block mixes white with the colours above.
  for (size_t i = 24 * 3 * 16; i < white.samples.size(); ++i) white.samples[i] = 255;  // white bottom rows
  JpegSpec grey;
  grey.width = 9, grey.height = 7, grey.components = 1;
  // The brightest sample is 62 * 4 = 248, so this picture holds no white.
  for (int i = 0; i < 63; ++i) grey.samples.push_back(uint8_t(i * 4));
  const std::string cut = WriteJpeg(Colours(64));
  struct Case {
    const char* name;
    std::string data;
    uint32_t flags;
    uint32_t format;  // 0: refused
  };
  const Case cases[] = {
      {"noise, chroma subsampled", WriteJpeg(noise), kPictureLoadScanTransparency, 0x43},
      {"white pixels key the picture", WriteJpeg(white), kPictureLoadScanTransparency, 0x63},
      {"without the scan white stays opaque", WriteJpeg(white), 0, 0x43},
      {"grey", WriteJpeg(grey), kPictureLoadScanTransparency, 0x43},
      {"a file cut in its scan", cut.substr(0, cut.size() - 20), kPictureLoadScanTransparency, 0x43},
      {"cut before the frame", cut.substr(0, cut.find("\xFF\xC0")), kPictureLoadScanTransparency, 0},
  };
  const uint32_t savedFlags = gPictureLoadFlags;
  for (const Case& c : cases) {
    gPictureLoadFlags = c.flags;
    PlatHandle handle = PlatAllocHandle(c.data.size());
    ASSERT_NE(handle, nullptr);
    std::memcpy(PlatHandleData(handle), c.data.data(), c.data.size());
    const Decoded general = DecodeThroughWorld(handle);
    // A new buffer for each case, so the state checked after a refusal cannot come from an earlier
    // decode.
    PixelBuffer buffer;
    const Decoded direct = Collect(buffer.DecodePicture(handle), buffer);
    // Only the world path is held against the table; the direct path is then held against the
    // world path, which ties both to the expected format.
    EXPECT_EQ(general.format, c.format) << c.name;
    EXPECT_EQ(direct.status, general.status) << c.name;
    EXPECT_EQ(direct.format, general.format) << c.name;
    EXPECT_EQ(direct.width, general.width) << c.name;
    EXPECT_EQ(direct.height, general.height) << c.name;
    EXPECT_TRUE(direct.pixels == general.pixels) << c.name;
    if (general.status != kPixelStatusOk) {
      EXPECT_EQ(buffer.state, 0u) << c.name << ": a refused file leaves the buffer";
    }
    PlatFreeHandle(handle);
  }
  // The flags are a global: without this, later tests would load with the last case's value.
  gPictureLoadFlags = savedFlags;
}

}  // namespace
}  // namespace kqtest
