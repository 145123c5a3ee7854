/*
 * Builds a dialog from a layout's picture and areas, shows it over the scene and runs it until it
 * is closed. RunModalDialog alternates drawing and game frames with Step, which asks the controls
 * for command codes and passes each to HandleEvent; the result bits decide how the step goes on.
 * Closing only clears running_, and the modal loop then deletes the dialog. What the constructor
 * pushes (frame pacing, backdrop) the destructor pops, so dialogs must end in the reverse order of
 * their making.
 */
#include "presentation/dialogs/dialog.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/app/frame_clock.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/message_pump.h"
#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/window/game_window.h"
#include "world/map.h"

namespace {

// The negative corner fails LiesInside, so a control without an area keeps its index but is not
// tracked by Step.
constexpr IntRect kMissingArea{-1, -1, 0, 0};
constexpr double kModalFrameMs = 1000.0 / 60.0;

ModalFrameHook gModalFrameHook;
ModalPacing gModalPacing = ModalPacing::kSixtiethSecond;
bool gDialogOpened = false;
int64_t gAnsweredModalDialogs = 0;
// When the last modal frame ended; none before the first of a run.
std::optional<Stopwatch> gSinceLastModalFrame;

// Keeps the scene's current layer on its stack while another is worked on.
class CurrentLayerScope {
 public:
  CurrentLayerScope(Scene& scene, const LayerRef& layer) : scene_(scene) {
    scene_.layerStack.push_back(scene_.GetCurrentLayerRef());
    scene_.SetCurrentLayer(layer);
  }
  ~CurrentLayerScope() {
    // Takes back whatever is on top of the stack, so scopes must end in the reverse order of their
    // start.
    scene_.SetCurrentLayer(scene_.layerStack.back());
    scene_.layerStack.pop_back();
  }
  CurrentLayerScope(const CurrentLayerScope&) = delete;
  CurrentLayerScope& operator=(const CurrentLayerScope&) = delete;

 private:
  Scene& scene_;
};

void ClearClicks() {
  ClearClick();
  ClearDoubleClick();
}

// Waits out what is left of the 1/60 s since the last modal frame, in the
// message wait and then an absolute-time sleep, so that a dialog never keeps
// a core busy; a desktop event ends the wait at once.
void WaitForModalFrame() {
  // The first frame of a run starts the stopwatch here and so waits the full 16.7 ms. A later one
  // that already used 10 ms waits about 6.7 ms.
  if (!gSinceLastModalFrame) gSinceLastModalFrame.emplace();
  if (gModalPacing == ModalPacing::kSixtiethSecond) WaitForMessageUntil(*gSinceLastModalFrame, kModalFrameMs);
  gSinceLastModalFrame->Restart();
}

}  // namespace

Dialog::Dialog(int32_t layoutIndex, const std::vector<int32_t>& kinds, DialogPicturePool pool) {
  // The backdrop shows the map's present state.
  if (gCurrentMap != nullptr) gCurrentMap->Draw();
  PushFramePacing(false);
  // Must follow the map's drawing, which is what the backdrop is to show.
  if (gMainScene != nullptr) gMainScene->PushBackdrop();
  EnableTextInput(true);
  const InterfaceLayout* layout = GetInterfaceLayout(layoutIndex);
  const bool namesPicture = layout != nullptr && !layout->GetPictureName().empty();
  if (namesPicture) {
    gPictureLoadFlags |= kPictureLoadScanTransparency;
    // The push keeps the caller's pool selection, so choosing the dialog pool lasts for this one
    // load.
    PushPicturePool();
    if (pool == DialogPicturePool::kDialog) SelectPicturePool(gDialogPicturePool);
    PixelBuffer* picture = GetCachedPicture(GetPicturePath(layout->GetPictureName()));
    PopPicturePool();
    SetBackground(picture);
  }
  controls_.reserve(kinds.size());
  // Control i takes area i of the layout, and the same index later goes to HandleEvent, so the
  // order of the kinds must match the layout.
  for (size_t i = 0; i < kinds.size(); ++i) {
    const LayoutArea* area = layout != nullptr ? layout->GetArea(static_cast<int32_t>(i)) : nullptr;
    controls_.push_back(MakeControl(kinds[i], area != nullptr ? area->GetRect() : kMissingArea));
  }
  // With no control to answer, Return or a click has to be able to close the dialog.
  if (kinds.empty()) {
    closeOnReturn_ = true;
    closeOnClick_ = true;
  }
  // When a picture was set, SetBackground has already made the two dialog layers, but before any
  // control existed. This call skips those and adds the layers of the controls that want their
  // own.
  CreateLayers();
  gDialogStack.push_back(this);
  // A press that came before the dialog was made belongs to what was shown
  // then, as a mouse press in progress does.
  SwallowMouseButtons();
  ForgetKeyPresses();
  running_ = true;
  SetDialogOpenedFlag(true);
  const bool missingAreas = layout == nullptr || layout->GetAreaCount() < static_cast<int32_t>(kinds.size());
  // An empty rectangle means that the named picture did not load. The dialog is still fully built,
  // so its destructor can undo everything, but with running_ false the modal loop shows no frame
  // of it.
  if (missingAreas || (namesPicture && rect_.IsEmpty())) {
    running_ = false;
    ShowAlert(kDialogPictureMissingText, GetGameTitle());
  }
}

Dialog::~Dialog() {
  EnableTextInput(false);
  // Searched for rather than popped, so the right entry goes even if this dialog is not the last
  // one.
  if (auto it = std::find(gDialogStack.begin(), gDialogStack.end(), this); it != gDialogStack.end()) {
    gDialogStack.erase(it);
  }
  // Comes before the controls are destroyed, because layers may hold sprites of pictures the
  // controls own.
  DeleteLayers();
  controls_.clear();
  // Nothing pressed in the dialog acts after it; what is held stays held.
  ResetInput();
  ClearTypedText();
  if (gMainScene != nullptr) gMainScene->PopBackdrop();
  if (gDialogPicturePool != nullptr) {
    // The pictures stay cached for the next dialog until a purge.
    PushPicturePool();
    SelectPicturePool(gDialogPicturePool);
    ClearPictureUseMarks();
    PopPicturePool();
  }
  PopFramePacing();
  groups_.clear();
}

void Dialog::SetBackground(PixelBuffer* picture) {
  background_ = picture;
  if (picture == nullptr) {
    rect_ = IntRect{};
    return;
  }
  const PixelBuffer* back = gMainScene != nullptr ? gMainScene->GetBackBuffer() : nullptr;
  const int32_t backWidth = back != nullptr ? back->width : 0;
  const int32_t backHeight = back != nullptr ? back->height : 0;
  // Centres the dialog: a 400 by 300 picture on a 640 by 480 back buffer is placed at (120, 90).
  rect_ = IntRect{(backWidth - picture->width) / 2, (backHeight - picture->height) / 2, picture->width, picture->height};
  // Layers take their rectangle and picture when they are made, so a new background needs new
  // ones.
  DeleteLayers();
  CreateLayers();
  needsRedraw_ = true;
}

void Dialog::CreateLayers() {
  Scene* scene = gMainScene;
  if (scene == nullptr) return;
  if (backgroundLayer_.added == 0) {
    backgroundLayer_ = scene->AddLayerWithRect(rect_, kLayerScreen);
    CurrentLayerScope scope(*scene, backgroundLayer_);
    if (Layer* layer = scene->GetCurrentLayer()) {
      layer->Clear();
      layer->SetSourcePicture(background_);
      layer->AddSprite(nullptr, 0, 0);
    }
  }
  if (controlLayer_.added == 0) controlLayer_ = scene->AddLayerWithRect(rect_, kLayerScreen);
  for (auto& control : controls_) {
    if (control == nullptr) continue;
    if (!control->WantsOwnLayer()) {
      control->SetLayer(LayerRef{});
    } else if (control->GetLayer().added == 0) {
      // A control's own layer lies on the screen and not in the dialog, so the dialog's corner is
      // added: x 10 in a dialog at 120 becomes 130. The sum is made in 64 bits and saturated.
      IntRect r = control->GetRect();
      r.x = SaturateToInt32(int64_t{r.x} + rect_.x);
      r.y = SaturateToInt32(int64_t{r.y} + rect_.y);
      control->SetLayer(scene->AddLayerWithRect(r, kLayerScreen));
    }
  }
}

void Dialog::DeleteLayers() {
  Scene* scene = gMainScene;
  if (scene == nullptr) return;
  if (controlLayer_.added != 0) scene->RemoveLayer(controlLayer_);
  if (backgroundLayer_.added != 0) scene->RemoveLayer(backgroundLayer_);
  for (auto& control : controls_) {
    if (control == nullptr || control->GetLayer().added == 0) continue;
    LayerRef own = control->GetLayer();
    scene->RemoveLayer(own);
    control->SetLayer(LayerRef{});
  }
}

Control* Dialog::GetControl(int32_t index) const {
  if (index < 0 || index >= GetControlCount()) return nullptr;
  return controls_[static_cast<size_t>(index)].get();
}

int32_t Dialog::IndexOf(const Control* control) const {
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (control != nullptr && controls_[i].get() == control) return static_cast<int32_t>(i);
  }
  return -1;
}

// An edge that coincides with the dialog's still counts as inside. Step ignores controls that
// reach beyond it, though Draw still draws them.
bool Dialog::LiesInside(const IntRect& r) const {
  return r.x >= 0 && r.y >= 0 && r.Right() <= rect_.width && r.Bottom() <= rect_.height;
}

// The object stays alive after this; the returned bits make Step clear the clicks and return
// without touching the remaining controls. Overrides may refuse to close by leaving running_ set.
int32_t Dialog::Close() {
  SwallowMouseButtons();
  running_ = false;
  return kResultClearClicks | kResultStop;
}

void Dialog::Abandon() {
  // The qualified call bypasses overrides, so a dialog that refuses to close, such as one waiting
  // for a name, ends all the same.
  Dialog::Close();
  DeleteLayers();
}

bool Dialog::NeedsRedraw() const {
  if (needsRedraw_) return true;
  return std::any_of(controls_.begin(), controls_.end(), [](const auto& c) { return c != nullptr && c->NeedsRedraw(); });
}

void Dialog::Draw() {
  Scene* scene = gMainScene;
  if (scene == nullptr || !NeedsRedraw() || !running_) return;
  {
    CurrentLayerScope scope(*scene, controlLayer_);
    // The controls share this layer, so one that needs a redraw makes all of them draw again.
    if (Layer* layer = scene->GetCurrentLayer()) layer->Clear();
    for (auto& control : controls_) {
      if (control != nullptr) control->Draw(*scene);
    }
  }
  needsRedraw_ = false;
}

void Dialog::Redraw() {
  needsRedraw_ = true;
  Draw();
}

void Dialog::Step() {
  int32_t x = 0, y = 0, buttons = 0;
  GetMouseAndButtons(x, y, buttons);
  const double elapsed = clock_.GetElapsedMs();
  // Until the input delay has passed the controls see no button held: with a delay of 2000, a
  // press at 1500 ms is given to them as 0.
  const int32_t given = elapsed >= inputDelay_ ? buttons : 0;
  mouseX_ = SaturateToInt32(int64_t{x} - rect_.x);
  mouseY_ = SaturateToInt32(int64_t{y} - rect_.y);

  // Compared with the focus after both tracking calls, so only the net change is reported, the
  // loss before the gain.
  Control* focusedBefore = GetFocusedControl();
  TrackKeyboardFocus(elapsed);
  TrackMouseFocus(elapsed);
  if (HasFocusGroups()) {
    Control* focusedAfter = GetFocusedControl();
    if (focusedAfter != focusedBefore) {
      if (focusedBefore != nullptr) FocusChanged(IndexOf(focusedBefore), false);
      if (focusedAfter != nullptr) FocusChanged(IndexOf(focusedAfter), true);
    }
  }

  Scene* scene = gMainScene;
  std::unique_ptr<CurrentLayerScope> scope;
  if (scene != nullptr) scope = std::make_unique<CurrentLayerScope>(*scene, controlLayer_);

  int32_t result = kResultNotHandled;
  for (size_t i = 0; i < controls_.size(); ++i) {
    Control* control = controls_[i].get();
    if (control == nullptr || !LiesInside(control->GetRect())) continue;
    const int32_t code = control->Track(mouseX_, mouseY_, given);
    // Each control overwrites the result, so after a full pass the last tracked one decides
    // whether the closing keys below are looked at. A handler of an earlier control that must
    // withhold them has to end or stop the pass.
    result = HandleEvent(static_cast<int32_t>(i), code);
    if ((result & kResultClearClicks) != 0) ClearClicks();
    if ((result & kResultResetInput) != 0) ResetInput();
    // Leaves at once, as the handler may have closed the dialog; the focus repair and the closing
    // keys are skipped.
    if ((result & kResultStop) != 0) return;
    if ((result & kResultEndPass) != 0) break;
  }

  if (HasFocusGroups()) {
    const Control* focused = GetFocusedControl();
    // A handler may have made the focused control inactive during the pass; the focus then goes to
    // the first active one.
    if ((focused == nullptr || !focused->IsActive()) && FocusFirstActive()) needsRedraw_ = true;
  }

  if ((result & kResultClearClicks) != 0) ClearClicks();
  if ((result & kResultResetInput) != 0) ResetInput();

  if ((result & kResultNotHandled) != 0) {
    // A closing key acts on its press, never on a key held or repeated.
    const bool escape = closeOnEscape_ && WasKeyPressed(kKeyEscape);
    const bool enter = closeOnReturn_ && WasKeyPressed(kKeyReturn);
    const bool tab = closeOnTab_ && WasKeyPressed(kKeyTab);
    const bool click = closeOnClick_ && WasClicked();
    if (escape || enter || tab || click) {
      // Consumed before closing, so that the same press does not also act on whatever is shown
      // next.
      if (escape) ConsumeKeyPress(kKeyEscape);
      if (enter) ConsumeKeyPress(kKeyReturn);
      if (tab) ConsumeKeyPress(kKeyTab);
      ClearClicks();
      needsRedraw_ = true;
      Close();
    }
  }
  scope.reset();
  // A click nobody used is dropped here and cannot act in a later step.
  ClearClicks();
}

int32_t Dialog::HandleEvent(int32_t index, int32_t code) {
  switch (code) {
    case kCommandClose: return Close();
    case kCommandListClick: return OnListClick(index);
    case kCommandListMoved: return OnListSelectionMoved(index);
    case kCommandListActivate: return OnListActivate(index);
    case kCommandCheckClick: return OnCheckListClick(index);
    case kCommandCheckOn: return OnCheckListToggle(index, true);
    case kCommandCheckOff: return OnCheckListToggle(index, false);
    case kCommandCheckMoved: return OnCheckListHighlightMoved(index);
    case kCommandCheckActivate: return OnCheckListActivate(index);
    // Both handlers run and their result bits are combined. C++ does not fix which of the two is
    // called first, so overrides must not depend on the order.
    case kCommandCheckActivateOn: return OnCheckListToggle(index, true) | OnCheckListActivate(index);
    case kCommandCheckActivateOff: return OnCheckListToggle(index, false) | OnCheckListActivate(index);
    default: return kResultNotHandled;
  }
}

int32_t Dialog::OnListClick(int32_t) {
  needsRedraw_ = true;
  return kResultClearClicks;
}
int32_t Dialog::OnListSelectionMoved(int32_t) {
  needsRedraw_ = true;
  // Zero lets the pass go on and keeps the clicks, but it also lacks the not-handled bit, so as
  // the final result it holds back the closing keys.
  return 0;
}
int32_t Dialog::OnListActivate(int32_t) {
  needsRedraw_ = true;
  return kResultClearClicks;
}
int32_t Dialog::OnCheckListClick(int32_t) {
  needsRedraw_ = true;
  return kResultClearClicks;
}
int32_t Dialog::OnCheckListHighlightMoved(int32_t) {
  needsRedraw_ = true;
  return 0;
}
int32_t Dialog::OnCheckListActivate(int32_t) {
  needsRedraw_ = true;
  return kResultClearClicks;
}
int32_t Dialog::OnCheckListToggle(int32_t, bool) {
  needsRedraw_ = true;
  return kResultClearClicks;
}
int32_t Dialog::FocusChanged(int32_t, bool) { return 0; }

// Takes ownership: the dialog is deleted before this returns, so the caller must not use the
// pointer afterwards. Null is accepted and shows nothing.
void RunModalDialog(Dialog* dialog) {
  SetFrameSkipAllowed(false);
  ResetFrameClock();
  if (dialog != nullptr) {
    AgeMouseButtons();
    UpdateInput();
    // One step runs before the first drawing, so a dialog that closes in it, or was built with
    // running_ false, is deleted without being shown or counted as answered.
    dialog->Step();
    int32_t result = 0;
    bool shown = false;
    while (dialog->IsRunning() && result == 0) {
      dialog->Draw();
      if (gModalFrameHook) gModalFrameHook(*dialog);
      // A result other than 0 ends the loop even while the dialog is still running.
      result = RunFrame();
      shown = shown || result == 0;
      WaitForModalFrame();
      AgeMouseButtons();
      UpdateInput();
      dialog->Step();
      IdleMedia();
    }
    // Shown for a frame and closed with the game still running: answered.
    if (shown && result == 0) ++gAnsweredModalDialogs;
    delete dialog;
    IdleMedia();
    ClearMainScene();
  }
  SetFrameSkipAllowed(true);
}

// The hook runs in each modal frame after the drawing and before the frame is run; an empty one
// turns it off.
void SetModalFrameHook(ModalFrameHook hook) { gModalFrameHook = std::move(hook); }
void SetModalPacing(ModalPacing pacing) { gModalPacing = pacing; }
// Without a stopwatch the next modal frame measures from its own wait, not from a frame long past.
void ResetModalFramePacing() { gSinceLastModalFrame.reset(); }
void SetDialogOpenedFlag(bool opened) { gDialogOpened = opened; }
bool GetDialogOpenedFlag() { return gDialogOpened; }
int64_t AnsweredModalDialogCount() { return gAnsweredModalDialogs; }
