// Map sprites: frame ranges by mode and direction, frame timing, the rest
// pose and play-once, motion, the frame actions, drawing into the scene's
// layers and the collision queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/text_utils.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/game_queries.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/world/world_test_support.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

// Drives a map sprite one tick at a time and checks which frame it holds, which picture it shows
// and where it stands. Most animated cases go through the fixture, which builds an animation
// definition in memory, mounts it beside small pictures and lends the sprite a slot of it;
// single-picture cases give a local sprite a slot it owns. The usual order is SetAnimation to
// choose, StartAnimation to set range, motion and direction, then changes to fields such as
// holdTicks, then ticks. Frames count from 1 in currentFrame, firstFrame and lastFrame, while
// pictureIndex counts from 0, so frame 1 of a fresh animation reads as picture 0.
std::vector<MemberSpec> Pictures() {
  return {PictureFile("p1.bmp", 4, 4), PictureFile("p2.bmp", 5, 5), PictureFile("p3.bmp", 6, 6),
          PictureFile("p4.bmp", 7, 7), PictureFile("plain.bmp", 8, 3)};
}

// The order matters: a frame's picture number n, counted from 1, is the nth name here and reads
// back as pictureIndex n - 1. "plain.bmp" is left out because it serves as a slot without an
// animation.
const std::vector<std::string> kPictureNames = {"p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp"};

// An animation whose frames show pictures 1, 2, 3, ... in turn (wrapping at
// four), with the given kinds and parameter texts.
AnimationSpec FramesOf(int16_t mode, int16_t delay, const std::vector<FrameSpec>& frames) {
  // The picture numbers in the given frames are overwritten, so callers choose only kind and
  // parameters. values[0] holds the mode and values[1] the delay in extra ticks a frame.
  AnimationSpec animation;
  animation.name = "a";
  animation.values[0] = mode;
  animation.values[1] = delay;
  animation.frames = frames;
  for (size_t i = 0; i < animation.frames.size(); ++i) {
    // Frame 4 gets picture 4 and frame 5 gets picture 1 again, so in long animations a picture
    // index alone does not tell the frame; those tests check currentFrame as well.
    animation.frames[i].picture = static_cast<int16_t>(i % 4 + 1);
  }
  return animation;
}

// Frames of kind 0 carry no mark or jump, so timing and range alone decide what is shown.
std::vector<FrameSpec> Plain(int n) { return std::vector<FrameSpec>(static_cast<size_t>(n), FrameSpec(1, 0)); }

// Owns the slot and lends it to the sprite, so several tests can compare the sprite with the
// definition it plays.
class MapSpriteTest : public WorldTest {
 protected:
  // Mounts the definition as "s.zan" beside the pictures and the events, and
  // gives the sprite a slot of it.
  void UseDefinition(const AnimationDefSpec& spec, const std::vector<NamedEvent>& events = {}) {
    std::vector<MemberSpec> members = Pictures();
    members.push_back({"s.zan", BuildAnimationDefBytes(spec)});
    Mount(members, events);
    slot = std::make_unique<ImageSlot>("Pictures/s.zan");
    // Stops here when the definition did not load, before the sprite is given the slot.
    ASSERT_NE(slot->GetAnimation(), nullptr);
    sprite.SetImageSlot(slot.get(), SlotOwnership::kShared);
  }
  void UseAnimations(const std::vector<AnimationSpec>& animations) {
    UseDefinition(AnimationDefSpec("s", kPictureNames, animations));
  }
  // Ticks n times, noting the picture index shown after each tick.
  std::vector<int32_t> Shown(int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) {
      // Checked on every tick, so a sprite that asks its caller to stop fails the test at that
      // tick, not later through a wrong picture.
      EXPECT_EQ(sprite.Tick(), TickResult::kGoOn);
      out.push_back(sprite.pictureIndex);
    }
    return out;
  }
  void TearDown() override {
    // The sprite lets go first because it shares a slot that the fixture owns; the slot goes next,
    // before the base class takes down the world.
    sprite.ReleaseAll();
    slot.reset();
    WorldTest::TearDown();
  }

  std::unique_ptr<ImageSlot> slot;
  MapSprite sprite;
};

// Mode 1 splits the frames over eight directions and mode 3 over four, two directions to a block;
// modes 0 and 2 use them all. With 16 frames in mode 1 a direction has 2, so direction 3 gets (3 -
// 1) * 2 + 1 = 5 to 6. With 8 frames in mode 3, direction 4 gets the second block, 3 to 4.
// Direction 0 falls back to the first block.
TEST_F(MapSpriteTest, FrameRangeByModeAndDirection) {
  const struct {
    int16_t mode;
    int16_t frames;
    int32_t direction;
    int32_t first;
    int32_t last;
  } rows[] = {
      {0, 16, 3, 1, 16}, {2, 5, 7, 1, 5},
      {1, 16, 3, 5, 6},  {1, 16, 8, 15, 16}, {1, 16, 0, 1, 2}, {1, 16, 1, 1, 2},
      {3, 8, 4, 3, 4},   {3, 8, 1, 1, 2},    {3, 8, 8, 7, 8},  {3, 8, 0, 1, 2},
      // Ranges that would leave the frames are clamped into them.
      {1, 16, 9, 16, 16}, {3, 8, 9, 8, 8}, {1, 4, 5, 1, 1}, {3, 3, 2, 1, 1},
  };
  std::vector<AnimationSpec> animations;
  // One animation is built for each row, so the row's index below is also its animation number.
  for (const auto& row : rows) animations.push_back(FramesOf(row.mode, 0, Plain(row.frames)));
  UseAnimations(animations);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " frames " << row.frames << " direction "
                                    << row.direction);
    sprite.SetAnimation(static_cast<uint32_t>(i), PlayOnce::kNo);
    sprite.StartAnimation(0, 0, 0, 0, 0, row.direction);
    EXPECT_EQ(sprite.firstFrame, row.first);
    EXPECT_EQ(sprite.lastFrame, row.last);
    EXPECT_EQ(sprite.currentFrame, row.first);
    EXPECT_EQ(sprite.direction, row.direction);
    EXPECT_EQ(sprite.rangeDirection, row.direction);
  }
}

// Two ticks at delay 0 leave modes 0 and 2 on frame 3, but mode 1 on frame 2, the end of direction
// 1's range of 1 to 2. Starting again towards direction 2 selects 3 to 4 and so gives frame 3.
TEST_F(MapSpriteTest, SameAnimationStartedAgainByMode) {
  UseAnimations({FramesOf(0, 0, Plain(4)), FramesOf(1, 0, Plain(16)), FramesOf(2, 0, Plain(4))});
  // Mode 0 keeps its place, mode 2 restarts, mode 1 re-selects only when
  // the direction changed.
  const struct {
    uint32_t animation;
    int32_t secondDirection;
    int32_t frameAfter;
  } rows[] = {{0, 1, 3}, {2, 1, 1}, {1, 1, 2}, {1, 2, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.animation);
    sprite.SetAnimation(row.animation, PlayOnce::kNo);
    sprite.StartAnimation(0, 0, 0, 0, 0, 1);
    // Set after the start and before the ticks: without a hold, a sprite with no distance to go
    // stops playing, and the rest pose would disturb the frame being compared.
    sprite.holdTicks = 1;
    Shown(2);
    sprite.StartAnimation(0, 0, 0, 0, 0, row.secondDirection);
    EXPECT_EQ(sprite.currentFrame, row.frameAfter);
  }
}

TEST_F(MapSpriteTest, FrameDelayTwoShowsEachFrameThreeTicks) {
  UseAnimations({FramesOf(0, 2, Plain(3))});
  sprite.StartAnimation(0, 0, 0, 0, 0, 1);
  sprite.holdTicks = 1;  // keeps an animated sprite playing
  // The tenth tick shows that the last frame stays on beyond its three ticks instead of wrapping
  // to the first.
  EXPECT_EQ(Shown(10), (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(sprite.playing, 1);
}

TEST_F(MapSpriteTest, RangeHoldsItsLastFrameAndLoopsOnlyThroughGoToMark) {
  UseAnimations({FramesOf(0, 0, Plain(4)),
                 FramesOf(0, 0, {FrameSpec(1, 0), FrameSpec(1, 0), FrameSpec(1, 0), FrameSpec(1, kFrameGoToMark)}),
                 FramesOf(0, 0, {FrameSpec(1, 0), FrameSpec(1, kFrameMark), FrameSpec(1, 0),
                                 FrameSpec(1, kFrameGoToMark)})});
  // In the third row frame 2 sets the mark, so the jump from frame 4 returns to picture index 1
  // and frame 1 is not shown again.
  const std::vector<int32_t> expected[] = {
      {0, 1, 2, 3, 3, 3, 3, 3},
      {0, 1, 2, 3, 0, 1, 2, 3},  // the mark starts at frame 1
      {0, 1, 2, 3, 1, 2, 3, 1},
  };
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    sprite.SetAnimation(n, PlayOnce::kNo);
    sprite.StartAnimation(0, 0, 0, 0, 0, 1);
    // Put back for each animation, so that a mark set by one cannot carry over into the next.
    sprite.markFrame = 1;
    sprite.holdTicks = 1;
    EXPECT_EQ(Shown(8), expected[n]);
  }
}

TEST_F(MapSpriteTest, RestPoseOnceAfterPlayingUnlessTheRangeDirectionSaysNot) {
  UseAnimations({FramesOf(1, 0, Plain(16))});
  sprite.StartAnimation(0, 0, 0, 0, 0, 3);
  sprite.holdTicks = 1;
  // Direction 3 of 16 frames plays frames 5 and 6, whose pictures are 1 and 2 because the numbers
  // wrap at four.
  EXPECT_EQ(Shown(2), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(sprite.currentFrame, 6);
  // Ends the playing by hand, since the hold would otherwise keep the animated sprite going.
  sprite.playing = 0;
  sprite.Tick();
  // The zero records that the rest pose has been taken.
  EXPECT_EQ(sprite.rangeDirection, 0);
  EXPECT_EQ(sprite.currentFrame, 5) << "the first frame of the range";
  sprite.Tick();
  EXPECT_EQ(sprite.currentFrame, 5) << "an idle directional animation holds its frame";

  sprite.StartAnimation(0, 0, 0, 0, 0, 3);
  sprite.holdTicks = 1;
  Shown(2);
  // Must be set after the start, which stores its own direction there.
  sprite.rangeDirection = kNoRestPose;
  sprite.playing = 0;
  Shown(2);
  EXPECT_EQ(sprite.currentFrame, 6) << "range direction 100 keeps the last frame";
}

TEST_F(MapSpriteTest, IdleModeZeroKeepsAdvancing) {
  UseAnimations({FramesOf(0, 0, Plain(3)), FramesOf(2, 0, Plain(3))});
  sprite.StartAnimation(0, 0, 0, 0, 0, 1);
  // No hold is set here, so playing ends by itself and the second picture appears only on the
  // fourth tick.
  EXPECT_EQ(Shown(4), (std::vector<int32_t>{0, 0, 0, 1})) << "the rest pose shows once, then frames advance";
  EXPECT_EQ(sprite.playing, 0);
  sprite.SetAnimation(1, PlayOnce::kNo);
  Shown(3);
  EXPECT_EQ(sprite.currentFrame, 1) << "an idle mode-2 animation does not advance";
}

TEST_F(MapSpriteTest, PlayOnceEndsBackAtTheFirstFrameOrOnAnotherAnimation) {
  // The second animation jumps from its third frame to the mark at frame 1; that return to the
  // first frame is what ends a play-once.
  UseAnimations({FramesOf(2, 0, Plain(2)),
                 FramesOf(2, 0, {FrameSpec(1, 0), FrameSpec(1, 0), FrameSpec(1, kFrameGoToMark)})});
  sprite.direction = 1;
  sprite.SetAnimation(1, PlayOnce::kRemember);
  EXPECT_EQ(sprite.playingOnce, 1);
  EXPECT_EQ(Shown(3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(sprite.playingOnce, 0) << "back at its first frame";
  EXPECT_EQ(Shown(2), (std::vector<int32_t>{0, 0})) << "the rest pose, then an idle mode-2 animation holds";

  sprite.SetAnimation(1, PlayOnce::kRemember);
  // Starts from a known frame, so one tick leaves the sprite in the middle of the animation with
  // the play-once still on.
  sprite.currentFrame = 1;
  Shown(1);
  EXPECT_EQ(sprite.playingOnce, 1);
  sprite.SetAnimation(0, PlayOnce::kNo);
  Shown(1);
  EXPECT_EQ(sprite.playingOnce, 0) << "another animation became current";
}

// The remaining distance limits the last step: 32 at speed 9 goes 9, 9, 9 and then 5. An axis with
// no distance left does not hold up the end, yet its step still applies, so "y only" drifts 2
// pixels in x over two ticks. A step pointing away from its distance is taken once in full and
// then ends the motion.
TEST_F(MapSpriteTest, MotionSteps) {
  const struct {
    const char* what;
    float rx, ry, sx, sy;
    int ticks;
    float endX, endY;
  } rows[] = {
      {"the last step goes only the 2 pixels left", 30, 0, 4, 0, 8, 30, 0},
      // A walker's speed that does not divide the cell still ends on the cell.
      {"a cell at speed 9", 32, 0, 9, 0, 4, 32, 0},
      {"a cell back at speed 9", -32, 0, -9, 0, 4, -32, 0},
      {"a diagonal cell at speed 9", 32, 32, 9, 9, 4, 32, 32},
      {"a step longer than the cell", 0, -32, 0, -40, 1, 0, -32},
      {"ends exactly", 32, 0, 4, 0, 8, 32, 0},
      {"opposite signs end at once", 10, 0, -4, 0, 1, -4, 0},
      {"y only, with an x step", 0, 8, 1, 4, 2, 2, 8},
      {"both axes", -6, 9, -2, 3, 3, -6, 9},
  };
  Mount(Pictures());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    MapSprite moving;
    moving.SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
    moving.StartAnimation(row.rx, row.ry, row.sx, row.sy, 1, 100);
    // Checks all ticks but the last, so a motion that ends a tick early fails as surely as one
    // that ends late.
    for (int i = 1; i < row.ticks; ++i) {
      moving.Tick();
      EXPECT_EQ(moving.playing, 1) << "tick " << i;
    }
    moving.Tick();
    EXPECT_EQ(moving.playing, 0);
    EXPECT_FLOAT_EQ(moving.baseX, row.endX);
    EXPECT_FLOAT_EQ(moving.baseY, row.endY);
    EXPECT_EQ(moving.stepX, 0.0f);
    EXPECT_EQ(moving.stepY, 0.0f);
  }
}

TEST_F(MapSpriteTest, HoldTicksCountDownForPicturesOnly) {
  Mount(Pictures());
  MapSprite picture;
  picture.SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  picture.StartAnimation(0, 0, 0, 0, 1, 1);
  // Two ticks use up the hold and the third ends the playing.
  picture.holdTicks = 2;
  picture.Tick();
  picture.Tick();
  EXPECT_EQ(picture.playing, 1);
  picture.Tick();
  EXPECT_EQ(picture.playing, 0);

  UseAnimations({FramesOf(0, 0, Plain(2))});
  sprite.StartAnimation(0, 0, 0, 0, 0, 1);
  sprite.holdTicks = 2;
  Shown(5);
  EXPECT_EQ(sprite.playing, 1) << "an animated sprite keeps playing";
  EXPECT_EQ(sprite.holdTicks, 2);
}

TEST_F(MapSpriteTest, SettersTruncateOnceAndDoNotWrapPast16Bits) {
  Mount(Pictures());
  MapSprite s;
  s.SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  s.ownOffsetX = 2;
  s.offsetX = 0.75f;
  s.offsetY = -0.75f;
  // Both values lie outside the signed 16-bit range. The sum of position and offset is cut, not
  // its parts: 40000.75 becomes 40000 and -33000.75 becomes -33000. The own offset of 2 takes no
  // part in the setters.
  s.SetPosition(40000, -33000);
  EXPECT_EQ(s.drawnX, 40000.0f);
  EXPECT_EQ(s.drawnY, -33000.0f) << "truncated toward zero";
  s.SetX(70001);
  EXPECT_EQ(s.baseX, 70001.0f);
  EXPECT_EQ(s.drawnX, 70001.0f);
  s.SetY(5);
  // 5 - 0.75 = 4.25 gives 4; cutting the offset by itself first would have given 5.
  EXPECT_EQ(s.drawnY, 4.0f);
  s.StartAnimation(3.5f, 0, 3.5f, 0, 1, 1);
  s.Tick();
  // The expected 70006.5 keeps its fraction and leaves out the earlier offsetX of 0.75.
  EXPECT_FLOAT_EQ(s.drawnX, 70001.0f + 3.5f + 2.0f) << "a tick stores the exact sum with the own offset";
}

TEST_F(MapSpriteTest, StreamConstructorReadsTheLevelSpriteRecord) {
  // The record holds x, y, stamp index and name in that order. The coordinates are signed 16-bit
  // values, so 0xFFF6 reads as -10.
  auto stream = MemoryStreamOf(RecordBytes().U16(0xFFF6).U16(0x0123).U16(0x0007).Text("door").bytes());
  MapSprite s(*stream);
  EXPECT_EQ(s.baseX, -10.0f);
  EXPECT_EQ(s.drawnX, -10.0f);
  EXPECT_EQ(s.baseY, 0x123);
  EXPECT_EQ(s.drawnY, 0x123);
  EXPECT_EQ(s.stampIndex, 7);
  EXPECT_EQ(s.name, "door");
  EXPECT_EQ(s.currentFrame, 1);
  EXPECT_EQ(s.GetImageSlot(), nullptr);
}

TEST_F(MapSpriteTest, CollisionQueries) {
  EXPECT_EQ(sprite.GetCollisionRadius(), 0) << "no slot";
  // Filled with a value no centre here has, so that any store would show.
  int32_t x = -1, y = -1;
  sprite.GetCollisionCenter(&x, &y);
  EXPECT_EQ(x, -1) << "nothing is stored without a slot";

  AnimationSpec shifted = FramesOf(0, 0, Plain(1));
  shifted.frames[0].x = 5;
  shifted.frames[0].y = -3;
  // The definition gives the centre 10, 20 and the radius 7. The frame's offset of 5, -3 moves the
  // centre to 15, 17; the sprite's position of 100, 100 is not added, so callers get a point
  // relative to the sprite.
  UseDefinition(AnimationDefSpec("s", kPictureNames, {shifted}, 1, 10, 20, 7, 1));
  sprite.SetPosition(100, 100);
  sprite.StartAnimation(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(sprite.GetCollisionRadius(), 7);
  sprite.GetCollisionCenter(&x, &y);
  EXPECT_EQ(x, 15) << "the centre follows the frame's offset";
  EXPECT_EQ(y, 17);
  EXPECT_TRUE(sprite.IsAnimated());
  EXPECT_TRUE(sprite.HasAnimation(0));
  EXPECT_FALSE(sprite.HasAnimation(1));

  MapSprite own;
  own.SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  // A slot without an animation has no centre or radius of its own, so the sprite's own fields
  // answer.
  own.ownRadius = 9;
  own.ownCenterX = 2;
  own.ownCenterY = 3;
  EXPECT_EQ(own.GetCollisionRadius(), 9);
  own.GetCollisionCenter(&x, &y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  EXPECT_FALSE(own.IsAnimated());
  EXPECT_EQ(own.GetAnimationMode(), 0);
}

TEST_F(MapSpriteTest, AnimationWithoutFramesCountsAsNone) {
  // With no frames there is nothing to divide among directions or to index, yet starting, ticking
  // and play-once must all still work.
  UseAnimations({FramesOf(1, 0, {})});
  sprite.StartAnimation(0, 0, 0, 0, 0, 4);
  Shown(3);
  EXPECT_EQ(sprite.GetShownPicture(), slot->GetAnimation()->GetPicture(0)) << "the first picture";
  sprite.SetAnimation(0, PlayOnce::kRemember);
  Shown(2);
  // Far beyond the four pictures, to check that a stale index still yields a picture.
  sprite.pictureIndex = 99;
  EXPECT_NE(sprite.GetShownPicture(), nullptr);
}

}  // namespace
}  // namespace kqtest
