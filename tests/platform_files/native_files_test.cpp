// Native files over POSIX: shared streams, reads and writes at the edges,
// creation and deletion, the errno map and failures injected into the system calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

// ENOENT alone does not tell a missing file from a missing folder, so the path decides: the
// temporary folder exists and gives kPlatErrNoFile, while a path whose parent is missing gives
// kPlatErrNoPath. ENAMETOOLONG has no code of its own and comes out as kPlatErrIO.
TEST(ErrnoMap, EachErrnoHasItsCode) {
  kqtest::TempDir tmp;
  const std::string missing = tmp.path() + "/missing";
  struct Case {
    int error;
    const char* path;
    PlatError expected;
  } cases[] = {
      {0, nullptr, kPlatErrNone},
      {ENOENT, missing.c_str(), kPlatErrNoFile},
      {ENOENT, "/no-such-folder-kq/missing", kPlatErrNoPath},
      {ENOTDIR, nullptr, kPlatErrNoPath},
      {ENOTEMPTY, nullptr, kPlatErrBusy},
      {EBUSY, nullptr, kPlatErrBusy},
      {EACCES, nullptr, kPlatErrDenied},
      {EPERM, nullptr, kPlatErrDenied},
      {EROFS, nullptr, kPlatErrDenied},
      {ENOSPC, nullptr, kPlatErrDiskFull},
      {EDQUOT, nullptr, kPlatErrDiskFull},
      {EMFILE, nullptr, kPlatErrTooManyOpen},
      {ENFILE, nullptr, kPlatErrTooManyOpen},
      {EEXIST, nullptr, kPlatErrExists},
      {ENOMEM, nullptr, kPlatErrNoMemory},
      {EIO, nullptr, kPlatErrIO},
      {ENAMETOOLONG, nullptr, kPlatErrIO},
  };
  for (const Case& c : cases) {
    std::string path = c.path ? c.path : "";
    // A case without a path passes null, not an empty string, so the mapping is also tested with
    // no path to look at.
    EXPECT_EQ(PlatErrorFromErrno(c.error, c.path ? path.c_str() : nullptr), c.expected) << c.error;
  }
}

TEST(WindowsCodes, ErrorNumbersAndFileTimes) {
  struct ErrorCase {
    uint32_t number;
    PlatError code;
  } errors[] = {{0, kPlatErrNone},         {145, kPlatErrBusy},       {1223, kPlatErrCancelled},
                {6, kPlatErrIO},           {99999, kPlatErrIO},       {2, kPlatErrNoFile},
                {3, kPlatErrNoPath},       {112, kPlatErrDiskFull},   {1173, kPlatErrNoVolume}};
  // 99999 stands for numbers without a mapping, which come out as kPlatErrIO.
  for (const ErrorCase& c : errors) EXPECT_EQ(PlatErrorFromWin32(c.number), c.code) << c.number;
  const uint64_t k1970 = 116444736000000000ull;  // 1970-01-01 as a file time
  // File times count steps of 100 nanoseconds, so a day is 86400 * 10000000 of them.
  const uint64_t kDay = 864000000000ull;
  EXPECT_EQ(PlatFileTimeToSeconds(k1970), 0u);
  // 365 + 365 days cover 1970 and 1971, and 31 + 29 more reach the first of March in the leap year
  // 1972.
  EXPECT_EQ(PlatFileTimeToSeconds(k1970 + 790 * kDay), 790u * 24 * 60 * 60);  // 1972-03-01
  // 59 days are January and February of 1970, and 3723 seconds are 3600 + 2 * 60 + 3.
  EXPECT_EQ(PlatFileTimeToSeconds(k1970 + 59 * kDay + 3723 * 10000000ull), 59u * 86400 + 3723);  // 1970-03-01 01:02:03
  // A time before 1970 gives 0 and does not wrap round to a huge unsigned number.
  EXPECT_EQ(PlatFileTimeToSeconds(0), 0u);  // before 1970
}

using NativeFilesTest = FilesTest;

TEST_F(NativeFilesTest, OpeningTwiceSharesOneStreamAndItsPosition) {
  Write("a.txt", "0123456789");
  PlatStream* first = nullptr;
  PlatStream* second = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.txt", PlatAccess::kRead, &first), kPlatErrNone);
  ASSERT_EQ(PlatOpenFile(dir_, "a.txt", PlatAccess::kRead, &second), kPlatErrNone);
  EXPECT_EQ(first, second);
  char buf[4] = {};
  ASSERT_EQ(PlatReadFile(first, 4, buf), kPlatErrNone);
  uint32_t pos = 0;
  PlatGetFilePosition(second, &pos);
  // Four bytes read through the first pointer move the position seen through the second, since
  // both are one stream.
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(PlatCloseFile(first), kPlatErrNone);
  // Two opens need two closes: the first close leaves the stream on the open list, and the second
  // takes it off.
  EXPECT_NE(gPlatOpenStreams, nullptr);
  EXPECT_EQ(PlatCloseFile(second), kPlatErrNone);
  EXPECT_EQ(gPlatOpenStreams, nullptr);
  // A further close finds no open stream for the pointer and reports a bad reference.
  EXPECT_EQ(PlatCloseFile(second), kPlatErrBadRef);
}

TEST_F(NativeFilesTest, ReadsAndPositionsStopAtTheEnd) {
  Write("a.txt", "0123456789");
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.txt", PlatAccess::kRead, &s), kPlatErrNone);
  char buf[16] = {};
  ASSERT_EQ(PlatSetFilePosition(s, 6), kPlatErrNone);
  // Five bytes from position 6 would end at 11 in a file of 10. The read reports the end of the
  // file and the position stays at 6, even though four bytes were there.
  EXPECT_EQ(PlatReadFile(s, 5, buf), kPlatErrEndOfFile);
  uint32_t pos = 0;
  PlatGetFilePosition(s, &pos);
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(PlatSetFilePosition(s, 10), kPlatErrNone);
  // Position 10, just behind the last byte, is valid because writing there appends. Position 11 is
  // refused and leaves the position at 10.
  EXPECT_EQ(PlatSetFilePosition(s, 11), kPlatErrEndOfFile);
  PlatGetFilePosition(s, &pos);
  EXPECT_EQ(pos, 10u);
  PlatCloseFile(s);
}

TEST_F(NativeFilesTest, WritingGrowsAndCuttingMovesThePosition) {
  Write("a.bin", std::string(100, 'x'));
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.bin", PlatAccess::kReadWrite, &s), kPlatErrNone);
  ASSERT_EQ(PlatSetFilePosition(s, 100), kPlatErrNone);
  // Writing 10 bytes at the end of 100 grows the file to 110 and moves the position along.
  ASSERT_EQ(PlatWriteFile(s, 10, "0123456789"), kPlatErrNone);
  uint32_t size = 0, pos = 0;
  PlatGetFileSize(s, &size);
  PlatGetFilePosition(s, &pos);
  EXPECT_EQ(size, 110u);
  EXPECT_EQ(pos, 110u);
  ASSERT_EQ(PlatSetFilePosition(s, 50), kPlatErrNone);
  // The cut to 20 bytes leaves position 50 behind the new end, so the position is pulled back to
  // 20.
  ASSERT_EQ(PlatSetFileSize(s, 20), kPlatErrNone);
  PlatGetFilePosition(s, &pos);
  EXPECT_EQ(pos, 20u);
  EXPECT_EQ(PlatFlushFile(s), kPlatErrNone);
  PlatCloseFile(s);
  EXPECT_EQ(Read("a.bin"), std::string(20, 'x'));
}

TEST_F(NativeFilesTest, ReadOpensAreReadOnlyUntilAWriterUpgradesTheStream) {
  Write("a.txt", "abc");
  // A file whose writable open is refused (a read-only file or mount) can still be read.
  static std::string target;
  target = Path("a.txt");
  gPlatFileSys.open = [](const char* path, int flags, mode_t mode) -> int {
    // Refuses opens of this one file that ask for write access and passes the others on. The
    // target is static because a lambda without captures cannot reach a local variable.
    if (target == path && (flags & O_ACCMODE) != O_RDONLY) {
      errno = EROFS;
      return -1;
    }
    return ::open(path, flags, mode);
  };
  PlatStream* reader = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.txt", PlatAccess::kRead, &reader), kPlatErrNone);
  EXPECT_EQ(ReadAll(reader), "abc");
  EXPECT_EQ(PlatWriteFile(reader, 1, "z"), kPlatErrDenied);
  PlatStream* writer = nullptr;
  // The refused upgrade gives no stream and must not disturb the one the reader holds.
  EXPECT_EQ(PlatOpenFile(dir_, "a.txt", PlatAccess::kReadWrite, &writer), kPlatErrDenied);
  EXPECT_EQ(writer, nullptr);
  PlatResetFileSysCalls();
  ASSERT_EQ(PlatOpenFile(dir_, "a.txt", PlatAccess::kReadWrite, &writer), kPlatErrNone);
  // With the real calls back, the second open makes the existing stream writable, so the reader's
  // pointer stays valid.
  EXPECT_EQ(writer, reader);
  ASSERT_EQ(PlatWriteFile(writer, 1, "z"), kPlatErrNone);
  PlatCloseFile(writer);
  PlatCloseFile(reader);
  // ReadAll put the position back to 0 and the refused write did not move it, so the z replaces
  // the first byte.
  EXPECT_EQ(Read("a.txt"), "zbc");
}

TEST_F(NativeFilesTest, CreateDeleteAndCount) {
  PlatFileInfo big = InfoNamed("big.dat", 1000);
  ASSERT_EQ(PlatCreateFile(dir_, &big), kPlatErrNone);
  // The file gets its full size at creation, before anything is written to it.
  EXPECT_EQ(Read("big.dat").size(), 1000u);
  PlatFileInfo again = InfoNamed("big.dat", 1000);
  EXPECT_EQ(PlatCreateFile(dir_, &again), kPlatErrExists);
  PlatFileInfo folder = InfoNamed("sub");
  folder.folder = 1;
  ASSERT_EQ(PlatCreateFile(dir_, &folder), kPlatErrNone);
  for (const char* name : {"sub/a", "sub/b", "sub/c"}) Write(name, "x");
  PlatFileInfo info;
  ASSERT_EQ(PlatGetFileInfo(dir_, "sub", &info, PlatArchiveView::kAsFolder), kPlatErrNone);
  EXPECT_EQ(info.folder, 1);
  // The size of a folder is the number of its items, here a, b and c.
  EXPECT_EQ(info.size, 3u);
  // A folder that still has items is not deleted; the caller has to empty it first.
  EXPECT_EQ(PlatDeleteFile(dir_, "sub"), kPlatErrBusy);
  EXPECT_EQ(PlatDeleteFile(dir_, "sub/a"), kPlatErrNone);
  // The folder sub is still there, so only the file is missing. In the next check the folder
  // itself is missing, which has a code of its own.
  EXPECT_EQ(PlatGetFileInfo(dir_, "sub/a", nullptr, PlatArchiveView::kAsFile), kPlatErrNoFile);
  EXPECT_EQ(PlatGetFileInfo(dir_, "nothing/a", nullptr, PlatArchiveView::kAsFile), kPlatErrNoPath);
  ASSERT_EQ(PlatGetFileInfo(dir_, "big.dat", &info, PlatArchiveView::kAsFolder), kPlatErrNone);
  EXPECT_STREQ(info.name, "big.dat");
  EXPECT_EQ(info.size, 1000u);
  EXPECT_EQ(info.folder, 0);
  EXPECT_EQ(info.writable, 1);
  EXPECT_GT(info.modified, 1600000000u);
  EXPECT_GE(info.modified, info.created);
  // The .dat file gets the question marks as its type, in contrast to the .PNG file below.
  EXPECT_EQ(info.type, PlatMakeFourCharCode("????"));
  // Disk files take their codes from the file type table by extension.
  Write("Hero.PNG", "x");
  ASSERT_EQ(PlatGetFileInfo(dir_, "hero.png", &info, PlatArchiveView::kAsFolder), kPlatErrNone);
  // The name asked for matches ignoring case, but the record carries the spelling found on disk.
  EXPECT_STREQ(info.name, "Hero.PNG");
  EXPECT_EQ(info.type, PlatMakeFourCharCode("PNGf"));
  EXPECT_EQ(info.creator, PlatMakeFourCharCode("ogle"));
}

TEST_F(NativeFilesTest, IndexedItemsComeSortedIgnoringCase) {
  for (const char* name : {"beta", "Alpha", "gamma", ".hidden", "alpha2"}) Write(name, "x");
  std::vector<std::string> names;
  PlatFileInfo info;
  // The loop relies on the error for the first index behind the last item to end.
  for (uint32_t i = 0; PlatGetIndexedFileInfo(dir_, i, &info, PlatArchiveView::kAsFolder) == kPlatErrNone; ++i) {
    names.push_back(info.name);
    EXPECT_EQ(info.hidden, info.name[0] == '.' ? 1 : 0) << info.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "Alpha", "alpha2", "beta", "gamma"}));
  // Five items have the indexes 0 to 4, so 5 is the first one without an item.
  EXPECT_EQ(PlatGetIndexedFileInfo(dir_, 5, &info, PlatArchiveView::kAsFolder), kPlatErrNoFile);
  // A new item shows in the next listing.
  Write("delta", "x");
  ASSERT_EQ(PlatGetIndexedFileInfo(dir_, 0, &info, PlatArchiveView::kAsFolder), kPlatErrNone);
  ASSERT_EQ(PlatGetIndexedFileInfo(dir_, 4, &info, PlatArchiveView::kAsFolder), kPlatErrNone);
  // delta sorts between beta and gamma and so takes index 4, which gamma had before.
  EXPECT_STREQ(info.name, "delta");
}

TEST_F(NativeFilesTest, ReadFileToHandleHonoursItsMaximum) {
  Write("a.txt", "hello");
  PlatHandle h = nullptr;
  // The file has 5 bytes, one more than the maximum allows. Nothing is cut to fit: the call fails
  // and leaves the handle null.
  EXPECT_EQ(PlatReadFileToHandle(dir_, "a.txt", 4, PlatHandleKind::kNormal, &h), kPlatErrNoMemory);
  EXPECT_EQ(h, nullptr);
  // A maximum equal to the file's size is enough. The handle then belongs to the caller, who has
  // to free it.
  ASSERT_EQ(PlatReadFileToHandle(dir_, "a.txt", 5, PlatHandleKind::kAlternate, &h), kPlatErrNone);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(PlatHandleData(h)), PlatHandleSize(h)), "hello");
  PlatFreeHandle(h);
  EXPECT_EQ(PlatReadFileToHandle(dir_, "none.txt", 5, PlatHandleKind::kNormal, &h), kPlatErrNoFile);
}

TEST_F(NativeFilesTest, RenameReplacesTheOldFile) {
  Write("save.tmp", "new");
  Write("save.dat", "old");
  EXPECT_EQ(PlatRenameFile(dir_, "save.tmp", "save.dat"), kPlatErrNone);
  EXPECT_EQ(Read("save.dat"), "new");
  EXPECT_EQ(PlatGetFileInfo(dir_, "save.tmp", nullptr, PlatArchiveView::kAsFile), kPlatErrNoFile);
  // The first rename used up save.tmp, so the same call now finds no source.
  EXPECT_EQ(PlatRenameFile(dir_, "save.tmp", "save.dat"), kPlatErrNoFile);
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "save.dat", PlatAccess::kRead, &s), kPlatErrNone);
  // POSIX itself would let an open file be unlinked; the file layer refuses while a stream is open
  // on it.
  EXPECT_EQ(PlatDeleteFile(dir_, "save.dat"), kPlatErrBusy);
  PlatCloseFile(s);
}

// Failures injected into the system calls (root ignores mode bits, so
// permission and disk errors can only be tested this way).
int gFailErrno = 0;

TEST_F(NativeFilesTest, FailedWritesLeaveFileAndPositionAsTheyWere) {
  Write("a.bin", "0123456789");
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.bin", PlatAccess::kReadWrite, &s), kPlatErrNone);
  // Six bytes from position 8 would overwrite two and grow the file by four, so a failure that
  // left traces would show in size, position or bytes.
  ASSERT_EQ(PlatSetFilePosition(s, 8), kPlatErrNone);
  struct Case {
    int error;
    PlatError expected;
  } cases[] = {{ENOSPC, kPlatErrDiskFull}, {EACCES, kPlatErrDenied}, {EIO, kPlatErrIO}};
  for (const Case& c : cases) {
    // The replacement call cannot capture c, so the error number reaches it through the global,
    // which has to be set before the write.
    gFailErrno = c.error;
    gPlatFileSys.pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
      errno = gFailErrno;
      return -1;
    };
    EXPECT_EQ(PlatWriteFile(s, 6, "abcdef"), c.expected);
    uint32_t size = 0, pos = 0;
    PlatGetFileSize(s, &size);
    PlatGetFilePosition(s, &pos);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(Read("a.bin"), "0123456789");
  }
  // Short writes are carried on until everything is written.
  gPlatFileSys.pwrite = [](int fd, const void* b, size_t n, off_t o) -> ssize_t {
    // Writes half of what is asked for: if the rest is asked for each time, 6 bytes go out as 3,
    // 1, 1 and 1. A single byte is not halved, since 0 would make no progress.
    return ::pwrite(fd, b, n > 1 ? n / 2 : n, o);
  };
  EXPECT_EQ(PlatWriteFile(s, 6, "abcdef"), kPlatErrNone);
  PlatResetFileSysCalls();
  PlatCloseFile(s);
  // The first 8 bytes stay and the 6 new ones follow, which makes 14.
  EXPECT_EQ(Read("a.bin"), "01234567abcdef");
}

TEST_F(NativeFilesTest, ShortReadWithoutErrorIsEndOfFile) {
  Write("a.bin", "0123456789");
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.bin", PlatAccess::kRead, &s), kPlatErrNone);
  PlatSetFilePosition(s, 2);
  // The file shrinks under the open stream.
  gPlatFileSys.pread = [](int, void*, size_t, off_t) -> ssize_t { return 0; };
  char buf[4];
  // Bytes 2 to 5 lie inside the 10 the file was opened with, so the end is noticed through the
  // empty read and not through the size.
  EXPECT_EQ(PlatReadFile(s, 4, buf), kPlatErrEndOfFile);
  uint32_t pos = 0;
  PlatGetFilePosition(s, &pos);
  EXPECT_EQ(pos, 2u);
  PlatResetFileSysCalls();
  PlatCloseFile(s);
}

TEST_F(NativeFilesTest, FailedCreationLeavesNoFileBehind) {
  gPlatFileSys.ftruncate = [](int, off_t) -> int {
    errno = ENOSPC;
    return -1;
  };
  PlatFileInfo info = InfoNamed("big.dat", 5000);
  // The failure strikes when the file is given its size. The check below shows that no empty
  // big.dat stays behind to block a later attempt with kPlatErrExists.
  EXPECT_EQ(PlatCreateFile(dir_, &info), kPlatErrDiskFull);
  PlatResetFileSysCalls();
  EXPECT_EQ(PlatGetFileInfo(dir_, "big.dat", nullptr, PlatArchiveView::kAsFile), kPlatErrNoFile);
  // This replacement is still in place when the test ends; the fixture's TearDown puts the real
  // call back.
  gPlatFileSys.mkdir = [](const char*, mode_t) -> int {
    errno = EACCES;
    return -1;
  };
  info.folder = 1;
  EXPECT_EQ(PlatCreateFile(dir_, &info), kPlatErrDenied);
}

TEST_F(NativeFilesTest, DirectoryReferences) {
  PlatDirRef ref = 1;
  EXPECT_EQ(PlatOpenDirRef(kPlatDirCache, "", &ref), kPlatErrNone);
  // An empty name on a special folder gives back the same constant, and closing it succeeds.
  EXPECT_EQ(ref, kPlatDirCache);
  EXPECT_EQ(PlatCloseDirRef(ref), kPlatErrNone);
  EXPECT_EQ(PlatCloseDirRef(54321), kPlatErrBadRef);
  EXPECT_EQ(PlatOpenDirRef(dir_, "missing/deeper", &ref), kPlatErrNoPath);
  // A failed open sets the reference to 0, so the value from the call before does not linger.
  EXPECT_EQ(ref, 0);
  Write("sub/x.txt", "x");
  ASSERT_EQ(PlatOpenDirRef(dir_, "sub", &ref), kPlatErrNone);
  // References handed out lie above the last volume number, which keeps them apart from the
  // volumes.
  EXPECT_GT(ref, kPlatLastVolume);
  PlatStream* s = nullptr;
  ASSERT_EQ(PlatOpenFile(ref, "x.txt", PlatAccess::kRead, &s), kPlatErrNone);
  PlatCloseFile(s);
  EXPECT_EQ(PlatCloseDirRef(ref), kPlatErrNone);
  // Once closed, the number no longer leads to a folder, even though sub is still on disk.
  EXPECT_EQ(PlatOpenFile(ref, "x.txt", PlatAccess::kRead, &s), kPlatErrBadRef);
  // Special folders and the single volume.
  char path[kPlatMaxPath + 1];
  ASSERT_EQ(PlatGetFullPath(kPlatFirstVolume, nullptr, path, sizeof path), kPlatErrNone);
  EXPECT_STREQ(path, "/");
  EXPECT_EQ(PlatOpenDirRef(2, "", &ref), kPlatErrNoFile);
  for (PlatDirRef special : {kPlatDirHome, kPlatDirCache, kPlatDirAppData, kPlatDirAppDataAlt, kPlatDirExecutable}) {
    ASSERT_EQ(PlatGetFullPath(special, nullptr, path, sizeof path), kPlatErrNone) << special;
    struct stat st;
    // The paths must lead to something that exists, not just be well formed.
    EXPECT_EQ(::stat(path, &st), 0) << path;
  }
}

TEST_F(NativeFilesTest, SpecialFoldersFollowTheXdgVariables) {
  const std::string home = tmp_.path() + "/home";
  const std::string cache = tmp_.path() + "/cache";
  const std::string data = tmp_.path() + "/data";
  struct Case {
    const char* cacheVar;  // null: unset
    const char* dataVar;
    std::string cache, data;
  } cases[] = {
      {cache.c_str(), data.c_str(), cache, data},
      {nullptr, nullptr, home + "/.cache", home + "/.local/share"},
      {"relative/cache", "", home + "/.cache", home + "/.local/share"},  // only absolute paths count
  };
  // Writing a file into it is what makes the home folder exist; the content does not matter.
  Write("home/.profile", "");
  ScopedEnv homeVar("HOME", home.c_str());
  for (const Case& c : cases) {
    // Both variables are put back at the end of each round, so no case sees the settings of the
    // one before. HOME stays set for the whole loop.
    ScopedEnv cacheVar("XDG_CACHE_HOME", c.cacheVar);
    ScopedEnv dataVar("XDG_DATA_HOME", c.dataVar);
    struct {
      PlatDirRef ref;
      // Both application data references are expected to give the same folder.
      std::string expected;
    } folders[] = {{kPlatDirHome, home}, {kPlatDirCache, c.cache}, {kPlatDirAppDataAlt, c.data},
                   {kPlatDirAppData, c.data}};
    for (const auto& f : folders) {
      char path[kPlatMaxPath + 1];
      ASSERT_EQ(PlatGetFullPath(f.ref, nullptr, path, sizeof path), kPlatErrNone) << f.ref;
      EXPECT_EQ(std::string(path), f.expected) << f.ref;
    }
  }
  // The executable's folder comes from /proc/self/exe.
  char exe[kPlatMaxPath + 1];
  // readlink does not end its result with a NUL, so the string is built from the length it
  // returns.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string self(exe, static_cast<size_t>(n));
  char path[kPlatMaxPath + 1];
  ASSERT_EQ(PlatGetFullPath(kPlatDirExecutable, nullptr, path, sizeof path), kPlatErrNone);
  EXPECT_EQ(std::string(path), self.substr(0, self.find_last_of('/')));
}

TEST_F(NativeFilesTest, FullPaths) {
  char path[kPlatMaxPath + 1];
  char exe[kPlatMaxPath + 1];
  ASSERT_EQ(PlatGetFullPath(kPlatDirExecutable, nullptr, exe, sizeof exe), kPlatErrNone);
  ASSERT_EQ(PlatGetFullPath(kPlatDirProgram, "", path, sizeof path), kPlatErrNone);
  // An empty name still adds the separator, while the null name above gives the folder without
  // one. The program folder is the executable's folder here.
  EXPECT_EQ(std::string(path), std::string(exe) + "/");
  // The path is put together without asking the disk, so neither the folder nor the file has to
  // exist.
  ASSERT_EQ(PlatGetFullPath(dir_, "not/there.txt", path, sizeof path), kPlatErrNone);
  EXPECT_EQ(std::string(path), tmp_.path() + "/not/there.txt");
  // A result that does not fit is an error, never a shortened path.
  char small[8] = "junk";
  EXPECT_EQ(PlatGetFullPath(dir_, "x", small, sizeof small), kPlatErrIO);
  EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace filestest
