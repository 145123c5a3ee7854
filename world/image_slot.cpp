/*
 * Turns a path into an animation definition or, failing that, a pooled picture. Each fill lets go
 * of the old content and keeps the path, so that Load can fetch a deferred picture later. At most
 * one of picture_ and animation_ is set.
 */
#include "world/image_slot.h"

#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsAnimationName(const std::string& path) {
  const size_t n = path.size();
  if (n <= 4) return true;
  const char a = LowerAscii(path[n - 3]);
  const char b = LowerAscii(path[n - 2]);
  const char c = LowerAscii(path[n - 1]);
  if (a == 'z' && b == 'a' && (c == 'n' || c == 'm')) return true;
  // "hero.jpeg" has "j" here, so a definition is tried first; "hero.png" has the dot and counts as
  // a picture.
  return path[n - 4] != '.';
}

ImageSlot::ImageSlot() = default;

ImageSlot::ImageSlot(PixelBuffer* picture, PictureOwnership ownership)
    : picture_(picture), owned_(ownership == PictureOwnership::kOwned) {}

ImageSlot::ImageSlot(const std::string& path) { SetPath(path); }

ImageSlot::~ImageSlot() { LetGo(); }

void ImageSlot::LetGo() {
  if (owned_) delete picture_;
  picture_ = nullptr;
  animation_.reset();
  owned_ = false;
}

void ImageSlot::SetPath(const std::string& path) { Fill(path, FillMode::kNow); }

void ImageSlot::SetPathDeferred(const std::string& path) { Fill(path, FillMode::kDeferred); }

void ImageSlot::Fill(const std::string& path, FillMode fill) {
  LetGo();
  path_ = path;
  if (IsAnimationName(path)) {
    auto definition = std::make_unique<AnimationDef>(path, fill == FillMode::kDeferred);
    // A definition that fails to load or has no animations is dropped, and the path is tried as a
    // picture.
    if (definition->loaded != 0 && definition->animationCount > 0) {
      // The definition is the slot's own; owned_ stays for a ready picture.
      animation_ = std::move(definition);
      return;
    }
  }
  picture_ = fill == FillMode::kNow ? GetCachedPicture(path) : FindCachedPicture(path);
}

void ImageSlot::Load() {
  if (animation_ != nullptr) {
    animation_->LoadPictures();
  } else if (picture_ == nullptr) {
    // A slot built without a path has nothing to fetch and stays empty.
    if (!path_.empty()) picture_ = GetCachedPicture(path_);
  } else {
    picture_->Lock();
  }
}
