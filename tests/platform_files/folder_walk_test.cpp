// The folder tree walk: order, depths, progress, stopping, archives and links.
#include <unistd.h>

#include <cstring>

#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

struct Visit {
  std::string path;
  std::string name;
  uint32_t percent;
  uint32_t depth;
};

struct Recorder {
  std::vector<Visit> visits;
  int stopAt = -1;  // the call (from 0) that returns 7
  PlatDirRef start = 0;
};

PlatError Record(PlatDirRef start, const char* path, const PlatFileInfo* info, uint32_t percent, uint32_t depth,
                 void* user) {
  Recorder* r = static_cast<Recorder*>(user);
  // The visit of the starting item at depth 0 is skipped, so start ends up as the reference handed
  // over with the items below it.
  if (depth > 0) r->start = start;
  r->visits.push_back({path, info->name, percent, depth});
  // The visit is already stored, so size - 1 is the index of this call: with stopAt 2 the third
  // call returns 7. The default of -1 matches no call, because the index is at least 0 here.
  return static_cast<int>(r->visits.size()) - 1 == r->stopAt ? 7 : kPlatErrNone;
}

std::vector<std::string> Names(const Recorder& r) {
  std::vector<std::string> out;
  // The path is expected to end in a slash when it is not empty: "sub/" and "c1" at depth 2 give
  // "sub/c1:2".
  for (const Visit& v : r.visits) out.push_back(v.path + v.name + ":" + std::to_string(v.depth));
  return out;
}

class FolderWalkTest : public FilesTest {
 protected:
  void SetUp() override {
    // The base has to run first, since Write and the reference top_ depend on the started file
    // layer and on dir_.
    FilesTest::SetUp();
    for (const char* name : {"top/a.txt", "top/b.txt", "top/sub/c1", "top/sub/c2", "top/sub/c3"}) Write(name, "x");
    ASSERT_EQ(PlatOpenDirRef(dir_, "top", &top_), kPlatErrNone);
  }
  void TearDown() override {
    // top_ goes before the base's TearDown, which shuts the file layer down.
    PlatCloseDirRef(top_);
    FilesTest::TearDown();
  }
  PlatDirRef top_ = 0;
};

TEST_F(FolderWalkTest, PreOrderVisitsEveryDepthWithRisingProgress) {
  Recorder r;
  ASSERT_EQ(PlatWalkFolderTree(top_, Record, &r, kPlatWalkRecursive), kPlatErrNone);
  EXPECT_EQ(Names(r), (std::vector<std::string>{"top:0", "a.txt:1", "b.txt:1", "sub:1", "sub/c1:2", "sub/c2:2",
                                                "sub/c3:2"}));
  // Six units of work: two files, the folder and its three items.
  std::vector<uint32_t> percents;
  for (const Visit& v : r.visits) percents.push_back(v.percent);
  // A percentage is the units done out of six, rounded down: b.txt comes with one done (16) and
  // sub with two (33). c1 still shows 33 because sub's own unit is not counted yet when its first
  // item is reported.
  EXPECT_EQ(percents, (std::vector<uint32_t>{0, 0, 16, 33, 33, 50, 66}));
  // Items get a reference of the walk's own, released at its end.
  EXPECT_NE(r.start, top_);
  EXPECT_FALSE(PlatIsFileSpec(r.start));
}

TEST_F(FolderWalkTest, PostOrderAndFlatWalks) {
  Recorder post;
  ASSERT_EQ(PlatWalkFolderTree(top_, Record, &post, kPlatWalkRecursive | kPlatWalkPostOrder), kPlatErrNone);
  // Below the top the order is the exact reverse of the pre-order walk, so a folder follows its
  // contents. The top itself still comes first.
  EXPECT_EQ(Names(post), (std::vector<std::string>{"top:0", "sub/c3:2", "sub/c2:2", "sub/c1:2", "sub:1", "b.txt:1",
                                                   "a.txt:1"}));
  Recorder flat;
  ASSERT_EQ(PlatWalkFolderTree(top_, Record, &flat, 0), kPlatErrNone);
  // Without the recursive flag sub is reported as an item, but c1 to c3 are not.
  EXPECT_EQ(Names(flat), (std::vector<std::string>{"top:0", "a.txt:1", "b.txt:1", "sub:1"}));
  Recorder file;
  PlatDirRef a = 0;
  ASSERT_EQ(PlatOpenDirRef(top_, "a.txt", &a), kPlatErrNone);
  ASSERT_EQ(PlatWalkFolderTree(a, Record, &file, kPlatWalkRecursive), kPlatErrNone);
  // A walk that starts at a plain file reports that file alone, at depth 0.
  EXPECT_EQ(Names(file), (std::vector<std::string>{"a.txt:0"}));
  PlatCloseDirRef(a);
}

TEST_F(FolderWalkTest, ACallbackResultStopsTheWalk) {
  Recorder r;
  r.stopAt = 2;
  // The callback's own result comes back unchanged, and the visit that returned it is the last:
  // indexes 0, 1 and 2 make three.
  EXPECT_EQ(PlatWalkFolderTree(top_, Record, &r, kPlatWalkRecursive), 7);
  EXPECT_EQ(r.visits.size(), 3u);
}

TEST_F(FolderWalkTest, ArchivesAreEnteredUnlessTreatedAsFiles) {
  PlatFileInfo info = InfoNamed("pack.dat", 4);
  info.archive = 1;
  info.folder = 1;
  PlatDirRef sub = 0;
  ASSERT_EQ(PlatOpenDirRef(top_, "sub", &sub), kPlatErrNone);
  ASSERT_EQ(PlatCreateFile(sub, &info), kPlatErrNone);
  PlatCloseDirRef(sub);
  PlatDirRef pack = 0;
  ASSERT_EQ(PlatOpenDirRef(top_, "sub/pack.dat", &pack), kPlatErrNone);
  // Creating a file through the archive's reference puts an entry into pack.dat, which gives the
  // walk something to find at depth 3.
  PlatFileInfo entry = InfoNamed("inside");
  ASSERT_EQ(PlatCreateFile(pack, &entry), kPlatErrNone);
  PlatCloseDirRef(pack);
  Recorder in;
  ASSERT_EQ(PlatWalkFolderTree(top_, Record, &in, kPlatWalkRecursive), kPlatErrNone);
  // pack.dat sorts after c1 to c3 in the last folder, so the final visit shows whether the archive
  // was entered.
  EXPECT_EQ(Names(in).back(), "sub/pack.dat/inside:3");
  Recorder asFiles;
  ASSERT_EQ(PlatWalkFolderTree(top_, Record, &asFiles, kPlatWalkRecursive | kPlatWalkArchivesAsFiles), kPlatErrNone);
  EXPECT_EQ(Names(asFiles).back(), "sub/pack.dat:2");
}

TEST_F(FolderWalkTest, LinkCyclesAndSelfNestingArchivesEnd) {
  ASSERT_EQ(::symlink(Path("top").c_str(), Path("top/sub/loop").c_str()), 0);
  Recorder r;
  ASSERT_EQ(PlatWalkFolderTree(top_, Record, &r, kPlatWalkRecursive), kPlatErrNone);
  // The link is reported but the folder it leads back to is not entered again.
  EXPECT_EQ(Names(r).size(), 8u);
  // The seven visits of the plain tree plus the link make eight, and loop sorts after c3, so it
  // comes last.
  EXPECT_EQ(Names(r).back(), "sub/loop:2");
  ChnkBuilder b;
  // Offset 0 points the entry at the archive's own first byte. Its size cannot be known before the
  // archive is built, so it is 0 for now.
  b.entries.push_back({"self", "", 7, 0, 0, 0});
  std::string bytes = b.Build();
  // The archive is 20 + 80 = 100 bytes long, and 20 + 72 is the size field of its first slot. The
  // entry then claims bytes 0 to 99, the whole archive with itself inside.
  bytes.replace(20 + 72, 4, U32(static_cast<uint32_t>(bytes.size())));
  Write("top/sub/self.dat", bytes);
  Recorder s;
  // Entering self leads to the same bytes again, so the walk has to end with an error instead of
  // going down for good.
  EXPECT_EQ(PlatWalkFolderTree(top_, Record, &s, kPlatWalkRecursive), kPlatErrBadArchive);
}

// Keeps the greatest depth in the caller's counter and lets the walk go on.
PlatError Deepest(PlatDirRef, const char*, const PlatFileInfo*, uint32_t, uint32_t depth, void* user) {
  uint32_t* deepest = static_cast<uint32_t*>(user);
  if (depth > *deepest) *deepest = depth;
  return kPlatErrNone;
}

TEST_F(FolderWalkTest, DepthIsCapped) {
  std::string path = "deep";
  // With deep at depth 0 the nested folders reach depth 70 and the file f depth 71, well past the
  // cap. The walk still succeeds; it just reports nothing deeper than 64.
  for (int i = 0; i < 70; ++i) path += "/d";
  Write(path + "/f", "x");
  PlatDirRef deep = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "deep", &deep), kPlatErrNone);
  uint32_t deepest = 0;
  EXPECT_EQ(PlatWalkFolderTree(deep, Deepest, &deepest, kPlatWalkRecursive), kPlatErrNone);
  EXPECT_EQ(deepest, 64u);
  PlatCloseDirRef(deep);
}

}  // namespace
}  // namespace filestest

namespace filestest {
namespace {

// Taking archives as files is a choice about archive files on disk (reported
// as files, not entered): nested archives are still folders, and a walk that
// starts at one reports nothing.
TEST_F(FolderWalkTest, NestedArchivesStayFoldersWhenArchivesAreFiles) {
  ChnkBuilder inner;
  inner.entries.push_back({"x", "X", 3, 0, -1, -1});
  ChnkBuilder outer;
  // The entry's data is a complete archive of its own, so x lies two levels below pack.dat.
  outer.entries.push_back({"sub", inner.Build(), 7, 0, -1, -1});
  Write("top/pack.dat", outer.Build());
  PlatDirRef pack = 0;
  ASSERT_EQ(PlatOpenDirRef(top_, "pack.dat", &pack), kPlatErrNone);
  struct Seen {
    std::vector<std::string> items;
  } seen;
  // The lambda captures nothing and reaches seen through user. The last two digits of an item are
  // its folder and archive flags, so "sub:1:11" is a nested archive at depth 1.
  auto proc = [](PlatDirRef, const char* path, const PlatFileInfo* info, uint32_t, uint32_t depth,
                 void* user) -> PlatError {
    static_cast<Seen*>(user)->items.push_back(std::string(path) + info->name + ":" + std::to_string(depth) + ":" +
                                              std::to_string(info->folder) + std::to_string(info->archive));
    return kPlatErrNone;
  };
  ASSERT_EQ(PlatWalkFolderTree(pack, proc, &seen, kPlatWalkRecursive | kPlatWalkArchivesAsFiles), kPlatErrNone);
  // Taken as a file, pack.dat loses both flags and its contents are not visited.
  EXPECT_EQ(seen.items, (std::vector<std::string>{"pack.dat:0:00"}));
  seen.items.clear();
  ASSERT_EQ(PlatWalkFolderTree(pack, proc, &seen, kPlatWalkRecursive), kPlatErrNone);
  EXPECT_EQ(seen.items, (std::vector<std::string>{"pack.dat:0:11", "sub:1:11", "sub/x:2:00"}));
  PlatCloseDirRef(pack);
  PlatDirRef sub = 0;
  ASSERT_EQ(PlatOpenDirRef(top_, "pack.dat/sub", &sub), kPlatErrNone);
  seen.items.clear();
  ASSERT_EQ(PlatWalkFolderTree(sub, proc, &seen, kPlatWalkRecursive | kPlatWalkArchivesAsFiles), kPlatErrNone);
  EXPECT_TRUE(seen.items.empty());
  PlatCloseDirRef(sub);
}

}  // namespace
}  // namespace filestest
