// Recognising picture files by their first bytes and dispatching to a reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_world.h"

namespace {

// Copies the bytes into a new handle, which the caller must free with PlatFreeHandle. A failed
// allocation returns null without copying.
PlatHandle HandleOf(const std::string& bytes) {
  PlatHandle h = PlatAllocHandle(bytes.size());
  if (h && !bytes.empty()) std::memcpy(PlatHandleData(h), bytes.data(), bytes.size());
  return h;
}

// Lowest byte first, whatever the machine's own order: 62 becomes 3E 00 00 00.
std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// The fields take 2 + 4 + 4 + 4 = 14 bytes. A total of 14 gives the bare header for a caller to
// extend; a larger one pads with zeros.
std::string BitmapHead(char second, uint32_t size, uint32_t offset, size_t total) {
  std::string s = std::string("B") + second + Le32(size) + Le32(0) + Le32(offset);
  s.resize(total, '\0');
  return s;
}

// A PICT head: 512 zero bytes, the size, a frame of 0,0 to 10,20, a few zero
// bytes and the version-2 opcode.
std::string PictHead(size_t total, int16_t top = 0) {
  std::string s(512, '\0');
  s += std::string("\x00\x10", 2);
  // High byte first, unlike the bitmap fields: a top of -10 is stored as FF F6.
  s += char(top >> 8);
  s += char(top & 0xFF);
  s += std::string("\x00\x00\x00\x0A\x00\x14", 6);
  s += std::string("\x00\x00\x00\x11\x02\xFF", 6);
  s.resize(total, '\0');
  return s;
}

TEST(PictureDispatch, Recognition) {
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t type;
  };
  std::string bothBmpAndPict = PictHead(612);
  // The bitmap head overwrites 14 of the 512 leading zero bytes and leaves the PICT fields behind
  // them intact, so both formats' marks are present and the order of the checks decides.
  std::memcpy(bothBmpAndPict.data(), BitmapHead('M', 100, 54, 14).data(), 14);
  const Case cases[] = {
      {"15 bytes are nothing", BitmapHead('M', 100, 54, 15), 0},
      {"BM with size 55", BitmapHead('M', 55, 54, 16), kPlatPictureTypeBmp},
      {"BM with size 54", BitmapHead('M', 54, 54, 16), 0},
      {"BA with size 40", BitmapHead('A', 40, 54, 16), kPlatPictureTypeBmp},
      {"BA with size 39", BitmapHead('A', 39, 54, 16), 0},
      {"BM with a zero data offset", BitmapHead('M', 100, 0, 16), 0},
      {"GIF89a", std::string("GIF89a") + std::string(10, '\0'), kPlatPictureTypeGif},
      {"GIF87a", std::string("GIF87a") + std::string(10, '\0'), kPlatPictureTypeGif},
      {"JFIF", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(5, '\0'), kPlatPictureTypeJpeg},
      {"Exif is not recognised", std::string("\xFF\xD8\xFF\xE1\x00\x10""Exif\x00", 11) + std::string(5, '\0'), 0},
      {"the PNG prefix", std::string("\x89PNG", 4) + std::string(12, '\0'), kPlatPictureTypePng},
      {"a 612-byte PICT", PictHead(612), kPlatPictureTypePict},
      {"a 600-byte PICT is not offered", PictHead(600), 0},
      {"a PICT frame with a negative top", PictHead(612, -10), 0},
      {"BMP wins over PICT", bothBmpAndPict, kPlatPictureTypeBmp},
  };
  for (const Case& c : cases) {
    PlatHandle h = HandleOf(c.bytes);
    EXPECT_EQ(PlatIdentifyPicture(h), c.type) << c.what;
    PlatFreeHandle(h);
  }
}

TEST(PictureDispatch, LoadingKeepsOutputsClearOnFailure) {
  PlatHandle junk = HandleOf(std::string(700, 'x'));
  // A made-up non-null address, compared but not followed, shows that the loader itself sets the
  // outputs to null when it fails.
  PlatPort* world = reinterpret_cast<PlatPort*>(1);
  PlatPort* mask = reinterpret_cast<PlatPort*>(1);
  PlatTransferMode mode{9, 9};
  PlatPictureInfo info{};
  info.fileType = 77;
  EXPECT_EQ(PlatLoadPicture(junk, &world, &mask, &mode, &info), kPlatErrNotPicture);
  EXPECT_EQ(world, nullptr);
  EXPECT_EQ(mask, nullptr);
  EXPECT_EQ(mode.mode, 0u);
  // The cleared mode has a value of all ones, not zero.
  EXPECT_EQ(mode.value, 0xFFFFFFFFu);
  EXPECT_EQ(info.fileType, 0u);
  PlatFreeHandle(junk);

  // A bitmap header cut after its first 16 bytes is recognised, then refused
  // by its reader.
  PlatHandle cut = HandleOf(BitmapHead('M', 100, 54, 16));
  world = reinterpret_cast<PlatPort*>(1);
  EXPECT_NE(PlatLoadPicture(cut, &world, nullptr, nullptr, nullptr), kPlatErrNone);
  EXPECT_EQ(world, nullptr);
  PlatFreeHandle(cut);

  // Only the first bytes count: the rest of a longer handle is not read.
  std::string bitmap = BitmapHead('M', 62, 54, 14);
  // These fields make a 40-byte header, so the pixels start at 14 + 40 = 54 as the head says. Two
  // 24-bit pixels take 6 bytes, padded to 8, which gives the stated size of 62.
  bitmap += Le32(40) + Le32(2) + Le32(1) + std::string("\x01\x00\x18\x00", 4) + Le32(0) + Le32(8) + Le32(2835) +
            Le32(2835) + Le32(0) + Le32(0) + std::string("\x01\x02\x03\x04\x05\x06\x00\x00", 8);
  PlatHandle good = HandleOf(bitmap);
  ASSERT_EQ(PlatLoadPicture(good, &world, nullptr, nullptr, nullptr), kPlatErrNone);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(PlatWorldOf(world)->bounds.right, 2);
  PlatDisposeWorld(world);
  // Forty bytes end inside the second header, so the same handle that just loaded whole is
  // refused. world still holds the disposed pointer before this call, so the null check below
  // proves it was reset.
  EXPECT_EQ(PlatLoadPicturePrefix(good, 40, &world, nullptr, nullptr, nullptr), kPlatErrBadPicture);
  EXPECT_EQ(world, nullptr);
  PlatFreeHandle(good);
}

}  // namespace
