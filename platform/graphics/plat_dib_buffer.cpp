/*
 * Creates, synchronises and frees the pixel buffers behind worlds, and converts between pixel
 * formats, bitmap descriptions and colour tables. PlatNewDIBBuffer checks the format and size,
 * fills in the header and colours, allocates the pixels and then, given a context, may attach a
 * bitmap through a memory context. The buffer owns its pixels in each case. A section needs no
 * synchronising, whereas a separate device bitmap has to be copied with PlatSyncDIBBuffer whenever
 * one side has changed and the other is to be used.
 */
#include "platform/graphics/plat_dib_buffer.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_pixel_format.h"
#include "platform/graphics/plat_world.h"

namespace {

// Also takes half-built buffers, since members not yet set are null. The saved bitmap is the
// memory context's own stock bitmap, which PlatDeleteDC frees, so it is not deleted here.
void FreeBuffer(PlatDIBBuffer* buffer) {
  if (buffer->memoryDC) {
    if (buffer->savedBitmap) PlatSelectBitmap(buffer->memoryDC, buffer->savedBitmap);
    PlatDeleteDC(buffer->memoryDC);
  }
  PlatDeleteBitmap(buffer->bitmap);
  // A section's bitmap record only borrows the pixels; they are the buffer's.
  std::free(buffer->bits);
  std::memset(buffer, 0, sizeof(*buffer));
  std::free(buffer);
}

}  // namespace

uint32_t PlatDIBRowBytes(const PlatDIBBuffer* buffer) {
  return PlatPaddedRowBytes(buffer->header.width, buffer->header.bitCount);
}

int32_t PlatDIBHeight(const PlatDIBBuffer* buffer) {
  return buffer->header.height < 0 ? -buffer->header.height : buffer->header.height;
}

PlatDIBBuffer* PlatNewDIBBuffer(PlatDC* dc, const PlatRect* rect, PlatPixelFormat format,
                                const PlatColorQuad* colors, bool allowCompatibleBitmap) {
  if (!rect) return nullptr;
  uint8_t sizes[4], shifts[4], masks[4];
  const int32_t bytes = PlatDecodePixelFormat(format, sizes, shifts, masks, nullptr);
  if (bytes < 0) return nullptr;
  // Widened to 64 bits before subtracting, because extreme edges overflow 32 bits: right
  // 2147483647 and left -1 give 2147483648.
  const int64_t width = int64_t(rect->right) - rect->left;
  const int64_t height = int64_t(rect->bottom) - rect->top;
  if (!PlatPictureSizeAllowed(width, height)) return nullptr;
  const uint32_t bits = uint32_t(bytes) * 8;

  auto* buffer = static_cast<PlatDIBBuffer*>(std::calloc(1, sizeof(PlatDIBBuffer)));
  if (!buffer) return nullptr;
  PlatBitmapInfoHeader& h = buffer->header;
  h.size = 40;
  h.width = int32_t(width);
  h.height = -int32_t(height);
  h.planes = 1;
  h.bitCount = uint16_t(bits);
  h.compression = kPlatCompressionRgb;
  // Index 0 of the decoded arrays is alpha and 1 to 3 are red, green and blue. A 16-bit format
  // with 4-bit channels fails this test and gets bit fields, its red mask being 15 moved up by the
  // red shift; 5-5-5 and 5-6-5 keep plain RGB compression.
  const bool rgb555or565 = sizes[1] == 5 && sizes[3] == 5 && (sizes[2] == 5 || sizes[2] == 6);
  const bool rgb888 = sizes[1] == 8 && sizes[2] == 8 && sizes[3] == 8;
  if ((bits == 16 && !rgb555or565) || (bits == 32 && !rgb888)) {
    h.compression = kPlatCompressionBitFields;
    for (int c = 0; c < 3; ++c) buffer->masks[c] = uint32_t(masks[c + 1]) << shifts[c + 1];
  }

  if (bits <= 8) {
    // A context takes precedence over the colors argument and must supply a table itself: a window
    // context, or a memory context still on its stock bitmap, returns 0 entries and the buffer is
    // refused.
    if (dc) {
      if (PlatGetDIBColorTable(dc, buffer->colors, 256) == 0) {
        FreeBuffer(buffer);
        return nullptr;
      }
    } else if (!colors) {
      PlatColorTableToQuads(buffer->colors, nullptr, &gPlatStandardPalette);
    } else {
      // At 8 bits this reads 256 entries, 1024 bytes, so the caller's array must be that long.
      std::memcpy(buffer->colors, colors, sizeof(PlatColorQuad) * (size_t(1) << bits));
    }
  }

  const uint32_t rowBytes = PlatPaddedRowBytes(width, bits);
  buffer->bits = static_cast<uint8_t*>(std::calloc(size_t(rowBytes) * size_t(height), 1));
  if (!buffer->bits) {
    FreeBuffer(buffer);
    return nullptr;
  }
  // Formats with bit fields never become sections. They fall through to a device bitmap if the
  // caller allows one, and otherwise stay plain memory even with a context.
  if (dc && (PlatHasDIBSections() && h.compression == kPlatCompressionRgb)) {
    buffer->memoryDC = PlatCreateCompatibleDC(dc);
    buffer->bitmap = PlatNewSectionBitmap(buffer->bits, h.width, int32_t(height), bits, rowBytes);
    // Both objects are attempted before the check; FreeBuffer cleans up whichever one was made.
    if (!buffer->memoryDC || !buffer->bitmap) {
      FreeBuffer(buffer);
      return nullptr;
    }
    if (bits <= 8) {
      // Without this count PlatGetDIBColorTable would report no colours for the context, and an
      // indexed buffer could not be made from it.
      buffer->bitmap->colorCount = 256;
      std::memcpy(buffer->bitmap->colors, buffer->colors, sizeof(buffer->colors));
    }
    buffer->savedBitmap = PlatSelectBitmap(buffer->memoryDC, buffer->bitmap);
    buffer->isSection = 1;
  } else if (dc && allowCompatibleBitmap) {
    // The device bitmap keeps its copy in the buffer's own layout, so keeping
    // the two in step is a copy of rows.
    buffer->memoryDC = PlatCreateCompatibleDC(dc);
    buffer->bitmap = PlatNewBitmap(h.width, int32_t(height), bits);
    if (!buffer->memoryDC || !buffer->bitmap) {
      FreeBuffer(buffer);
      return nullptr;
    }
    buffer->savedBitmap = PlatSelectBitmap(buffer->memoryDC, buffer->bitmap);
  }
  return buffer;
}

void PlatDisposeDIBBuffer(PlatDIBBuffer* buffer) {
  if (buffer) FreeBuffer(buffer);
}

PlatError PlatSyncDIBBuffer(PlatDIBBuffer* buffer, bool toGdi) {
  if (!buffer || !buffer->memoryDC || buffer->isSection || !buffer->bitmap) return kPlatErrNone;
  PlatBitmap* bitmap = buffer->bitmap;
  const uint32_t rowBytes = PlatDIBRowBytes(buffer);
  const int32_t height = PlatDIBHeight(buffer);
  // The whole block is copied in one go, which is right only while both sides have the same row
  // size and height. For 100 by 50 pixels at 32 bits that is 400 bytes times 50 rows, or 20000
  // bytes.
  if (bitmap->rowBytes != rowBytes || bitmap->height != height) return kPlatErrGraphics;
  const size_t bytes = size_t(rowBytes) * size_t(height);
  if (toGdi) std::memcpy(bitmap->bits, buffer->bits, bytes);
  else std::memcpy(buffer->bits, bitmap->bits, bytes);
  return kPlatErrNone;
}

PlatPixelFormat PlatPixelFormatOfBitmapInfo(const PlatBitmapInfoHeader* header, const uint32_t masks[3]) {
  if (!header) return 0;
  const uint32_t bits = header->bitCount;
  if ((bits == 16 || bits == 32) && header->compression == kPlatCompressionBitFields && masks) {
    // Each count fills one hexadecimal digit: masks 0xF800, 0x07E0 and 0x001F have 5, 6 and 5 bits
    // set and give 0x565.
    return uint32_t(std::popcount(masks[0])) << 8 | uint32_t(std::popcount(masks[1])) << 4 |
           uint32_t(std::popcount(masks[2]));
  }
  return bits;
}

PlatPixelFormat PlatPixelFormatOfDC(const PlatDC* dc) {
  if (!dc) return 0;
  // A context's bitmaps are described without bit fields: the format is the
  // device's bit count.
  PlatBitmapInfoHeader header{};
  header.size = 40;
  header.width = 1;
  header.height = 1;
  header.planes = 1;
  header.bitCount = uint16_t(PlatGetDeviceBitsPerPixel(dc));
  header.compression = kPlatCompressionRgb;
  return PlatPixelFormatOfBitmapInfo(&header, nullptr);
}

void PlatColorTableToQuads(PlatColorQuad* quads, uint32_t* outCount, const PlatColorTable* table) {
  // Capped at the 256 entries a buffer holds. Quads beyond the count are left untouched, so
  // callers wanting them cleared must do so first.
  const uint32_t count = table->count > 256 ? 256 : table->count;
  for (uint32_t i = 0; i < count; ++i) {
    const PlatColor& c = table->entries[i];
    quads[i] = PlatColorQuad{c.blue, c.green, c.red, 0};
  }
  if (outCount) *outCount = count;
}

void PlatQuadsToColorTable(PlatColorTable* table, const PlatColorQuad* quads, uint32_t count) {
  if (count > 256) count = 256;
  table->count = count;
  // The reserved byte is ignored and each entry becomes opaque, so alpha does not survive a round
  // trip through quads.
  for (uint32_t i = 0; i < count; ++i) table->entries[i] = PlatColor{255, quads[i].red, quads[i].green, quads[i].blue};
}

void PlatBuildInverseTableFromQuads(uint8_t inverse[4096], const PlatColorQuad* quads, uint32_t count) {
  PlatColorTable table{};
  PlatQuadsToColorTable(&table, quads, count);
  PlatBuildInverseTable(inverse, &table);
}
