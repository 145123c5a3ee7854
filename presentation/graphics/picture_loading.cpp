#include "presentation/graphics/picture_loading.h"

#include <cstring>

#include "platform/files/plat_files.h"
#include "platform/graphics/plat_world.h"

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

// The reader of one pixel of a direct-colour world, from its channel description.
struct ChannelReader {
  uint32_t bytes;
  uint8_t shift[4];
  uint32_t mask[4];
  uint32_t size[4];
  explicit ChannelReader(const PlatPixelMapInfo& info) : bytes(info.bytesPerPixel) {
    for (int c = 0; c < 4; ++c) {
      size[c] = info.channelSizes[c] > 8 ? 8 : info.channelSizes[c];
      shift[c] = info.channelShifts[c];
      mask[c] = (1u << size[c]) - 1u;
    }
  }
  uint32_t Get(uint32_t value, int c) const {
    if (size[c] == 0 || shift[c] >= 32) return 0;
    return Expand((value >> shift[c]) & mask[c], size[c]);
  }
  Rgba Read(const uint8_t* p) const {
    const uint32_t v = ReadValue(p, bytes);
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
  for (int64_t x = 0; x < width; ++x, out += kOutBytes) {
    Rgba c;
    if constexpr (Kind == SourceKind::kIndexed) {
      c = palette[in[x]];
    } else if constexpr (Kind == SourceKind::kBgra) {
      const uint8_t* p = in + 4 * x;
      c = Rgba{p[2], p[1], p[0], hasAlpha ? p[3] : uint8_t(255)};
    } else {
      c = reader.Read(in + x * reader.bytes);
    }
    if (maskRow && maskRow[x] < c.a) c.a = maskRow[x];
    WritePixel(out, c, Format);
  }
}

using RowConverter = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int64_t, const Rgba*, const ChannelReader&,
                              bool);

template <SourceKind Kind>
RowConverter RowFor(uint32_t format) {
  if (format == kPixelFormatAlpha32) return ConvertRow<Kind, kPixelFormatAlpha32>;
  if (format == kPixelFormatKeyed24) return ConvertRow<Kind, kPixelFormatKeyed24>;
  return ConvertRow<Kind, kPixelFormatOpaque24>;
}

}  // namespace

int PixelBufferStoreDecodedPixels(PixelBuffer& buffer, const PlatPixelMapInfo& info) {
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
    row = RowFor<SourceKind::kBgra>(buffer.format);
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

int PixelBufferDecodePicture(PixelBuffer& buffer, PlatHandle handle) {
  PlatPort* world = nullptr;
  PlatPort* mask = nullptr;
  PlatTransferMode mode;
  PlatPictureInfo pictureInfo;
  const bool scratch = handle && handle == gScratchBuffer;
  const PlatError err = PlatLoadPicturePrefix(handle, scratch ? gScratchDataSize : PlatHandleSize(handle), &world,
                                              &mask, &mode, &pictureInfo);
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
  if (PlatReadFileToHandle(0, path.c_str(), UINT32_MAX, PlatHandleKind::kNormal, &handle) != kPlatErrNone)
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
