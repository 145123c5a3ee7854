// PNG pictures through libpng: rows are written straight into the world's
// memory, transparency goes into a mask world, and the physical-size and
// offset chunks scale and place the picture.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

#include "platform/graphics/plat_rect.h"
#include "platform/memory/plat_memory.h"
#include "platform/pictures/plat_picture_readers.h"
#include "platform/pictures/world_canvas.h"

namespace {

// Scaled sides stay below this.
constexpr int64_t kPngScaleLimit = 4096;

// Everything the libpng part of the reader touches, kept outside the frame
// that libpng's long jump returns to, so that the jump crosses no object
// with a destructor.
struct PngJob {
  PlatPictureSource* source;
  WorldCanvas* canvas;
  bool wantMask;
  PlatTransferMode* mode;
  PlatPictureInfo* info;
  png_structp png;
  png_infop pngInfo;
  png_bytep* rows;  // one address per image row, from PlatAllocPointer
};

// Drops libpng's message and jumps to the setjmp in DecodePng, which returns kPlatErrBadPicture.
// libpng requires that an error function does not return.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// libpng's read function over the picture source.
void PlatPngReadData(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PlatPictureSource*>(png_get_io_ptr(png));
  // PlatReadPictureBytes takes a 32-bit count, so a longer request is refused before the cast
  // could cut it. A failed read ends in PngError as well.
  if (length > UINT32_MAX || PlatReadPictureBytes(source, data, uint32_t(length)))
    png_error(png, "Read Error");
}

// The factors of the pHYs chunk: unit 0 gives the aspect only, metres the
// size at 72 pixels per inch.
void PhysicalFactors(png_uint_32 x, png_uint_32 y, int unit, float& fx, float& fy) {
  fx = fy = 1.0f;
  if (unit == PNG_RESOLUTION_UNKNOWN) {
    // Only one side grows and neither shrinks: x = 2000 and y = 1000 give r = 0.5, so fx stays 1
    // and fy becomes 2.
    float r = float(y) / float(x);
    fx = std::max(r, 1.0f);
    fy = std::max(1.0f / r, 1.0f);
  } else if (unit == PNG_RESOLUTION_METER) {
    // 2835 pixels per metre is 72 per inch, rounded. Computed, it would give 1.000125 and stretch
    // a side of 4090 to 4091, so the factor is left at exactly 1.
    if (x != 2835) fx = float(double(x) * 0.0254 / 72.0);
    if (y != 2835) fy = float(double(y) * 0.0254 / 72.0);
  }
}

int64_t ScaledSide(int64_t side, float factor) {
  // A tiny resolution never takes a side below one pixel.
  return std::max<int64_t>(int64_t(double(side) * double(factor) + 0.5), 1);
}

// The scaled size of the pHYs chunk, or the size itself when nothing scales.
void ScaledSize(png_structp png, png_infop info, int64_t width, int64_t height,
                int64_t& newWidth, int64_t& newHeight) {
  newWidth = width, newHeight = height;
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // Zero densities would divide by zero in PhysicalFactors, so they count as no chunk.
  if (!png_get_pHYs(png, info, &x, &y, &unit) || x == 0 || y == 0) return;
  if (width >= kPngScaleLimit || height >= kPngScaleLimit) return;
  float fx, fy;
  PhysicalFactors(x, y, unit, fx, fy);
  if (fx == 1.0f && fy == 1.0f) return;
  int64_t w = ScaledSide(width, fx), h = ScaledSide(height, fy);
  // When the size from metres reaches the limit, the aspect alone is tried; if that is too large
  // as well, the picture keeps its own size.
  if ((w >= kPngScaleLimit || h >= kPngScaleLimit) && unit != PNG_RESOLUTION_UNKNOWN) {
    PhysicalFactors(x, y, PNG_RESOLUTION_UNKNOWN, fx, fy);
    w = ScaledSide(width, fx), h = ScaledSide(height, fy);
  }
  if (w >= kPngScaleLimit || h >= kPngScaleLimit) return;
  newWidth = w, newHeight = h;
}

PlatError DecodePng(PngJob* job) {
  png_structp png = job->png;
  png_infop info = job->pngInfo;
  // Each libpng error after this point lands here. Nothing is freed on the way: the structs, the
  // row table and the canvas are cleaned up by PlatReadPng, whatever this function returns.
  if (setjmp(png_jmpbuf(png))) return kPlatErrBadPicture;

  png_set_user_limits(png, uint32_t(kPictureMaxSide), uint32_t(kPictureMaxSide));
  png_set_read_fn(png, job->source, PlatPngReadData);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!PictureSizeAllowed(width, height)) return kPlatErrBadPicture;

  if (PlatPictureInfo* pi = job->info) {
    pi->fileType = kPlatPictureTypePng;
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background) && background) {
      pi->hasBackground = 1;
      // Palette pictures have the colour bit too; for them libpng fills red, green and blue from
      // the palette entry.
      if (colorType & PNG_COLOR_MASK_COLOR)
        pi->background = PlatColor{255, uint8_t(background->red), uint8_t(background->green),
                                   uint8_t(background->blue)};
      else
        pi->background = PlatColor{255, uint8_t(background->gray), uint8_t(background->gray),
                                   uint8_t(background->gray)};
    }
  }
  int intent = 0;
  double fileGamma = 0.0, gamma = 2.2;
  // sRGB wins over gAMA. The reported gamma is the inverse of the file's: 0.5 in the chunk is
  // reported as 2.0.
  if (png_get_sRGB(png, info, &intent)) {
    png_set_sRGB(png, info, intent);
  } else if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0.0) {
    png_set_gamma(png, 2.2, fileGamma);
    gamma = 1.0 / fileGamma;
  } else {
    // 2.2 times 1/2.2 is 1, so a picture with neither chunk passes through uncorrected.
    png_set_gamma(png, 2.2, 1.0 / 2.2);
  }
  if (job->info) job->info->gamma = gamma;

  // Entries the file does not give are opaque black.
  PictureColor colors[256];
  std::fill(colors, colors + 256, PictureColor{255, 0, 0, 0});
  uint32_t format = 0x8888;
  bool transparent = false;
  // Depth must become 8 here: the grey case fills 1 << depth entries, and 16 would run far past
  // the 256 in colors.
  if (depth == 16) {
    png_set_strip_16(png);
    depth = 8;
  }
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: {
      // Despite its name, packing spreads 1, 2 and 4 bit pixels out to one index per byte, which
      // the mask loop relies on for palette pictures.
      if (depth < 8) png_set_packing(png);
      uint32_t n = 1u << depth;
      for (uint32_t i = 0; i < n; ++i) {
        // Spreads the levels evenly from 0 to 255: depth 2 has n = 4 and a step of 85, giving 0,
        // 85, 170 and 255.
        uint8_t v = uint8_t(i * (255 / (n - 1)));
        colors[i] = PictureColor{255, v, v, v};
      }
      format = kPictureIndexed;
      break;
    }
    case PNG_COLOR_TYPE_PALETTE: {
      png_colorp palette = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &palette, &count);
      for (int i = 0; i < count && i < 256; ++i)
        colors[i] = PictureColor{255, palette[i].red, palette[i].green, palette[i].blue};
      png_bytep alphas = nullptr;
      int alphaCount = 0;
      // tRNS may list fewer alphas than the palette has colours; the remaining entries keep the
      // 255 set above.
      if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) && alphas) {
        for (int i = 0; i < alphaCount && i < 256; ++i) colors[i].alpha = alphas[i];
        transparent = alphaCount > 0;
      }
      if (depth < 8) png_set_packing(png);
      format = kPictureIndexed;
      break;
    }
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      png_set_bgr(png);
      // libpng adds the filler only where there is no alpha, so both types end as blue, green, red
      // and a fourth byte, which the mask loop reads.
      png_set_filler(png, 255, PNG_FILLER_AFTER);
      transparent = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      if (!png_get_valid(png, info, PNG_INFO_tRNS)) png_set_filler(png, 255, PNG_FILLER_AFTER);
      png_set_gray_to_rgb(png);
      transparent = true;
      break;
    default:
      return kPlatErrBadPicture;
  }
  // Has to precede png_read_update_info, as do the transformations above: that call fixes the row
  // layout which png_get_rowbytes then reports.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  WorldCanvas& canvas = *job->canvas;
  if (PlatError e = canvas.MakeWorld(PictureBounds{0, 0, int32_t(width), int32_t(height)}, format,
                                     format == kPictureIndexed ? colors : nullptr))
    return e;
  const PlatPixelMapInfo* pixels = &canvas.info();
  // libpng writes whole rows into the world, so a row longer than the world's would run into the
  // next one or past the end.
  if (png_get_rowbytes(png, info) > pixels->rowBytes) return kPlatErrBadPicture;
  if (transparent && job->wantMask) {
    if (PlatError e = canvas.MakeMask()) return e;
    if (job->mode) {
      job->mode->mode = kPlatTransferMask;
      job->mode->value |= 0xFF;
    }
  }
  job->rows = static_cast<png_bytep*>(PlatAllocPointer(sizeof(png_bytep) * height));
  if (!job->rows) return kPlatErrNoMemory;
  for (png_uint_32 y = 0; y < height; ++y)
    job->rows[y] = pixels->baseAddress + size_t(y) * pixels->rowBytes;
  png_read_image(png, job->rows);
  png_read_end(png, nullptr);

  // Filled before any Resize, while the world and mask still have the file's size. Indexed pixels
  // look up their palette alpha; 32-bit ones carry it in the fourth byte.
  if (canvas.HasMask()) {
    pixels = &canvas.info();
    for (png_uint_32 y = 0; y < height; ++y) {
      const uint8_t* in = pixels->baseAddress + size_t(y) * pixels->rowBytes;
      uint8_t* out = pixels->maskBaseAddress + size_t(y) * pixels->maskRowBytes;
      for (png_uint_32 x = 0; x < width; ++x)
        out[x] = format == kPictureIndexed ? colors[in[x]].alpha : in[4 * x + 3];
    }
  }

  int64_t newWidth, newHeight;
  ScaledSize(png, info, width, height, newWidth, newHeight);
  if (newWidth != int64_t(width) || newHeight != int64_t(height)) {
    PlatRect bounds{0, 0, int32_t(newWidth), int32_t(newHeight)};
    if (PlatError e = canvas.Resize(bounds)) return e;
  }

  png_int_32 offsetX = 0, offsetY = 0;
  int unit = 0;
  // The offset is applied after scaling and is not scaled itself. 25400 micrometres are one inch,
  // so they move the picture by 72 pixels.
  if (png_get_oFFs(png, info, &offsetX, &offsetY, &unit)) {
    int64_t dx = 0, dy = 0;
    if (unit == PNG_OFFSET_MICROMETER) {
      dx = int64_t(double(offsetX) * 72.0 / 25400.0 + 0.5);
      dy = int64_t(double(offsetY) * 72.0 / 25400.0 + 0.5);
    } else if (unit == PNG_OFFSET_PIXEL) {
      dx = offsetX, dy = offsetY;
    }
    if (dx != 0 || dy != 0) {
      PlatRect bounds = canvas.info().bounds;
      // Bounds moved outside the coordinate range are refused.
      if (int64_t(bounds.left) + dx < INT32_MIN || int64_t(bounds.right) + dx > INT32_MAX ||
          int64_t(bounds.top) + dy < INT32_MIN || int64_t(bounds.bottom) + dy > INT32_MAX)
        return kPlatErrBadPicture;
      PlatMoveRect(&bounds, int32_t(dx), int32_t(dy));
      if (PlatError e = canvas.Resize(bounds)) return e;
    }
  }
  return kPlatErrNone;
}

}  // namespace

bool PlatIsPng(const uint8_t* data, uint32_t size) {
  // Four bytes are enough to recognise the format here; png_read_info checks the full signature.
  return size >= 4 && png_sig_cmp(data, 0, 4) == 0;
}

PlatError PlatReadPng(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                      PlatTransferMode* mode, PlatPictureInfo* info) {
  StartPictureReader(outWorld, outMask, mode, info);
  if (!source || !outWorld) return kPlatErrNotPicture;
  // Lives in this frame, not in DecodePng's, so its destructor still runs after a libpng error.
  WorldCanvas canvas;
  PngJob job{source, &canvas, outMask != nullptr, mode, info, nullptr, nullptr, nullptr};
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (job.png) job.pngInfo = png_create_info_struct(job.png);
  PlatError e = job.png && job.pngInfo ? DecodePng(&job) : kPlatErrNoMemory;
  if (job.png) png_destroy_read_struct(&job.png, job.pngInfo ? &job.pngInfo : nullptr, nullptr);
  PlatFreePointer(job.rows);
  // DecodePng may have filled the mode and info before failing, so they are cleared again.
  if (e) {
    PlatInitTransferMode(mode);
    PlatInitPictureInfo(info);
  }
  return FinishPictureReader(e, canvas, outWorld, outMask);
}
