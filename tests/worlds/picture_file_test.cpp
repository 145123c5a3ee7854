// Loading picture files by name: the extension trial, the refusal of paths
// that leave their folder, and decoding through the platform's readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/files/plat_files.h"
#include "presentation/graphics/picture_loading.h"
#include "tests/fixtures/test_paths.h"

namespace {

void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }

// A 2x1 24-bit bitmap file, written from the layout: blue-green-red pixels
// (1, 2, 3) and (4, 5, 6), bottom-up rows padded to 4 bytes.
std::string TinyBitmap() {
  std::string s = "BM";
  Put32(s, 62);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, 2);
  Put32(s, 1);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, 8);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  s += std::string("\x01\x02\x03\x04\x05\x06\x00\x00", 8);
  return s;
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PlatInitFiles(), kPlatErrNone); }
  kqtest::TempDir dir;
};

TEST_F(PictureFiles, ExtensionTrial) {
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("hero.gif"), TinyBitmap()));
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("door.jbmp"), TinyBitmap()));
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("sub/pic.pct"), TinyBitmap()));
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {
      {dir.Join("hero"), kPixelStatusOk},        // hero, hero.png, then hero.gif
      {dir.Join("hero.gif"), kPixelStatusOk},
      {dir.Join("hero.bmp"), kPixelStatusOk},    // the last three letters replaced in turn
      {dir.Join("door.jpeg"), kPixelStatusOk},   // "j" + "bmp": four letters are never replaced whole
      {dir.Join("sub/pic"), kPixelStatusOk},
      {dir.Join("nothing"), kPixelStatusNoFile},
      {dir.Join("sub/../hero.gif"), kPixelStatusNoFile},  // a ".." segment is refused, though the file exists
      {dir.Join("./hero.gif"), kPixelStatusNoFile},
      {"ab", kPixelStatusNoFile},                // shorter than three characters: nothing replaced
      {"", kPixelStatusNoFile},
  };
  for (const Case& c : cases) {
    PixelBuffer buffer;
    EXPECT_EQ(PixelBufferLoadFile(buffer, c.path), c.status) << c.path;
    if (c.status == kPixelStatusOk) {
      EXPECT_EQ(buffer.format, kPixelFormatOpaque24) << c.path;
      ASSERT_EQ(buffer.width, 2);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.pixels), 6), std::string("\x01\x02\x03\x04\x05\x06", 6));
    } else {
      EXPECT_EQ(buffer.state, 0u) << c.path;
    }
  }
  int status = 0;
  PixelBuffer* picture = LoadPictureFile(dir.Join("hero"), &status);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(status, kPixelStatusOk);
  delete picture;
  EXPECT_EQ(LoadPictureFile(dir.Join("missing"), &status), nullptr);
  EXPECT_EQ(status, kPixelStatusNoFile);
}

// A file's size alone may not claim the memory: one above the cap is refused
// before it is read, as a file that cannot be read is; one at the cap loads.
TEST_F(PictureFiles, AFileAboveTheCapIsRefusedUnread) {
  struct Case {
    uint64_t size;
    int status;
  };
  const Case cases[] = {
      {kMaxPictureFileBytes, kPixelStatusOk},
      {uint64_t{kMaxPictureFileBytes} + 1, kPixelStatusNoFile},
      {uint64_t{2} << 30, kPixelStatusNoFile},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Join("grown.bmp");
    ASSERT_TRUE(kqtest::WriteFileBytes(path, TinyBitmap()));
    // The rest is a hole: it takes no disk.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0);
    PixelBuffer buffer;
    EXPECT_EQ(PixelBufferLoadFile(buffer, path), c.status) << c.size;
  }
}

TEST_F(PictureFiles, MemoryAndDamagedFiles) {
  const std::string bitmap = TinyBitmap();
  int status = -5;
  PixelBuffer* picture = LoadPictureFromMemory(bitmap.data(), bitmap.size(), &status);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(status, kPixelStatusOk);
  EXPECT_EQ(picture->pixels[3], 4);
  delete picture;

  // A cut file gives no picture, though the kept scratch buffer still holds
  // the whole earlier file behind it; a file that claims a huge size gives no
  // picture and leaves the buffer as it was.
  std::string cut = bitmap.substr(0, 40);
  EXPECT_EQ(LoadPictureFromMemory(cut.data(), cut.size(), &status), nullptr);
  std::string huge = bitmap;
  huge[18] = '\xFF';
  huge[19] = '\xFF';
  huge[20] = '\x00';
  PixelBuffer buffer;
  ASSERT_EQ(buffer.Allocate(3, 3, kPixelFormatAlpha32), kPixelStatusOk);
  ASSERT_NE(ReserveScratchBuffer(uint32_t(huge.size())), nullptr);
  std::memcpy(PlatHandleData(gScratchBuffer), huge.data(), huge.size());
  PixelBufferLoadFromScratchBuffer(buffer);
  EXPECT_EQ(buffer.width, 3);
  EXPECT_EQ(buffer.format, kPixelFormatAlpha32);
  FreeScratchBuffer();
}

}  // namespace

namespace {

// The fuzz seeds are tiny real pictures of every format; decoding each gives
// the format its transparency calls for.
TEST(PictureSeeds, DecodeToTheirFormats) {
  struct Case {
    const char* file;
    uint32_t format;
  };
  const Case cases[] = {
      {"rgba_partial.png", kPixelFormatAlpha32}, {"rgb_opaque.png", kPixelFormatOpaque24},
      {"palette_trns.png", kPixelFormatKeyed24}, {"grey_2bit.png", kPixelFormatKeyed24},  // its palette holds white
      {"white_key.bmp", kPixelFormatOpaque24},   {"indexed.bmp", kPixelFormatOpaque24},
      {"transparent.gif", kPixelFormatKeyed24},  {"small.jpg", kPixelFormatOpaque24},
      {"empty_v2.pct", kPixelFormatKeyed24},     // no bits: a white picture
  };
  for (const Case& c : cases) {
    const std::string bytes = kqtest::ReadFileBytes(kqtest::SourceDir() + "/fuzz/corpus/decode_picture/" + c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    int status = -9;
    PixelBuffer* picture = LoadPictureFromMemory(bytes.data(), bytes.size(), &status);
    ASSERT_NE(picture, nullptr) << c.file << " status " << status;
    EXPECT_EQ(picture->format, c.format) << c.file;
    if (std::string(c.file) == "rgba_partial.png") {
      const uint8_t expected[16] = {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0, 255, 255, 255, 255};
      EXPECT_EQ(std::memcmp(picture->pixels, expected, 16), 0);
    }
    if (std::string(c.file) == "transparent.gif") {
      EXPECT_EQ(picture->pixels[0], 255);
    }
    delete picture;
  }
  FreeScratchBuffer();
}

}  // namespace
