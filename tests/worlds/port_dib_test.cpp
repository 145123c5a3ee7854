// Ports, device contexts, DIB buffers and window worlds in their form over
// our own memory, with the host's client rectangles played by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/graphics/plat_dib_buffer.h"
#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_world.h"
#include "tests/worlds/world_helpers.h"

namespace {

// Plays the host's windows: a key is an existing window with its client area, and a missing key is
// a window the host does not know. Tests resize or close a window by changing this map.
std::map<PlatWindowId, PlatRect> gClients;

// Returns false for an unknown window and leaves the caller's rectangle untouched.
bool FakeClientRect(PlatWindowId window, PlatRect* client) {
  auto it = gClients.find(window);
  if (it == gClients.end()) return false;
  *client = it->second;
  return true;
}

class WindowWorlds : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on graphics that
    // were not initialised.
    ASSERT_EQ(PlatInitGraphics(), kPlatErrNone);
    // Window 7, 64 wide and 48 high, is the one window that exists at the start of each test.
    gClients = {{7, PlatRect{0, 0, 64, 48}}};
    PlatSetClientRectProc(FakeClientRect);
  }
  // Removes the fake so that tests outside this fixture do not ask the map about windows.
  void TearDown() override { PlatSetClientRectProc(nullptr); }
};

// The out pointers passed to PlatNewPort choose the parts of the port: the parts not asked for
// stay null, and asking for none gives no port at all.
TEST(Ports, VariantsAndLinks) {
  PlatPortState* state = nullptr;
  PlatPrintJob* job = nullptr;
  PlatWorld* world = nullptr;
  PlatPort* worldOnly = PlatNewPort(nullptr, nullptr, &world);
  ASSERT_NE(worldOnly, nullptr);
  EXPECT_EQ(worldOnly->state, nullptr);
  EXPECT_EQ(worldOnly->printJob, nullptr);
  EXPECT_EQ(worldOnly->stateSelf, nullptr);
  // The links run both ways: the port has a field that points to itself, and the world's owner
  // record holds the port and the address of that field.
  EXPECT_EQ(worldOnly->worldSelf, worldOnly);
  EXPECT_EQ(world->owner.port, worldOnly);
  EXPECT_EQ(world->owner.headLink, &worldOnly->worldSelf);
  EXPECT_EQ(PlatGetMaskWorld(nullptr), nullptr);
  EXPECT_EQ(PlatDisposePort(worldOnly), kPlatErrNone);

  PlatPort* printing = PlatNewPort(&state, &job, nullptr);
  ASSERT_NE(printing, nullptr);
  EXPECT_EQ(printing->printJob, job);
  EXPECT_EQ(job->owner.port, printing);
  // A new state belongs to no window until a context is attached to it.
  EXPECT_EQ(state->window, kPlatNoWindow);
  EXPECT_EQ(PlatDisposePort(printing), kPlatErrNone);
  EXPECT_EQ(PlatNewPort(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowWorlds, AttachingContexts) {
  PlatPortState* state = nullptr;
  PlatPort* port = PlatNewPort(&state, nullptr, nullptr);
  ASSERT_NE(port, nullptr);
  // By window: the context is fetched, and released at detach.
  ASSERT_EQ(PlatAttachPortDC(state, 7, nullptr, true), kPlatErrNone);
  EXPECT_EQ(state->window, 7);
  // Attaching saves the state of the context, which detaching later restores; the end of this test
  // depends on it.
  EXPECT_EQ(state->saved, 1);
  EXPECT_TRUE(PlatPointInRegion(state->clipRegion, -1000000000, -1000000000))
      << "no clip region reads as the whole coordinate range";
  EXPECT_TRUE(PlatPointInRegion(state->clipRegion, 1000000000, 1000000000));
  PlatRect box;
  // Detaching clears both the context and the clip region, so neither may be read from the state
  // afterwards.
  PlatDetachPortDC(state);
  EXPECT_EQ(state->dc, nullptr);
  EXPECT_EQ(state->clipRegion, nullptr);
  EXPECT_EQ(PlatAttachPortDC(state, 99, nullptr, false), kPlatErrGraphics) << "a window the host does not know";

  // A given context is kept by its caller; a clip region set on it is read.
  PlatDC* memory = PlatCreateCompatibleDC(nullptr);
  ASSERT_NE(memory, nullptr);
  const PlatRect clip{1, 2, 3, 4};
  PlatRegion* region = PlatNewRectRegion(&clip);
  PlatSelectClipRegion(memory, region);
  // The caller's region is deleted as soon as it is selected, and the clip is still read at
  // attach, so the context must not depend on the caller's region.
  PlatDeleteRegion(region);
  ASSERT_EQ(PlatAttachPortDC(state, kPlatNoWindow, memory, true), kPlatErrNone);
  EXPECT_EQ(state->window, kPlatNoWindow);
  PlatGetRegionBox(state->clipRegion, &box);
  EXPECT_TRUE(PlatRectsEqual(&box, &clip));
  // Removes the clip while the context is attached, so the region found after disposal can only
  // come from the state restored at detach.
  PlatSelectClipRegion(memory, nullptr);
  EXPECT_EQ(PlatDisposePort(port), kPlatErrNone);
  ASSERT_NE(memory->clip, nullptr) << "detaching restored the state saved at attach";
  // The context was supplied by the test and outlives the port, so the test deletes it after the
  // port is gone.
  PlatDeleteDC(memory);
}

TEST_F(WindowWorlds, BuffersDescribeTheirFormats) {
  struct Case {
    PlatPixelFormat format;
    uint32_t compression;
    // Red, green and blue masks, compared just for formats stored as bit fields.
    uint32_t masks[3];
  };
  // Only the two 4-4-4-4 formats need explicit masks. 0x4444 has red in bits 8 to 11, hence 0xF00,
  // while 0x80004444 has its colours one nibble higher, hence 0xF000.
  const Case cases[] = {
      {0x565, kPlatCompressionRgb, {0, 0, 0}},
      {16, kPlatCompressionRgb, {0, 0, 0}},
      {0x555, kPlatCompressionRgb, {0, 0, 0}},
      {0x4444, kPlatCompressionBitFields, {0xF00, 0xF0, 0xF}},
      {0x80004444, kPlatCompressionBitFields, {0xF000, 0xF00, 0xF0}},
      {24, kPlatCompressionRgb, {0, 0, 0}},
      {0x888, kPlatCompressionRgb, {0, 0, 0}},
      {32, kPlatCompressionRgb, {0, 0, 0}},
      {0x80008888, kPlatCompressionRgb, {0, 0, 0}},
  };
  const PlatRect rect{0, 0, 3, 2};
  for (const Case& c : cases) {
    PlatDIBBuffer* buffer = PlatNewDIBBuffer(nullptr, &rect, c.format, nullptr, false);
    ASSERT_NE(buffer, nullptr) << std::hex << c.format;
    EXPECT_EQ(buffer->header.compression, c.compression) << std::hex << c.format;
    // In a DIB header a negative height means that the rows run from top to bottom, so two rows
    // are written as -2.
    EXPECT_EQ(buffer->header.height, -2);
    if (c.compression == kPlatCompressionBitFields) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(buffer->masks[i], c.masks[i]) << std::hex << c.format;
    }
    // No device context was given here, and syncing must still succeed.
    EXPECT_EQ(PlatSyncDIBBuffer(buffer, true), kPlatErrNone);
    PlatDisposeDIBBuffer(buffer);
  }
  PlatDIBBuffer* indexed = PlatNewDIBBuffer(nullptr, &rect, 8, nullptr, false);
  ASSERT_NE(indexed, nullptr);
  EXPECT_EQ(indexed->colors[0].red, 0xFF) << "the standard palette";
  EXPECT_EQ(indexed->colors[215].red, 0xEE);
  EXPECT_EQ(indexed->colors[215].green, 0);
  PlatDisposeDIBBuffer(indexed);

  PlatBitmapInfoHeader header{};
  // The same masks are used twice. With bit fields they decide the format, 0x888; with plain RGB
  // they are ignored and the bit count alone gives 32.
  header.bitCount = 32;
  header.compression = kPlatCompressionBitFields;
  const uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  EXPECT_EQ(PlatPixelFormatOfBitmapInfo(&header, masks), 0x888u);
  header.compression = kPlatCompressionRgb;
  EXPECT_EQ(PlatPixelFormatOfBitmapInfo(&header, masks), 32u);
  header.bitCount = 8;
  EXPECT_EQ(PlatPixelFormatOfBitmapInfo(&header, masks), 8u);

  PlatColorQuad quads[256];
  uint32_t count = 0;
  PlatColorTableToQuads(quads, &count, &gPlatStandardPalette);
  EXPECT_EQ(count, 256u);
  // Starts out zeroed, so any part of the table that the way back through the quads does not
  // restore shows up in the comparison of the whole struct.
  PlatColorTable back{};
  PlatQuadsToColorTable(&back, quads, count);
  EXPECT_EQ(std::memcmp(&back, &gPlatStandardPalette, sizeof(back)), 0);
}

// A buffer with a device bitmap takes one of two forms: a section, where both share one block of
// pixels, or two separate copies that agree only after a sync.
TEST_F(WindowWorlds, DeviceBitmapsKeepTwoCopiesInStep) {
  PlatDC* screen = PlatGetDC(7);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(PlatPixelFormatOfDC(screen), 32u);
  const PlatRect rect{0, 0, 2, 2};
  PlatDIBBuffer* section = PlatNewDIBBuffer(screen, &rect, 32, nullptr, true);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->isSection, 1);
  EXPECT_EQ(section->bitmap->bits, section->bits) << "a section shares its pixels";
  PlatDisposeDIBBuffer(section);
  // The same request as above but in a bit-field format, which gives separate copies and not a
  // section.
  PlatDIBBuffer* device = PlatNewDIBBuffer(screen, &rect, 0x4444, nullptr, true);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->isSection, 0);
  // The write reaches the buffer's own copy alone; the bitmap still reads 0 until the sync.
  device->bits[0] = 42;
  EXPECT_EQ(device->bitmap->bits[0], 0);
  // True copies from the buffer to the bitmap, and false, used below, copies from the bitmap back
  // to the buffer. The wrong direction would overwrite the newer pixels.
  EXPECT_EQ(PlatSyncDIBBuffer(device, true), kPlatErrNone);
  EXPECT_EQ(device->bitmap->bits[0], 42);
  device->bitmap->bits[1] = 9;
  EXPECT_EQ(PlatSyncDIBBuffer(device, false), kPlatErrNone);
  EXPECT_EQ(device->bits[1], 9);
  PlatDisposeDIBBuffer(device);
  PlatDIBBuffer* plain = PlatNewDIBBuffer(screen, &rect, 0x4444, nullptr, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->memoryDC, nullptr) << "bit fields without a device bitmap: plain memory";
  PlatDisposeDIBBuffer(plain);
  EXPECT_EQ(PlatNewDIBBuffer(screen, &rect, 8, nullptr, true), nullptr) << "a window has no DIB colour table";
  // Released last, because the buffers above are made for this context.
  PlatReleaseDC(screen);
}

// A window world checks the client area at each lock and is rebuilt when the size has changed.
// Addresses and contexts taken before a lock may therefore be out of date after it.
TEST_F(WindowWorlds, FollowTheClientArea) {
  // Without a rectangle the world covers the whole client area, here 64 by 48.
  PlatPort* port = PlatNewWindowWorldForRect(7, nullptr);
  ASSERT_NE(port, nullptr);
  PlatWorld* world = PlatWorldOf(port);
  EXPECT_EQ(world->flags & kPlatWorldIsWindow, kPlatWorldIsWindow);
  EXPECT_EQ(world->bitsPerPixel, 32u);
  EXPECT_EQ(world->bounds.right, 64);
  EXPECT_EQ(world->colorSeed, 0x888u);
  ASSERT_NE(PlatPortStateOf(port)->dc, nullptr);
  // Port and world share one context; the same is checked again after the rebuild, when both must
  // have been updated.
  EXPECT_EQ(PlatPortStateOf(port)->dc, world->memoryDC);

  // Set to true first, so that the false expected below has to be written by the lock itself.
  bool changed = true;
  PlatPixelMapInfo info;
  ASSERT_EQ(PlatLockWorldPixels(port, nullptr, &info, &changed), kPlatErrNone);
  EXPECT_FALSE(changed);
  EXPECT_EQ(info.drawingPort, port);
  EXPECT_EQ(info.dc, world->memoryDC);
  // A mark in the pixels: finding 5 again after the next lock proves that the world was not
  // rebuilt.
  info.baseAddress[0] = 5;
  PlatUnlockWorldPixels(port, nullptr);

  gClients[7] = PlatRect{0, 0, 0, 0};  // minimised: the old world stays
  ASSERT_EQ(PlatLockWorldPixels(port, nullptr, &info, &changed), kPlatErrNone);
  EXPECT_FALSE(changed);
  EXPECT_EQ(info.baseAddress[0], 5);
  PlatUnlockWorldPixels(port, nullptr);

  gClients[7] = PlatRect{0, 0, 100, 30};
  ASSERT_EQ(PlatLockWorldPixels(port, nullptr, &info, &changed), kPlatErrNone);
  EXPECT_TRUE(changed);
  EXPECT_EQ(info.bounds.right, 100);
  EXPECT_EQ(info.bounds.bottom, 30);
  // 100 pixels of 4 bytes make rows of 400 bytes, so the new world has the new width in memory
  // too.
  EXPECT_EQ(info.rowBytes, 400u);
  EXPECT_EQ(PlatWorldOf(port)->memoryDC, PlatPortStateOf(port)->dc);
  EXPECT_EQ(PlatGetPortDC(port), PlatPortStateOf(port)->dc);
  PlatUnlockWorldPixels(port, nullptr);

  gClients.erase(7);
  // A failed lock is not paired with an unlock, and the world can still be disposed of although
  // its window is gone.
  EXPECT_EQ(PlatLockWorldPixels(port, nullptr, &info, &changed), kPlatErrGraphics) << "the window is gone";
  EXPECT_EQ(PlatDisposeWorld(port), kPlatErrNone);
  EXPECT_EQ(PlatNewWindowWorldForRect(7, nullptr), nullptr);
}

}  // namespace
