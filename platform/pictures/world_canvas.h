#pragma once
// The readers' side of the picture source and the offscreen worlds: a byte
// reader over a PlatPictureSource, and a canvas that makes a world with
// PlatNewWorld, keeps it locked while rows are stored and hands it to the
// caller (or disposes it) at the end.
#include <cstdint>

#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_world.h"
#include "platform/pictures/picture_canvas.h"
#include "platform/pictures/picture_input.h"

class SourcePictureInput final : public PictureInput {
 public:
  explicit SourcePictureInput(PlatPictureSource* source) : source_(source) {}
  PlatError Read(void* destination, uint32_t count) override {
    return PlatReadPictureBytes(source_, destination, count);
  }
  uint32_t Remaining() const override {
    return source_->position < source_->size ? source_->size - source_->position : 0;
  }

 private:
  PlatPictureSource* source_;
};

class WorldCanvas final : public PictureCanvas {
 public:
  WorldCanvas() = default;
  WorldCanvas(const WorldCanvas&) = delete;
  WorldCanvas& operator=(const WorldCanvas&) = delete;
  ~WorldCanvas() override { DropWorld(); }

  PlatError MakeWorld(const PictureBounds& bounds, uint32_t format,
                      const PictureColor* colors) override;
  void DropWorld() override;
  bool HasWorld() const override { return port_ != nullptr; }
  uint32_t WorldFormat() const override { return format_; }
  void StoreIndexedRow(int32_t row, const uint8_t* indices) override {
    PlatStoreIndexedRow(port_, nullptr, row, indices);
  }
  void StoreArgbRow(int32_t row, const uint8_t* argb) override {
    PlatStoreArgbRow(port_, nullptr, row, argb);
  }
  void FillWhite() override;
  const PictureColor* WorldColors() const override {
    return port_ && format_ == kPictureIndexed ? colors_ : nullptr;
  }
  const uint8_t* WorldInverseTable() const override {
    return port_ && format_ == kPictureIndexed ? info_.inverseTable : nullptr;
  }

  // The locked world's description (valid while HasWorld()); the mask
  // world's row bytes and base address are in it once a mask world exists.
  const PlatPixelMapInfo& info() const { return info_; }
  // Makes a locked mask world (grey palette) of the world's bounds.
  PlatError MakeMask();
  bool HasMask() const { return mask_ != nullptr; }
  // Gives the world (and mask world) new bounds with PlatResizeWorld,
  // unlocking them around the change.
  PlatError Resize(const PlatRect& bounds);
  // Unlocks the world and gives it to the caller; the canvas forgets it.
  PlatPort* Release();
  PlatPort* ReleaseMask();

 private:
  PlatError Relock();

  PlatPort* port_ = nullptr;
  PlatPort* mask_ = nullptr;
  uint32_t format_ = 0;
  PictureColor colors_[256] = {};
  PlatPixelMapInfo info_{};
};

// The end of every reader: on success the world goes to *outWorld and the
// facts into the mode and info; on failure the world is disposed and the
// outputs stay cleared. Returns error.
PlatError FinishPictureReader(PlatError error, WorldCanvas& canvas, const PictureFacts& facts,
                              PlatPort** outWorld, PlatTransferMode* mode, PlatPictureInfo* info);
// The same for the readers that fill the info and mode themselves; the mask
// world (when made) goes to *outMask.
PlatError FinishPictureReader(PlatError error, WorldCanvas& canvas, PlatPort** outWorld,
                              PlatPort** outMask);
// The start of every reader: clears the outputs.
void StartPictureReader(PlatPort** outWorld, PlatPort** outMask, PlatTransferMode* mode,
                        PlatPictureInfo* info);

// The whole of a reader whose format is decoded over a byte input into a
// canvas: clears the outputs, decodes, then hands the world over or disposes it.
template <typename Decode>
PlatError ReadPictureWith(Decode decode, PlatPictureSource* source, PlatPort** outWorld,
                          PlatPort** outMask, PlatTransferMode* mode, PlatPictureInfo* info) {
  StartPictureReader(outWorld, outMask, mode, info);
  if (!source || !outWorld) return kPlatErrNotPicture;
  SourcePictureInput input(source);
  WorldCanvas canvas;
  PictureFacts facts;
  const PlatError e = decode(input, canvas, facts);
  return FinishPictureReader(e, canvas, facts, outWorld, mode, info);
}
