#pragma once
// The open dialogs and the pictures all dialogs share: the stack that the main
// loop steps and draws, the dialogs' picture pool, the scroll-bar strip and the
// framed buttons' border pieces.
#include <memory>
#include <vector>

#include "presentation/dialogs/dialog.h"

class PixelBuffer;

extern std::vector<Dialog*> gDialogStack;

// Steps the top dialog when it runs; false only when no dialog is open.
bool StepTopDialog();
// Draws every running dialog, oldest first.
void DrawOpenDialogs();

void CreateDialogPicturePool();
void FreeDialogPicturePool();

// Each setter deletes the previous picture and keeps the new one (null allowed).
void SetScrollBarPicture(PixelBuffer* picture);
PixelBuffer* GetScrollBarPicture();
// The strip shared with the lists cut from it, which keep it alive after it
// is replaced.
std::shared_ptr<PixelBuffer> GetScrollBarStrip();
void SetButtonFramePicture(PixelBuffer* picture);
PixelBuffer* GetButtonFramePicture();
