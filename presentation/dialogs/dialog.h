#pragma once
// The base of every dialog: a background picture centred on the back buffer
// from the interface layout whose index is the dialog's id, one control per
// area of that layout, its own scene layers above a backdrop of the frozen
// game view, keyboard focus groups, and the step that hands the frame's input
// to the controls and turns their codes into calls of the virtual handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/app/stopwatch.h"
#include "presentation/dialogs/control.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/scene.h"

class PixelBuffer;

// Bits of the handlers' results.
enum DialogResult : int32_t {
  kResultClearClicks = 1,
  kResultStop = 2,
  kResultEndPass = 4,
  kResultNotHandled = 8,
  kResultResetInput = 16,
};

// Where a dialog's background picture is cached.
enum class DialogPicturePool : uint8_t { kCurrent, kDialog };

class Dialog {
 public:
  // Builds the dialog from layout `layoutIndex` with one control per entry of
  // `kinds` (control i on area i). A missing layout or area still makes every
  // control; a missing area gives the control the rectangle {-1, -1, 0, 0}.
  Dialog(int32_t layoutIndex, const std::vector<int32_t>& kinds, DialogPicturePool pool);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  virtual int32_t Close();
  // The game the dialog belongs to has gone: it closes without acting on an
  // answer, and its layers leave the scene at once, so that nothing of it
  // (its pictures are the old game's) is drawn while the next game loads.
  // The dialog itself goes when the loop that runs it ends.
  virtual void Abandon();
  virtual void Draw();
  virtual bool NeedsRedraw() const;
  virtual void Step();
  virtual int32_t HandleEvent(int32_t index, int32_t code);
  virtual int32_t OnListClick(int32_t index);
  virtual int32_t OnListSelectionMoved(int32_t index);
  virtual int32_t OnListActivate(int32_t index);
  virtual int32_t OnCheckListClick(int32_t index);
  virtual int32_t OnCheckListHighlightMoved(int32_t index);
  virtual int32_t OnCheckListActivate(int32_t index);
  virtual int32_t OnCheckListToggle(int32_t index, bool checked);
  virtual int32_t FocusChanged(int32_t index, bool gained);

  // Shows the picture as the dialog, centred, and rebuilds the layers; none
  // leaves the rectangle empty and the layers alone.
  void SetBackground(PixelBuffer* picture);
  // Draws at once (loading screens between frames).
  void Redraw();
  // Null past the controls or for a kind that was not made.
  Control* GetControl(int32_t index) const;
  int32_t GetControlCount() const { return static_cast<int32_t>(controls_.size()); }
  void CreateLayers();
  void DeleteLayers();
  bool IsRunning() const { return running_; }
  IntRect GetRect() const { return rect_; }
  const PixelBuffer* GetBackground() const { return background_; }
  const LayerRef& GetBackgroundLayer() const { return backgroundLayer_; }
  const LayerRef& GetControlLayer() const { return controlLayer_; }
  double GetElapsedMs() const { return clock_.GetElapsedMs(); }

  // Focus groups.
  void BeginFocusGroup();
  // Only controls that lie inside the dialog join.
  void AddToFocusGroup(int32_t index);
  void FocusFirstControl();
  // A move acts on a press and on each of the desktop's repeats of the key,
  // never on a key merely held; the elapsed time is not used.
  void TrackKeyboardFocus(double elapsed);
  void TrackMouseFocus(double elapsed);
  // The focused control, or null.
  Control* GetFocusedControl() const;
  bool HasFocusGroups() const { return !groups_.empty() && !groups_.front().empty(); }

 protected:
  // Whether the rectangle lies inside {0, 0, width, height}, edges included.
  bool LiesInside(const IntRect& rect) const;
  // The "OK" of a dialog that asks for a text (small_dialogs.cpp): inside
  // the dialog it is the one focus group, closes and starts disabled until
  // the text is given; outside it, Return and a click close instead.
  void UseAnswerButton(int32_t index);
  // Whether the answer's text field lies outside the dialog (or is missing),
  // where the player neither sees the answer nor could give one: such a
  // dialog still takes the typed text and may close with an empty answer,
  // so that damaged data never leaves a dialog that nothing closes.
  bool AnswerFieldHidden(int32_t fieldIndex) const;
  // The step tracks only the controls inside the dialog: a hidden answer
  // field is given the typed text here.
  void TrackHiddenAnswerField(int32_t fieldIndex);

  bool closeOnClick_ = false;
  bool closeOnReturn_ = false;
  bool closeOnEscape_ = true;
  bool closeOnTab_ = false;
  bool needsRedraw_ = true;
  IntRect rect_;
  LayerRef backgroundLayer_;
  LayerRef controlLayer_;
  Stopwatch clock_;
  float inputDelay_ = 0.0f;
  bool running_ = false;
  PixelBuffer* background_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  int32_t mouseX_ = 0;
  int32_t mouseY_ = 0;

 private:
  // The index of a control, -1 when it is none of this dialog's.
  int32_t IndexOf(const Control* control) const;
  // Makes the first active member focused; false when there is none.
  bool FocusFirstActive();
  void SetFocus(size_t group, int32_t member);

  std::vector<std::vector<Control*>> groups_;
  size_t currentGroup_ = 0;
  int32_t focusedMember_ = -1;
};

// Runs the dialog in frames of its own until it closes or the game stops,
// then deletes it. A null dialog only switches frame skipping off and on.
void RunModalDialog(Dialog* dialog);
// How many modal dialogs the player has answered: shown for a frame at least
// and closed while the game runs (not cut short by a quit).
int64_t AnsweredModalDialogCount();

// Called before each frame of a modal dialog (tests script their input here).
using ModalFrameHook = std::function<void(Dialog& dialog)>;
void SetModalFrameHook(ModalFrameHook hook);
// Whether each modal frame waits for the next 1/60 s (tests switch it off).
enum class ModalPacing : uint8_t { kSixtiethSecond, kNone };
void SetModalPacing(ModalPacing pacing);
// The modal frames' pacing forgets the last modal frame: the engine's start
// and shutdown call it, so that a run in the same process never paces its
// first modal frame from a frame of the run before (nor from another clock).
void ResetModalFramePacing();

// Set by every dialog made and by the call; the map location clears it.
void SetDialogOpenedFlag(bool opened);
bool GetDialogOpenedFlag();

// The message shown when a dialog's picture cannot be loaded.
inline constexpr const char* kDialogPictureMissingText = "Can't load dialog picture.";
