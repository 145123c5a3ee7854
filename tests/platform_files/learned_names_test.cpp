// A name spelled otherwise than on disk is resolved ignoring case once and
// its disk path kept; whatever then changes on disk, an open finds what a
// full resolution finds, and no link leads it out of a confined folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>

#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

class LearnedNamesTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Write("outside/secret", "secret");
    Write("scen/events/defs/greeting.zet", "first");
    Age({"scen", "scen/events", "scen/events/defs"});
    ASSERT_EQ(PlatAddConfinedFolder(PlatConfinedOwner::kScenario, dir_, "scen", PlatConfinement::kFolder),
              kPlatErrNone);
  }
  // Folders last changed an hour ago, as a scenario's folders are: only a
  // folder whose entries have settled proves what a name resolved to.
  void Age(std::initializer_list<const char*> folders) {
    const struct timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const char* folder : folders) {
      if (::utimensat(AT_FDCWD, Path(folder).c_str(), old, 0) != 0) {
        EXPECT_EQ(errno, ENOENT) << folder;
      }
    }
  }
  // The bytes of (dir_, name), or the error that opening it gave.
  std::string Open(const char* name) {
    PlatStream* s = nullptr;
    const PlatError err = PlatOpenFile(dir_, name, PlatAccess::kRead, &s);
    if (err != kPlatErrNone) return "error " + std::to_string(err);
    std::string bytes = ReadAll(s);
    PlatCloseFile(s);
    return bytes;
  }
};

TEST_F(LearnedNamesTest, WhatTheDiskHoldsNowIsWhatOpens) {
  const char* const kName = "scen/Events/Defs/Greeting.zet";
  ASSERT_EQ(Open(kName), "first");
  ASSERT_EQ(Open(kName), "first") << "opened by the path learned";
  // Each change is made behind the file layer's back, as another program
  // makes it; each row's open must find what the disk now holds.
  const struct {
    const char* what;
    std::function<void()> change;
    const char* opened;
  } rows[] = {
      {"the name as spelled appears beside the one found",
       [this] { Write("scen/events/defs/Greeting.zet", "spelled"); }, "spelled"},
      {"the files found go and another spelling comes",
       [this] {
         ::unlink(Path("scen/events/defs/greeting.zet").c_str());
         ::unlink(Path("scen/events/defs/Greeting.zet").c_str());
         Write("scen/events/defs/GREETING.ZET", "upper");
       },
       "upper"},
      {"a folder on the way is replaced by another spelling",
       [this] {
         ::rename(Path("scen/events").c_str(), Path("scen/old").c_str());
         Write("scen/EVENTS/DEFS/greeting.zet", "replaced");
       },
       "replaced"},
      {"the file goes", [this] { ::unlink(Path("scen/EVENTS/DEFS/greeting.zet").c_str()); },
       nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    row.change();
    const std::string expected = row.opened ? row.opened : "error " + std::to_string(kPlatErrNoFile);
    EXPECT_EQ(Open(kName), expected);
    EXPECT_EQ(Open(kName), expected) << "again";
    // Let the changed folders settle, so that the answer is learned again.
    Age({"scen", "scen/old", "scen/EVENTS", "scen/EVENTS/DEFS"});
    EXPECT_EQ(Open(kName), expected) << "once settled";
  }
}

// A folder found as spelled proves nothing about its own entries' links:
// one swapped for a link out after its path was learned leads no open out.
TEST_F(LearnedNamesTest, APathLearnedLeadsNoOpenOutThroughALinkPutOnIt) {
  Write("outside/defs/greeting.zet", "outside");
  const char* const kName = "scen/Events/defs/greeting.zet";
  ASSERT_EQ(Open(kName), "first");
  ASSERT_EQ(Open(kName), "first");
  ASSERT_EQ(::rename(Path("scen/events/defs").c_str(), Path("scen/events/kept").c_str()), 0);
  ASSERT_EQ(::symlink(Path("outside/defs").c_str(), Path("scen/events/defs").c_str()), 0);
  EXPECT_EQ(Open(kName), "error " + std::to_string(kPlatErrOutside));
  EXPECT_EQ(Read("outside/defs/greeting.zet"), "outside");
}

}  // namespace
}  // namespace filestest
