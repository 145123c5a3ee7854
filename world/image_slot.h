#pragma once
// An image slot: a full path in "Pictures/" and what it denotes once loaded,
// either a picture of the current picture pool or an animation definition of
// its own. A slot can be filled at once or only named (deferred) and loaded
// later, as the map reader does while a map is loading.
#include <memory>
#include <string>

#include "world/animation_def.h"

class PixelBuffer;

// Whether a path names an animation definition (tried first) rather than a
// picture: paths of at most 4 characters, paths whose last three characters
// are "zan" or "zam" in any case, and paths whose fourth character from the
// end is not a dot (no extension, or one of four letters).
bool IsAnimationName(const std::string& path);

// Whether a ready picture given to a slot becomes the slot's to delete.
enum class PictureOwnership : uint8_t { kShared, kOwned };

class ImageSlot {
 public:
  ImageSlot();
  // A slot holding a ready picture.
  ImageSlot(PixelBuffer* picture, PictureOwnership ownership);
  // A slot filled at once from the path.
  explicit ImageSlot(const std::string& path);
  virtual ~ImageSlot();
  ImageSlot(const ImageSlot&) = delete;
  ImageSlot& operator=(const ImageSlot&) = delete;

  // Fills the slot at once: an animation definition when the path names one
  // that loads and has an animation, else the pool's picture of the path
  // (loaded when needed; null when none). What the slot held is let go.
  void SetPath(const std::string& path);
  // Names the slot: a definition without its pictures, or only a picture the
  // current pool already holds (marked in use). Load completes it.
  void SetPathDeferred(const std::string& path);
  // Loads what a deferred slot still lacks; a loaded slot's pictures are
  // locked again.
  void Load();

  PixelBuffer* GetPicture() const { return picture_; }
  AnimationDef* GetAnimation() const { return animation_.get(); }
  // Whether the slot deletes what it holds (its definition, or a ready
  // picture given to it as its own).
  bool IsOwned() const { return owned_ || animation_ != nullptr; }
  const std::string& GetPath() const { return path_; }

 private:
  enum class FillMode : uint8_t { kNow, kDeferred };
  void Fill(const std::string& path, FillMode fill);
  void LetGo();

  PixelBuffer* picture_ = nullptr;
  std::unique_ptr<AnimationDef> animation_;
  // The slot deletes picture_ (a ready picture given to it); the animation
  // definition is always its own.
  bool owned_ = false;
  std::string path_;
};
