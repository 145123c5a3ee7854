/*
 * Runs DecodeBmp through ReadPictureWith, which clears the outputs first and disposes the world if
 * decoding fails.
 */
#include "platform/pictures/bmp_decoder.h"
#include "platform/pictures/plat_picture_readers.h"
#include "platform/pictures/world_canvas.h"

PlatError PlatReadBmp(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                      PlatTransferMode* mode, PlatPictureInfo* info) {
  return ReadPictureWith(DecodeBmp, source, outWorld, outMask, mode, info);
}
