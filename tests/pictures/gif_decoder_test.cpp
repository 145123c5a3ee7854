// The GIF decoder over plain memory: LZW streams from our own encoder,
// interlacing, transparency and damaged streams.
#include <gtest/gtest.h>

#include <random>

#include "platform/pictures/gif_decoder.h"
#include "tests/pictures/capture_canvas.h"
#include "tests/pictures/picture_builders.h"

namespace kqtest {
namespace {

PlatError Decode(const std::string& file, CaptureCanvas& canvas, PictureFacts* out = nullptr) {
  MemoryPictureInput input(file.data(), uint32_t(file.size()));
  PictureFacts facts;
  PlatError e = DecodeGif(input, canvas, facts);
  if (!e) {
    EXPECT_EQ(facts.fileType, 0x47494666u);
  }
  if (out) *out = facts;
  return e;
}

std::vector<uint32_t> Greys(int n) {
  std::vector<uint32_t> t;
  for (int i = 0; i < n; ++i) t.push_back(uint32_t(i * 255 / (n - 1)) * 0x010101u);
  return t;
}

GifSpec Picture(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels, int codeSize) {
  GifSpec s;
  s.width = width, s.height = height;
  s.global = Greys(1 << codeSize);
  s.minimumCodeSize = uint8_t(codeSize);
  s.data = LzwEncode(pixels, codeSize);
  return s;
}

TEST(GifDecoder, ByteByByteFileOfTwoByTwoPixels) {
  // 2 x 2, global table of black and white, pixels 0 1 / 1 0 with code size 2:
  // clear(4) 0 1 1 in 3 bits, then (two table entries made) 0 end(5) in 4 bits,
  // packed low bits first: 0x44 0x02 0x05.
  const uint8_t file[] = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0x80, 0, 0,
                          0, 0, 0, 255, 255, 255,
                          ',', 0, 0, 0, 0, 2, 0, 2, 0, 0,
                          2, 3, 0x44, 0x02, 0x05, 0, ';'};
  std::string bytes(reinterpret_cast<const char*>(file), sizeof file);
  EXPECT_EQ(LzwEncode({0, 1, 1, 0}, 2), std::string("\x44\x02\x05", 3));
  ASSERT_TRUE(PlatIsGif(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())));
  CaptureCanvas c;
  PictureFacts facts;
  ASSERT_EQ(Decode(bytes, c, &facts), kPlatErrNone);
  EXPECT_EQ(c.bounds(), (PictureBounds{0, 0, 2, 2}));
  EXPECT_EQ(c.IndexRow(0), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(c.IndexRow(1), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(facts.transparentIndex, -1);  // a GIF87a file is opaque
  EXPECT_EQ(c.color(1), (PictureColor{255, 255, 255, 255}));
}

TEST(GifDecoder, RoundTripsThroughTheEncoderAtEveryCodeSize) {
  std::mt19937 random(7);
  for (int codeSize : {2, 4, 8}) {
    // 100 x 100 random pixels fill the 4096-entry table without a clear code.
    std::vector<uint8_t> pixels(100 * 100);
    for (uint8_t& p : pixels) p = uint8_t(random() % (1u << codeSize));
    CaptureCanvas c;
    ASSERT_EQ(Decode(BuildGif(Picture(100, 100, pixels, codeSize)), c), kPlatErrNone) << codeSize;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        ASSERT_EQ(c.Index(x, y), pixels[size_t(y * 100 + x)]) << codeSize << " " << x << "," << y;
  }
  // Long runs exercise the code that is defined by its own use.
  std::vector<uint8_t> flat(64 * 64, 3);
  CaptureCanvas c;
  ASSERT_EQ(Decode(BuildGif(Picture(64, 64, flat, 2)), c), kPlatErrNone);
  EXPECT_EQ(c.Index(63, 63), 3);
}

TEST(GifDecoder, InterlacedRowsGoToTheirPasses) {
  std::vector<uint8_t> pixels(10);
  for (int i = 0; i < 10; ++i) pixels[size_t(i)] = uint8_t(i);
  GifSpec s = Picture(1, 10, pixels, 4);
  s.interlaced = true;
  CaptureCanvas c;
  PictureFacts facts;
  ASSERT_EQ(Decode(BuildGif(s), c, &facts), kPlatErrNone);
  EXPECT_TRUE(facts.interlaced);
  EXPECT_EQ(c.rowOrder, (std::vector<int32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));

  // Short pictures skip the passes that would start past their last row.
  for (uint16_t height = 1; height <= 5; ++height) {
    GifSpec small = Picture(1, height, std::vector<uint8_t>(pixels.begin(), pixels.begin() + height), 4);
    small.interlaced = true;
    CaptureCanvas sc;
    ASSERT_EQ(Decode(BuildGif(small), sc), kPlatErrNone) << height;
    std::vector<int32_t> sorted = sc.rowOrder;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t r = 0; r < height; ++r) EXPECT_EQ(sorted[size_t(r)], r) << height;
  }
}

TEST(GifDecoder, TransparencyByVersionExtensionAndTables) {
  struct Case {
    const char* name;
    const char* version;
    bool global, local, control;
    uint8_t flags;
    int32_t expected;
  };
  const Case cases[] = {
      {"89a global no extension: background", "GIF89a", true, false, false, 0, 5},
      {"87a global no extension: opaque", "GIF87a", true, false, false, 0, -1},
      {"89a extension index", "GIF89a", true, false, true, 1, 9},
      {"89a extension flag clear: background", "GIF89a", true, false, true, 0, 5},
      {"89a local only, flag clear: opaque", "GIF89a", false, true, true, 0, -1},
      {"89a local only, extension index", "GIF89a", false, true, true, 1, 9},
      {"87a extension ignored", "GIF87a", true, false, true, 1, -1},
  };
  for (const Case& k : cases) {
    GifSpec s = Picture(1, 1, {9}, 4);
    s.version = k.version;
    if (!k.global) s.global.clear();
    if (k.local) s.local = Greys(16);
    s.background = 5;
    s.control = k.control, s.controlFlags = k.flags, s.controlIndex = 9;
    CaptureCanvas c;
    PictureFacts facts;
    ASSERT_EQ(Decode(BuildGif(s), c, &facts), kPlatErrNone) << k.name;
    EXPECT_EQ(facts.transparentIndex, k.expected) << k.name;
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(c.color(i).alpha, i == k.expected ? 0 : 255) << k.name << " " << i;
  }
}

TEST(GifDecoder, PlacementTablesAndSkippedExtensions) {
  GifSpec s = Picture(2, 1, {1, 2}, 2);
  s.left = 10, s.top = 20, s.screenWidth = 40, s.screenHeight = 40;
  s.local = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  std::string file = BuildGif(s);
  // A comment extension and a stray byte before the image descriptor.
  size_t descriptor = file.find(',', 13 + 12);
  file.insert(descriptor, std::string("\x21\xFE\x03" "abc" "\x00" "\x07", 8));
  CaptureCanvas c;
  ASSERT_EQ(Decode(file, c), kPlatErrNone);
  EXPECT_EQ(c.bounds(), (PictureBounds{10, 20, 12, 21}));
  EXPECT_EQ(c.IndexedArgb(0, 0), 0xFF445566u);  // the local table wins
  EXPECT_EQ(c.IndexedArgb(1, 0), 0xFF778899u);
}

TEST(GifDecoder, StreamsWithoutClearCodeAndWithEarlyEnd) {
  // No leading clear code: the first code has no previous code.
  GifSpec s = Picture(3, 2, {1, 1, 2, 1, 1, 2}, 2);
  s.data = LzwEncode({1, 1, 2, 1, 1, 2}, 2, false);
  CaptureCanvas c;
  ASSERT_EQ(Decode(BuildGif(s), c), kPlatErrNone);
  EXPECT_EQ(c.IndexRow(0), (std::vector<uint8_t>{1, 1, 2}));
  EXPECT_EQ(c.IndexRow(1), (std::vector<uint8_t>{1, 1, 2}));

  // An end code after a row and a half: the part-filled row keeps the bytes
  // of the row before in its end, later rows stay 0.
  GifSpec early = Picture(3, 4, {1, 2, 3, 3, 2}, 2);
  CaptureCanvas e;
  ASSERT_EQ(Decode(BuildGif(early), e), kPlatErrNone);
  EXPECT_EQ(e.IndexRow(1), (std::vector<uint8_t>{3, 2, 3}));
  EXPECT_EQ(e.IndexRow(2), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(e.IndexRow(3), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(GifDecoder, DamagedFilesAreRefused) {
  GifSpec good = Picture(4, 4, std::vector<uint8_t>(16, 1), 2);
  auto with = [&](auto change) {
    GifSpec s = good;
    change(s);
    return BuildGif(s);
  };
  std::string goodFile = BuildGif(good);
  struct Case { const char* name; std::string file; PlatError expected; };
  const Case cases[] = {
      {"wrong signature", "GIF88a" + goodFile.substr(6), kPlatErrNotPicture},
      {"no colour table", with([](GifSpec& s) { s.global.clear(); }), kPlatErrNotPicture},
      {"code size 1", with([](GifSpec& s) { s.minimumCodeSize = 1; }), kPlatErrNotPicture},
      {"code size 10", with([](GifSpec& s) { s.minimumCodeSize = 10; }), kPlatErrNotPicture},
      {"code above the next free code",
       with([](GifSpec& s) { s.data = PackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}}); }),
       kPlatErrNotPicture},
      {"sub-blocks end before the end code",
       with([](GifSpec& s) { s.data = PackCodes({{4, 3}, {1, 3}, {1, 3}}); }), kPlatErrBadPicture},
      {"data cut inside a sub-block", goodFile.substr(0, goodFile.size() - 4), kPlatErrBadPicture},
      {"no image descriptor", goodFile.substr(0, 13 + 12), kPlatErrBadPicture},
      {"more rows than the height",
       with([](GifSpec& s) { s.data = LzwEncode(std::vector<uint8_t>(20, 1), 2); }),
       kPlatErrBadPicture},
      {"zero width", with([](GifSpec& s) { s.width = 0; }), kPlatErrBadPicture},
      {"side above 16384", with([](GifSpec& s) { s.width = 20000; }), kPlatErrBadPicture},
      {"cut colour table", goodFile.substr(0, 15), kPlatErrBadPicture},
  };
  for (const Case& k : cases) {
    CaptureCanvas c;
    EXPECT_EQ(Decode(k.file, c), k.expected) << k.name;
  }
}

// The codes of a stream of one colour at the deepest compression a 4096-entry
// table allows: after the first pixel, code k names k - 4 pixels (each is the
// entry the code itself defines), then `repeats` codes of the longest entry.
std::vector<std::pair<uint32_t, int>> FlattestCodes(int codeCount, int repeats) {
  std::vector<std::pair<uint32_t, int>> codes = {{4, 3}, {1, 3}};
  int size = 3;
  uint32_t next = 6;
  for (int i = 0; i < codeCount; ++i) {
    codes.push_back({next, size});
    if (++next >= (1u << size) && size < 12) ++size;
  }
  for (int i = 0; i < repeats; ++i) codes.push_back({4095, 12});
  codes.push_back({5, size});
  return codes;
}

TEST(GifDecoder, FramesTheirDataCannotFillAreRefusedBeforeTheirWorld) {
  // A file of a hundred-odd bytes that claims 5397 x 5397 pixels: its codes hold a
  // few thousand of them, so no world of 29 megapixels is made for it.
  GifSpec tiny = Picture(5397, 5397, {}, 2);
  tiny.data = PackCodes(FlattestCodes(90, 0));
  std::string file = BuildGif(tiny);
  EXPECT_LT(file.size(), 200u);
  CaptureCanvas refused;
  EXPECT_EQ(Decode(file, refused), kPlatErrBadPicture);
  EXPECT_EQ(refused.makes, 0);

  // The most compressed picture the format can hold is still read whole: the
  // whole table (4090 codes, 2046 rows of 4091 pixels), then one row a code.
  GifSpec flat = Picture(4091, 4092, {}, 2);
  flat.data = PackCodes(FlattestCodes(4090, 2046));
  CaptureCanvas c;
  ASSERT_EQ(Decode(BuildGif(flat), c), kPlatErrNone);
  EXPECT_EQ(c.rowOrder.size(), 4092u);
  EXPECT_EQ(c.Index(0, 0), 1);
  EXPECT_EQ(c.Index(4090, 4091), 1);
}

TEST(GifDecoder, ChainsOfDamagedCodesEnd) {
  // Codes far above the table, again and again, never hang or overrun.
  std::vector<std::pair<uint32_t, int>> codes = {{1, 3}};
  for (int i = 0; i < 2000; ++i) codes.push_back({7, 3});
  codes.push_back({5, 3});
  GifSpec s = Picture(64, 64, {}, 2);
  s.data = PackCodes(codes);
  CaptureCanvas c;
  PlatError e = Decode(BuildGif(s), c);
  EXPECT_TRUE(e == kPlatErrNotPicture || e == kPlatErrBadPicture) << e;
}

}  // namespace
}  // namespace kqtest
