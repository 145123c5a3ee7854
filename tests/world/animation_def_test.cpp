// Animation definitions and image slots: the stored form field by field,
// what a name denotes, shared events, hostile counts, and the fall-backs to
// pictures of the pool.
#include <gtest/gtest.h>

#include <string>

#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/script/event.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/world/world_test_support.h"
#include "world/animation_def.h"
#include "world/image_slot.h"

namespace kqtest {
namespace {

// A definition written byte by byte from the file layout, a distinct value in
// every field (reserved ones too), so that a mistake shared by the builder
// and the reader cannot hide.
std::string HandWrittenDefinition() {
  // Numbers are stored as 16 bits with the high byte first, and names as a length byte followed by
  // their characters. The literals are split after each length because a hex escape takes in every
  // hex digit that follows: "\x05a" would be the single byte 0x5A, not a 5 and an "a".
  static const char kBytes[] =
      "\x04" "Hero"                   // name
      "\x00\x02"                      // P = 2
      "\x05" "a.bmp" "\x05" "b.bmp"   // picture names
      "\x00\x02"                      // A = 2
      // animation 1
      "\x04" "walk"
      "\x00\x01" "\x00\x02" "\x0A\x03" "\x0A\x04" "\x0A\x05"
      "\x0A\x06" "\x0A\x07" "\x0A\x08" "\x0A\x09" "\x0A\x0A"  // values 0-9
      "\x00\x02"                                              // F = 2
      "\x00\x02" "\x00\x06" "\x02" "ev" "\xFF\xFB" "\x00\x07"  // picture, kind, name, x, y
      "\x10\x01\x10\x02\x10\x03\x10\x04\x10\x05\x10\x06\x10\x07"  // reserved
      "\x00\x01" "\x00\x01" "\x00" "\x00\x11" "\x00\x12"
      "\x20\x01\x20\x02\x20\x03\x20\x04\x20\x05\x20\x06\x20\x07"
      // animation 2
      "\x03" "run"
      "\x00\x00" "\x00\x04" "\x0B\x03" "\x0B\x04" "\x0B\x05"
      "\x0B\x06" "\x0B\x07" "\x0B\x08" "\x0B\x09" "\x0B\x0A"
      "\x00\x01"
      "\x00\x01" "\x00\x06" "\x02" "ev" "\x00\x03" "\x00\x04"
      "\x30\x01\x30\x02\x30\x03\x30\x04\x30\x05\x30\x06\x30\x07"
      // collision: flag, centre x, centre y, radius, follows offset
      "\x00\x01" "\x00\x21" "\xFF\xFE" "\x00\x0C" "\x00\x01";
  // The length is given because the data is full of zero bytes; the one taken off is the
  // terminator the compiler adds to the literal.
  return std::string(kBytes, sizeof(kBytes) - 1);
}

class AnimationDefTest : public WorldTest {};

// The rows fit one rule: a name is a picture only if its fourth character from the end is a dot
// and the three letters after it are not zan or zam in either case. So "tree.jpeg" and "a.pn"
// count as animations, and so does the empty name.
TEST(IsAnimationNameTest, Table) {
  const struct {
    const char* path;
    bool animation;
  } rows[] = {
      {"Pictures/tree.png", false}, {"Pictures/tree.zan", true},  {"Pictures/tree.ZaM", true},
      {"Pictures/tree.ZAN", true},  {"Pictures/tree", true},      {"Pictures/tree.jpeg", true},
      {"a.pn", true},               {"x.gif", false},             {"abc", true},
      {"", true},                   {"Pictures/treezan", true},   {"Pic.tures/tree", true},
  };
  for (const auto& row : rows) EXPECT_EQ(IsAnimationName(row.path), row.animation) << row.path;
}

TEST_F(AnimationDefTest, HandWrittenFileReadFieldByField) {
  const std::string bytes = HandWrittenDefinition();
  // Guards the literal itself: the last ten bytes must be the five collision values, or a wrong
  // escape has shifted the data.
  ASSERT_EQ(bytes.substr(bytes.size() - 10), std::string("\x00\x01\x00\x21\xFF\xFE\x00\x0C\x00\x01", 10));
  // The files are mounted in lower case and asked for as "Hero", so the lookup has to ignore case.
  Mount({{"hero.zan", bytes}, {"hero.zam", bytes}, PictureFile("a.bmp", 3, 2), PictureFile("b.bmp", 5, 4)},
        {{"ev", EventSpec({EndAction()})}});

  for (const char* name : {"Pictures/Hero.zan", "Pictures/Hero.zam"}) {
    SCOPED_TRACE(name);
    ImageSlot slot(name);
    ASSERT_NE(slot.GetAnimation(), nullptr);
    EXPECT_EQ(slot.GetPicture(), nullptr);
    EXPECT_TRUE(slot.IsOwned());
    EXPECT_EQ(slot.GetPath(), name);
    const AnimationDef& def = *slot.GetAnimation();
    EXPECT_EQ(def.loaded, 1);
    EXPECT_EQ(def.name, "Hero");
    EXPECT_EQ(def.pictureCount, 2);
    ASSERT_NE(def.GetPicture(0), nullptr);
    ASSERT_NE(def.GetPicture(1), nullptr);
    // The two pictures have different widths, so swapped or repeated entries would show up here.
    EXPECT_EQ(def.GetPicture(0)->width, 3);
    EXPECT_EQ(def.GetPicture(1)->width, 5);
    EXPECT_EQ(def.GetPicture(2), nullptr);
    EXPECT_EQ(def.GetPicture(-1), nullptr);
    // The paths are needed only while loading is put off; a slot opened by name has loaded its
    // pictures already.
    EXPECT_TRUE(def.picturePaths.empty());

    ASSERT_EQ(def.animationCount, 2);
    const Animation& walk = def.animations[0];
    EXPECT_EQ(walk.name, "walk");
    EXPECT_EQ(walk.Mode(), 1);
    EXPECT_EQ(walk.FrameDelay(), 2);
    // The values at index 2 to 9 run from 0x0A03 to 0x0A0A, so index 2 expects 0x0A01 + 2.
    for (int i = 2; i < 10; ++i) EXPECT_EQ(walk.values[static_cast<size_t>(i)], 0x0A01 + i);
    ASSERT_EQ(walk.frameCount, 2);
    // The stored number is kept as it is, here 2, while GetPicture counts from 0 and has nothing
    // at index 2.
    EXPECT_EQ(walk.frames[0].picture, 2);
    EXPECT_EQ(walk.frames[0].kind, kFrameEvent);
    EXPECT_EQ(walk.frames[0].name, "ev");
    // The bytes FF FB are 65531 without a sign and -5 as a signed 16-bit value, so this catches a
    // reader that drops the sign.
    EXPECT_EQ(walk.frames[0].x, -5);
    EXPECT_EQ(walk.frames[0].y, 7);
    EXPECT_EQ(walk.frames[0].eventIndex, 0);
    // The second frame comes out right only if exactly the fourteen reserved bytes after the first
    // one were skipped.
    EXPECT_EQ(walk.frames[1].picture, 1);
    EXPECT_EQ(walk.frames[1].kind, kFrameMark);
    EXPECT_EQ(walk.frames[1].name, "");
    EXPECT_EQ(walk.frames[1].x, 0x11);
    EXPECT_EQ(walk.frames[1].y, 0x12);

    const Animation& run = def.animations[1];
    EXPECT_EQ(run.name, "run");
    EXPECT_EQ(run.Mode(), 0);
    EXPECT_EQ(run.FrameDelay(), 4);
    EXPECT_EQ(run.values[9], 0x0B0A);
    ASSERT_EQ(run.frameCount, 1);
    EXPECT_EQ(run.frames[0].x, 3);
    EXPECT_EQ(run.frames[0].y, 4);
    // Both kind-6 frames name "ev": one event, loaded once.
    EXPECT_EQ(run.frames[0].eventIndex, 0);
    // The event list belongs to the definition and not to an animation, so frames of walk and run
    // share entry 0.
    ASSERT_EQ(def.events.size(), 1u);
    EXPECT_NE(def.GetEvent(0), nullptr);

    EXPECT_EQ(def.hasCollision, 1);
    // Read from the bytes 00 21, FF FE and 00 0C, which are 33, -2 and 12.
    EXPECT_EQ(def.collisionCenterX, 33);
    EXPECT_EQ(def.collisionCenterY, -2);
    EXPECT_EQ(def.collisionRadius, 12);
    EXPECT_EQ(def.centerFollowsOffset, 1);
  }
}

TEST_F(AnimationDefTest, EventsResolvedOncePerNameInOrderOfFirstUse) {
  AnimationDefSpec spec{"d", {"a.bmp"}, {}};
  AnimationSpec one = PlainAnimation("one", 0, 0, 0);
  // In order of first use beta gets 0, alpha 1, missing 2 and Alpha 3, and the second beta uses 0
  // again. The event files are mounted with alpha first, so the numbers cannot come from the file
  // order.
  for (const char* name : {"beta", "alpha", "beta", "missing", "Alpha"}) one.frames.push_back({1, kFrameEvent, name});
  one.frames.push_back({1, kFrameMark, "alpha"});
  spec.animations = {one};
  Mount({{"d.zan", BuildAnimationDefBytes(spec)}},
        {{"alpha", EventSpec({EndAction()})}, {"beta", EventSpec({EndAction()})}});
  ImageSlot slot("Pictures/d.zan");
  ASSERT_NE(slot.GetAnimation(), nullptr);
  const AnimationDef& def = *slot.GetAnimation();
  const auto& frames = def.animations[0].frames;
  // "Alpha" differs in case from "alpha": names are compared byte for byte,
  // and the file lookup (which ignores case) loads it as an event of its own.
  EXPECT_EQ(frames[0].eventIndex, 0);
  EXPECT_EQ(frames[1].eventIndex, 1);
  EXPECT_EQ(frames[2].eventIndex, 0);
  EXPECT_EQ(frames[3].eventIndex, 2);
  EXPECT_EQ(frames[4].eventIndex, 3);
  EXPECT_EQ(frames[5].eventIndex, -1) << "only kind-6 frames name events";
  ASSERT_EQ(def.events.size(), 4u);
  EXPECT_NE(def.GetEvent(0), nullptr);
  EXPECT_NE(def.GetEvent(1), nullptr);
  // The entry stays in the list although it is empty; without it Alpha would move down to 2 and
  // the index stored in its frame would be wrong.
  EXPECT_EQ(def.GetEvent(2), nullptr) << "a missing event file leaves its entry empty";
  EXPECT_NE(def.GetEvent(3), nullptr);
  EXPECT_EQ(def.GetEvent(4), nullptr);
}

TEST_F(AnimationDefTest, SoundFramesWithoutASoundPlayNothing) {
  AnimationSpec one = PlainAnimation("one", 0, 0, 0);
  // Both sound frames name the same missing sound, and the third frame has a name but is no sound
  // frame.
  one.frames = {FrameSpec(1, kFrameSound, "missing"), FrameSpec(1, kFrameSound, "missing"), FrameSpec(1, 0, "x")};
  Mount({{"d.zan", BuildAnimationDefBytes(AnimationDefSpec("d", {}, {one}))}});
  ImageSlot slot("Pictures/d.zan");
  ASSERT_NE(slot.GetAnimation(), nullptr);
  AnimationDef& def = *slot.GetAnimation();
  // Unlike a missing event, a missing sound takes no entry, and its frames keep -1.
  EXPECT_TRUE(def.sounds.empty());
  for (const AnimationFrame& frame : def.animations[0].frames) EXPECT_EQ(frame.soundIndex, -1);
  // Frames without a sound carry -1, so PlaySound has to accept it, and likewise an index past the
  // end of the list.
  def.PlaySound(-1);
  def.PlaySound(3);
}

TEST_F(AnimationDefTest, CollisionFlagOtherThanOneConsumesItsFourValues) {
  for (int16_t flag : {0, 2, -1}) {
    SCOPED_TRACE(flag);
    AnimationDefSpec spec{"d", {}, {PlainAnimation("a", 0, 0, 1)}, flag, 5, 6, 7, 1};
    const std::string bytes = BuildAnimationDefBytes(spec);
    // The extra bytes let the position check catch a reader that goes too far as well as one that
    // stops short. Skipping the four values when the flag is not 1 would leave the position eight
    // bytes early.
    auto stream = MemoryStreamOf(bytes + "tail");
    AnimationDef def;
    EXPECT_EQ(def.Read(*stream, false), 0);
    EXPECT_EQ(stream->GetPosition(), bytes.size());
    EXPECT_EQ(def.hasCollision, 0);
    // The values are read past but not stored: 7 stands in the file and the radius stays 0.
    EXPECT_EQ(def.collisionRadius, 0);
    EXPECT_EQ(def.collisionCenterX, 0);
    EXPECT_EQ(def.centerFollowsOffset, 0);
  }
}

TEST_F(AnimationDefTest, HostileCountsCountAsNoneOrAreCutToTheBytesLeft) {
  struct Row {
    const char* what;
    AnimationDefSpec spec;
    int16_t pictures;
    int16_t animations;
    int16_t frames;  // of the first animation
  };
  // The negative counts stand where the records they count are absent.
  AnimationSpec negativeFrames = PlainAnimation("a", 0, 0, 0);
  // Setting the count by hand makes the builder write a number that does not match the records
  // after it.
  negativeFrames.frameCount = -3;
  AnimationSpec hugeFrames = PlainAnimation("a", 0, 0, 2);
  hugeFrames.frameCount = 32767;
  AnimationDefSpec negativePictures{"d", {}, {PlainAnimation("a", 0, 0, 1)}};
  negativePictures.pictureCount = -1;
  AnimationDefSpec negativeAnimations{"d", {}, {}, 1, 2, 3, 4, 1};
  negativeAnimations.animationCount = -32768;
  AnimationDefSpec hugePictures{"d", {"a.bmp", "b.bmp"}, {}};
  // The 24 bytes are two names of 6 bytes each, 2 for the animation count and 10 for the collision
  // block. Since a name takes at least its length byte, 24 is the most that could fit. Reading
  // that many uses up the stream, so no animation follows.
  hugePictures.pictureCount = 32767;
  AnimationDefSpec hugeAnimations{"d", {}, {PlainAnimation("a", 0, 0, 0)}};
  // The 34 bytes are the 24 of animation "a" and the 10 of the collision block. The smallest
  // record has an empty name, ten values and a frame count, 1 + 20 + 2 = 23 bytes, and 34 / 23
  // gives 1.
  hugeAnimations.animationCount = 32767;
  const Row rows[] = {
      {"negative P", negativePictures, 0, 1, 1},
      {"negative A", negativeAnimations, 0, 0, 0},
      {"negative F", {"d", {}, {negativeFrames}}, 0, 1, 0},
      // 24 bytes left after P: as many names of one byte each.
      {"P past the end", hugePictures, 24, 0, 0},
      // 34 bytes left after A: one animation record of 23 bytes fits.
      {"A past the end", hugeAnimations, 0, 1, 0},
      // 56 bytes left after F: two frames of 23 bytes fit.
      {"F past the end", {"d", {}, {hugeFrames}}, 0, 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto stream = MemoryStreamOf(BuildAnimationDefBytes(row.spec));
    AnimationDef def;
    // Read with true, the definition keeps the picture names in picturePaths and loads nothing, so
    // the test needs no picture files.
    EXPECT_EQ(def.Read(*stream, true), 0);
    EXPECT_EQ(def.pictureCount, row.pictures);
    // Counts and list sizes have to agree after a cut, since code that loops up to the count
    // indexes the lists.
    EXPECT_EQ(def.picturePaths.size(), static_cast<size_t>(row.pictures));
    EXPECT_EQ(def.animationCount, row.animations);
    ASSERT_EQ(def.animations.size(), static_cast<size_t>(row.animations));
    if (row.animations > 0) {
      EXPECT_EQ(def.animations[0].frameCount, row.frames);
      EXPECT_EQ(def.animations[0].frames.size(), static_cast<size_t>(row.frames));
    }
  }
}

TEST_F(AnimationDefTest, ATruncatedFileKeepsWhatWasRead) {
  AnimationDefSpec spec{"d", {"a.bmp"}, {PlainAnimation("a", 2, 1, 3), PlainAnimation("b", 0, 0, 1)}, 1, 1, 2, 3, 0};
  const std::string bytes = BuildAnimationDefBytes(spec);
  // Tries every length short of the whole file, so each field is cut at each of its bytes once. A
  // short file is no error: Read still returns 0, and each frame count matches the frames actually
  // held.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    auto stream = MemoryStreamOf(bytes.substr(0, cut));
    AnimationDef def;
    ASSERT_EQ(def.Read(*stream, true), 0);
    ASSERT_LE(def.animationCount, 2);
    for (const Animation& a : def.animations) EXPECT_EQ(a.frames.size(), static_cast<size_t>(a.frameCount));
  }
  // Cut in the middle of the second animation's frame: the first stays whole.
  auto stream = MemoryStreamOf(bytes.substr(0, bytes.size() - 20));
  AnimationDef def;
  def.Read(*stream, true);
  // At least 1, because the test leaves open whether the half-read second animation is counted.
  ASSERT_GE(def.animationCount, 1);
  EXPECT_EQ(def.animations[0].name, "a");
  EXPECT_EQ(def.animations[0].Mode(), 2);
  EXPECT_EQ(def.animations[0].frameCount, 3);
  // The 20 missing bytes are the whole collision block and the last 10 bytes of the frame before
  // it, so the collision values keep their zeros.
  EXPECT_EQ(def.collisionRadius, 0);
}

TEST_F(AnimationDefTest, SlotFallsBackToThePictureOfThePool) {
  AnimationDefSpec noAnimations{"d", {"a.bmp"}, {}};
  Mount({PictureFile("tree.png", 4, 3), PictureFile("rock.png", 6, 2), PictureFile("a.bmp", 3, 2),
         {"empty.zan", BuildAnimationDefBytes(noAnimations)}});
  // No file "tree": the definition does not open and the pool's extension
  // search finds tree.png.
  ImageSlot tree("Pictures/tree");
  EXPECT_EQ(tree.GetAnimation(), nullptr);
  ASSERT_NE(tree.GetPicture(), nullptr);
  EXPECT_EQ(tree.GetPicture()->width, 4);
  // The pool keeps the picture, so the slot must not delete it.
  EXPECT_FALSE(tree.IsOwned());
  EXPECT_EQ(GetCachedPicture("Pictures/tree"), tree.GetPicture()) << "the picture is the pool's";

  // A definition without animations falls back too (and finds no picture).
  ImageSlot empty("Pictures/empty.zan");
  // The file opens and even names a picture, but without animations it is dropped, and the pool
  // has no picture under the definition's own path.
  EXPECT_EQ(empty.GetAnimation(), nullptr);
  EXPECT_EQ(empty.GetPicture(), nullptr);

  ImageSlot plain("Pictures/rock.png");
  ASSERT_NE(plain.GetPicture(), nullptr);
  EXPECT_EQ(plain.GetPicture()->width, 6);

  ImageSlot nothing("Pictures/none.png");
  EXPECT_EQ(nothing.GetPicture(), nullptr);
  EXPECT_EQ(nothing.GetAnimation(), nullptr);
  // Loading an empty slot has to be harmless, and it still finds nothing.
  nothing.Load();
  EXPECT_EQ(nothing.GetPicture(), nullptr);
  // The failed and dropped files above must all have been closed again.
  EXPECT_EQ(CountOpenDataFiles(), 0);
}

TEST_F(AnimationDefTest, DeferredSlotsNameThenLoad) {
  AnimationDefSpec spec{"d", {"a.bmp", "missing.bmp", "b.bmp"}, {PlainAnimation("a", 0, 0, 3)}};
  Mount({PictureFile("a.bmp", 3, 2), PictureFile("b.bmp", 5, 4), PictureFile("rock.png", 6, 2),
         {"d.zan", BuildAnimationDefBytes(spec)}});
  // Puts b.bmp into the pool beforehand and clears the marks, so a mark seen later can only come
  // from the deferred slot.
  GetCachedPicture(GetPicturePath("b.bmp"));
  ClearPictureUseMarks();

  ImageSlot slot;
  slot.SetPathDeferred("Pictures/d.zan");
  ASSERT_NE(slot.GetAnimation(), nullptr);
  // The reference is used across the calls to Load below, which works only because Load fills this
  // same definition and does not build a new one.
  AnimationDef& def = *slot.GetAnimation();
  EXPECT_TRUE(def.PicturesDeferred());
  EXPECT_EQ(def.picturePaths.size(), 3u);
  EXPECT_EQ(def.GetPicture(0), nullptr) << "nothing is drawn while deferred";
  EXPECT_EQ(PooledPictures(), 1u) << "deferring loads nothing";
  // b.bmp is the pool's only entry at this point, so the first one is the right one.
  EXPECT_EQ(gGamePicturePool->pictures.begin()->second.inUse, 1) << "a pooled picture is marked in use";

  slot.Load();
  EXPECT_FALSE(def.PicturesDeferred());
  EXPECT_TRUE(def.picturePaths.empty());
  // The missing picture keeps an empty place in the middle; otherwise b.bmp would move to index 1
  // and the picture numbers in the frames would no longer match.
  ASSERT_EQ(def.pictures.size(), 3u);
  EXPECT_EQ(def.GetPicture(0)->width, 3);
  EXPECT_EQ(def.GetPicture(1), nullptr);
  EXPECT_EQ(def.GetPicture(2)->width, 5);

  // Loading again only locks the pictures again.
  UnlockPoolPictures();
  // Unlocking takes the pixels away but leaves the picture object, so the definition's pointers
  // stay valid and only need a new lock before drawing.
  EXPECT_EQ(def.GetPicture(0)->pixels, nullptr);
  slot.Load();
  EXPECT_NE(def.GetPicture(0)->pixels, nullptr);
  EXPECT_EQ(def.pictures.size(), 3u);

  // A deferred picture slot finds only what the pool holds; Load loads it.
  ImageSlot rock;
  rock.SetPathDeferred("Pictures/rock.png");
  EXPECT_EQ(rock.GetPicture(), nullptr);
  rock.Load();
  ASSERT_NE(rock.GetPicture(), nullptr);
  EXPECT_EQ(rock.GetPicture()->width, 6);
  ImageSlot again;
  again.SetPathDeferred("Pictures/rock.png");
  // The same deferred call that found nothing before now succeeds, because Load has put rock.png
  // into the pool.
  EXPECT_EQ(again.GetPicture(), rock.GetPicture());
}

TEST_F(AnimationDefTest, OwnedPicturesAreDeletedAndSharedOnesKept) {
  auto* shared = new PixelBuffer;
  ASSERT_EQ(shared->Allocate(2, 2, kPixelFormatOpaque24), 0);
  {
    // A shared picture has to outlive the slot: its width is read after the slot has gone, and the
    // test deletes it itself.
    ImageSlot slot(shared, PictureOwnership::kShared);
    EXPECT_EQ(slot.GetPicture(), shared);
    EXPECT_FALSE(slot.IsOwned());
  }
  auto* owned = new PixelBuffer;
  ASSERT_EQ(owned->Allocate(2, 2, kPixelFormatOpaque24), 0);
  {
    // Ownership passes to the slot here, so the test must not delete this picture.
    ImageSlot slot(owned, PictureOwnership::kOwned);
    EXPECT_TRUE(slot.IsOwned());
    // A new path lets the owned picture go (the sanitizer build sees a leak
    // or a double delete otherwise).
    slot.SetPath("Pictures/none.png");
    EXPECT_EQ(slot.GetPicture(), nullptr);
    EXPECT_FALSE(slot.IsOwned());
  }
  EXPECT_EQ(shared->width, 2);
  delete shared;
}

}  // namespace
}  // namespace kqtest
