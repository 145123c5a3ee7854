/*
 * Runs a map sprite's life: it takes an image slot, picks the frames for a facing, plays them tick
 * by tick, moves the sprite and puts its picture into a scene layer. Tick is the centre: it waits
 * out the frame delay, performs one frame through PerformFrame, then lets Move step the base
 * position and test for a hit, and finally sets the drawn position that Draw uses. Frame numbers
 * count from 1 and picture indexes from 0. The layer holds a pointer to the picture last drawn, so
 * RemoveDrawnPicture must run before the image slot is deleted or exchanged.
 */
#include "world/map_sprite.h"

#include <algorithm>
#include <cmath>

#include "core/data/data_stream.h"
#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/game_queries.h"
#include "core/script/text_expansion.h"
#include "world/animation_def.h"
#include "world/image_slot.h"
#include "presentation/media/sound_effect.h"
#include "world/map.h"

Map* gTickingMap = nullptr;

// Casting a float outside the int range is undefined in C++, so NaN gives 0 and values too large
// or small give the nearest limit. 2147483520 is the largest float below 2^31, and from there on
// the result is INT32_MAX. Inside the range -1.9 gives -1.
int32_t TruncateToInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

// The engine's sound cues a projectile's hit plays.
constexpr int32_t kCueRangeAttackSuccess = 1;
constexpr int32_t kCueBlockSuccess = 4;

int32_t Truncate(float value) { return TruncateToInt(value); }

int32_t FieldNumber(const std::string& text, int32_t n) { return ParseInteger(GetField(text, ",", n)); }

// Runs the field through ExpandText before parsing, whereas FieldNumber parses the text as it is
// written.
int32_t ExpandedFieldNumber(const std::string& text, int32_t n) {
  return ParseInteger(ExpandText(GetField(text, ",", n)));
}

}  // namespace

MapSprite::MapSprite() { Reset(); }

MapSprite::MapSprite(DataStream& stream) {
  Reset();
  // Each read moves the stream on, so these statements must stay in the order of the stored
  // fields. The casts keep the sign, so positions left of or above the origin are possible.
  const auto x = static_cast<int16_t>(stream.ReadInt16());
  const auto y = static_cast<int16_t>(stream.ReadInt16());
  baseX = drawnX = x;
  baseY = drawnY = y;
  stampIndex = static_cast<int16_t>(stream.ReadInt16());
  stream.ReadString(name);
}

MapSprite::~MapSprite() { ReleaseAll(); }

void MapSprite::Reset() {
  offsetX = offsetY = drawnX = drawnY = baseX = baseY = 0.0f;
  drawnLayer = LayerRef{};
  drawnPosition = kNoSprite;
  ownsImageSlot = 0;
  imageSlot = nullptr;
  currentAnimation = rangeAnimation = onceAnimation = nullptr;
  playing = playingOnce = 0;
  // Frames count from 1, so the empty state is the one-frame range 1 to 1, not 0.
  currentFrame = firstFrame = lastFrame = markFrame = 1;
  frameDelay = rangeDirection = direction = 0;
  stampIndex = 0;
  pictureIndex = 0;
  holdTicks = 0;
  layerChoice = 0;
  ownCenterX = ownCenterY = ownRadius = ownOffsetX = ownOffsetY = 0;
}

// Clearing the layer reference and handle at the end makes a second call do nothing, so the
// methods here can call it freely, even twice in a row. The next Draw then finds no entry and adds
// the picture again.
void MapSprite::RemoveDrawnPicture() {
  if (drawnLayer.added == 0) return;
  if (gSceneInstance != nullptr) {
    if (Layer* layer = gSceneInstance->GetLayer(drawnLayer)) layer->RemoveSprite(drawnPosition);
  }
  drawnLayer = LayerRef{};
  drawnPosition = kNoSprite;
}

void MapSprite::ForgetAnimations() { currentAnimation = rangeAnimation = onceAnimation = nullptr; }

void MapSprite::ReleaseAll() {
  // The picture must leave the layer while the slot still exists; otherwise the layer would keep a
  // pointer to a deleted picture.
  RemoveDrawnPicture();
  if (ownsImageSlot != 0) delete imageSlot;
  imageSlot = nullptr;
  ForgetAnimations();
}

void MapSprite::ReleaseDrawnPicture() {
  RemoveDrawnPicture();
  currentAnimation = nullptr;
}

void MapSprite::SetImageSlot(ImageSlot* slot, SlotOwnership ownership) {
  // Giving the slot already held changes nothing, its ownership included. Without this return an
  // owned slot would be deleted and then stored again.
  if (slot == imageSlot) return;
  RemoveDrawnPicture();
  if (ownsImageSlot != 0) delete imageSlot;
  // The animations belonged to the old slot's definition.
  ForgetAnimations();
  imageSlot = slot;
  ownsImageSlot = ownership == SlotOwnership::kOwned ? 1 : 0;
}

void MapSprite::DropImageSlot() {
  RemoveDrawnPicture();
  if (ownsImageSlot != 0) delete imageSlot;
  imageSlot = nullptr;
  // With no slot held the flag is harmless: deleting null does nothing, and SetImageSlot sets the
  // flag anew.
  ownsImageSlot = 1;
  ForgetAnimations();
}

AnimationDef* MapSprite::Definition() const { return imageSlot != nullptr ? imageSlot->GetAnimation() : nullptr; }

const Animation* MapSprite::ActiveAnimation() const {
  if (currentAnimation == nullptr || currentAnimation->frameCount <= 0) return nullptr;
  return currentAnimation;
}

const AnimationFrame* MapSprite::FrameAt(int32_t k) const {
  const Animation* animation = ActiveAnimation();
  if (animation == nullptr || k < 1 || k > animation->frameCount) return nullptr;
  return &animation->frames[static_cast<size_t>(k - 1)];
}

// With a definition but no frame k, the offset and the picture stay as they were.
void MapSprite::TakeFrame(int32_t k) {
  if (const AnimationFrame* frame = FrameAt(k)) {
    offsetX = frame->x;
    offsetY = frame->y;
    // Frames number their pictures from 1, pictureIndex counts from 0.
    pictureIndex = frame->picture - 1;
  } else if (Definition() == nullptr) {
    offsetX = static_cast<float>(ownOffsetX);
    offsetY = static_cast<float>(ownOffsetY);
  }
}

// Puts the drawn position on a whole pixel: base 10 with offset 2.7 gives 12. Tick stores the sum
// uncut, and Draw truncates it when it needs pixels.
void MapSprite::SetDrawnTruncated() {
  drawnX = static_cast<float>(Truncate(baseX + offsetX));
  drawnY = static_cast<float>(Truncate(baseY + offsetY));
}

void MapSprite::SetX(int32_t x) {
  if (static_cast<float>(x) == baseX) return;
  RemoveDrawnPicture();
  baseX = static_cast<float>(x);
  drawnX = static_cast<float>(Truncate(baseX + offsetX));
}

void MapSprite::SetY(int32_t y) {
  if (static_cast<float>(y) == baseY) return;
  RemoveDrawnPicture();
  baseY = static_cast<float>(y);
  drawnY = static_cast<float>(Truncate(baseY + offsetY));
}

void MapSprite::SetPosition(int32_t x, int32_t y) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // The drawn position is compared too, so a call with an unchanged base still refreshes a drawn
  // position that no longer matches base plus offset.
  if (fx == baseX && fy == baseY && baseX + offsetX == drawnX && baseY + offsetY == drawnY) return;
  RemoveDrawnPicture();
  baseX = fx;
  baseY = fy;
  SetDrawnTruncated();
}

// Modes 0 and 2 use the whole animation. Mode 1 splits it into eight equal parts, one per facing;
// mode 3 into four, each shared by two facings. With 40 frames, facing 3 in mode 1 gives frames 11
// to 15, and facing 5 or 6 in mode 3 gives 21 to 30. A facing below 1 counts as 1.
void MapSprite::SelectFrameRange(int32_t d) {
  if (Definition() == nullptr || currentAnimation == nullptr) return;
  const int32_t mode = currentAnimation->Mode();
  if (mode < 0 || mode > 3) return;
  const bool directional = mode == 1 || mode == 3;
  // The same facing of the same animation keeps its current frame, so a walk cycle runs on from
  // one step to the next instead of starting over.
  if (directional && d == rangeDirection && currentAnimation == rangeAnimation) return;
  const int32_t count = currentAnimation->frameCount;
  const int32_t facing = d < 1 ? 1 : d;
  int32_t first = 1;
  int32_t last = count;
  if (mode == 1 || mode == 3) {
    const int32_t n = count / (mode == 1 ? 8 : 4);
    const int32_t part = mode == 1 ? facing - 1 : (facing - 1) / 2;
    // The facing has no upper check, so the result is clamped: facing 100 in mode 1 with 40 frames
    // gives 496, which becomes 40, and only the last frame is left. The product is taken in 64
    // bits so that a large facing cannot overflow.
    first = static_cast<int32_t>(std::clamp<int64_t>(int64_t{part} * n + 1, 1, std::max(count, 1)));
    last = first + n - 1;
  }
  // The range stays inside the frames and holds one frame at least.
  first = std::clamp(first, 1, std::max(count, 1));
  // With fewer frames than parts n is 0 and last would fall to 0, before first; the clamp raises
  // it to first.
  last = std::clamp(last, first, std::max(count, first));
  firstFrame = first;
  lastFrame = last;
  currentFrame = firstFrame;
  if (directional) rangeAnimation = currentAnimation;
}

void MapSprite::MakeCurrent(const Animation* animation) { currentAnimation = animation; }

void MapSprite::StartAnimation(float rx, float ry, float sx, float sy, int32_t, int32_t d) {
  RemoveDrawnPicture();
  playing = 1;
  remainingX = rx;
  remainingY = ry;
  stepX = sx;
  stepY = sy;
  // The hit fields are cleared here, so whoever launches a projectile must set hitMode, shooter,
  // damage and the spell after this call.
  hitMode = damage = damageKind = 0;
  shooter = nullptr;
  hitSpell = nullptr;
  // Remembering the animation before a default is chosen lets the test below tell whether it was
  // already current. If it was and its mode is 0, the range and the frame are left alone and
  // playback runs on.
  rangeAnimation = currentAnimation;
  AnimationDef* def = Definition();
  if (currentAnimation == nullptr && def != nullptr) MakeCurrent(def->GetAnimation(0));
  if (currentAnimation != nullptr) {
    RemoveDrawnPicture();
    if (currentAnimation != rangeAnimation || currentAnimation->Mode() != 0) SelectFrameRange(d);
    if (const AnimationFrame* frame = FrameAt(currentFrame)) pictureIndex = frame->picture - 1;
  }
  // Set only after SelectFrameRange, which compares the new facing with the old rangeDirection.
  rangeDirection = direction = d;
  frameDelay = 0;
  if (const AnimationFrame* frame = FrameAt(currentFrame)) {
    offsetX = frame->x;
    offsetY = frame->y;
    SetDrawnTruncated();
  }
}

void MapSprite::EndMotion() { remainingX = remainingY = stepX = stepY = 0.0f; }

void MapSprite::SetAnimation(uint32_t n, PlayOnce once) {
  AnimationDef* def = Definition();
  // A negative count is raised to 0 before the cast; -1 turned straight into unsigned would be
  // 4294967295 and let nearly every n through.
  if (def == nullptr || n >= static_cast<uint32_t>(std::max<int16_t>(def->animationCount, 0))) return;
  const Animation* before = currentAnimation;
  MakeCurrent(def->GetAnimation(static_cast<int32_t>(n)));
  if (once == PlayOnce::kRemember) {
    playingOnce = 1;
    onceAnimation = currentAnimation;
  }
  // The first tick must perform a frame at once. If it only counted down an old delay,
  // currentFrame would still be firstFrame and Tick would clear playingOnce before the animation
  // had begun.
  frameDelay = 0;
  if (currentAnimation != before) {
    RemoveDrawnPicture();
    SelectFrameRange(direction);
    rangeDirection = direction;
  }
  RemoveDrawnPicture();
  if (const AnimationFrame* frame = FrameAt(currentFrame)) {
    drawnX = static_cast<float>(Truncate(baseX + frame->x));
    drawnY = static_cast<float>(Truncate(baseY + frame->y));
    pictureIndex = frame->picture - 1;
  }
}

// Performs the action of one frame and tells Tick what to do with currentFrame: kAdvance steps it
// on, kHold leaves it where the action put it, kPlaceChanged ends the tick. The frame must be a
// copy outside the definition, because an action can delete the definition.
MapSprite::FrameStep MapSprite::PerformFrame(const AnimationFrame& frame, std::string* spawnPicture, int32_t* spawnX,
                                             int32_t* spawnY, bool* spawn) {
  AnimationDef* def = Definition();
  switch (frame.kind) {
    case kFrameMark:
      markFrame = currentFrame;
      return FrameStep::kAdvance;
    // Holding makes the marked frame itself the next one played: after mark 3 comes frame 3, not
    // 4. In a range of 11 to 15 the same mark resumes at 11.
    case kFrameGoToMark:
      // A mark of another range is taken into this one.
      currentFrame = std::clamp(markFrame, firstFrame, lastFrame);
      return FrameStep::kHold;
    // The spawn is only noted here; Tick adds the sprite after the motion, so that it appears
    // relative to the new drawn position.
    case kFrameSpawn:
      *spawn = true;
      *spawnPicture = GetField(frame.name, ",", 1);
      *spawnX = FieldNumber(frame.name, 2);
      *spawnY = FieldNumber(frame.name, 3);
      return FrameStep::kAdvance;
    case kFrameVanish:
      if (Map* map = gCurrentMap) {
        // The camera and the solid list let go of the sprite before its slot is dropped.
        if (map->GetCameraTarget() == this) map->FollowPlayer(1);
        map->RemoveFromSolidList(this);
      }
      // An owned slot is deleted here, so def must not be used afterwards. Draw finds no picture
      // from now on, and clearing playing keeps Move from running later in this tick.
      DropImageSlot();
      playing = 0;
      return FrameStep::kAdvance;
    case kFrameEvent: {
      const Event* event = def != nullptr ? def->GetEvent(frame.eventIndex) : nullptr;
      if (event == nullptr) return FrameStep::kAdvance;
      // Kept in a local because the event may change the globals. The map being ticked must be the
      // current map beforehand, or each event run here would be reported as a change of place.
      Map* const ticking = gTickingMap;
      std::string locationBefore;
      const bool hadLocation = QueryCurrentLocationName(&locationBefore);
      // These two pointers are only compared after the event, never followed, since what they
      // point to may be gone by then.
      const ImageSlot* slotBefore = imageSlot;
      const Animation* animationBefore = currentAnimation;
      RunEventCopy(event);
      std::string locationAfter;
      // The sprite's own members are read after the event, so an event that removes this sprite
      // must retire it rather than delete it at once. A location name that could not be read
      // before or after also counts as a change.
      if (IsRetired() || gCurrentMap != ticking || !QueryCurrentLocationName(&locationAfter) ||
          !hadLocation || locationAfter != locationBefore) {
        return FrameStep::kPlaceChanged;
      }
      // The event may have taken the sprite's picture away: nothing of the
      // old definition is read again.
      if (imageSlot != slotBefore || currentAnimation != animationBefore) return FrameStep::kHold;
      return FrameStep::kAdvance;
    }
    case kFrameMove:
      // Only the base is set; Tick adds the offset at its end. A motion under way keeps its
      // remaining distance and goes on from the new place.
      baseX = static_cast<float>(ExpandedFieldNumber(frame.name, 1));
      baseY = static_cast<float>(ExpandedFieldNumber(frame.name, 2));
      return FrameStep::kAdvance;
    case kFrameSwitchAnimation: {
      const int32_t n = ExpandedFieldNumber(frame.name, 1);
      const Animation* next = def != nullptr ? def->GetAnimation(n) : nullptr;
      // Switching to the animation already current would restart it, so the frame is simply passed
      // over.
      if (next == nullptr || next == currentAnimation) return FrameStep::kAdvance;
      MakeCurrent(next);
      SelectFrameRange(direction);
      // Tick has already loaded the old animation's delay; clearing it lets the new animation act
      // on the next tick.
      frameDelay = 0;
      TakeFrame(currentFrame);
      return FrameStep::kHold;
    }
    case kFrameRandomAnimation: {
      if (def == nullptr) return FrameStep::kAdvance;
      int32_t n;
      // An empty name draws from all animations of the definition. Otherwise the name lists the
      // choices: for "2,5,7" a draw of 2 takes the second field, animation 5.
      if (frame.name.empty()) {
        n = RandomInRange(0, def->animationCount - 1);
      } else {
        n = FieldNumber(frame.name, RandomInRange(1, CountFields(frame.name, ",")));
      }
      const Animation* next = def->GetAnimation(n);
      if (next == nullptr) return FrameStep::kAdvance;
      MakeCurrent(next);
      SelectFrameRange(direction);
      frameDelay = 0;
      return FrameStep::kHold;
    }
    case kFrameCameraOnSprite:
      if (Map* map = gCurrentMap) {
        map->SetCameraTarget(this, FieldNumber(frame.name, 1), FieldNumber(frame.name, 2) != 0 ? 1 : 0);
      }
      return FrameStep::kAdvance;
    case kFrameCameraBack:
      if (Map* map = gCurrentMap) map->FollowPlayer(FieldNumber(frame.name, 1));
      return FrameStep::kAdvance;
    case kFrameSound:
      if (def != nullptr) def->PlaySound(frame.soundIndex);
      return FrameStep::kAdvance;
    // A frame of another kind has no action; TakeFrame has already taken its offset and picture.
    default:
      return FrameStep::kAdvance;
  }
}

namespace {

// The damage a projectile deals when it lands: physical damage less the
// target's natural protection, scaled down by how narrowly the roll won
// unless the target blocks; other kinds whole. A target that does not block
// always takes at least 1.
int32_t ProjectileDamage(int32_t damage, int32_t kind, int32_t protection, bool blocking, int32_t a, int32_t b) {
  int32_t dealt = damage;
  if (kind == 0) {
    if (blocking) {
      dealt = std::max(0, damage - protection);
    } else {
      // The closer the two rolls, the more protection counts, and never less than 40 percent of
      // it. With damage 20, protection 10 and rolls 3 against 12, the ratio 0.25 is raised to 0.4,
      // protection takes off 4 and 16 is dealt. The caller must make sure that b is above 0.
      const float q = std::max(static_cast<float>(a) / static_cast<float>(b), 0.4f);
      dealt = std::max(0, damage - static_cast<int32_t>(static_cast<float>(protection) * q));
    }
  }
  if (dealt <= 0 && !blocking) dealt = 1;
  return dealt;
}

}  // namespace

void MapSprite::Hit() {
  Map* map = gCurrentMap;
  // A projectile nobody shot spares everyone: it has no side to tell friend
  // from foe.
  if (map == nullptr || shooter == nullptr) return;
  int32_t r = GetCollisionRadius();
  // A projectile without a collision radius of its own reaches half a cell.
  if (r == 0) r = map->cellWidth / 2;
  int32_t ox = 0;
  int32_t oy = 0;
  GetCollisionCenter(&ox, &oy);
  const int32_t px = TruncateToInt(static_cast<float>(ox) + baseX);
  const int32_t py = TruncateToInt(static_cast<float>(oy) + baseY);
  Character* target = map->FindCharacterAtPoint(px, py, r, shooter->side, SideMatch::kOtherSide);
  if (target == nullptr) return;
  // The hit is used up before its effect is worked out, so a projectile acts on one target only,
  // and its flight ends even when the roll below fails. With no distance left, Move can end the
  // motion in the same tick.
  const int16_t mode = hitMode;
  hitMode = 0;
  remainingX = remainingY = 0.0f;
  if (mode == 2) {
    target->AddSpellEffect(hitSpell);
    return;
  }
  if (mode != 1 || damage <= 0) return;
  const bool targetIsPlayer = target->IsPlayer();
  if (!targetIsPlayer) PlaySoundCue(kCueRangeAttackSuccess);
  const bool blocking = target->IsBlocking();
  // Both sides roll from 0 to dexterity plus perception, and a tie goes to the target. A blocking
  // target halves the shooter's range: 12 plus 8 rolls 0 to 20, or 0 to 10 against a block.
  const int32_t a = RandomInRange(0, int32_t{target->dexterity} + target->perception);
  int32_t shooterRoll = int32_t{shooter->dexterity} + shooter->perception;
  if (blocking) shooterRoll /= 2;
  const int32_t b = RandomInRange(0, shooterRoll);
  if (b > a) {
    target->TakeDamage(ProjectileDamage(damage, damageKind, target->naturalProtection, blocking, a, b), damageKind, 0,
                       0, false, true);
  }
  if (blocking && targetIsPlayer) PlaySoundCue(kCueBlockSuccess);
}

namespace {

// One axis of a motion's tick. The last step goes only as far as is left, so
// that a speed that does not divide the distance still ends the motion on its
// mark: a full step there would leave a walker's picture a few pixels past its
// cell, more with every cell walked.
void MoveAxis(float& base, float& step, float& remaining) {
  // With 10 left and a step of 4, two full steps leave 2, and this branch then moves by 2 instead
  // of 4.
  if (step != 0.0f && remaining != 0.0f && (step > 0.0f) == (remaining > 0.0f) &&
      std::fabs(step) > std::fabs(remaining)) {
    base += remaining;
    step = remaining = 0.0f;
    return;
  }
  base += step;
  // A step pointing away from the remaining distance would make it grow without end, so the axis
  // stops after this one step.
  if (step != 0.0f && remaining != 0.0f && (step > 0.0f) != (remaining > 0.0f)) step = remaining = 0.0f;
  if (remaining != 0.0f) remaining -= step;
}

}  // namespace

void MapSprite::Move() {
  // An axis with a step but no distance of its own moves along while the other has distance left:
  // remainingX 0, stepX 2 and remainingY 30 move the sprite on both axes.
  if (remainingX != 0.0f || (remainingY != 0.0f && stepX != 0.0f)) {
    RemoveDrawnPicture();
    MoveAxis(baseX, stepX, remainingX);
  }
  if (remainingY != 0.0f || (remainingX != 0.0f && stepY != 0.0f)) {
    RemoveDrawnPicture();
    MoveAxis(baseY, stepY, remainingY);
  }
  // Tested after the step, at the new position, and before the check for the end, because a hit
  // clears the remaining distance.
  if (hitMode != 0) Hit();
  if (remainingX == 0.0f && remainingY == 0.0f) {
    stepX = stepY = 0.0f;
    // A still picture stays for holdTicks more ticks after arriving, then stops playing. An
    // animated sprite with holdTicks above 0 is not counted down here and plays on until something
    // else ends it.
    if (holdTicks <= 0) {
      RemoveDrawnPicture();
      playing = 0;
    } else if (!IsAnimated()) {
      --holdTicks;
    }
  }
}

TickResult MapSprite::Tick() {
  bool spawn = false;
  std::string spawnPicture;
  int32_t spawnX = 0;
  int32_t spawnY = 0;
  // A delay of 2 makes frames act on ticks 1, 4 and 7. Motion and hits below still run on the
  // ticks between.
  if (frameDelay > 0) {
    --frameDelay;
  } else if (ActiveAnimation() != nullptr) {
    frameDelay = std::max<int32_t>(currentAnimation->FrameDelay(), 0);
    // A directional sprite that has stopped goes back to the first frame of its range. Setting
    // rangeDirection to 0 makes this happen once, and lets the next start in the same facing
    // choose its range afresh.
    if (playing == 0 && playingOnce == 0 && rangeDirection != 0 && rangeDirection != kNoRestPose) {
      rangeDirection = 0;
      currentFrame = firstFrame;
      RemoveDrawnPicture();
      TakeFrame(currentFrame);
      drawnX = baseX + offsetX;
      drawnY = baseY + offsetY;
      return TickResult::kGoOn;
    }
    if (Definition() == nullptr) {
      // Animations of mode 0 play even while the sprite stands idle; the other modes need playing
      // or playingOnce.
      TakeFrame(currentFrame);
    } else if (playing != 0 || playingOnce != 0 || currentAnimation->Mode() == 0) {
      RemoveDrawnPicture();
      TakeFrame(currentFrame);
      FrameStep step = FrameStep::kAdvance;
      if (const AnimationFrame* frame = FrameAt(currentFrame)) {
        // The frame is copied: an event frame may free the definition.
        const AnimationFrame played = *frame;
        step = PerformFrame(played, &spawnPicture, &spawnX, &spawnY, &spawn);
      }
      // Leaves before motion, hit and spawn, since the map they would act on may no longer be the
      // current one.
      if (step == FrameStep::kPlaceChanged) return TickResult::kPlaceChanged;
      // Playback does not wrap by itself: the last frame is performed again and again unless an
      // action, such as going to the mark, moves currentFrame.
      if (step == FrameStep::kAdvance && currentFrame < lastFrame) ++currentFrame;
    }
  } else if (Definition() == nullptr) {
    offsetX = static_cast<float>(ownOffsetX);
    offsetY = static_cast<float>(ownOffsetY);
  }
  // A play-once run ends when another animation is current or the frame is back at the start of
  // the range.
  if (playingOnce != 0 && (currentAnimation != onceAnimation || currentFrame == firstFrame)) playingOnce = 0;
  if (playing != 0) Move();
  drawnX = baseX + offsetX;
  drawnY = baseY + offsetY;
  if (spawn) {
    if (Map* map = gCurrentMap) {
      // Added in 64 bits and clamped, because the spawn offsets come from frame text and could
      // overflow the sum.
      const auto x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Truncate(drawnX)} + spawnX, INT32_MIN, INT32_MAX));
      const auto y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Truncate(drawnY)} + spawnY, INT32_MIN, INT32_MAX));
      map->AddSprite(spawnPicture, x, y, "", 1, "");
    }
  }
  return TickResult::kGoOn;
}

const PixelBuffer* MapSprite::GetShownPicture() const {
  if (imageSlot == nullptr) return nullptr;
  // A slot's still picture goes before its definition; without an active animation the
  // definition's picture 0 is shown.
  if (imageSlot->GetPicture() != nullptr) return imageSlot->GetPicture();
  const AnimationDef* def = imageSlot->GetAnimation();
  if (def == nullptr) return nullptr;
  return ActiveAnimation() != nullptr ? def->GetPicture(pictureIndex) : def->GetPicture(0);
}

void MapSprite::Draw() {
  const PixelBuffer* picture = GetShownPicture();
  if (picture == nullptr || gSceneInstance == nullptr) return;
  Scene& scene = *gSceneInstance;
  Layer* layer = scene.GetCurrentLayer();
  if (layer == nullptr) return;
  const int32_t x = Truncate(drawnX);
  const int32_t y = Truncate(drawnY);
  const IntRect rect = layer->SceneRectOf(*picture, x, y);
  // A sprite off the screen gives up its layer entry and gets a new one once it overlaps the
  // screen again.
  if (!rect.Overlaps(scene.screenRect)) {
    RemoveDrawnPicture();
    return;
  }
  const LayerRef current = scene.GetCurrentLayerRef();
  const LayerSprite* entry = nullptr;
  if (drawnLayer.added != 0 && drawnLayer.position == current.position) entry = layer->FindSprite(drawnPosition);
  // An entry with the same picture and position is left in place, so a sprite that has not changed
  // costs no removal and new entry.
  if (entry != nullptr && entry->picture == picture && entry->x == x && entry->y == y) return;
  RemoveDrawnPicture();
  scene.SetSourcePicture(picture);
  SpriteHandle handle = kNoSprite;
  layer->AddSpriteWithBounds(&handle, x, y, rect);
  // If the layer gave no handle, the sprite still counts as not drawn and the next Draw tries
  // again.
  if (handle != kNoSprite) {
    drawnLayer = current;
    drawnPosition = handle;
  }
}

bool MapSprite::IsAnimated() const { return Definition() != nullptr; }

bool MapSprite::HasAnimation(uint32_t n) const {
  const AnimationDef* def = Definition();
  return def != nullptr && n < static_cast<uint32_t>(std::max<int16_t>(def->animationCount, 0));
}

int32_t MapSprite::GetAnimationMode() const { return currentAnimation != nullptr ? currentAnimation->Mode() : 0; }

int32_t MapSprite::GetCollisionRadius() const {
  if (imageSlot == nullptr) return 0;
  if (const AnimationDef* def = imageSlot->GetAnimation()) return def->collisionRadius;
  return ownRadius;
}

// Callers must set both values beforehand, as the ones here do with 0, because without a slot they
// stay untouched. A definition whose radius is 0 falls back to the sprite's own centre.
void MapSprite::GetCollisionCenter(int32_t* x, int32_t* y) const {
  if (imageSlot == nullptr) return;
  const AnimationDef* def = imageSlot->GetAnimation();
  if (def != nullptr && def->collisionRadius > 0) {
    *x = def->collisionCenterX;
    *y = def->collisionCenterY;
    // The centre then moves with the picture: centre 16, base 100 and drawn 104.6 give 20.
    if (def->centerFollowsOffset != 0) {
      *x += Truncate(drawnX - baseX);
      *y += Truncate(drawnY - baseY);
    }
    return;
  }
  *x = ownCenterX;
  *y = ownCenterY;
}
