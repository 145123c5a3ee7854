#pragma once
// A dialog's element: its rectangle in the dialog's coordinates, the hover,
// focus and activity flags the dialog keeps, and the two operations every
// input step calls: Track answers the frame's input with a command code, Draw
// places the control's sprites into the dialog's control layer (or into a
// layer of the control's own).
#include <cstdint>
#include <memory>

#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/scene.h"

class PixelBuffer;

// The kinds that MakeControl makes.
enum ControlKind : int32_t {
  kControlPictureButton = 1,
  kControlTextButton = 2,
  kControlPicture = 3,
  kControlLabel = 4,
  kControlList = 5,
  kControlTextField = 6,
  kControlFramedButton = 7,
  kControlCheckList = 8,
};

// What Track answers; the dialogs number their own buttons from
// kCommandFirstOwn.
enum ControlCommand : int32_t {
  kCommandNone = 0,
  kCommandClose = 1,
  kCommandListClick = 3,
  kCommandListMoved = 4,
  kCommandListActivate = 5,
  kCommandCheckClick = 6,
  kCommandCheckOn = 7,
  kCommandCheckOff = 8,
  kCommandCheckMoved = 9,
  kCommandCheckActivate = 10,
  kCommandCheckActivateOn = 11,
  kCommandCheckActivateOff = 12,
  kCommandFirstOwn = 13,
};

// Font indexes of the main scene that the controls use.
inline constexpr int32_t kFontNormal = 0;
inline constexpr int32_t kFontHighlighted = 1;
inline constexpr int32_t kFontDisabled = 6;
inline constexpr int32_t kFontSelected = 7;
inline constexpr int32_t kFontFlagged = 8;

class Control {
 public:
  explicit Control(const IntRect& rect);
  // Removes the control's own layer from the main scene when it has one.
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The closing part of every control's drawing: when shown, marks the
  // control's area for updating and clears needs-redraw.
  virtual void Draw(Scene& scene);
  // Mouse position relative to the dialog; buttons bit 0 set while a button
  // is held (0 during the dialog's input delay).
  virtual int32_t Track(int32_t mouseX, int32_t mouseY, int32_t buttons);
  virtual bool WantsOwnLayer() const { return false; }

  IntRect GetRect() const { return rect_; }
  // All four edges included.
  bool ContainsPoint(int32_t x, int32_t y) const { return rect_.ContainsPoint(x, y); }
  void SetHover(bool hover);
  void SetFocused(bool focused);
  bool IsHovered() const { return hover_; }
  bool IsFocused() const { return focused_; }
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  bool NeedsRedraw() const { return needsRedraw_; }
  void Show() { shown_ = true; }
  bool IsShown() const { return shown_; }
  void SetInFocusGroup() { inFocusGroup_ = true; }
  bool IsInFocusGroup() const { return inFocusGroup_; }
  void SetLayer(const LayerRef& layer) { layer_ = layer; }
  const LayerRef& GetLayer() const { return layer_; }

 protected:
  // Removes the own layer from the main scene. Controls whose sprites show
  // pictures they own call it first in their destructors, so that the layer
  // never outlives those pictures.
  void RemoveOwnLayer();
  // Places the picture as a sprite of the scene's current layer.
  static void PlacePicture(Scene& scene, const PixelBuffer* picture, int32_t x, int32_t y);

  bool hover_ = false;
  bool focused_ = false;
  bool active_ = false;
  bool needsRedraw_ = false;
  bool shown_ = false;
  bool inFocusGroup_ = false;
  IntRect rect_;
  LayerRef layer_;
};

// A new control of the kind, or null for a kind it does not know.
std::unique_ptr<Control> MakeControl(int32_t kind, const IntRect& rect);
