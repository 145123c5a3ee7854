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
  StartPictureReader(outWorld, outMask, mode, info);
  if (!source || !outWorld) return kPlatErrNotPicture;
  SourcePictureInput input(source);
  WorldCanvas canvas;
  PictureFacts facts;
  PlatError e = DecodePict(input, canvas, facts, PlatPictUnpackRow);
  return FinishPictureReader(e, canvas, facts, outWorld, mode, info);
}
