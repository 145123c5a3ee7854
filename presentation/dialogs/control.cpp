/*
 * Holds what all dialog elements share: the removal of a layer of their own, the flags that ask
 * for a redraw, the marking of their area for updating, and the factory that makes each kind.
 */
#include "presentation/dialogs/control.h"

#include "core/app/main_loop.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/text_field.h"

Control::Control(const IntRect& rect) : rect_(rect) {}

Control::~Control() { RemoveOwnLayer(); }

// A zero added value means there is no own layer. The reference is reset, so the second call, from
// the base destructor after a derived one, finds nothing to remove.
void Control::RemoveOwnLayer() {
  if (layer_.added != 0 && gMainScene != nullptr) gMainScene->RemoveLayer(layer_);
  layer_ = LayerRef{};
}

void Control::Draw(Scene& scene) {
  if (!shown_) return;
  if (layer_.added != 0) {
    scene.layerStack.push_back(scene.GetCurrentLayerRef());
    scene.SetCurrentLayer(layer_);
    // Inside its own layer the control starts at (0, 0); in the shared layer its area is rect_, in
    // dialog coordinates.
    if (Layer* own = scene.GetCurrentLayer()) own->InvalidateRect(IntRect{0, 0, rect_.width, rect_.height});
    scene.SetCurrentLayer(scene.layerStack.back());
    scene.layerStack.pop_back();
  } else if (Layer* current = scene.GetCurrentLayer()) {
    current->InvalidateRect(rect_);
  }
  needsRedraw_ = false;
}

int32_t Control::Track(int32_t, int32_t, int32_t) { return kCommandNone; }

// Only a real change asks for a redraw, so this can be called every frame with the same value
// without causing drawing.
void Control::SetHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  needsRedraw_ = true;
}

void Control::SetFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  needsRedraw_ = true;
}

void Control::PlacePicture(Scene& scene, const PixelBuffer* picture, int32_t x, int32_t y) {
  Layer* layer = scene.GetCurrentLayer();
  if (picture == nullptr || layer == nullptr) return;
  layer->SetSourcePicture(picture);
  layer->AddSprite(nullptr, x, y);
}

std::unique_ptr<Control> MakeControl(int32_t kind, const IntRect& rect) {
  switch (kind) {
    case kControlPictureButton: return std::make_unique<PictureButton>(rect);
    case kControlTextButton: return std::make_unique<TextButton>(rect);
    case kControlPicture: return std::make_unique<PictureControl>(rect);
    case kControlLabel: return std::make_unique<TextLabel>(rect);
    case kControlList: return std::make_unique<ListBox>(rect);
    case kControlTextField: return std::make_unique<TextField>(rect);
    case kControlFramedButton: return std::make_unique<FramedButton>(rect);
    case kControlCheckList: return std::make_unique<CheckList>(rect);
    // The caller must expect null; Dialog keeps it in its slot so that later controls keep their
    // indexes.
    default: return nullptr;
  }
}
