// The other forms of names and specs: numbers and live references as names,
// the base-and-selector resolution, and the component chain.
#include <string>

#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

// The buffer is copied into the returned string before it goes out of scope. A failed conversion
// gives "<error>", which matches no path the tests expect, so the comparison fails instead of
// reading an unfilled buffer.
std::string PathOf(const PlatFileSpec* spec) {
  char buffer[kPlatMaxPath + 1];
  return PlatSpecToPath(spec, buffer, sizeof buffer) == kPlatErrNone ? buffer : "<error>";
}

// Gives each test a plain file three levels deep, a live reference to it, and an archive nested in
// another archive, so the same calls can be tried on real folders and on paths inside pack.dat.
class SpecFormsTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Write("a/b/f.txt", "file");
    ChnkBuilder inner;
    // The finished bytes of this inner archive become the data of entry "x" in the outer one. The
    // path pack.dat/x/y therefore crosses two archive levels and ends at the single byte "Y".
    inner.entries.push_back({"y", "Y", 3, 0, -1, -1});
    ChnkBuilder pack;
    pack.entries.push_back({"x", inner.Build(), 7, 0, -1, -1});
    Write("pack.dat", pack.Build());
    ASSERT_EQ(PlatOpenDirRef(dir_, "a/b/f.txt", &file_), kPlatErrNone);
  }
  void TearDown() override {
    // A test that closes file_ itself must set it to 0 afterwards, or a stale reference would be
    // closed here a second time.
    PlatCloseDirRef(file_);
    FilesTest::TearDown();
  }
  PlatDirRef file_ = 0;
};

// Each row makes a spec for the base, applies the selector to it and checks the error and the
// resulting path. The selector may be 0 for the base itself, a special number such as
// kPlatDirParent, a live reference, or a text. With file_ as the selector the base does not
// matter: pack.dat gives a/b/f.txt.
TEST_F(SpecFormsTest, SelectorsResolveAgainstABase) {
  // Points the cache folder into the temporary folder while this test runs, so the kPlatDirCache
  // row has a known answer on every machine.
  ScopedEnv cache("XDG_CACHE_HOME", Path("cache").c_str());
  const std::string root = tmp_.path();
  const struct {
    const char* base;  // under the temporary folder; "/" the root
    PlatName selector;
    PlatError error;
    // Left empty in the rows that fail, where there is no result to compare.
    std::string path;
  } rows[] = {
      {"a/b", PlatName::Ref(0), kPlatErrNone, root + "/a/b"},
      {"a/b", PlatName::Ref(kPlatDirParent), kPlatErrNone, root + "/a"},
      {"pack.dat/x/y", PlatName::Ref(kPlatDirParent), kPlatErrNone, root + "/pack.dat/x"},
      {"/", PlatName::Ref(kPlatDirParent), kPlatErrNoPath, ""},
      {"a/b", PlatName::Ref(kPlatFirstVolume), kPlatErrNone, "/"},
      {"a/b", PlatName::Ref(2), kPlatErrNoFile, ""},
      {"a/b", PlatName::Ref(kPlatDirCache), kPlatErrNone, root + "/cache"},
      {"pack.dat", PlatName::Ref(file_), kPlatErrNone, root + "/a/b/f.txt"},
      {"a/b", PlatName::Ref(123456789), kPlatErrBadRef, ""},
      {"a/b", "f.txt", kPlatErrNone, root + "/a/b/f.txt"},
      {"a/b", "", kPlatErrNone, root + "/a/b"},
      {"a/gone", PlatName::Ref(0), kPlatErrNoPath, ""},
  };
  for (const auto& row : rows) {
    std::string base = row.base[0] == '/' ? "/" : Path(row.base);
    PlatFileSpec* spec = nullptr;
    // Making the base spec must succeed even for a/gone, which does not exist; the error of that
    // row comes only from the second call.
    ASSERT_EQ(PlatMakeFileSpec(kPlatDirProgram, base.c_str(), &spec), kPlatErrNone) << row.base;
    PlatFileSpec* out = nullptr;
    EXPECT_EQ(PlatMakeFileSpec(spec, row.selector, &out, 0), row.error) << row.base;
    if (out) {
      EXPECT_EQ(PathOf(out), row.path) << row.base;
      // The result stands on its own: besides the right path, it carries no id and no link.
      EXPECT_EQ(out->id, 0);
      EXPECT_EQ(out->link, nullptr);
    }
    // Since out starts as null, this also catches a spec handed back together with an error.
    EXPECT_EQ(out != nullptr, row.error == kPlatErrNone) << row.base;
    delete out;
    delete spec;
  }
}

// With null for the out spec, the result is written into the base itself. The base here is the
// spec behind an open reference, so the test also shows that the reference keeps pointing to the
// same object while its path moves from a/b to a.
TEST_F(SpecFormsTest, WithoutAnOutSpecTheBaseIsReplacedInPlace) {
  PlatDirRef ref = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "a/b", &ref), kPlatErrNone);
  PlatFileSpec* live = PlatLiveSpec(ref);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(PlatMakeFileSpec(live, "", nullptr, 0), kPlatErrNone);  // nothing changes
  EXPECT_EQ(PathOf(live), Path("a/b"));
  EXPECT_EQ(PlatMakeFileSpec(live, PlatName::Ref(kPlatDirParent), nullptr, 0), kPlatErrNone);
  EXPECT_EQ(PathOf(live), Path("a"));
  EXPECT_EQ(PlatLiveSpec(ref), live);  // still live under its reference
  // By now live stands for a, and a/missing does not exist, so the name has no folder to lie in.
  EXPECT_EQ(PlatMakeFileSpec(live, "missing/deeper", nullptr, 0), kPlatErrNoPath);
  EXPECT_EQ(PathOf(live), Path("a"));  // a failure leaves it as it was
  PlatCloseDirRef(ref);
}

// Runs the calls that take a folder and a name with names that are not texts: full path, file
// information, opening, and reading whole into a handle.
TEST_F(SpecFormsTest, NamesMayBeNumbersOrLiveReferences) {
  PlatDirRef folder = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "a/b", &folder), kPlatErrNone);
  char full[kPlatMaxPath + 1];
  const struct {
    PlatDirRef dir;
    PlatName name;
    std::string path;
  } paths[] = {
      {folder, PlatName::Ref(kPlatDirParent), Path("a")},
      {folder, PlatName::Ref(0), Path("a/b")},
      {kPlatDirProgram, PlatName::Ref(kPlatFirstVolume), "/"},
      {kPlatFirstVolume, nullptr, "/"},
      {kPlatDirProgram, PlatName::Ref(file_), Path("a/b/f.txt")},
      {folder, "not/there", Path("a/b/not/there")},  // a text is not resolved
  };
  for (const auto& row : paths) {
    EXPECT_EQ(PlatGetFullPath(row.dir, row.name, full, sizeof full), kPlatErrNone) << row.path;
    EXPECT_EQ(std::string(full), row.path);
  }
  EXPECT_EQ(PlatGetFullPath(folder, PlatName::Ref(99999), full, sizeof full), kPlatErrBadRef);
  // The rows above left a path in the buffer, so an empty string here shows that the failing call
  // cleared it and a caller cannot mistake the old path for a result.
  EXPECT_STREQ(full, "");

  PlatFileInfo info;
  ASSERT_EQ(PlatGetFileInfo(kPlatDirProgram, PlatName::Ref(file_), &info, PlatArchiveView::kAsFile), kPlatErrNone);
  EXPECT_STREQ(info.name, "f.txt");
  // The size of the text "file" that SetUp wrote.
  EXPECT_EQ(info.size, 4u);
  ASSERT_EQ(PlatGetFileInfo(folder, PlatName::Ref(kPlatDirParent), &info, PlatArchiveView::kAsFile), kPlatErrNone);
  EXPECT_STREQ(info.name, "a");
  EXPECT_EQ(info.folder, 1);
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenFile(kPlatDirProgram, PlatName::Ref(file_), PlatAccess::kRead, &s), kPlatErrNone);
  EXPECT_EQ(ReadAll(s), "file");
  PlatCloseFile(s);
  PlatHandle h = nullptr;
  ASSERT_EQ(PlatReadFileToHandle(folder, PlatName::Ref(file_), 100, PlatHandleKind::kNormal, &h), kPlatErrNone);
  EXPECT_EQ(PlatHandleSize(h), 4u);
  PlatFreeHandle(h);
  // The reference is given up before its file is deleted, and the 0 keeps TearDown from closing it
  // again.
  PlatCloseDirRef(file_);
  file_ = 0;
  EXPECT_EQ(PlatDeleteFile(folder, "f.txt"), kPlatErrNone);
  PlatCloseDirRef(folder);
}

// A spec can name a file and, behind it, a chain of names that lead into archives. The test builds
// that chain, reads it back, opens what it leads to and clears it.
TEST_F(SpecFormsTest, TheComponentChain) {
  PlatFileSpec* spec = nullptr;
  ASSERT_EQ(PlatMakeFileSpec(dir_, "pack.dat", &spec), kPlatErrNone);
  // Passing null asks for the first component, and a null result means there are no more, so a
  // spec without a chain gives null at once.
  EXPECT_EQ(PlatNextComponent(spec, nullptr), nullptr);
  ASSERT_EQ(PlatAppendComponent(spec, "x"), kPlatErrNone);
  ASSERT_EQ(PlatAppendComponent(spec, "y"), kPlatErrNone);
  // An empty name and one of 256 characters are refused. The list read back below holds just "x"
  // and "y", so neither refusal left anything in the chain.
  EXPECT_EQ(PlatAppendComponent(spec, ""), kPlatErrBadName);
  EXPECT_EQ(PlatAppendComponent(spec, std::string(256, 'n')), kPlatErrBadName);
  std::vector<std::string> names;
  // Each call gets the component returned before it, so the names come out in the order they were
  // appended.
  for (const std::string* c = PlatNextComponent(spec, nullptr); c; c = PlatNextComponent(spec, c)) names.push_back(*c);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(PathOf(spec), Path("pack.dat/x/y"));
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenSpecStream(spec, PlatAccess::kRead, false, &s, nullptr), kPlatErrNone);
  EXPECT_EQ(ReadAll(s), "Y");
  PlatCloseFile(s);
  PlatClearComponents(spec);
  EXPECT_EQ(PlatNextComponent(spec, nullptr), nullptr);
  // Clearing drops only the chain; the spec still names the archive file itself.
  EXPECT_EQ(PathOf(spec), Path("pack.dat"));
  delete spec;
}

}  // namespace
}  // namespace filestest
