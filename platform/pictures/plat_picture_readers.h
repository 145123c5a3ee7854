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

PlatError PlatReadPict(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                       PlatTransferMode* mode, PlatPictureInfo* info);
bool PlatIsPict(const uint8_t* data, uint32_t size);
