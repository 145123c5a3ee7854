/*
 * Runs DecodeGif through ReadPictureWith; a transparent index in its facts becomes a key-colour
 * mode, and outMask stays null.
 */
#include "platform/pictures/gif_decoder.h"
#include "platform/pictures/plat_picture_readers.h"
#include "platform/pictures/world_canvas.h"

PlatError PlatReadGif(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                      PlatTransferMode* mode, PlatPictureInfo* info) {
  return ReadPictureWith(DecodeGif, source, outWorld, outMask, mode, info);
}
