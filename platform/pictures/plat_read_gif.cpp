#include "platform/pictures/gif_decoder.h"
#include "platform/pictures/plat_picture_readers.h"
#include "platform/pictures/world_canvas.h"

PlatError PlatReadGif(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                      PlatTransferMode* mode, PlatPictureInfo* info) {
  StartPictureReader(outWorld, outMask, mode, info);
  if (!source || !outWorld) return kPlatErrNotPicture;
  SourcePictureInput input(source);
  WorldCanvas canvas;
  PictureFacts facts;
  PlatError e = DecodeGif(input, canvas, facts);
  return FinishPictureReader(e, canvas, facts, outWorld, mode, info);
}
