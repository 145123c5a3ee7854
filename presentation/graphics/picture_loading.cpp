#include "presentation/graphics/picture_loading.h"

#include <cstring>

#include "platform/files/plat_files.h"
#include "platform/graphics/plat_world.h"
#include "platform/pictures/plat_picture_readers.h"

uint32_t gPictureLoadFlags = kPictureLoadScanTransparency;
PlatHandle gScratchBuffer = nullptr;
uint32_t gScratchBufferSize = 0;
uint32_t gScratchDataSize = 0;

namespace {

int64_t InfoWidth(const PlatPixelMapInfo& info) { return int64_t(info.bounds.right) - info.bounds.left; }
int64_t InfoHeight(const PlatPixelMapInfo& info) { return int64_t(info.bounds.bottom) - info.bounds.top; }

// Widens an n-bit channel value to 8 bits the way the game's own 5- and 6-bit
// expansions do: v x 255 / (2^n - 1).
uint32_t Expand(uint32_t raw, uint32_t bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return raw & 0xFF;
  return raw * 255u / ((1u << bits) - 1u);
}

uint32_t ReadValue(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// One decoded pixel as 8-bit channels.
struct Rgba {
  uint8_t r, g, b, a;
};

// The reader of one pixel of a direct-colour world, from its channel
// description. Each channel widens through a table made once per picture, so
// no pixel is divided.
struct ChannelReader {
  uint32_t bytes;
  uint8_t shift[4];
  uint32_t mask[4];
  uint32_t size[4];
  uint8_t widen[4][256];
  explicit ChannelReader(const PlatPixelMapInfo& info) : bytes(info.bytesPerPixel) {
    for (int c = 0; c < 4; ++c) {
      size[c] = info.channelSizes[c] > 8 ? 8 : info.channelSizes[c];
      // A channel without bits, or outside the pixel, reads as 0.
      const bool outside = info.channelShifts[c] >= 32;
      shift[c] = outside ? 0 : info.channelShifts[c];
      mask[c] = outside ? 0 : (1u << size[c]) - 1u;
      for (uint32_t v = 0; v < 256; ++v) widen[c][v] = uint8_t(Expand(v & mask[c], size[c]));
    }
  }
  uint32_t Get(uint32_t value, int c) const { return widen[c][(value >> shift[c]) & mask[c]]; }
  Rgba Read(const uint8_t* p) const {
    const uint32_t v = bytes == 2 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : ReadValue(p, bytes);
    return Rgba{uint8_t(Get(v, 1)), uint8_t(Get(v, 2)), uint8_t(Get(v, 3)),
                uint8_t(size[0] ? Get(v, 0) : 255)};
  }
};

// Whether a 4-byte world keeps blue, green, red (and alpha, when it has one)
// in bytes 0 to 3, the layout the fast paths read.
bool IsBgraLayout(const PlatPixelMapInfo& info) {
  const uint8_t* sz = info.channelSizes;
  const uint8_t* sh = info.channelShifts;
  return info.bytesPerPixel == 4 && sz[1] == 8 && sz[2] == 8 && sz[3] == 8 && sh[1] == 16 && sh[2] == 8 &&
         sh[3] == 0 && (sz[0] == 0 || (sz[0] == 8 && sh[0] == 24));
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// What one row of 4-byte blue, green, red, alpha pixels holds, gathered
// without branches: the AND of every pixel, and whether some pixel's colour
// bytes are all 255 (whatever its alpha).
struct RowSummary {
  uint32_t alphaAnd;
  bool colourWhite;
};

RowSummary SummariseBgraRow(const uint8_t* row, int64_t width) {
  uint32_t all = 0xFFFFFFFFu, colourWhite = 0;
  for (int64_t x = 0; x < width; ++x) {
    const uint32_t v = Load32(row + 4 * x);
    all &= v;
    colourWhite |= uint32_t((v | 0xFF000000u) == 0xFFFFFFFFu);
  }
  return RowSummary{all, colourWhite != 0};
}

void WritePixel(uint8_t* out, Rgba c, uint32_t format) {
  if (format == kPixelFormatAlpha32) {
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
    out[3] = c.a;
  } else if (format == kPixelFormatKeyed24 && c.a == 0) {
    // A fully transparent pixel takes the key colour, so it stays transparent.
    out[0] = out[1] = out[2] = 255;
  } else {
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
  }
}

}  // namespace

void ScanPixels32Transparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial) {
  if (!info.baseAddress || info.bytesPerPixel != 4 || *partial) return;
  const int64_t w = InfoWidth(info), h = InfoHeight(info);
  const bool bgra = IsBgraLayout(info);
  const bool hasAlpha = info.channelSizes[0] != 0;
  const ChannelReader reader(info);
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = info.baseAddress + y * info.rowBytes;
    if (bgra) {
      // A row whose alphas are all 255 can only hold opaque white; such rows
      // are checked by a loop without branches, any other row pixel by pixel.
      const RowSummary summary = SummariseBgraRow(row, w);
      if (!hasAlpha || (summary.alphaAnd >> 24) == 0xFF) {
        if (summary.colourWhite) *transparent = true;
        // Without an alpha channel nothing after the first white pixel can change the flags.
        if (!hasAlpha && *transparent) return;
        continue;
      }
    }
    for (int64_t x = 0; x < w; ++x) {
      const uint8_t* p = row + 4 * x;
      Rgba c;
      if (bgra) c = Rgba{p[2], p[1], p[0], hasAlpha ? p[3] : uint8_t(255)};
      else c = reader.Read(p);
      if (c.a == 0 || (c.a == 255 && c.r == 255 && c.g == 255 && c.b == 255)) *transparent = true;
      if (c.a != 0 && c.a != 255) {
        *partial = true;
        return;
      }
    }
  }
}

void ScanPixels16Transparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial) {
  if (!info.baseAddress || info.bytesPerPixel != 2 || *partial || *transparent) return;
  const int64_t w = InfoWidth(info), h = InfoHeight(info);
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = info.baseAddress + y * info.rowBytes;
    for (int64_t x = 0; x < w; ++x) {
      if (((row[2 * x] | row[2 * x + 1] << 8) & 0x7FFF) == 0x7FFF) {
        *transparent = true;
        return;  // this scan never finds partial transparency
      }
    }
  }
}

void ScanPaletteTransparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial) {
  if (!info.colorTable || *partial) return;
  const uint32_t count = info.colorTable->count > 256 ? 256 : info.colorTable->count;
  for (uint32_t i = 0; i < count; ++i) {
    const PlatColor& c = info.colorTable->entries[i];
    if (c.alpha == 0 || (c.alpha == 255 && c.red == 255 && c.green == 255 && c.blue == 255)) *transparent = true;
    if (c.alpha != 0 && c.alpha != 255) {
      *partial = true;
      return;
    }
  }
}

void ScanMaskTransparency(const PlatPixelMapInfo& info, bool* transparent, bool* partial) {
  if (!info.maskBaseAddress || *partial) return;
  const int64_t w = InfoWidth(info), h = InfoHeight(info);
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = info.maskBaseAddress + y * info.maskRowBytes;
    for (int64_t x = 0; x < w; ++x) {
      if (row[x] == 0) *transparent = true;
      else if (row[x] != 255) {
        *partial = true;
        return;
      }
    }
  }
}

namespace {

enum class SourceKind { kIndexed, kBgra, kChannels };

// One row of the conversion, with the source's kind and the buffer's format
// fixed so that the pixel loop tests neither.
template <SourceKind Kind, uint32_t Format>
void ConvertRow(uint8_t* out, const uint8_t* in, const uint8_t* maskRow, int64_t width, const Rgba* palette,
                const ChannelReader& reader, bool hasAlpha) {
  constexpr uint32_t kOutBytes = Format & 7;
  // The channel shifts and masks held apart from the tables: stores through
  // out may alias anything, so fields read through the reference would be
  // loaded again for every pixel.
  uint32_t shift[4] = {}, mask[4] = {};
  if constexpr (Kind == SourceKind::kChannels) {
    for (int c = 0; c < 4; ++c) {
      shift[c] = reader.shift[c];
      mask[c] = reader.mask[c];
    }
  }
  const bool twoBytes = reader.bytes == 2;
  const bool readAlpha = reader.size[0] != 0;
  for (int64_t x = 0; x < width; ++x, out += kOutBytes) {
    Rgba c;
    if constexpr (Kind == SourceKind::kIndexed) {
      c = palette[in[x]];
    } else if constexpr (Kind == SourceKind::kBgra) {
      const uint8_t* p = in + 4 * x;
      c = Rgba{p[2], p[1], p[0], hasAlpha ? p[3] : uint8_t(255)};
    } else {
      const uint8_t* p = in + x * reader.bytes;
      const uint32_t v = twoBytes ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : ReadValue(p, reader.bytes);
      c = Rgba{reader.widen[1][(v >> shift[1]) & mask[1]], reader.widen[2][(v >> shift[2]) & mask[2]],
               reader.widen[3][(v >> shift[3]) & mask[3]],
               readAlpha ? reader.widen[0][(v >> shift[0]) & mask[0]] : uint8_t(255)};
    }
    if (maskRow && maskRow[x] < c.a) c.a = maskRow[x];
    WritePixel(out, c, Format);
  }
}

using RowConverter = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int64_t, const Rgba*, const ChannelReader&,
                              bool);

// The rows of a 4-byte blue, green, red (, alpha) world without a mask, in
// whole words: the same bytes as ConvertRow<SourceKind::kBgra, ...>.
void BgraRowTo24(uint8_t* out, const uint8_t* in, const uint8_t*, int64_t width, const Rgba*, const ChannelReader&,
                 bool) {
  int64_t x = 0;
  for (; x + 4 <= width; x += 4, in += 16, out += 12) {
    const uint32_t p0 = Load32(in), p1 = Load32(in + 4), p2 = Load32(in + 8), p3 = Load32(in + 12);
    Store32(out, (p0 & 0xFFFFFFu) | p1 << 24);
    Store32(out + 4, (p1 >> 8 & 0xFFFFu) | p2 << 16);
    Store32(out + 8, (p2 >> 16 & 0xFFu) | p3 << 8);
  }
  for (; x < width; ++x, in += 4, out += 3) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

void BgraRowToKeyed24(uint8_t* out, const uint8_t* in, const uint8_t*, int64_t width, const Rgba*,
                      const ChannelReader&, bool) {
  for (int64_t x = 0; x < width; ++x, in += 4, out += 3) {
    const uint32_t v = Load32(in);
    const uint32_t c = (v >> 24) == 0 ? 0xFFFFFFu : v;
    out[0] = uint8_t(c);
    out[1] = uint8_t(c >> 8);
    out[2] = uint8_t(c >> 16);
  }
}

void BgraRowTo32(uint8_t* out, const uint8_t* in, const uint8_t*, int64_t width, const Rgba*, const ChannelReader&,
                 bool hasAlpha) {
  if (hasAlpha) {
    std::memcpy(out, in, size_t(width) * 4);
    return;
  }
  for (int64_t x = 0; x < width; ++x) Store32(out + 4 * x, Load32(in + 4 * x) | 0xFF000000u);
}

RowConverter FastBgraRow(uint32_t format, bool hasAlpha) {
  if (format == kPixelFormatAlpha32) return BgraRowTo32;
  if (format == kPixelFormatKeyed24 && hasAlpha) return BgraRowToKeyed24;
  return BgraRowTo24;
}

template <SourceKind Kind>
RowConverter RowFor(uint32_t format) {
  if (format == kPixelFormatAlpha32) return ConvertRow<Kind, kPixelFormatAlpha32>;
  if (format == kPixelFormatKeyed24) return ConvertRow<Kind, kPixelFormatKeyed24>;
  return ConvertRow<Kind, kPixelFormatOpaque24>;
}

}  // namespace

int PixelBufferStoreDecodedPixels(PixelBuffer& buffer, const PlatPixelMapInfo& info, PixelConversion conversion) {
  const int status = buffer.Allocate(buffer.width, buffer.height, buffer.format);
  if (status != kPixelStatusOk || !info.baseAddress) return buffer.GetStatus();
  const int64_t w = buffer.width, h = buffer.height;
  if (InfoWidth(info) < w || InfoHeight(info) < h) return buffer.GetStatus();
  const ChannelReader reader(info);
  const bool hasAlpha = info.channelSizes[0] != 0;
  Rgba palette[256];
  RowConverter row;
  if (info.bytesPerPixel == 1) {
    for (int i = 0; i < 256; ++i) {
      const PlatColor c = info.colorTable && uint32_t(i) < info.colorTable->count
                              ? info.colorTable->entries[i]
                              : PlatColor{255, 0, 0, 0};
      palette[i] = Rgba{c.red, c.green, c.blue, c.alpha};
    }
    row = RowFor<SourceKind::kIndexed>(buffer.format);
  } else if (IsBgraLayout(info)) {
    row = conversion == PixelConversion::kFast && !info.maskBaseAddress ? FastBgraRow(buffer.format, hasAlpha)
                                                                         : RowFor<SourceKind::kBgra>(buffer.format);
  } else {
    row = RowFor<SourceKind::kChannels>(buffer.format);
  }
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* maskRow = info.maskBaseAddress ? info.maskBaseAddress + y * info.maskRowBytes : nullptr;
    row(buffer.pixels + y * buffer.rowBytes, info.baseAddress + y * info.rowBytes, maskRow, w, palette, reader,
        hasAlpha);
  }
  return buffer.GetStatus();
}

int PixelBufferStoreWorld(PixelBuffer& buffer, PlatPort* world, PlatPort* maskWorld) {
  PlatPixelMapInfo info;
  if (PlatLockWorldPixels(world, maskWorld, &info, nullptr) != kPlatErrNone) return buffer.GetStatus();
  bool transparent = false, partial = false;
  if (gPictureLoadFlags & kPictureLoadScanTransparency) {
    switch (info.bitsPerPixel) {
      case 8: ScanPaletteTransparency(info, &transparent, &partial); break;
      case 16: ScanPixels16Transparency(info, &transparent, &partial); break;
      case 32: ScanPixels32Transparency(info, &transparent, &partial); break;
      default: break;
    }
    if (info.maskBaseAddress && !partial) ScanMaskTransparency(info, &transparent, &partial);
  }
  buffer.width = int32_t(InfoWidth(info));
  buffer.height = int32_t(InfoHeight(info));
  buffer.format = partial ? kPixelFormatAlpha32 : transparent ? kPixelFormatKeyed24 : kPixelFormatOpaque24;
  const int status = PixelBufferStoreDecodedPixels(buffer, info);
  PlatUnlockWorldPixels(world, maskWorld);
  return status;
}

namespace {

uint8_t* BeginJpegRows(void* context, int32_t width, int32_t height, uint32_t* rowBytes) {
  auto& buffer = *static_cast<PixelBuffer*>(context);
  if (buffer.Allocate(width, height, kPixelFormatOpaque24) != kPixelStatusOk) return nullptr;
  *rowBytes = buffer.rowBytes;
  return buffer.pixels;
}

// Whether a row of 3-byte pixels holds white. Most runs of pixels have no
// byte of 255 at all, which a loop without branches shows; the others are
// looked at pixel by pixel.
bool RunHasByte255(const uint8_t* p, int64_t bytes) {
  uint8_t any = 0;
  for (int64_t i = 0; i < bytes; ++i) any |= uint8_t(p[i] == 0xFF ? 0xFF : 0);
  return any != 0;
}

bool RowHasWhite24(const uint8_t* row, int64_t width) {
  constexpr int64_t kRun = 32;  // pixels: 96 bytes, six vectors
  for (int64_t start = 0; start < width; start += kRun) {
    const int64_t count = width - start < kRun ? width - start : kRun;
    const uint8_t* p = row + 3 * start;
    if (count == kRun ? !RunHasByte255(p, 3 * kRun) : !RunHasByte255(p, 3 * count)) continue;
    for (int64_t x = 0; x < count; ++x)
      if ((p[3 * x] & p[3 * x + 1] & p[3 * x + 2]) == 0xFF) return true;
  }
  return false;
}

// JPEG pictures decode straight into the buffer's rows: their worlds are
// opaque 32-bit ones, which convert to the three colour bytes of every pixel,
// so the buffer gets the same pixels and format without the world. Only an
// empty buffer is filled this way, so that a damaged file still leaves the
// buffer as it was. Returns false when the general path must decode.
bool DecodeJpegIntoBuffer(PixelBuffer& buffer, PlatHandle handle, uint32_t size, int* status) {
  if (buffer.state != 0 || buffer.pixels || size > PlatHandleSize(handle) ||
      PlatIdentifyPicturePrefix(handle, size) != kPlatPictureTypeJpeg)
    return false;
  struct {
    int32_t width, height;
    uint32_t format, rowBytes;
  } const saved{buffer.width, buffer.height, buffer.format, buffer.rowBytes};
  PlatPictureSource source{handle, size, 0};
  PlatJpegRowTarget target{BeginJpegRows, &buffer};
  const PlatError err = PlatReadJpegRows(&source, &target);
  if (err == kPlatErrNoMemory && buffer.state != 0) {
    *status = buffer.GetStatus();  // the pixels could not be had, as in the general path
    return true;
  }
  if (err != kPlatErrNone) {
    buffer.Release();
    buffer.width = saved.width;
    buffer.height = saved.height;
    buffer.format = saved.format;
    buffer.rowBytes = saved.rowBytes;
    *status = buffer.GetStatus();
    return true;
  }
  if (gPictureLoadFlags & kPictureLoadScanTransparency) {
    for (int64_t y = 0; y < buffer.height; ++y)
      if (RowHasWhite24(buffer.pixels + y * int64_t(buffer.rowBytes), buffer.width)) {
        buffer.format = kPixelFormatKeyed24;
        break;
      }
  }
  *status = buffer.GetStatus();
  return true;
}

}  // namespace

int PixelBufferDecodePicture(PixelBuffer& buffer, PlatHandle handle) {
  const bool scratch = handle && handle == gScratchBuffer;
  const uint32_t size = scratch ? gScratchDataSize : PlatHandleSize(handle);
  if (int status = 0; handle && DecodeJpegIntoBuffer(buffer, handle, size, &status)) {
    if (scratch) {
      PlatSetHandleLocked(gScratchBuffer, PlatLock::kUnlocked);
      if (gScratchBufferSize > kScratchBufferKeepLimit) FreeScratchBuffer();
    }
    return status;
  }
  PlatPort* world = nullptr;
  PlatPort* mask = nullptr;
  PlatTransferMode mode;
  PlatPictureInfo pictureInfo;
  const PlatError err = PlatLoadPicturePrefix(handle, size, &world, &mask, &mode, &pictureInfo);
  if (scratch) {
    PlatSetHandleLocked(gScratchBuffer, PlatLock::kUnlocked);
    if (gScratchBufferSize > kScratchBufferKeepLimit) FreeScratchBuffer();
  }
  if (err != kPlatErrNone) return buffer.GetStatus();
  const int status = PixelBufferStoreWorld(buffer, world, mask);
  if (world) PlatDisposeWorld(world);
  if (mask) PlatDisposeWorld(mask);
  return status;
}

int PixelBufferLoadFromScratchBuffer(PixelBuffer& buffer) {
  if (!gScratchBuffer || gScratchBufferSize == 0) return kPixelStatusNoFile;
  const int status = PixelBufferDecodePicture(buffer, gScratchBuffer);
  if (gScratchBuffer) PlatSetHandleLocked(gScratchBuffer, PlatLock::kUnlocked);
  return status;
}

namespace {

PixelBuffer* Keep(PixelBuffer* buffer, int result, int* status) {
  if (status) *status = result;
  if (result == kPixelStatusOk) return buffer;
  delete buffer;
  return nullptr;
}

}  // namespace

PixelBuffer* LoadPictureFromScratchBuffer(int* status) {
  auto* buffer = new PixelBuffer;
  return Keep(buffer, PixelBufferLoadFromScratchBuffer(*buffer), status);
}

PixelBuffer* LoadPictureFromMemory(const void* bytes, size_t size, int* status) {
  if (!bytes || size == 0 || size > UINT32_MAX) {
    if (status) *status = size > UINT32_MAX ? kPixelStatusNoPixels : kPixelStatusNoFile;
    return nullptr;
  }
  uint8_t* data = ReserveScratchBuffer(uint32_t(size));
  if (!data) {
    if (status) *status = kPixelStatusNoPixels;
    return nullptr;
  }
  std::memcpy(data, bytes, size);
  return LoadPictureFromScratchBuffer(status);
}

uint8_t* ReserveScratchBuffer(uint32_t size) {
  if (size == 0) {
    FreeScratchBuffer();
    return nullptr;
  }
  if (gScratchBuffer && gScratchBufferSize != 0 && size <= gScratchBufferSize &&
      uint64_t(gScratchBufferSize) <= 2 * uint64_t(size)) {
    gScratchDataSize = size;
    return PlatHandleData(gScratchBuffer);
  }
  if (gScratchBuffer) {
    // A locked handle cannot be resized: unlock it first.
    PlatSetHandleLocked(gScratchBuffer, PlatLock::kUnlocked);
    if (PlatResizeHandle(gScratchBuffer, size) != kPlatErrNone) {
      FreeScratchBuffer();
      return nullptr;
    }
  } else {
    gScratchBuffer = PlatAllocHandle(size);
    if (!gScratchBuffer) {
      gScratchBufferSize = 0;
      return nullptr;
    }
  }
  gScratchBufferSize = PlatHandleSize(gScratchBuffer);
  gScratchDataSize = gScratchBufferSize;
  PlatSetHandleLocked(gScratchBuffer, PlatLock::kLocked);
  return PlatHandleData(gScratchBuffer);
}

void FreeScratchBuffer() {
  if (gScratchBuffer) {
    PlatSetHandleLocked(gScratchBuffer, PlatLock::kUnlocked);
    PlatFreeHandle(gScratchBuffer);
  }
  gScratchBuffer = nullptr;
  gScratchBufferSize = 0;
  gScratchDataSize = 0;
}

namespace {

constexpr const char* kExtensions[] = {"png", "gif", "bmp", "jpg", "pct"};

// Paths reach the loader from picture names in scenario data: they may only go
// down from the folder they are read under. A leading '/' is left to the
// engine's own absolute folders; every other part obeys the confinement rules.
bool PathAllowed(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const size_t start = path.find_first_not_of('/');
  if (start == std::string::npos) return false;
  return PlatCheckConfinedPath(path.c_str() + start) == kPlatErrNone;
}

PlatHandle ReadFile(const std::string& path) {
  if (!PathAllowed(path)) return nullptr;
  PlatHandle handle = nullptr;
  if (PlatReadFileToHandle(0, path.c_str(), kMaxPictureFileBytes, PlatHandleKind::kNormal, &handle) != kPlatErrNone)
    return nullptr;
  return handle;
}

}  // namespace

int PixelBufferLoadFile(PixelBuffer& buffer, const std::string& path) {
  PlatHandle handle = ReadFile(path);
  if (!handle) {
    std::string trial = path;
    if (trial.find('.') == std::string::npos) trial += ".png";
    // The last three characters are replaced as they stand (a four-letter
    // extension keeps its first letter); a path shorter than that is not tried.
    if (trial.size() >= 3) {
      for (const char* extension : kExtensions) {
        trial.replace(trial.size() - 3, 3, extension);
        handle = ReadFile(trial);
        if (handle) break;
      }
    }
  }
  if (!handle) return kPixelStatusNoFile;
  const int status = PixelBufferDecodePicture(buffer, handle);
  PlatFreeHandle(handle);
  return status;
}

PixelBuffer* LoadPictureFile(const std::string& path, int* status) {
  auto* buffer = new PixelBuffer;
  return Keep(buffer, PixelBufferLoadFile(*buffer, path), status);
}

int PixelBuffer::DecodePicture(PlatHandle handle) { return PixelBufferDecodePicture(*this, handle); }

int PixelBuffer::StoreDecodedPixels(const PlatPixelMapInfo& info, PixelConversion conversion) {
  return PixelBufferStoreDecodedPixels(*this, info, conversion);
}

int PixelBuffer::LoadFile(const std::string& path) { return PixelBufferLoadFile(*this, path); }

int PixelBuffer::LoadFromScratchBuffer() { return PixelBufferLoadFromScratchBuffer(*this); }
