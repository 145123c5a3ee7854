/*
 * Steps the back entry of the dialog stack and draws the running dialogs from front to back. It
 * also holds the pictures they share. The stack has bare pointers, and nothing here deletes a
 * dialog.
 */
#include "presentation/dialogs/dialog_stack.h"

#include <memory>

#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"

std::vector<Dialog*> gDialogStack;

namespace {
std::shared_ptr<PixelBuffer> gScrollBarPicture;
std::unique_ptr<PixelBuffer> gButtonFramePicture;
}  // namespace

bool StepTopDialog() {
  if (gDialogStack.empty()) return false;
  Dialog* top = gDialogStack.back();
  // A top dialog that is not running is not stepped, and neither are those below it.
  if (top->IsRunning()) top->Step();
  return true;
}

void DrawOpenDialogs() {
  // A dialog may close others while drawing, so walk a copy of the stack.
  const std::vector<Dialog*> open = gDialogStack;
  for (Dialog* dialog : open) {
    // Tested as each one's turn comes, so a dialog closed by an earlier Draw is skipped.
    if (dialog->IsRunning()) dialog->Draw();
  }
}

void CreateDialogPicturePool() {
  if (gDialogPicturePool == nullptr) gDialogPicturePool = CreatePicturePool(kPicturePoolKindDialog);
}

void FreeDialogPicturePool() {
  if (gDialogPicturePool == nullptr) return;
  DeletePicturePool(gDialogPicturePool);
  gDialogPicturePool = nullptr;
}

void SetScrollBarPicture(PixelBuffer* picture) { gScrollBarPicture.reset(picture); }
PixelBuffer* GetScrollBarPicture() { return gScrollBarPicture.get(); }
std::shared_ptr<PixelBuffer> GetScrollBarStrip() { return gScrollBarPicture; }
void SetButtonFramePicture(PixelBuffer* picture) { gButtonFramePicture.reset(picture); }
PixelBuffer* GetButtonFramePicture() { return gButtonFramePicture.get(); }
