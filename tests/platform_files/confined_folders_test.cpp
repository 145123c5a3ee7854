// Links on disk: one that leads nowhere is no item and ends no walk; inside a
// confined folder (a scenario's, the plugins', the saves folder) one that
// leads out is refused (with a code of its own), and one that stays inside
// works.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/saves/safe_file_write.h"

#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

PlatError Collect(PlatDirRef, const char* path, const PlatFileInfo* info, uint32_t, uint32_t depth, void* user) {
  if (depth > 0) static_cast<std::vector<std::string>*>(user)->push_back(std::string(path) + info->name);
  return kPlatErrNone;
}

class ConfinedFoldersTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Write("outside/secret", "secret");
    Write("outside/dir/rec", "outside record");
    Write("scen/real.txt", "real");
    Write("scen/inner/x", "inner x");
  }
  void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(::symlink(target.c_str(), Path(at).c_str()), 0) << at;
  }
  // The bytes of (dir_, name), or the error that opening it gave.
  std::string Open(const std::string& name) {
    PlatStream* s = nullptr;
    const PlatError err = PlatOpenFile(dir_, name.c_str(), PlatAccess::kRead, &s);
    if (err != kPlatErrNone) return "error " + std::to_string(err);
    std::string bytes = ReadAll(s);
    PlatCloseFile(s);
    return bytes;
  }
  std::vector<std::string> Walk(const std::string& folder) {
    std::vector<std::string> names;
    PlatDirRef ref = 0;
    EXPECT_EQ(PlatOpenDirRef(dir_, folder.c_str(), &ref), kPlatErrNone);
    EXPECT_EQ(PlatWalkFolderTree(ref, Collect, &names, kPlatWalkRecursive), kPlatErrNone);
    PlatCloseDirRef(ref);
    return names;
  }
  void Confine(PlatConfinedOwner owner, const std::string& folder, PlatConfinement kind = PlatConfinement::kFolder) {
    ASSERT_EQ(PlatAddConfinedFolder(owner, dir_, folder.c_str(), kind), kPlatErrNone);
  }
  const std::string refused = "error " + std::to_string(kPlatErrOutside);
};

TEST_F(ConfinedFoldersTest, ADanglingLinkIsPassedOverAndTheWalkGoesOn) {
  // Sorted between the two files, it would end the walk of the folder.
  Link("nowhere", "scen/m_dangling");
  for (bool confined : {false, true}) {
    if (confined) Confine(PlatConfinedOwner::kScenario, "scen");
    EXPECT_EQ(Walk("scen"), (std::vector<std::string>{"inner", "inner/x", "real.txt"})) << confined;
    PlatFileInfo info{};
    ASSERT_EQ(PlatGetFileInfo(dir_, "scen", &info, PlatArchiveView::kAsFile), kPlatErrNone);
    EXPECT_EQ(info.size, 2u) << confined;
    EXPECT_EQ(Open("scen/m_dangling"), "error " + std::to_string(kPlatErrNoFile));
  }
}

TEST_F(ConfinedFoldersTest, LinksLeadingOutAreRefusedAndLinksInsideWork) {
  struct Case {
    const char* at;
    std::string target;
    const char* opened;  // the file read through the link
    bool inside;
  };
  const Case cases[] = {
      {"scen/config", "../outside/secret", "scen/config", false},
      {"scen/more", "../outside/dir", "scen/more/rec", false},
      {"scen/absolute", Path("outside/secret"), "scen/absolute", false},
      {"scen/alias", "real.txt", "scen/alias", true},
      {"scen/lnk", "inner", "scen/lnk/x", true},
      {"scen/inner/up", "../real.txt", "scen/inner/up", true},
  };
  for (const Case& c : cases) Link(c.target, c.at);
  // Unconfined, every link is followed.
  EXPECT_EQ(Open("scen/config"), "secret");
  Confine(PlatConfinedOwner::kScenario, "scen");
  const std::vector<std::string> walked = Walk("scen");
  for (const Case& c : cases) {
    if (c.inside) {
      EXPECT_EQ(Open(c.opened), Read(c.opened)) << c.at;
    } else {
      EXPECT_EQ(Open(c.opened), refused) << c.at;
      PlatFileInfo info{};
      EXPECT_EQ(PlatGetFileInfo(dir_, c.at, &info, PlatArchiveView::kAsFile), kPlatErrOutside) << c.at;
    }
    const std::string item = std::string(c.at).substr(5);
    EXPECT_EQ(std::find(walked.begin(), walked.end(), item) != walked.end(), c.inside) << c.at;
  }
  // Nothing is made through a folder that leads out.
  PlatDirRef scen = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "scen", &scen), kPlatErrNone);
  PlatFileInfo made = InfoNamed("made");
  PlatDirRef more = 0;
  ASSERT_EQ(PlatOpenDirRef(scen, "more", &more), kPlatErrNone);
  EXPECT_EQ(PlatCreateFile(more, &made), kPlatErrOutside);
  PlatCloseDirRef(more);
  EXPECT_EQ(PlatRenameFile(scen, "real.txt", "more/taken"), kPlatErrOutside);
  PlatCloseDirRef(scen);
  EXPECT_EQ(::access(Path("outside/dir/made").c_str(), F_OK), -1);
  EXPECT_EQ(::access(Path("outside/dir/taken").c_str(), F_OK), -1);
  EXPECT_EQ(Read("scen/real.txt"), "real");
}

TEST_F(ConfinedFoldersTest, EachPluginStaysInItsOwnFolder) {
  Write("plugins/a/own", "a own");
  Write("plugins/b/data", "b data");
  Link("own", "plugins/a/alias");
  Link("../b/data", "plugins/a/borrowed");
  Link("../outside/dir", "plugins/c");
  Confine(PlatConfinedOwner::kPlugins, "plugins", PlatConfinement::kEachSubfolder);
  EXPECT_EQ(Open("plugins/a/alias"), "a own");
  EXPECT_EQ(Open("plugins/b/data"), "b data");
  EXPECT_EQ(Open("plugins/a/borrowed"), refused);
  EXPECT_EQ(Open("plugins/c/rec"), refused);
  EXPECT_EQ(Walk("plugins"), (std::vector<std::string>{"a", "a/alias", "a/own", "b", "b/data"}));
}

TEST_F(ConfinedFoldersTest, AFileConfinedOnItsOwnMayLeadElsewhere) {
  // The archive the start-up options name is the player's choice.
  Link("../outside/secret", "scen/Data001.dat");
  Confine(PlatConfinedOwner::kScenario, "scen");
  EXPECT_EQ(Open("scen/Data001.dat"), refused);
  Confine(PlatConfinedOwner::kScenario, "scen/Data001.dat");
  EXPECT_EQ(Open("scen/Data001.dat"), "secret");
}

TEST_F(ConfinedFoldersTest, TheSavesFolderIsConfinedAndOwnersAreForgottenApart) {
  ScopedEnv data("XDG_DATA_HOME", Path("xdg").c_str());
  char saves[kPlatMaxPath + 1];
  ASSERT_EQ(PlatDefaultSavesFolder(saves, sizeof saves), kPlatErrNone);
  Link(Path("outside/secret"), "xdg/kq/saves/old.sav");
  Link("../outside/secret", "scen/config");
  Confine(PlatConfinedOwner::kScenario, "scen");
  EXPECT_EQ(Open("xdg/kq/saves/old.sav"), refused);
  EXPECT_EQ(Open("scen/config"), refused);
  PlatForgetConfinedFolders(PlatConfinedOwner::kScenario);
  EXPECT_EQ(Open("scen/config"), "secret");
  EXPECT_EQ(Open("xdg/kq/saves/old.sav"), refused);
}


// Swaps the link at `at` between two targets as fast as it can, each swap
// one rename, so that the name always exists, until stopped.
class LinkSwapper {
 public:
  LinkSwapper(std::string at, std::string inside, std::string outside)
      : at_(std::move(at)), targets_{std::move(inside), std::move(outside)} {
    thread_ = std::thread([this] {
      for (uint64_t n = 0; !stop_.load(); ++n) {
        const std::string fresh = at_ + ".new";
        ::unlink(fresh.c_str());
        if (::symlink(targets_[n % 2].c_str(), fresh.c_str()) == 0) ::rename(fresh.c_str(), at_.c_str());
        swaps_.store(n + 1);
      }
    });
  }
  ~LinkSwapper() {
    stop_.store(true);
    thread_.join();
  }
  uint64_t Swaps() const { return swaps_.load(); }

 private:
  std::string at_;
  std::string targets_[2];
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> swaps_{0};
  std::thread thread_;
};

// Whatever a link on the way leads to at the moment of the open, the file
// opened is inside: the open is made beneath the folder, with nothing
// checked apart from it. Both ways of resolving beneath are tried: the
// kernel's, and the walk of one component at a time.
TEST_F(ConfinedFoldersTest, ALinkSwappedInALoopNeverOpensTheOutsideFile) {
  Write("outside/dir/x", "outside x");
  Link("real.txt", "scen/config");
  Link("inner", "scen/dir");
  Confine(PlatConfinedOwner::kScenario, "scen");
  for (PlatBeneathMode mode : {PlatBeneathMode::kKernel, PlatBeneathMode::kWalk}) {
    SCOPED_TRACE(mode == PlatBeneathMode::kKernel ? "kernel" : "walk");
    PlatSetBeneathMode(mode);
    struct Swapped {
      const char* link;
      const char* inside;
      std::string outside;
      const char* opened;
      const char* insideBytes;
    };
    const Swapped cases[] = {
        {"scen/config", "real.txt", "../outside/secret", "scen/config", "real"},
        {"scen/config", "real.txt", Path("outside/secret"), "scen/config", "real"},
        {"scen/dir", "inner", "../outside/dir", "scen/dir/x", "inner x"},
    };
    for (const Swapped& c : cases) {
      SCOPED_TRACE(c.outside);
      int inside = 0;
      int refused = 0;
      {
        LinkSwapper swapper(Path(c.link), c.inside, c.outside);
        for (int i = 0; i < 3000; ++i) {
          const std::string got = Open(c.opened);
          ASSERT_TRUE(got == c.insideBytes || got.rfind("error ", 0) == 0) << got;
          (got == c.insideBytes ? inside : refused) += 1;
        }
        EXPECT_GT(swapper.Swaps(), 0u);
      }
      EXPECT_EQ(inside + refused, 3000);
    }
  }
  PlatSetBeneathMode(PlatBeneathMode::kKernel);
}

// The walk follows links that stay inside, relative or absolute, and refuses
// what leads out, as the kernel's resolution does.
TEST_F(ConfinedFoldersTest, TheWalkFollowsLinksAsTheKernelDoes) {
  Link("real.txt", "scen/alias");
  Link(Path("scen/real.txt"), "scen/absolute_inside");
  Link("../inner/x", "scen/inner/self");
  Link("../outside/secret", "scen/config");
  Link("loop_b", "scen/loop_a");
  Link("loop_a", "scen/loop_b");
  Confine(PlatConfinedOwner::kScenario, "scen");
  for (PlatBeneathMode mode : {PlatBeneathMode::kKernel, PlatBeneathMode::kWalk}) {
    PlatSetBeneathMode(mode);
    EXPECT_EQ(Open("scen/alias"), "real");
    EXPECT_EQ(Open("scen/absolute_inside"), "real");
    EXPECT_EQ(Open("scen/inner/self"), "inner x");
    EXPECT_EQ(Open("scen/config"), refused);
    EXPECT_EQ(Open("scen/loop_a").rfind("error ", 0), 0u);
  }
  PlatSetBeneathMode(PlatBeneathMode::kKernel);
}

// A save writes its temporary file through the descriptor it made it with:
// a link put at the temporary name meanwhile never leads the save to write
// another file.
TEST_F(ConfinedFoldersTest, ASavesTemporaryFileCannotBeRedirected) {
  Write("saves/slot", "old");
  const std::string temp = Path("saves/slot.tmp");
  std::atomic<bool> stop{false};
  std::thread attacker([&] {
    while (!stop.load()) {
      ::unlink(temp.c_str());
      ::symlink(Path("outside/secret").c_str(), temp.c_str());
    }
  });
  for (int i = 0; i < 300; ++i) {
    const std::string bytes = "save " + std::to_string(i);
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    WriteFileSafely(dir_, "saves/slot", span);
  }
  stop.store(true);
  attacker.join();
  EXPECT_EQ(Read("outside/secret"), "secret");
  ::unlink(temp.c_str());
}

// A link left at the temporary name costs no save, wherever it leads: the
// link itself is removed and the save written in its place, and what it led
// to is not touched.
TEST_F(ConfinedFoldersTest, AStaleLinkAtTheTemporaryNameIsRemovedNotFollowed) {
  Write("saves/other", "other game");
  Confine(PlatConfinedOwner::kSaves, "saves");
  const struct {
    std::string target;
    const char* what;
  } cases[] = {
      {Path("outside/secret"), "out of the folder"},
      {"../outside/secret", "out of the folder, relative"},
      {"nowhere", "nowhere"},
      {"other", "inside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link(c.target, "saves/slot.tmp");
    const std::string bytes = std::string("saved past ") + c.what;
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(WriteFileSafely(dir_, "saves/slot", span), kPlatErrNone);
    EXPECT_EQ(Read("saves/slot"), bytes);
    struct stat st;
    EXPECT_NE(::lstat(Path("saves/slot.tmp").c_str(), &st), 0) << "the temporary name is left";
    EXPECT_EQ(Read("outside/secret"), "secret");
    EXPECT_EQ(Read("saves/other"), "other game");
  }
}

// A name whose "<name>.tmp" would be longer than a name on disk may be is
// saved all the same, through a shorter temporary name, and nothing is left
// beside it; a name itself too long for the disk is refused unwritten. The
// game's names are single-byte, so an accented letter takes two bytes on disk.
TEST_F(ConfinedFoldersTest, ANameTooLongForItsTemporaryNameIsStillSaved) {
  const std::string e(1, '\xE9');  // "é" in the game's names
  const struct {
    std::string name;
    std::string disk;
    PlatError want;
  } cases[] = {
      {std::string(251, 'a'), std::string(251, 'a'), kPlatErrNone},
      {std::string(252, 'b'), std::string(252, 'b'), kPlatErrNone},
      {std::string(255, 'c'), std::string(255, 'c'), kPlatErrNone},
      {[&] { std::string n; for (int i = 0; i < 126; ++i) n += e; return n; }(),
       [] { std::string n; for (int i = 0; i < 126; ++i) n += "\xC3\xA9"; return n; }(), kPlatErrNone},
      {std::string(256, 'd'), std::string(256, 'd'), kPlatErrBadName},
      {[&] { std::string n; for (int i = 0; i < 128; ++i) n += e; return n; }(),
       [] { std::string n; for (int i = 0; i < 128; ++i) n += "\xC3\xA9"; return n; }(), kPlatErrBadName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name.size() << " bytes in the game, " << c.disk.size() << " on disk");
    ASSERT_EQ(::mkdir(Path("long").c_str(), 0755), 0);
    const std::string bytes = "a save of " + std::to_string(c.disk.size());
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(WriteFileSafely(dir_, "long/" + c.name, span), c.want);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Path("long"))) {
      left.push_back(entry.path().filename().string());
    }
    if (c.want == kPlatErrNone) {
      EXPECT_EQ(left, std::vector<std::string>{c.disk}) << "the saved file alone";
      EXPECT_EQ(Read("long/" + c.disk), bytes);
    } else {
      EXPECT_TRUE(left.empty()) << "nothing is written";
    }
    std::filesystem::remove_all(Path("long"));
  }
}

}  // namespace
}  // namespace filestest
