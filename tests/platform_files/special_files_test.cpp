// Items that are neither regular files nor folders (here a FIFO): every way a
// name from data can reach one gives a clean refusal, never a blocked call.
#include <functional>

#include "tests/fixtures/fifo_guard.h"
#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

// Puts a FIFO next to a regular file, so that listing and walking the folder meet both kinds of
// item.
class SpecialFilesTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Write("folder/a.txt", "a");
    // Kept as a full path because both making the FIFO and the guard around each call need it.
    fifo_ = Path("folder/pipe");
    ASSERT_TRUE(kqtest::MakeFifo(fifo_));
  }
  std::string fifo_;
};

// Each row is one way to reach the FIFO by name, with the result it must give. Opening it, reading
// it or passing through it ends in kPlatErrNoFile, while describing, listing, referring to or
// walking past it succeeds.
TEST_F(SpecialFilesTest, AFifoIsRefusedWithoutBlocking) {
  struct Row {
    const char* what;
    // The folder comes in as an argument, so the lambdas capture nothing and the loop can pass
    // dir_ to each.
    std::function<PlatError(PlatDirRef dir)> call;
    PlatError expected;
  };
  const Row rows[] = {
      {"open for reading",
       [](PlatDirRef d) {
         PlatStream* s = nullptr;
         PlatError e = PlatOpenFile(d, "folder/pipe", PlatAccess::kRead, &s);
         // Closes a stream that should not have been opened, so a failing row leaks nothing into
         // the next.
         if (s) PlatCloseFile(s);
         return e;
       },
       kPlatErrNoFile},
      {"open for writing",
       [](PlatDirRef d) {
         PlatStream* s = nullptr;
         PlatError e = PlatOpenFile(d, "folder/pipe", PlatAccess::kReadWrite, &s);
         if (s) PlatCloseFile(s);
         return e;
       },
       kPlatErrNoFile},
      {"read whole (pictures, sounds)",
       [](PlatDirRef d) {
         PlatHandle h = nullptr;
         PlatError e = PlatReadFileToHandle(d, "folder/pipe", 1 << 20, PlatHandleKind::kNormal, &h);
         if (h) PlatFreeHandle(h);
         return e;
       },
       kPlatErrNoFile},
      {"a path through it, as through an archive",
       [](PlatDirRef d) {
         PlatStream* s = nullptr;
         PlatError e = PlatOpenFile(d, "folder/pipe/entry", PlatAccess::kRead, &s);
         if (s) PlatCloseFile(s);
         return e;
       },
       kPlatErrNoFile},
      {"its record with archives as folders is a plain item",
       [](PlatDirRef d) {
         PlatFileInfo info;
         PlatError e = PlatGetFileInfo(d, "folder/pipe", &info, PlatArchiveView::kAsFolder);
         // A record that calls the FIFO a folder or an archive is turned into kPlatErrFailed, so
         // the row passes only when the call succeeds and both flags are clear.
         return e == kPlatErrNone && (info.folder || info.archive) ? kPlatErrFailed : e;
       },
       kPlatErrNone},
      {"the folder's listing with archives as folders",
       [](PlatDirRef d) {
         PlatDirRef folder = 0;
         PlatError e = PlatOpenDirRef(d, "folder", &folder);
         PlatFileInfo info;
         // Asks for items by rising index until a call fails. kPlatErrNoFile marks the end of the
         // list and counts as success below; another error from an item is passed on and fails the
         // row.
         for (uint32_t i = 0; e == kPlatErrNone; ++i) {
           e = PlatGetIndexedFileInfo(folder, i, &info, PlatArchiveView::kAsFolder);
         }
         PlatCloseDirRef(folder);
         return e == kPlatErrNoFile ? kPlatErrNone : e;
       },
       kPlatErrNone},
      {"a reference to it",
       [](PlatDirRef d) {
         PlatDirRef ref = 0;
         PlatError e = PlatOpenDirRef(d, "folder/pipe", &ref);
         PlatCloseDirRef(ref);
         return e;
       },
       kPlatErrNone},
      {"a walk of its folder",
       [](PlatDirRef d) {
         PlatDirRef folder = 0;
         PlatError e = PlatOpenDirRef(d, "folder", &folder);
         if (e == kPlatErrNone) {
           // The callback accepts each item, so an error in the result comes from the walk and not
           // from the callback.
           e = PlatWalkFolderTree(
               folder, [](PlatDirRef, const char*, const PlatFileInfo*, uint32_t, uint32_t, void*) -> PlatError { return kPlatErrNone; },
               nullptr, kPlatWalkRecursive);
         }
         PlatCloseDirRef(folder);
         return e;
       },
       kPlatErrNone},
  };
  for (const Row& row : rows) {
    // No row expects kPlatErrFailed, so a call that never delivers its result cannot pass by
    // chance.
    PlatError got = kPlatErrFailed;
    EXPECT_TRUE(kqtest::FinishesWithoutHanging(fifo_, [&] { got = row.call(dir_); })) << row.what;
    EXPECT_EQ(got, row.expected) << row.what;
  }
}

}  // namespace
}  // namespace filestest
