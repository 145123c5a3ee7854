// Path texts: escapes, resolution, case-insensitive look-up on disk and the
// confined resolution used for names that come from data.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

TEST(PathEscapes, NamesRoundTripThroughTheirTexts) {
  struct Case {
    std::string text;
    PlatError error;
    std::string stored;
  } cases[] = {
      {"plain.txt", kPlatErrNone, "plain.txt"},
      {"x%2Fy", kPlatErrNone, "x/y"},
      {"x%3Ay", kPlatErrNone, "x%3Ay"},  // ':' and '\' are never made
      {"x%5cy", kPlatErrNone, "x%5cy"},
      {"%41%62", kPlatErrNone, "Ab"},
      {"%zz%4", kPlatErrNone, "%zz%4"},
      {"100%", kPlatErrNone, "100%"},
      {"a%00b", kPlatErrNone, std::string("a\0b", 3)},
      {"a:b", kPlatErrBadName, ""},
      {"a\\b", kPlatErrBadName, ""},
      {std::string(300, 'n'), kPlatErrNone, std::string(255, 'n')},
  };
  for (const Case& c : cases) {
    std::string stored = "junk";
    EXPECT_EQ(PlatNameToComponent(c.text.c_str(), c.text.size(), &stored), c.error) << c.text;
    EXPECT_EQ(stored, c.stored) << c.text;
  }
  EXPECT_EQ(PlatComponentToName(std::string("a/b:c\\d%e\tf\ng\rh\0i", 17)), "a%2Fb%3Ac%5Cd%25e%09f%0Ag%0Dh%00i");
  // An escape that would not fit in 255 characters is left out whole.
  EXPECT_EQ(PlatComponentToName(std::string(254, 'n') + "/"), std::string(254, 'n'));
  for (int b = 1; b < 256; ++b) {
    if (b == ':' || b == '\\') continue;
    std::string name = "a" + std::string(1, static_cast<char>(b)) + "z";
    std::string text = PlatComponentToName(name);
    std::string back;
    ASSERT_EQ(PlatNameToComponent(text.c_str(), text.size(), &back), kPlatErrNone) << b;
    EXPECT_EQ(back, name) << b;
  }
}

using FileSpecTest = FilesTest;

TEST_F(FileSpecTest, PathsResolveOneComponentAtATime) {
  Write("a/b/c.txt", "x");
  struct Case {
    const char* path;
    PlatError error;
    std::string resolved;  // relative to the temporary folder
  } cases[] = {
      {"a/b", kPlatErrNone, "/a/b"},
      {"a//b/", kPlatErrNone, "/a/b"},
      {"a/b/new.txt", kPlatErrNone, ""},  // the last component need not exist
      {"a/./b/../b", kPlatErrNone, "/a/b"},
      {"a/missing/c.txt", kPlatErrNoPath, ""},
      {"a:b", kPlatErrBadName, ""},
      {"a/x%2Fy", kPlatErrBadName, ""},  // no '/' inside a name on disk
      {"a/x%00y", kPlatErrBadName, ""},  // nor a NUL
  };
  for (const Case& c : cases) {
    char path[kPlatMaxPath + 1] = "junk";
    PlatDirRef ref = 0;
    PlatError err = PlatOpenDirRef(dir_, c.path, &ref);
    EXPECT_EQ(err, c.error) << c.path;
    if (err == kPlatErrNone) {
      if (!c.resolved.empty()) {
        ASSERT_EQ(PlatGetFullPath(ref, nullptr, path, sizeof path), kPlatErrNone);
        EXPECT_EQ(std::string(path), tmp_.path() + c.resolved) << c.path;
      }
      PlatCloseDirRef(ref);
    } else {
      EXPECT_EQ(ref, 0) << c.path;
    }
  }
}

TEST_F(FileSpecTest, AbsolutePathsStartAtTheRootAndNameNoDrive) {
  char path[kPlatMaxPath + 1];
  PlatDirRef ref = 0;
  ASSERT_EQ(PlatOpenDirRef(kPlatDirProgram, tmp_.path().c_str(), &ref), kPlatErrNone);
  ASSERT_EQ(PlatGetFullPath(ref, nullptr, path, sizeof path), kPlatErrNone);
  EXPECT_EQ(std::string(path), tmp_.path());
  PlatCloseDirRef(ref);
  EXPECT_EQ(PlatOpenDirRef(kPlatDirProgram, "/C/Games", &ref), kPlatErrNoPath);
  EXPECT_EQ(PlatOpenDirRef(kPlatDirProgram, "/..", &ref), kPlatErrNoPath);  // the root has no parent
}

TEST_F(FileSpecTest, PathsThatWouldBeCutAreErrors) {
  std::string deep;
  while (tmp_.path().size() + deep.size() + 201 < kPlatMaxPath) deep += "/" + std::string(200, 'd');
  Write(deep.substr(1) + "/f", "x");
  PlatDirRef ref = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, (deep.substr(1) + "/f").c_str(), &ref), kPlatErrNone);
  PlatCloseDirRef(ref);
  EXPECT_EQ(PlatOpenDirRef(dir_, (deep.substr(1) + "/" + std::string(200, 'e')).c_str(), &ref), kPlatErrIO);
  EXPECT_EQ(ref, 0);
  // "." components pile up in the text but not in the disk path.
  std::string dots = "a";
  Write("a/f", "x");
  while (dots.size() < kPlatMaxPath + 100) dots += "/.";
  EXPECT_EQ(PlatOpenDirRef(dir_, (dots + "/f").c_str(), &ref), kPlatErrNone);
  PlatCloseDirRef(ref);
}

TEST_F(FileSpecTest, NamesOnDiskAreFoundIgnoringCase) {
  Write("Maps/Town.zma", "town");
  Write("Dup/ABC", "upper");
  Write("Dup/abc", "lower");
  Write("Pics/caf\xC3\xA9.png", "utf8");
  Write("Pics/\xE2\x82\xACuro.png", "euro");
  Write("Pics/Raw\xE9.png", "raw");  // a single-byte name on disk, not UTF-8
  Write("\xC3\x89t\xC3\xA9/Map", "summer");
  struct Case {
    const char* name;
    const char* contents;
  } cases[] = {
      {"Maps/Town.zma", "town"},
      {"maps/town.ZMA", "town"},
      {"MAPS/TOWN.ZMA", "town"},
      {"dup/abc", "lower"},  // an exact match wins
      {"dup/Abc", "upper"},  // else the first in sorted order
      {"pics/CAF\xE9.png", "utf8"},  // a Windows-1252 byte matches its UTF-8 character
      {"Pics/\x80URO.png", "euro"},  // also from 0x80-0x9F, three bytes in UTF-8
      {"pics/raw\xE9.PNG", "raw"},
      {"\xC9T\xE9/map", "summer"},  // in a folder's name too
  };
  for (const Case& c : cases) {
    PlatStream* s = nullptr;
    ASSERT_EQ(PlatOpenFile(dir_, c.name, PlatAccess::kRead, &s), kPlatErrNone) << c.name;
    EXPECT_EQ(ReadAll(s), c.contents) << c.name;
    PlatCloseFile(s);
  }
  // A file made by someone else right after a listing is still found.
  Write("Maps/Fresh.txt", "fresh");
  {
    PlatStream* s = nullptr;
    ASSERT_EQ(PlatOpenFile(dir_, "maps/FRESH.txt", PlatAccess::kRead, &s), kPlatErrNone);
    PlatCloseFile(s);
  }
  // Names are looked up as they are, never as patterns.
  for (const char* pattern : {"Maps/T*", "Maps/Town.???", "Maps/*.*"}) {
    PlatStream* s = nullptr;
    EXPECT_EQ(PlatOpenFile(dir_, pattern, PlatAccess::kRead, &s), kPlatErrNoFile) << pattern;
  }
  // Two spellings of one file share one stream.
  PlatStream* a = nullptr;
  PlatStream* b = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "maps/town.zma", PlatAccess::kRead, &a), kPlatErrNone);
  ASSERT_EQ(PlatOpenFile(dir_, "MAPS/Town.ZMA", PlatAccess::kRead, &b), kPlatErrNone);
  EXPECT_EQ(a, b);
  PlatCloseFile(a);
  PlatCloseFile(b);
  // Creating a name whose folded form exists is refused.
  PlatFileInfo info = InfoNamed("TOWN.ZMA");
  PlatDirRef maps = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "maps", &maps), kPlatErrNone);
  EXPECT_EQ(PlatCreateFile(maps, &info), kPlatErrExists);
  // A new name with a Windows-1252 byte is made in UTF-8 and listed back single-byte.
  PlatFileInfo accented = InfoNamed("\xC9t\xE9.txt");
  ASSERT_EQ(PlatCreateFile(maps, &accented), kPlatErrNone);
  EXPECT_EQ(Read("Maps/\xC3\x89t\xC3\xA9.txt"), "");
  PlatFileInfo listed;
  ASSERT_EQ(PlatGetIndexedFileInfo(maps, 2, &listed, PlatArchiveView::kAsFile), kPlatErrNone);
  EXPECT_STREQ(listed.name, "\xC9t\xE9.txt");
  PlatCloseDirRef(maps);
}

TEST_F(FileSpecTest, ConfinedPathsNeverLeaveTheirRoot) {
  Write("data/Pictures/hero.png", "png");
  Write("data/..hidden/x", "x");
  Write("secret.txt", "secret");
  PlatDirRef root = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "data", &root), kPlatErrNone);
  struct Case {
    const char* path;
    PlatError error;
  } cases[] = {
      {"Pictures/hero.png", kPlatErrNone},
      {"pictures//HERO.png", kPlatErrNone},
      {"", kPlatErrNone},
      {"../secret.txt", kPlatErrBadName},
      {"Pictures/../../secret.txt", kPlatErrBadName},
      {"./Pictures", kPlatErrBadName},
      {"%2E%2E/secret.txt", kPlatErrBadName},
      {"%2e./secret.txt", kPlatErrBadName},
      {"/etc/passwd", kPlatErrBadName},
      {"C:/x", kPlatErrBadName},
      {"Pictures\\hero.png", kPlatErrBadName},
      {"Pictures/hero%00.png", kPlatErrBadName},
      {"..hidden/x", kPlatErrNone},  // only whole "." and ".." segments are parents
      {"Pictures/.", kPlatErrBadName},
      {"Pictures/%2e", kPlatErrBadName},
      {"c:hero.png", kPlatErrBadName},
  };
  const std::string inside = tmp_.path() + "/data";
  for (const Case& c : cases) {
    EXPECT_EQ(PlatCheckConfinedPath(c.path), c.error) << c.path;
    PlatDirRef ref = 99;
    PlatError err = PlatOpenConfinedDirRef(root, c.path, &ref);
    if (c.error != kPlatErrNone) {
      EXPECT_EQ(err, c.error) << c.path;
      EXPECT_EQ(ref, 0);
      continue;
    }
    ASSERT_EQ(err, kPlatErrNone) << c.path;
    char path[kPlatMaxPath + 1];
    ASSERT_EQ(PlatGetFullPath(ref, nullptr, path, sizeof path), kPlatErrNone);
    EXPECT_EQ(std::string(path).compare(0, inside.size(), inside), 0) << path;
    PlatCloseDirRef(ref);
  }
  PlatCloseDirRef(root);
}

}  // namespace
}  // namespace filestest

namespace filestest {
namespace {

// The file layer's exit task runs from atexit, after static destructors; a
// reference still open then must be released without touching freed memory.
TEST(FileLayerExit, AReferenceLeftOpenIsReleasedAtProcessExit) {
  kqtest::TempDir tmp;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatDirRef ref = 0;
    if (PlatInitFiles() != kPlatErrNone) _exit(2);
    if (PlatOpenDirRef(kPlatDirProgram, tmp.path().c_str(), &ref) != kPlatErrNone) _exit(3);
    std::exit(0);  // runs the exit tasks through atexit
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace filestest
