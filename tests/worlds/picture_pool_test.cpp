// Picture pools: sharing by name, marks and sweeps, the stack of current
// pools, and the rule that only a lack of memory sweeps and retries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/picture_pools.h"

namespace {

// A loader that makes 1x1 pictures and fails on request.
struct FakeLoader {
  // The pools take a plain function as loader, which carries no object, so the records are static.
  // They outlast a test and are cleared in SetUp.
  static inline std::vector<std::string> calls;
  static inline std::vector<int> failures;  // statuses to fail with, in turn
  static PixelBuffer* Load(const std::string& name, int* status) {
    // Recorded before the failure check, so failed attempts are counted too, which the retry test
    // relies on.
    calls.push_back(name);
    if (!failures.empty()) {
      *status = failures.front();
      // Each failure is used once. With {2} the first load fails and the retry succeeds; with {2,
      // 2} both fail.
      failures.erase(failures.begin());
      return nullptr;
    }
    auto* picture = new PixelBuffer;
    *status = picture->Allocate(1, 1, kPixelFormatOpaque24);
    return picture;
  }
};

// Gives each test a permanent pool and a game pool, with the game pool current and the fake loader
// in place.
class PicturePools : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeLoader::calls.clear();
    FakeLoader::failures.clear();
    SetPictureLoader(&FakeLoader::Load);
    // The permanent pool is created first; a test below expects the game pool's id to be exactly
    // one higher.
    permanent = CreatePicturePool(kPicturePoolKindPermanent);
    game = CreatePicturePool(kPicturePoolKindGame);
    gPermanentPicturePool = permanent;
    SelectPicturePool(game);
  }
  void TearDown() override {
    kqtest::DeletePicturePoolsAndLoader();
  }
  PicturePool* permanent = nullptr;
  PicturePool* game = nullptr;
};

TEST_F(PicturePools, NamesShareOnePictureAndLoadOnce) {
  PixelBuffer* a = GetCachedPicture("Hero.PNG");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetCachedPicture("hero.png"), a);
  // The loader receives the lower-cased key and not the name as written, and is called once for
  // both spellings.
  EXPECT_EQ(FakeLoader::calls, (std::vector<std::string>{"hero.png"}));
  EXPECT_EQ(PicturePoolKey("\xC9T\xE9"), "\xC9t\xE9") << "only ASCII letters are lower-cased";

  // Unlocking takes the pixel pointer away but leaves the picture in its pool, so the next request
  // finds the same object and needs no load.
  UnlockPoolPictures();
  EXPECT_EQ(a->pixels, nullptr);
  EXPECT_EQ(GetCachedPicture("HERO.png"), a);
  EXPECT_NE(a->pixels, nullptr) << "a picture is locked again when handed out";
  EXPECT_EQ(game->id + 0, permanent->id + 1);
}

TEST_F(PicturePools, MarksDecideWhatSweepsKeep) {
  GetCachedPicture("a");
  GetCachedPicture("b");
  ClearPictureUseMarks();
  // Finding a picture also marks it as used, which is why "a" survives the purge below and "b"
  // does not. The capital letter shows that lookups use the same key as loads.
  EXPECT_NE(FindCachedPicture("A"), nullptr);
  EXPECT_EQ(FindCachedPicture("zzz"), nullptr);
  PurgeCurrentPicturePool();
  EXPECT_EQ(game->pictures.size(), 1u);
  EXPECT_TRUE(game->pictures.count("a"));

  SelectPicturePool(permanent);
  GetCachedPicture("p");
  ClearPictureUseMarks();
  SelectPicturePool(game);
  // The marks are cleared once with each pool selected, so neither pool has a marked picture when
  // everything is purged.
  ClearPictureUseMarks();
  PurgeAllPicturePools();
  EXPECT_EQ(permanent->pictures.size(), 1u) << "the permanent pool is never swept";
  EXPECT_TRUE(game->pictures.empty());
}

// Status 2 stands for a lack of memory and is the one that leads to a sweep and a second load; -1
// and 1 give up after one call.
TEST_F(PicturePools, OnlyNoMemorySweepsAndRetries) {
  struct Case {
    const char* what;
    std::vector<int> failures;
    bool loaded;
    size_t calls;
    bool swept;
  };
  const Case cases[] = {
      {"a missing file fails at once", {-1}, false, 1, false},
      {"an undecodable file fails at once", {1}, false, 1, false},
      {"no memory sweeps and retries once", {2}, true, 2, true},
      {"no memory twice gives up", {2, 2}, false, 2, true},
  };
  for (const Case& c : cases) {
    // Loaded before the failures are set, then stripped of its mark, so it disappears exactly when
    // a sweep takes place.
    GetCachedPicture("kept");
    ClearPictureUseMarks();
    // Loading "kept" may have called the loader as well, so the record is emptied to count the
    // calls for "wanted" alone.
    FakeLoader::calls.clear();
    FakeLoader::failures = c.failures;
    PixelBuffer* picture = GetCachedPicture("wanted");
    EXPECT_EQ(picture != nullptr, c.loaded) << c.what;
    EXPECT_EQ(FakeLoader::calls.size(), c.calls) << c.what;
    EXPECT_EQ(game->pictures.count("kept") == 0, c.swept) << c.what;
    EXPECT_EQ(game->pictures.count("wanted") != 0, c.loaded) << c.what << ": a failed load stores nothing";
    // Empties the pool for the next case; a "wanted" left over from a successful one would be
    // returned without calling the loader.
    game->pictures.clear();
  }
}

TEST_F(PicturePools, SelectingStackingAndDeleting) {
  PicturePool* dialog = CreatePicturePool(kPicturePoolKindDialog);
  // Saves the current pool, here the game pool, so that the pop below can select it again.
  PushPicturePool();
  SelectPicturePool(dialog);
  EXPECT_EQ(gCurrentPicturePool, dialog);
  PopPicturePool();
  EXPECT_EQ(gCurrentPicturePool, game);
  PopPicturePool();
  EXPECT_EQ(gCurrentPicturePool, game) << "popping an empty stack changes nothing";

  PicturePool* gone = CreatePicturePool(kPicturePoolKindGame);
  DeletePicturePool(gone);
  SelectPicturePool(gone);
  EXPECT_EQ(gCurrentPicturePool, game) << "a deleted pool cannot be selected";
  DeletePicturePool(gone);  // no longer registered: nothing happens

  SelectPicturePool(dialog);
  // The dialog pool goes on the stack twice, so deleting it has to remove each occurrence and not
  // just the top one.
  PushPicturePool();
  PushPicturePool();
  DeletePicturePool(dialog);
  EXPECT_EQ(gCurrentPicturePool, permanent) << "deleting the current pool selects the permanent one";
  EXPECT_TRUE(gPicturePoolStack.empty()) << "and drops it from the stack";
  // The permanent pool must be fully usable after taking over: the new picture is loaded and
  // stored there.
  EXPECT_NE(GetCachedPicture("x"), nullptr);
  EXPECT_EQ(permanent->pictures.size(), 1u);
}

}  // namespace
