#pragma once
// Animation definitions: the ".zan"/".zam" files beside the pictures that
// list a definition's own pictures, its animations made of frames, a
// collision circle, and the events and sounds that frames trigger. Events
// and sounds are resolved once at load time; frames keep indices into them.
//
// Stored form (big-endian, strings a length byte and bytes, not shifted):
// name; i16 P and P picture names; i16 A and A animations; the collision
// block (i16 flag, 1 = a circle; then i16 centre x, centre y, radius and
// centre-follows-offset, read whatever the flag). An animation: name,
// 10 x i16 values (0 = mode, 1 = frame delay), i16 F and F frames. A frame:
// i16 picture (1-based), i16 kind, name (the parameter text), i16 x, i16 y,
// 7 x i16 reserved.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DataStream;
class Event;
class PixelBuffer;
class SoundEffect;

// Frame kinds: what a frame does when it is played.
enum : int16_t {
  kFrameMark = 1,
  kFrameGoToMark = 2,
  kFrameSound = 3,
  kFrameSpawn = 4,
  kFrameVanish = 5,
  kFrameEvent = 6,
  kFrameMove = 7,
  kFrameSwitchAnimation = 8,
  kFrameRandomAnimation = 9,
  kFrameCameraOnSprite = 10,
  kFrameCameraBack = 11,
};

struct AnimationFrame {
  int16_t picture = 0;  // 1-based in the definition's pictures
  int16_t kind = 0;
  std::string name;          // the parameter text
  int16_t eventIndex = -1;   // into AnimationDef::events (kind 6)
  int16_t soundIndex = -1;   // into the definition's sounds (kind 3); -1 none
  int16_t x = 0;
  int16_t y = 0;
};

struct Animation {
  std::string name;
  std::array<int16_t, 10> values{};
  int16_t frameCount = 0;  // frames.size(): 0 for none
  std::vector<AnimationFrame> frames;

  int16_t Mode() const { return values[0]; }
  int16_t FrameDelay() const { return values[1]; }
};

class AnimationDef {
 public:
  // An empty definition (not loaded); Read fills it.
  AnimationDef();
  // Opens the file through the data layer and reads it; a file that cannot
  // be opened leaves the definition empty and not loaded.
  AnimationDef(const std::string& path, bool defer);
  virtual ~AnimationDef();
  AnimationDef(const AnimationDef&) = delete;
  AnimationDef& operator=(const AnimationDef&) = delete;

  // Reads the stored form. Counts below 0 count as 0, and a count the bytes
  // left cannot hold is cut to what they hold; a short file keeps what was
  // read. With defer only the picture paths are kept (pictures the current
  // pool already holds are marked in use); without, the pictures are loaded.
  // The result is 0.
  int32_t Read(DataStream& stream, bool defer);
  // Loads the deferred pictures; pictures loaded already are locked again.
  void LoadPictures();
  // Plays sound index once from its start; nothing for -1 or a bad index.
  void PlaySound(int16_t index);
  // Frees pictures (the array: the pictures belong to their pool), paths,
  // animations, events and sound references.
  void Release();

  // Picture i (0-based) of the definition; null when i lies outside the
  // pictures, the pictures are still deferred, or it could not be loaded.
  PixelBuffer* GetPicture(int32_t index) const;
  // Animation i; null outside 0 .. animationCount - 1.
  const Animation* GetAnimation(int32_t index) const;
  // The event of a kind-6 frame; null for a bad index or a missing event.
  const Event* GetEvent(int32_t index) const;
  bool PicturesDeferred() const { return !picturePaths.empty() && pictures.empty(); }

  std::string name;
  int16_t pictureCount = 0;
  // Loaded pictures (owned by the picture pool); empty while deferred.
  std::vector<PixelBuffer*> pictures;
  int16_t animationCount = 0;
  std::vector<Animation> animations;
  std::vector<std::unique_ptr<Event>> events;
  // The sounds of the kind-3 frames, one per distinct name, each holding one
  // reference.
  std::vector<SoundEffect*> sounds;
  uint8_t hasCollision = 0;
  uint8_t centerFollowsOffset = 0;
  int32_t collisionRadius = 0;
  int32_t collisionCenterX = 0;
  int32_t collisionCenterY = 0;
  uint8_t loaded = 0;
  // The full picture paths while loading is deferred; empty otherwise.
  std::vector<std::string> picturePaths;

 private:
  void ResolveFrames();
};
