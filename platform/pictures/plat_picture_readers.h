#pragma once
// The picture format readers. Each clears its outputs first, reads the file
// only through the source, and returns a new unlocked world (and, for PNG
// pictures with transparency, a mask world) that the caller disposes with
// PlatDisposeWorld. kPlatErrNotPicture: not of the reader's format;
// kPlatErrBadPicture: damaged, short, or larger than 16384 pixels per side or
// 64 Mpixels; kPlatErrNoMemory: a world could not be made. On failure no
// world is returned. outMask, mode and info may be null.
#include <cstdint>

#include "platform/graphics/plat_picture_load.h"

struct PlatPort;

PlatError PlatReadBmp(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                      PlatTransferMode* mode, PlatPictureInfo* info);
PlatError PlatReadGif(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                      PlatTransferMode* mode, PlatPictureInfo* info);

// Recognisers over the first bytes of a file.
bool PlatIsBmp(const uint8_t* data, uint32_t size);
bool PlatIsGif(const uint8_t* data, uint32_t size);

PlatError PlatReadPng(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                      PlatTransferMode* mode, PlatPictureInfo* info);
bool PlatIsPng(const uint8_t* data, uint32_t size);

PlatError PlatReadJpeg(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                       PlatTransferMode* mode, PlatPictureInfo* info);
bool PlatIsJpeg(const uint8_t* data, uint32_t size);

// Where PlatReadJpegRows puts a picture's rows. begin is called once with the
// picture's size (inside the limits above) before any row is decoded; it
// returns the first row's address and sets the distance between rows (at
// least 3 x width), or returns null to refuse (kPlatErrNoMemory).
struct PlatJpegRowTarget {
  uint8_t* (*begin)(void* context, int32_t width, int32_t height, uint32_t* rowBytes);
  void* context;
};
// Decodes a JPEG picture into the target's rows of blue, green, red bytes:
// the colours PlatReadJpeg gives its world, without the fourth byte. The
// errors are PlatReadJpeg's; after a failure rows may be partly written.
PlatError PlatReadJpegRows(PlatPictureSource* source, PlatJpegRowTarget* target);

PlatError PlatReadPict(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                       PlatTransferMode* mode, PlatPictureInfo* info);
bool PlatIsPict(const uint8_t* data, uint32_t size);
