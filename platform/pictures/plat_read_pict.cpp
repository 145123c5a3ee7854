#include "platform/memory/plat_expand_handle.h"
#include "platform/pictures/pict_decoder.h"
#include "platform/pictures/plat_picture_readers.h"
#include "platform/pictures/world_canvas.h"

// Packed rows of PICT files are the byte and word run codings of packed handles.
PlatError PlatPictUnpackRow(PlatHandle handle, uint32_t unitBytes) {
  return PlatExpandHandle(handle, unitBytes == 2 ? kPlatPackWords : kPlatPackBytes, nullptr);
}

PlatError PlatReadPict(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                       PlatTransferMode* mode, PlatPictureInfo* info) {
  const auto decode = [](PictureInput& input, PictureCanvas& canvas, PictureFacts& facts) {
    return DecodePict(input, canvas, facts, PlatPictUnpackRow);
  };
  return ReadPictureWith(decode, source, outWorld, outMask, mode, info);
}
