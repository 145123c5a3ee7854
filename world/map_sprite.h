#pragma once
// A map sprite: a picture or an animation placed in the world. It has a base
// position and a drawn position in map pixels, an image slot, the playback
// state of the current animation (the frame range chosen by the animation's
// mode and the sprite's facing, the frame delay, a remembered frame, play
// once), an optional straight motion with a hit test for projectiles, and a
// collision circle. The map ticks its sprites once per frame and draws them
// into its scene layers.
#include <cstdint>
#include <string>

#include "core/script/retire_list.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/scene.h"

struct Animation;
struct AnimationFrame;
class AnimationDef;
class Character;
class DataStream;
class ImageSlot;
class Map;
class PixelBuffer;
class Spell;

// Whether a sprite deletes the image slot it is given.
enum class SlotOwnership : uint8_t { kShared, kOwned };
// Whether MapSprite::SetAnimation plays the animation through once.
enum class PlayOnce : uint8_t { kNo, kRemember };
// What a tick tells its caller: kPlaceChanged when an event frame changed the
// map or the location, and the caller must stop walking its lists.
enum class TickResult : uint8_t { kGoOn, kPlaceChanged };

// A float truncated toward zero, held in the 32-bit range; positions are
// never cut to 16 bits.
int32_t TruncateToInt(float value);

// A range direction that never shows a rest pose.
inline constexpr int32_t kNoRestPose = 100;

class MapSprite : public Retirable {
 public:
  MapSprite();
  // A sprite of a map file's level: i16 x, i16 y, i16 stamp number, name.
  explicit MapSprite(DataStream& stream);
  ~MapSprite() override;
  MapSprite(const MapSprite&) = delete;
  MapSprite& operator=(const MapSprite&) = delete;

  // Everything back to its start; neither removes a drawn picture nor
  // deletes a slot (ReleaseAll first).
  void Reset();
  // Removes the drawn picture and deletes the image slot when owned.
  void ReleaseAll();
  // Removes the drawn picture; no animation is current afterwards.
  void ReleaseDrawnPicture();
  // Takes another slot: the drawn picture is removed, an owned old slot is
  // deleted, and the animation state that pointed into it is dropped.
  void SetImageSlot(ImageSlot* slot, SlotOwnership ownership);
  // Lets the image slot go (deleted when owned): the sprite is dead for the map.
  void DropImageSlot();
  void SetLayerChoice(int32_t choice) { layerChoice = choice; }

  void SetX(int32_t x);
  void SetY(int32_t y);
  void SetPosition(int32_t x, int32_t y);
  // Starts playing (and moving by the step per tick until the remaining
  // distances are covered) in the direction; the fifth value is not read.
  void StartAnimation(float rx, float ry, float sx, float sy, int32_t reserved, int32_t direction);
  // Drops what is left of a motion under way; the next tick ends it where
  // the sprite stands.
  void EndMotion();
  // Makes animation n current; nothing without a definition or for a bad n.
  void SetAnimation(uint32_t n, PlayOnce once);
  void SelectFrameRange(int32_t direction);
  // One playback step: frame delay, rest pose, the frame's action, motion
  // and hit, end of motion.
  TickResult Tick();
  // Draws into the scene's current layer.
  void Draw();

  // Removes the picture drawn last from its layer; a layer that is gone is
  // not touched.
  void RemoveDrawnPicture();

  bool IsAnimated() const;
  // A motion from one point to another is under way (a walker's step, a
  // shot in flight); playing an animation in place is not one.
  bool HasMotionUnderWay() const { return playing != 0 && (remainingX != 0.0f || remainingY != 0.0f); }
  bool HasAnimation(uint32_t n) const;
  int32_t GetAnimationMode() const;
  int32_t GetCollisionRadius() const;
  // An offset from the base position; nothing is stored without a slot.
  void GetCollisionCenter(int32_t* x, int32_t* y) const;
  // The picture the sprite shows now, or null.
  const PixelBuffer* GetShownPicture() const;
  ImageSlot* GetImageSlot() const { return imageSlot; }
  bool OwnsImageSlot() const { return ownsImageSlot != 0; }
  const Animation* GetCurrentAnimation() const { return currentAnimation; }

  // The map and the characters read and write these directly.
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float drawnX = 0.0f;
  float drawnY = 0.0f;
  float baseX = 0.0f;
  float baseY = 0.0f;
  int16_t stampIndex = 0;
  std::string name;
  std::string eventName;
  float remainingX = 0.0f;
  float remainingY = 0.0f;
  float stepX = 0.0f;
  float stepY = 0.0f;
  // 0 none; 1 damage the first character of another side touched; 2 give it
  // hitSpell's effect.
  int16_t hitMode = 0;
  Character* shooter = nullptr;
  Spell* hitSpell = nullptr;
  int16_t damage = 0;
  int16_t damageKind = 0;
  int32_t rangeDirection = 0;
  int32_t direction = 0;
  int32_t currentFrame = 1;
  int32_t firstFrame = 1;
  int32_t lastFrame = 1;
  int32_t frameDelay = 0;
  uint8_t playingOnce = 0;
  uint8_t playing = 0;
  int32_t markFrame = 1;
  int32_t ownCenterX = 0;
  int32_t ownCenterY = 0;
  int32_t ownRadius = 0;
  int32_t ownOffsetX = 0;
  int32_t ownOffsetY = 0;
  int16_t holdTicks = 0;
  LayerRef drawnLayer;
  SpriteHandle drawnPosition = kNoSprite;
  int32_t layerChoice = 0;
  int32_t pictureIndex = 0;

 private:
  AnimationDef* Definition() const;
  // The current animation when it has frames: one without frames counts as
  // none.
  const Animation* ActiveAnimation() const;
  // Frame k (1-based) of the active animation, or null.
  const AnimationFrame* FrameAt(int32_t k) const;
  // Offset and picture index from frame k (the own offset without one).
  void TakeFrame(int32_t k);
  void SetDrawnTruncated();
  void MakeCurrent(const Animation* animation);
  void ForgetAnimations();
  enum class FrameStep : uint8_t { kAdvance, kHold, kPlaceChanged };
  FrameStep PerformFrame(const AnimationFrame& frame, std::string* spawnPicture, int32_t* spawnX,
                         int32_t* spawnY, bool* spawn);
  void Move();
  // A projectile's hit: the first character of another side than the
  // shooter's that it touches is damaged or given the spell, and the
  // flight ends there.
  void Hit();

  uint8_t ownsImageSlot = 0;
  ImageSlot* imageSlot = nullptr;
  const Animation* currentAnimation = nullptr;
  const Animation* rangeAnimation = nullptr;
  const Animation* onceAnimation = nullptr;
};

// The map whose sprites are being ticked, or null; an event frame compares
// the current map with it.
extern Map* gTickingMap;
