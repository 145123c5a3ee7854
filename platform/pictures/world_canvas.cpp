/*
 * Owns one offscreen world and, optionally, its mask world while a picture is decoded, keeping
 * both locked so that rows can be written straight to memory. MakeWorld comes first; MakeMask and
 * Resize need its world. StartPictureReader clears the caller's outputs, and the two
 * FinishPictureReader overloads either hand the unlocked world over or drop it. info_ describes
 * the locked memory, so addresses copied from it must be read again after Resize.
 */
#include "platform/pictures/world_canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/plat_graphics.h"

PlatError WorldCanvas::MakeWorld(const PictureBounds& bounds, uint32_t format,
                                 const PictureColor* colors) {
  DropWorld();
  if (!PictureSizeAllowed(bounds.width(), bounds.height())) return kPlatErrBadPicture;
  PlatRect rect{bounds.left, bounds.top, bounds.right, bounds.bottom};
  PlatColorTable table{};
  if (format == kPictureIndexed) {
    table.count = 256;
    for (int i = 0; i < 256; ++i) {
      const PictureColor& c = colors ? colors[i] : PictureColor{255, 0, 0, 0};
      table.entries[i] = PlatColor{c.alpha, c.red, c.green, c.blue};
      colors_[i] = c;
    }
  }
  PlatPort* port = PlatNewWorld(&rect, format, format == kPictureIndexed ? &table : nullptr);
  if (!port) return kPlatErrNoMemory;
  // port_ is set only after the lock succeeds, so a failure leaves the canvas without a world.
  if (PlatError e = PlatLockWorldPixels(port, nullptr, &info_, nullptr)) {
    PlatDisposeWorld(port);
    return e;
  }
  port_ = port;
  format_ = format;
  return kPlatErrNone;
}

void WorldCanvas::DropWorld() {
  if (mask_) {
    PlatUnlockWorldPixels(mask_, nullptr);
    PlatDisposeWorld(mask_);
    mask_ = nullptr;
  }
  if (!port_) return;
  PlatUnlockWorldPixels(port_, nullptr);
  PlatDisposeWorld(port_);
  port_ = nullptr;
  format_ = 0;
  info_ = PlatPixelMapInfo{};
}

void WorldCanvas::FillWhite() {
  if (!port_) return;
  int64_t width = int64_t(info_.bounds.right) - info_.bounds.left;
  int64_t height = int64_t(info_.bounds.bottom) - info_.bounds.top;
  // Writes bytes of 255, which is white in a 32-bit world but index 255 in an indexed one. Padding
  // after each row is left alone.
  for (int64_t y = 0; y < height; ++y)
    std::memset(info_.baseAddress + y * info_.rowBytes, 255, size_t(width * info_.bytesPerPixel));
}

PlatError WorldCanvas::MakeMask() {
  if (!port_) return kPlatErrNoMemory;
  PlatPort* mask = PlatNewWorld(&info_.bounds, kPictureIndexed, &gPlatGreyPalette);
  if (!mask) return kPlatErrNoMemory;
  // Locked without asking for a description: Relock describes both worlds together.
  if (PlatError e = PlatLockWorldPixels(mask, nullptr, nullptr, nullptr)) {
    PlatDisposeWorld(mask);
    return e;
  }
  mask_ = mask;
  return Relock();
}

// Refreshes the description of the locked world and its mask world.
PlatError WorldCanvas::Relock() {
  PlatDescribePixels(port_, mask_, &info_);
  return kPlatErrNone;
}

PlatError WorldCanvas::Resize(const PlatRect& bounds) {
  if (!port_) return kPlatErrNoMemory;
  PlatUnlockWorldPixels(port_, nullptr);
  if (mask_) PlatUnlockWorldPixels(mask_, nullptr);
  // An error here is held back until the worlds are locked and described again, so the canvas
  // stays usable and the unlocks in DropWorld stay matched.
  PlatError resized = PlatResizeWorld(port_, mask_, &bounds);
  PlatError locked = PlatLockWorldPixels(port_, nullptr, nullptr, nullptr);
  if (!locked && mask_) locked = PlatLockWorldPixels(mask_, nullptr, nullptr, nullptr);
  if (locked) {
    // Disposing ignores the lock counts, so whatever did lock goes too.
    if (mask_) PlatDisposeWorld(mask_);
    PlatDisposeWorld(port_);
    port_ = mask_ = nullptr;
    format_ = 0;
    info_ = PlatPixelMapInfo{};
    return locked;
  }
  Relock();
  return resized;
}

PlatPort* WorldCanvas::ReleaseMask() {
  PlatPort* mask = mask_;
  if (mask) PlatUnlockWorldPixels(mask, nullptr);
  mask_ = nullptr;
  return mask;
}

PlatPort* WorldCanvas::Release() {
  // A mask still held is disposed, so ReleaseMask has to be called first to keep it.
  if (mask_) {
    PlatDisposeWorld(mask_);
    mask_ = nullptr;
  }
  PlatPort* port = port_;
  if (port) PlatUnlockWorldPixels(port, nullptr);
  port_ = nullptr;
  info_ = PlatPixelMapInfo{};
  return port;
}

void StartPictureReader(PlatPort** outWorld, PlatPort** outMask, PlatTransferMode* mode,
                        PlatPictureInfo* info) {
  if (outWorld) *outWorld = nullptr;
  if (outMask) *outMask = nullptr;
  PlatInitTransferMode(mode);
  PlatInitPictureInfo(info);
}

PlatError FinishPictureReader(PlatError error, WorldCanvas& canvas, const PictureFacts& facts,
                              PlatPort** outWorld, PlatTransferMode* mode, PlatPictureInfo* info) {
  // A decoder that reports success without making a world counts as a bad picture.
  if (error || !canvas.HasWorld()) {
    canvas.DropWorld();
    return error ? error : kPlatErrBadPicture;
  }
  if (info) {
    info->fileType = facts.fileType;
    info->gamma = facts.gamma;
    info->interlaced = facts.interlaced ? 1 : 0;
  }
  // Index 0 can be the transparent one; a negative index means none.
  if (mode && facts.transparentIndex >= 0) {
    mode->mode = kPlatTransferKeyColor;
    mode->value = uint32_t(facts.transparentIndex);
  }
  *outWorld = canvas.Release();
  return kPlatErrNone;
}

PlatError FinishPictureReader(PlatError error, WorldCanvas& canvas, PlatPort** outWorld,
                              PlatPort** outMask) {
  if (error || !canvas.HasWorld()) {
    canvas.DropWorld();
    return error ? error : kPlatErrBadPicture;
  }
  // Taken before Release, which would dispose it. If the caller passed no outMask, the mask is
  // disposed here.
  PlatPort* mask = canvas.ReleaseMask();
  if (outMask) *outMask = mask;
  else if (mask) PlatDisposeWorld(mask);
  *outWorld = canvas.Release();
  return kPlatErrNone;
}
