#pragma once
// The open dialogs and the pictures all dialogs share: the stack that the main
// loop steps and draws, the dialogs' picture pool, the scroll-bar strip and the
// framed buttons' border pieces.
#include <vector>

class PixelBuffer;

// What the frame loop needs of an open dialog; the dialogs derive from it.
class Dialog {
 public:
  virtual ~Dialog() = default;
  // One input step with the frame's input.
  virtual void Step() = 0;
  // Draws the dialog into the scene when it needs it.
  virtual void Draw() = 0;
  bool IsRunning() const { return running; }

 protected:
  bool running = false;
};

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
void SetButtonFramePicture(PixelBuffer* picture);
PixelBuffer* GetButtonFramePicture();
