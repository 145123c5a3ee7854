// Decoding the embedded program pictures on first use.
#include "presentation/window/program_pictures.h"

#include <memory>

#include "core/app/resources.h"
#include "presentation/graphics/picture_loading.h"

namespace {

constexpr int kPictureCount = 2;

struct Slot {
  std::unique_ptr<PixelBuffer> picture;
  bool tried = false;
};

Slot gSlots[kPictureCount];

}  // namespace

const char* ProgramPictureName(ProgramPicture which) {
  return which == ProgramPicture::kWindowIcon ? "kq_icon.png" : "button_frame.png";
}

const PixelBuffer* GetProgramPicture(ProgramPicture which) {
  Slot& slot = gSlots[static_cast<int>(which)];
  if (!slot.tried) {
    slot.tried = true;
    const EmbeddedResource r = FindResource(ProgramPictureName(which));
    if (r.data && r.size > 0) slot.picture.reset(LoadPictureFromMemory(r.data, r.size));
  }
  return slot.picture.get();
}

void ReleaseProgramPictures() {
  for (Slot& slot : gSlots) {
    slot.picture.reset();
    slot.tried = false;
  }
}
