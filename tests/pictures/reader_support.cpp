/*
 * Carries test pictures both ways: a PNG is written with libpng from a description, and file bytes
 * are fed to a reader whose output is copied into a plain result. ReadPicture owns the platform
 * objects for one call, locking the world to copy it, then unlocking and disposing of it. The
 * result thus outlives the world, and Pixel works on the copy.
 */
#include "tests/pictures/reader_support.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include "platform/graphics/plat_graphics.h"
#include "platform/memory/plat_memory.h"

namespace kqtest {

// Joins the bytes lowest first, so C8 0A 14 FF reads as 0xFF140AC8. Coordinates count from the
// corner of the copied pixels, whatever bounds.left and bounds.top are.
uint32_t ReadResult::Pixel(int64_t x, int64_t y) const {
  uint32_t v = 0;
  const uint8_t* p = &pixels[size_t((y * width() + x) * bytesPerPixel)];
  for (uint32_t i = 0; i < bytesPerPixel; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

ReadResult ReadPicture(PictureReaderFn reader, const std::string& bytes, bool wantMask) {
  PlatInitGraphics();
  ReadResult r;
  PlatHandle handle = PlatAllocHandle(bytes.size());
  std::memcpy(PlatHandleData(handle), bytes.data(), bytes.size());
  PlatPictureSource source{handle, PlatHandleSize(handle), 0};
  // Both start non-null, so a null afterwards must come from the reader. An unwanted mask is
  // cleared by hand below, as the reader never got its address.
  PlatPort* world = reinterpret_cast<PlatPort*>(1);
  PlatPort* mask = reinterpret_cast<PlatPort*>(1);
  r.error = reader(&source, &world, wantMask ? &mask : nullptr, &r.mode, &r.info);
  PlatFreeHandle(handle);
  if (!wantMask) mask = nullptr;
  r.hasWorld = world != nullptr;
  r.hasMask = mask != nullptr;
  if (!world) return r;
  PlatPixelMapInfo info;
  if (PlatLockWorldPixels(world, mask, &info, nullptr) == kPlatErrNone) {
    r.bounds = info.bounds;
    r.bytesPerPixel = info.bytesPerPixel;
    // Leaves out any padding at the row ends, which lets Pixel index by width alone.
    size_t rowBytes = size_t(r.width()) * info.bytesPerPixel;
    for (int64_t y = 0; y < r.height(); ++y) {
      const uint8_t* row = info.baseAddress + y * info.rowBytes;
      r.pixels.insert(r.pixels.end(), row, row + rowBytes);
      if (mask) {
        const uint8_t* m = info.maskBaseAddress + y * info.maskRowBytes;
        r.mask.insert(r.mask.end(), m, m + r.width());
      }
    }
    if (info.colorTable) r.colors = *info.colorTable;
    PlatUnlockWorldPixels(world, mask);
  }
  PlatDisposeWorld(world);
  if (mask) PlatDisposeWorld(mask);
  return r;
}

namespace {
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void PngFlush(png_structp) {}
void PngQuiet(png_structp, png_const_charp) {}
}  // namespace

std::string WritePng(const PngSpec& s) {
  std::string out;
  // Only warnings are silenced; an error goes to libpng's default handler, which jumps back to the
  // setjmp below, and the caller gets an empty string.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngQuiet);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (uint32_t c : s.palette) palette.push_back(png_color{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!s.alphas.empty())
    png_set_tRNS(png, info, s.alphas.data(), int(s.alphas.size()), nullptr);
  if (s.phys) png_set_pHYs(png, info, s.physX, s.physY, s.physUnit);
  if (s.offs) png_set_oFFs(png, info, s.offsX, s.offsY, s.offsUnit);
  if (s.gamma > 0) png_set_gAMA(png, info, s.gamma);
  if (s.srgb) png_set_sRGB(png, info, 0);
  if (s.background) {
    png_color_16 bg{};
    bg.index = uint8_t(s.backgroundValues[0]);
    bg.red = s.backgroundValues[1], bg.green = s.backgroundValues[2], bg.blue = s.backgroundValues[3];
    // libpng writes just the fields the colour type calls for, so grey can share slot 1 with red.
    bg.gray = s.backgroundValues[1];
    png_set_bKGD(png, info, &bg);
  }
  png_write_info(png, info);
  // libpng takes writable row pointers, hence the copy. It reads s.height of them, in several
  // passes when interlaced, so rows has to hold that many full rows.
  std::vector<std::string> rows = s.rows;
  std::vector<png_bytep> pointers;
  for (std::string& row : rows) pointers.push_back(reinterpret_cast<png_bytep>(row.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace kqtest
