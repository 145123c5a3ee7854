// CHNK archives: the format byte by byte, entries as streams, table growth,
// data moves, nesting, permissions, and damaged archives refused cleanly.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

// Helpers that drive archives through the public file calls, addressing an entry as "archive/name"
// below dir_. Tests build an archive either with MakeArchive and AddEntry, which run the code
// under test, or from raw bytes with ChnkBuilder and Write. They then check both what the calls
// return and what bytes lie on disk. The helpers close each stream and folder reference they open,
// since a stream left open would make a later delete of the same entry fail as busy.
class ChnkArchiveTest : public FilesTest {
 protected:
  // Asks for the folder view, so for an archive on disk `size` is its number of entries and not
  // its length in bytes. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  PlatFileInfo Info(const std::string& name) {
    PlatFileInfo info;
    EXPECT_EQ(PlatGetFileInfo(dir_, name.c_str(), &info, PlatArchiveView::kAsFolder), kPlatErrNone) << name;
    return info;
  }
  // Folds a failed open into the returned text, such as "<error -7203>", so one string comparison
  // checks either the bytes or the exact error.
  std::string ReadEntry(const std::string& path) {
    PlatStream* s = nullptr;
    PlatError err = PlatOpenFile(dir_, path.c_str(), PlatAccess::kRead, &s);
    if (err != kPlatErrNone) return "<error " + std::to_string(err) + ">";
    std::string out = ReadAll(s);
    PlatCloseFile(s);
    return out;
  }
  // Writes over the entry from byte `at` and leaves the rest as it is. A write that runs past the
  // entry's end makes it longer: 4 bytes at position 4 of a 4-byte entry give 8.
  PlatError WriteEntry(const std::string& path, const std::string& bytes, uint32_t at) {
    PlatStream* s = nullptr;
    PlatError err = PlatOpenFile(dir_, path.c_str(), PlatAccess::kReadWrite, &s);
    if (err != kPlatErrNone) return err;
    err = PlatSetFilePosition(s, at);
    if (err == kPlatErrNone) err = PlatWriteFile(s, static_cast<uint32_t>(bytes.size()), bytes.data());
    PlatCloseFile(s);
    return err;
  }
  // A failed ASSERT in here returns from this helper alone. The calling test carries on and fails
  // again at its next use of the archive.
  void MakeArchive(const std::string& name, uint32_t slots) {
    PlatFileInfo info = InfoNamed(name, slots);
    info.archive = 1;
    info.folder = 1;
    ASSERT_EQ(PlatCreateFile(dir_, &info), kPlatErrNone);
  }
  // Works in two steps: the slot is created through a folder reference, then the data is written
  // through the entry's path. Empty data skips the second step, so nothing is placed behind the
  // table; the table growth test relies on that. If the write fails, the entry has already been
  // created.
  PlatError AddEntry(const std::string& archive, const std::string& name, const std::string& data) {
    PlatDirRef ref = 0;
    PlatError err = PlatOpenDirRef(dir_, archive.c_str(), &ref);
    if (err != kPlatErrNone) return err;
    PlatFileInfo info = InfoNamed(name);
    err = PlatCreateFile(ref, &info);
    PlatCloseDirRef(ref);
    if (err == kPlatErrNone && !data.empty()) err = WriteEntry(archive + "/" + name, data, 0);
    return err;
  }
};

// One archive written byte by byte from the layout, not by the builder.
std::string HandMadeArchive() {
  // The 20-byte header is the magic and four big-endian numbers: header size 20, table offset 20,
  // slot size 80 and 2 slots. The explicit length is needed because the literal contains NULs, at
  // which the string would otherwise end.
  std::string a("CHNK\0\0\0\x14\0\0\0\x14\0\0\0\x50\0\0\0\x02", 20);
  std::string slot = "readme.txt";
  slot.resize(64, '\0');
  // After the 64 name bytes come flags, data offset, data size and type, 4 bytes each. The offset
  // 0xB4 is 180, just behind the table: 20 + 2 x 80. With the 5 bytes of "hello" the file is 185
  // long, the size the test expects in the file view.
  slot += std::string("\0\0\0\x03\0\0\0\xB4\0\0\0\x05TEXT", 16);
  a += slot;
  a += std::string(80, '\0');
  return a + "hello";
}

TEST_F(ChnkArchiveTest, ReadsAnArchiveWrittenFromTheLayout) {
  Write("game.dat", HandMadeArchive());
  PlatFileInfo info = Info("game.dat");
  EXPECT_EQ(info.archive, 1);
  EXPECT_EQ(info.folder, 1);
  EXPECT_EQ(info.size, 1u);
  ASSERT_EQ(PlatGetFileInfo(dir_, "game.dat", &info, PlatArchiveView::kAsFile), kPlatErrNone);
  EXPECT_EQ(info.archive, 0);
  EXPECT_EQ(info.size, 185u);
  EXPECT_EQ(ReadEntry("game.dat/readme.txt"), "hello");
  EXPECT_EQ(ReadEntry("GAME.DAT/readme.txt"), "hello");  // the disk part ignores case
  EXPECT_EQ(ReadEntry("game.dat/README.TXT"), "<error -7203>");  // entry names do not
  PlatDirRef arc = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "game.dat", &arc), kPlatErrNone);
  ASSERT_EQ(PlatGetIndexedFileInfo(arc, 0, &info, PlatArchiveView::kAsFolder), kPlatErrNone);
  EXPECT_STREQ(info.name, "readme.txt");
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.type, PlatMakeFourCharCode("TEXT"));
  // The slot has no field for a creator, so this value is supplied by the reader and not by the
  // archive.
  EXPECT_EQ(info.creator, PlatMakeFourCharCode("ttxt"));
  EXPECT_EQ(info.readable, 1);
  EXPECT_EQ(info.writable, 1);
  EXPECT_EQ(PlatGetIndexedFileInfo(arc, 1, &info, PlatArchiveView::kAsFolder), kPlatErrNoFile);
  PlatCloseDirRef(arc);
}

// An empty name marks a free slot. The index given to the listing counts used entries and not
// slots: index 1 is "Alpha", although it sits in slot 2.
TEST_F(ChnkArchiveTest, EntriesAreListedInSlotOrderSkippingFreeSlots) {
  ChnkBuilder b;
  for (const char* name : {"zeta", "", "Alpha", "beta"}) b.entries.push_back({name, "", 3, 0, -1, -1});
  Write("order.dat", b.Build());
  PlatDirRef arc = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "order.dat", &arc), kPlatErrNone);
  std::vector<std::string> names;
  PlatFileInfo info;
  for (uint32_t i = 0; PlatGetIndexedFileInfo(arc, i, &info, PlatArchiveView::kAsFolder) == kPlatErrNone; ++i) {
    names.push_back(info.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Alpha", "beta"}));
  PlatCloseDirRef(arc);
}

TEST_F(ChnkArchiveTest, CreatedArchivesAreByteExact) {
  MakeArchive("new.dat", 10);
  std::string expected("CHNK\0\0\0\x14\0\0\0\x14\0\0\0\x50\0\0\0\x0A", 20);
  expected += std::string(800, '\0');
  EXPECT_EQ(Read("new.dat"), expected);
  ASSERT_EQ(AddEntry("new.dat", "a", "xyz"), kPlatErrNone);
  std::string slot = "a";
  slot.resize(64, '\0');
  // The offset 0x334 is 820, the first byte behind ten slots: 20 + 10 x 80. The type stays zero
  // because the record set none.
  slot += std::string("\0\0\0\x03\0\0\x03\x34\0\0\0\x03\0\0\0\0", 16);
  expected.replace(20, 80, slot);
  EXPECT_EQ(Read("new.dat"), expected + "xyz");
  // Any other count than 1 to 1000 makes 10 slots.
  MakeArchive("default.dat", 5000);
  EXPECT_EQ(Read("default.dat").size(), 820u);
}

// Ten slots are filled and the eleventh entry forces the growth. Entries without data leave the
// table as the last thing in the file, so it can be extended; entries with data lie behind it, so
// the table has to go elsewhere and the header's table offset, at byte 8, must change.
TEST_F(ChnkArchiveTest, TheEleventhEntryDoublesTheTable) {
  for (bool dataAfterTable : {false, true}) {
    SCOPED_TRACE(dataAfterTable);
    std::string name = dataAfterTable ? "moved.dat" : "inplace.dat";
    MakeArchive(name, 10);
    for (int i = 0; i < 11; ++i) {
      ASSERT_EQ(AddEntry(name, "e" + std::to_string(i), dataAfterTable ? "data" + std::to_string(i) : ""), kPlatErrNone);
    }
    std::string bytes = Read(name);
    EXPECT_EQ(bytes.substr(16, 4), U32(20));
    if (!dataAfterTable) {
      // The table ended the archive, so it grew where it was.
      EXPECT_EQ(bytes.substr(8, 4), U32(20));
      EXPECT_EQ(bytes.size(), 20u + 80 * 20);
    } else {
      EXPECT_NE(bytes.substr(8, 4), U32(20));
      EXPECT_EQ(bytes.substr(20, 800), std::string(800, '\0'));  // the old table is cleared
    }
    for (int i = 0; i < 11; ++i) {
      EXPECT_EQ(ReadEntry(name + "/e" + std::to_string(i)), dataAfterTable ? "data" + std::to_string(i) : "");
    }
    EXPECT_EQ(Info(name).size, 11u);
  }
}

// Four slots end at 340, so "first" lies at 340 to 344, "second" at 344 to 346, and the file is
// 346 long. Writing 4 more bytes to "first" would run over "second", so all 8 bytes go to 346 and
// the file becomes 354 long.
TEST_F(ChnkArchiveTest, GrowingDataMovesToTheEndAndDeletingTheLastShrinks) {
  MakeArchive("a.dat", 4);
  ASSERT_EQ(AddEntry("a.dat", "first", "AAAA"), kPlatErrNone);
  ASSERT_EQ(AddEntry("a.dat", "second", "BB"), kPlatErrNone);
  size_t before = Read("a.dat").size();
  ASSERT_EQ(WriteEntry("a.dat/first", "CCCC", 4), kPlatErrNone);
  std::string bytes = Read("a.dat");
  EXPECT_EQ(bytes.size(), before + 8);
  EXPECT_EQ(bytes.substr(340, 6), "AAAABB");  // the old bytes stay behind
  EXPECT_EQ(ReadEntry("a.dat/first"), "AAAACCCC");
  EXPECT_EQ(ReadEntry("a.dat/second"), "BB");
  // Deleting the middle entry leaves the size; deleting the one at the end cuts it.
  EXPECT_EQ(PlatDeleteFile(dir_, "a.dat/second"), kPlatErrNone);
  EXPECT_EQ(Read("a.dat").size(), before + 8);
  EXPECT_EQ(PlatDeleteFile(dir_, "a.dat/first"), kPlatErrNone);
  // Only the region of the deleted entry is cut off. The 6 bytes at 340 that no slot refers to any
  // longer remain, so the size returns to 346 and not to the 340 of an archive without data.
  EXPECT_EQ(Read("a.dat").size(), before);
  EXPECT_EQ(PlatDeleteFile(dir_, "a.dat/first"), kPlatErrNoFile);
  EXPECT_EQ(Info("a.dat").size, 0u);
}

TEST_F(ChnkArchiveTest, NamesAreCutToSixtyThreeAndEscapedInRecords) {
  MakeArchive("a.dat", 4);
  ASSERT_EQ(AddEntry("a.dat", std::string(70, 'n'), ""), kPlatErrNone);
  // The entry was created with 70 letters; that it opens under 63 shows where the name was cut,
  // leaving one byte of the 64-byte field for the NUL.
  ASSERT_EQ(WriteEntry("a.dat/" + std::string(63, 'n'), "x", 0), kPlatErrNone);
  ASSERT_EQ(AddEntry("a.dat", "x%2Fy", "slash"), kPlatErrNone);
  EXPECT_EQ(AddEntry("a.dat", "a:b", ""), kPlatErrBadName);
  EXPECT_EQ(AddEntry("a.dat", "x%2Fy", ""), kPlatErrExists);
  EXPECT_EQ(ReadEntry("a.dat/" + std::string(63, 'n')), "x");
  EXPECT_EQ(ReadEntry("a.dat/x%2Fy"), "slash");
  PlatDirRef arc = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "a.dat", &arc), kPlatErrNone);
  PlatFileInfo info;
  // The record gives back the escaped spelling, so a listed name can be put into a path again
  // without its slash being taken for a separator.
  ASSERT_EQ(PlatGetIndexedFileInfo(arc, 1, &info, PlatArchiveView::kAsFolder), kPlatErrNone);
  EXPECT_STREQ(info.name, "x%2Fy");
  PlatCloseDirRef(arc);
  // A stored name without its NUL is read as its 64 bytes.
  ChnkBuilder b;
  b.entries.push_back({std::string(64, 'L'), "long", 3, 0, -1, -1});
  Write("full.dat", b.Build());
  EXPECT_EQ(ReadEntry("full.dat/" + std::string(64, 'L')), "long");
}

// Opening an entry that is already open returns the same stream with a higher count, so every open
// needs its own close. Three opens are matched by three closes here, and the stream with its
// archive must stay until the last one.
TEST_F(ChnkArchiveTest, EntryStreamsAreSharedAndHoldTheirArchive) {
  MakeArchive("a.dat", 4);
  ASSERT_EQ(AddEntry("a.dat", "e", "12345"), kPlatErrNone);
  PlatStream* one = nullptr;
  PlatStream* two = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.dat/e", PlatAccess::kRead, &one), kPlatErrNone);
  ASSERT_EQ(PlatOpenFile(dir_, "a.dat/e", PlatAccess::kRead, &two), kPlatErrNone);
  EXPECT_EQ(one, two);
  EXPECT_EQ(one->refCount, 2);
  EXPECT_EQ(PlatDeleteFile(dir_, "a.dat/e"), kPlatErrBusy);
  // A writer upgrades the shared entry and its archive.
  EXPECT_EQ(PlatWriteFile(one, 1, "z"), kPlatErrDenied);
  PlatStream* writer = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.dat/e", PlatAccess::kReadWrite, &writer), kPlatErrNone);
  EXPECT_EQ(writer, one);
  EXPECT_EQ(PlatWriteFile(writer, 1, "z"), kPlatErrNone);
  EXPECT_EQ(PlatFlushFile(writer), kPlatErrNone);
  PlatCloseFile(writer);
  PlatCloseFile(two);
  EXPECT_NE(gPlatOpenStreams, nullptr);
  PlatCloseFile(one);
  EXPECT_EQ(gPlatOpenStreams, nullptr);  // the archive file closed with its last entry
  EXPECT_EQ(ReadEntry("a.dat/e"), "z2345");
}

// The third field of a builder entry holds the slot flags: 1 allows reading and 2 allows writing,
// so 3 allows both. The last two are offset and size, where -1 leaves the builder to fill them in.
TEST_F(ChnkArchiveTest, SlotFlagsAndReadOnlyFilesDecideWhatMayBeDone) {
  ChnkBuilder b;
  b.entries.push_back({"locked", "secret", 0, 0, -1, -1});
  b.entries.push_back({"readonly", "fixed", 1, 0, -1, -1});
  b.entries.push_back({"open", "free", 3, 0, -1, -1});
  Write("a.dat", b.Build());
  PlatStream* s = nullptr;
  EXPECT_EQ(PlatOpenFile(dir_, "a.dat/locked", PlatAccess::kRead, &s), kPlatErrDenied);
  EXPECT_EQ(PlatOpenFile(dir_, "a.dat/readonly", PlatAccess::kReadWrite, &s), kPlatErrDenied);
  ASSERT_EQ(PlatOpenFile(dir_, "a.dat/readonly", PlatAccess::kRead, &s), kPlatErrNone);
  EXPECT_EQ(PlatWriteFile(s, 1, "x"), kPlatErrDenied);
  PlatStream* writer = nullptr;
  // The entry is already open for reading, so this request meets the shared stream. It must be
  // refused by the slot's flags instead of upgrading that stream, and it must leave the caller's
  // pointer null.
  EXPECT_EQ(PlatOpenFile(dir_, "a.dat/readonly", PlatAccess::kReadWrite, &writer), kPlatErrDenied);
  EXPECT_EQ(writer, nullptr);
  PlatCloseFile(s);
  // An archive in a file that cannot be opened for writing can still be read.
  static std::string target;
  target = Path("a.dat");
  // The hook is a plain function pointer, so the lambda can capture nothing and reads the path
  // from a static. It refuses only opens of this one file that ask for writing; all others reach
  // the real call. The refusal therefore does not depend on the rights of the user running the
  // test.
  gPlatFileSys.open = [](const char* path, int flags, mode_t mode) -> int {
    if (target == path && (flags & O_ACCMODE) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    return ::open(path, flags, mode);
  };
  EXPECT_EQ(ReadEntry("a.dat/open"), "free");
  EXPECT_EQ(WriteEntry("a.dat/open", "x", 0), kPlatErrDenied);
  EXPECT_EQ(AddEntry("a.dat", "more", ""), kPlatErrDenied);
}

TEST_F(ChnkArchiveTest, NestedArchivesAreEnteredByPath) {
  MakeArchive("outer.dat", 2);
  PlatDirRef outer = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "outer.dat", &outer), kPlatErrNone);
  PlatFileInfo inner = InfoNamed("inner", 3);
  // Inside an archive, a record marked as a folder creates a nested archive, here with 3 slots.
  // `archive` need not be set for that; the record read back below has it set.
  inner.folder = 1;
  ASSERT_EQ(PlatCreateFile(outer, &inner), kPlatErrNone);
  PlatCloseDirRef(outer);
  PlatDirRef ref = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "outer.dat/inner", &ref), kPlatErrNone);
  PlatFileInfo deep = InfoNamed("deep.txt");
  ASSERT_EQ(PlatCreateFile(ref, &deep), kPlatErrNone);
  PlatCloseDirRef(ref);
  ASSERT_EQ(WriteEntry("outer.dat/inner/deep.txt", "down here", 0), kPlatErrNone);
  EXPECT_EQ(ReadEntry("outer.dat/inner/deep.txt"), "down here");
  PlatFileInfo info = Info("outer.dat/inner");
  EXPECT_EQ(info.archive, 1);
  EXPECT_EQ(info.size, 1u);
  // A folder reference can be made for a path that does not exist. The missing component is
  // reported only when something is opened through it, so success here proves nothing about the
  // path.
  EXPECT_EQ(PlatOpenDirRef(dir_, "outer.dat/none/deep.txt", &ref), kPlatErrNone);  // components are not checked
  PlatCloseDirRef(ref);
  EXPECT_EQ(ReadEntry("outer.dat/none/deep.txt"), "<error -7202>");
  EXPECT_EQ(PlatDeleteFile(dir_, "outer.dat/inner/deep.txt"), kPlatErrNone);
  EXPECT_EQ(Info("outer.dat/inner").size, 0u);
}

// Doubling a table of 0 slots would leave it at 0 and the entry without a place, so this case has
// a fixed count of its own.
TEST_F(ChnkArchiveTest, AnEmptyTableGrowsToTenSlots) {
  ChnkBuilder b;
  b.count = 0;
  Write("empty.dat", b.Build());
  ASSERT_EQ(AddEntry("empty.dat", "first", "1"), kPlatErrNone);
  std::string bytes = Read("empty.dat");
  EXPECT_EQ(bytes.substr(16, 4), U32(10));
  EXPECT_EQ(ReadEntry("empty.dat/first"), "1");
}

// Longer slots are read as they are, but a table of huge slots is not grown:
// ten slots of a damaged 16 MB entry size would write 160 MB.
TEST_F(ChnkArchiveTest, ATableOfHugeSlotsIsNotGrown) {
  // The limit for growth lies at 4096 bytes a slot: that size still grows and 4097 is refused.
  const struct {
    int64_t entrySize;
    PlatError added;
  } rows[] = {{96, kPlatErrNone}, {4096, kPlatErrNone}, {4097, kPlatErrBadArchive}, {0x00FDFF50, kPlatErrBadArchive}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entrySize);
    ChnkBuilder b;
    b.count = 0;
    b.entrySize = row.entrySize;
    Write("wide.dat", b.Build());
    const std::string before = Read("wide.dat");
    EXPECT_EQ(AddEntry("wide.dat", "first", ""), row.added);
    // The refusal has to come before the first write, so the file must be the same byte for byte.
    if (row.added != kPlatErrNone) {
      EXPECT_EQ(Read("wide.dat"), before);
    }
    ASSERT_EQ(PlatDeleteFile(dir_, "wide.dat"), kPlatErrNone);
  }
}

TEST_F(ChnkArchiveTest, DamagedArchivesAreRefusedWhole) {
  auto base = [] {
    ChnkBuilder b;
    b.entries.push_back({"e", "data", 3, 0, -1, -1});
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  std::string good = base().Build();
  cases.push_back({"bad magic", "CHNX" + good.substr(4)});
  cases.push_back({"short", good.substr(0, 19)});
  {
    // Within a block the cases share one builder, so a field set for one case stays set for the
    // next. Each later case must overwrite or restore it, as the slot size goes back to 80 below,
    // or it would be refused for the earlier damage and test nothing new.
    ChnkBuilder b = base();
    b.headerSize = 19;
    cases.push_back({"header size 19", b.Build()});
    b.headerSize = 1 << 20;
    cases.push_back({"header beyond the file", b.Build()});
  }
  {
    ChnkBuilder b = base();
    b.tableOffset = 1000;
    cases.push_back({"table beyond the file", b.Build()});
    b.tableOffset = 8;
    cases.push_back({"table over the header", b.Build()});
  }
  {
    ChnkBuilder b = base();
    b.entrySize = 0x10000;
    b.count = 0x10000;  // the product wraps to 0 in 32 bits
    cases.push_back({"wrapping table size", b.Build()});
    b.entrySize = 80;
    b.count = 0x3333333;  // 20 + 80 x count wraps to 4 in 32 bits
    cases.push_back({"wrapping table end", b.Build()});
    // A slot needs 80 bytes for its fixed fields: 64 for the name and four numbers of 4. One byte
    // less already has to be refused, or the last field would be read beyond the slot.
    b.entrySize = 79;
    b.count = 1;
    cases.push_back({"slots of 79 bytes", b.Build()});
    b.entrySize = 40;
    b.count = 1;
    cases.push_back({"slots of 40 bytes", b.Build()});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.dat", c.bytes);
    PlatFileInfo info;
    // Damage does not make the file itself disappear: it is still found, but as a plain file.
    // Opening a folder reference to it also works, and the error comes only when an entry is
    // opened or listed.
    ASSERT_EQ(PlatGetFileInfo(dir_, "bad.dat", &info, PlatArchiveView::kAsFolder), kPlatErrNone);
    EXPECT_EQ(info.archive, 0);
    PlatStream* s = nullptr;
    EXPECT_EQ(PlatOpenFile(dir_, "bad.dat/e", PlatAccess::kRead, &s), kPlatErrBadArchive);
    EXPECT_EQ(s, nullptr);
    PlatDirRef ref = 0;
    ASSERT_EQ(PlatOpenDirRef(dir_, "bad.dat", &ref), kPlatErrNone);
    EXPECT_EQ(PlatGetIndexedFileInfo(ref, 0, &info, PlatArchiveView::kAsFolder), kPlatErrBadArchive);
    PlatCloseDirRef(ref);
  }
}

// Here the damage is in one slot and not in the header, so only that entry is refused. Its
// neighbour must stay readable and the count must still include both.
TEST_F(ChnkArchiveTest, EntriesOutsideTheirRoomAreRefused) {
  struct Case {
    const char* what;
    int64_t offset;
    int64_t size;
  } cases[] = {
      {"past the end", 100, 1000},
      {"wrapping end", 100, 0xFFFFFFF0ll},
      {"over the header", 4, 8},
      {"over the table", 30, 8},
      {"the whole parent", 0, 104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChnkBuilder b;
    b.entries.push_back({"bad", "", 3, 0, c.offset, c.size});
    b.entries.push_back({"good", "fine", 3, 0, -1, -1});
    Write("a.dat", b.Build());
    EXPECT_EQ(ReadEntry("a.dat/bad"), "<error -7206>");
    EXPECT_EQ(WriteEntry("a.dat/bad", "x", 0), kPlatErrBadArchive);
    EXPECT_EQ(ReadEntry("a.dat/good"), "fine");
    EXPECT_EQ(Info("a.dat").size, 2u);
  }
}

TEST_F(ChnkArchiveTest, AnArchiveThatHoldsItselfEndsWithAnError) {
  // A nested entry whose region is its own archive, at offset 0.
  ChnkBuilder b;
  b.entries.push_back({"self", "", 7, 0, 0, 0});
  std::string bytes = b.Build();
  // The entry has to span the whole archive, whose length is known only after it is built, so the
  // size field is patched afterwards. It lies in slot 0 at 20 + 72, behind the name, the flags and
  // the offset.
  bytes.replace(20 + 72, 4, U32(static_cast<uint32_t>(bytes.size())));
  Write("loop.dat", bytes);
  EXPECT_EQ(ReadEntry("loop.dat/self/self/self"), "<error -7206>");
  std::string path = "loop.dat";
  for (int i = 0; i < 40; ++i) path += "/self";
  EXPECT_EQ(ReadEntry(path), "<error -7206>");
}

// Each turn wraps the archive so far into a new one as its entry "n". At level 31 the path crosses
// deep.dat and 31 nested archives, 32 in all, and still reaches the leaf; at level 34 it would
// cross 35.
TEST_F(ChnkArchiveTest, NestingIsLimitedToThirtyTwoLevels) {
  std::string nest;
  {
    ChnkBuilder leaf;
    leaf.entries.push_back({"leaf", "bottom", 3, 0, -1, -1});
    nest = leaf.Build();
  }
  std::string path;
  for (int level = 1; level <= 34; ++level) {
    ChnkBuilder b;
    b.entries.push_back({"n", nest, 7, 0, -1, -1});
    nest = b.Build();
    path += "n/";
    if (level == 31 || level == 34) {
      Write("deep.dat", nest);
      EXPECT_EQ(ReadEntry("deep.dat/" + path + "leaf"), level == 31 ? "bottom" : "<error -7206>") << level;
    }
  }
}

// A write that fails at each step of a table growth leaves an archive that
// still lists and reads its old entries.
int gWritesLeft = 0;

// Both slots are taken and their data follows the table, so adding "c" has to move the table. File
// writes and truncations count down one shared counter and only the call that brings it to 0
// fails; later ones go through. When failAt exceeds the number of calls made, the addition
// succeeds, which is why either result is accepted.
TEST_F(ChnkArchiveTest, FailedTableGrowthKeepsTheArchiveValid) {
  for (int failAt = 1; failAt <= 8; ++failAt) {
    SCOPED_TRACE(failAt);
    ChnkBuilder b;
    b.slots = 2;
    b.entries.push_back({"a", "AAAA", 3, 0, -1, -1});
    b.entries.push_back({"b", "BBBB", 3, 0, -1, -1});
    Write("g.dat", b.Build());
    gWritesLeft = failAt;
    gPlatFileSys.pwrite = [](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
      if (--gWritesLeft == 0) {
        errno = ENOSPC;
        return -1;
      }
      return ::pwrite(fd, buf, n, off);
    };
    gPlatFileSys.ftruncate = [](int fd, off_t size) -> int {
      if (--gWritesLeft == 0) {
        errno = ENOSPC;
        return -1;
      }
      return ::ftruncate(fd, size);
    };
    PlatError err = AddEntry("g.dat", "c", "");
    // The real calls must be back before the checks, which are about the file as the failure left
    // it.
    PlatResetFileSysCalls();
    EXPECT_TRUE(err == kPlatErrNone || err == kPlatErrDiskFull) << err;
    EXPECT_EQ(ReadEntry("g.dat/a"), "AAAA");
    EXPECT_EQ(ReadEntry("g.dat/b"), "BBBB");
    // The new entry may or may not be listed, depending on the step that failed, but the two old
    // ones must be.
    EXPECT_GE(Info("g.dat").size, 2u);
  }
}

}  // namespace
}  // namespace filestest

namespace filestest {
namespace {

// Gives n entries that differ in name and data, e0 holding "d0", e1 holding "d1", so a slot that
// was mixed up while the table moved shows as wrong contents.
std::vector<ChnkEntry> Entries(uint32_t n) {
  std::vector<ChnkEntry> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back({"e" + std::to_string(i), "d" + std::to_string(i), 3, 0, -1, -1});
  return out;
}

TEST_F(ChnkArchiveTest, AFullTableDoublesItsSlots) {
  const struct {
    uint32_t slots;
    uint32_t grown;
  } rows[] = {{0, 10}, {1, 2}, {2, 4}, {3, 6}, {5, 10}, {10, 20}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.slots);
    ChnkBuilder b;
    b.entries = Entries(row.slots);
    Write("full.dat", b.Build());
    ASSERT_EQ(AddEntry("full.dat", "new", "N"), kPlatErrNone);
    EXPECT_EQ(Read("full.dat").substr(16, 4), U32(row.grown));
    for (uint32_t i = 0; i < row.slots; ++i) EXPECT_EQ(ReadEntry("full.dat/e" + std::to_string(i)), "d" + std::to_string(i));
    EXPECT_EQ(ReadEntry("full.dat/new"), "N");
    EXPECT_EQ(Info("full.dat").size, row.slots + 1);
    ASSERT_EQ(PlatDeleteFile(dir_, "full.dat"), kPlatErrNone);
  }
}

// The flags are a sum: 1 readable, 2 writable, 4 folder, 8 hidden. A readable, writable and hidden
// entry is 1 + 2 + 8 = 0xB. Only the readable bit decides whether the entry opens for reading, for
// folders too.
TEST_F(ChnkArchiveTest, NewEntriesTakeTheirFlagsFromTheRecord) {
  const struct {
    uint8_t readable, writable, hidden, folder;
    uint32_t flags;
    PlatError openForReading;
  } rows[] = {
      {0, 0, 0, 0, 0x0, kPlatErrDenied}, {1, 0, 0, 0, 0x1, kPlatErrNone}, {0, 1, 0, 0, 0x2, kPlatErrDenied},
      {1, 1, 0, 0, 0x3, kPlatErrNone},   {1, 1, 1, 0, 0xB, kPlatErrNone}, {1, 1, 0, 1, 0x7, kPlatErrNone},
      {0, 0, 0, 1, 0x4, kPlatErrDenied},
  };
  uint32_t index = 0;
  MakeArchive("flags.dat", 10);
  for (const auto& row : rows) {
    SCOPED_TRACE(index);
    PlatDirRef ref = 0;
    ASSERT_EQ(PlatOpenDirRef(dir_, "flags.dat", &ref), kPlatErrNone);
    const std::string name = "n" + std::to_string(index);
    PlatFileInfo info = InfoNamed(name, 2);
    info.readable = row.readable;
    info.writable = row.writable;
    info.hidden = row.hidden;
    info.folder = row.folder;
    EXPECT_EQ(PlatCreateFile(ref, &info), kPlatErrNone);
    PlatCloseDirRef(ref);
    // Finds the flags by slot position: for index 2 at 20 + 160 + 64 = 244. This holds because the
    // seven rows fit into the ten slots, so the table never moves, and each new entry takes the
    // next free slot.
    EXPECT_EQ(Read("flags.dat").substr(20 + 80 * index + 64, 4), U32(row.flags));
    PlatStream* s = nullptr;
    EXPECT_EQ(PlatOpenFile(dir_, ("flags.dat/" + name).c_str(), PlatAccess::kRead, &s), row.openForReading);
    if (s) PlatCloseFile(s);
    ++index;
  }
}

// One archive on disk holding a file entry, a nested archive, an entry whose
// data is an archive but that is not marked as one, and a damaged nested archive.
class ArchiveKindsTest : public ChnkArchiveTest {
 protected:
  // "sub" and "plain" hold the same 101 bytes, 20 + 80 + 1, and differ only in the folder flag, 7
  // against 3. "bad" has the flag but no archive behind it. The tests below depend on these sizes
  // and on the order of the entries.
  void SetUp() override {
    ChnkArchiveTest::SetUp();
    ChnkBuilder inner;
    inner.entries.push_back({"x", "X", 3, 0, -1, -1});
    ChnkBuilder outer;
    outer.entries.push_back({"f.txt", "file", 3, 0, -1, -1});
    outer.entries.push_back({"sub", inner.Build(), 7, 0, -1, -1});
    outer.entries.push_back({"plain", inner.Build(), 3, 0, -1, -1});
    outer.entries.push_back({"bad", "not an archive at all", 7, 0, -1, -1});
    Write("a.dat", outer.Build());
  }
};

// A path enters an entry by its contents, so "plain" works without the folder flag. The flag
// matters when the contents are no archive: an unmarked entry such as f.txt counts as a missing
// path, a marked one such as "bad" as a damaged archive.
TEST_F(ArchiveKindsTest, PathsThroughEntriesThatAreNoArchive) {
  const struct {
    const char* path;
    PlatError expected;
  } rows[] = {
      {"a.dat/f.txt", kPlatErrNone},          {"a.dat/f.txt/x", kPlatErrNoPath},
      {"a.dat/missing/x", kPlatErrNoPath},    {"a.dat/sub/x", kPlatErrNone},
      {"a.dat/sub/missing", kPlatErrNoFile},  {"a.dat/plain/x", kPlatErrNone},
      {"a.dat/bad/x", kPlatErrBadArchive},    {"a.dat/f.txt/x/y", kPlatErrNoPath},
  };
  for (const auto& row : rows) {
    PlatStream* s = nullptr;
    EXPECT_EQ(PlatOpenFile(dir_, row.path, PlatAccess::kRead, &s), row.expected) << row.path;
    if (s) PlatCloseFile(s);
    EXPECT_EQ(PlatGetFileInfo(dir_, row.path, nullptr, PlatArchiveView::kAsFile), row.expected) << row.path;
  }
}

// For entries the folder flag decides and the requested view changes nothing. "sub" reports its 1
// entry in both views, "plain" its 101 bytes even in the folder view, and "bad" is still an
// archive but with size 0, as its entries cannot be counted.
TEST_F(ArchiveKindsTest, OnlyItemsOnDiskAreShownAsFilesOnRequest) {
  const uint32_t fileSize = static_cast<uint32_t>(Read("a.dat").size());
  const struct {
    const char* path;
    PlatArchiveView view;
    uint8_t folder, archive;
    uint32_t size;
  } rows[] = {
      {"a.dat", PlatArchiveView::kAsFile, 0, 0, fileSize}, {"a.dat", PlatArchiveView::kAsFolder, 1, 1, 4},
      {"a.dat/sub", PlatArchiveView::kAsFile, 1, 1, 1},     {"a.dat/sub", PlatArchiveView::kAsFolder, 1, 1, 1},
      {"a.dat/f.txt", PlatArchiveView::kAsFolder, 0, 0, 4}, {"a.dat/plain", PlatArchiveView::kAsFolder, 0, 0, 101},
      {"a.dat/bad", PlatArchiveView::kAsFile, 1, 1, 0},
  };
  for (const auto& row : rows) {
    PlatFileInfo info;
    ASSERT_EQ(PlatGetFileInfo(dir_, row.path, &info, row.view), kPlatErrNone) << row.path;
    EXPECT_EQ(info.folder, row.folder) << row.path;
    EXPECT_EQ(info.archive, row.archive) << row.path;
    EXPECT_EQ(info.size, row.size) << row.path;
  }
  // The listing of the archive says the same of its entries.
  PlatDirRef ref = 0;
  ASSERT_EQ(PlatOpenDirRef(dir_, "a.dat", &ref), kPlatErrNone);
  PlatFileInfo second;
  ASSERT_EQ(PlatGetIndexedFileInfo(ref, 1, &second, PlatArchiveView::kAsFile), kPlatErrNone);
  EXPECT_STREQ(second.name, "sub");
  EXPECT_EQ(second.folder, 1);
  EXPECT_EQ(second.archive, 1);
  PlatCloseDirRef(ref);
}

// Counting by name goes by contents, as paths do, so "plain" gives 1.
TEST_F(ArchiveKindsTest, EntriesAreCountedInTheArchiveOrInANestedOne) {
  PlatStream* archive = nullptr;
  ASSERT_EQ(PlatOpenFile(dir_, "a.dat", PlatAccess::kRead, &archive), kPlatErrNone);
  const struct {
    const char* name;  // null: the archive itself
    PlatError error;
    uint32_t count;
  } rows[] = {{nullptr, kPlatErrNone, 4},        {"sub", kPlatErrNone, 1},          {"plain", kPlatErrNone, 1},
              {"f.txt", kPlatErrBadArchive, 0},  {"missing", kPlatErrNoFile, 0},    {"bad", kPlatErrBadArchive, 0}};
  for (const auto& row : rows) {
    // Starts at a value no row expects, so a failed count is seen to set 0 and not merely to leave
    // the variable alone.
    uint32_t count = 99;
    PlatError err = row.name ? PlatCountArchiveEntries(archive, std::string(row.name), &count)
                             : PlatCountArchiveEntries(archive, &count);
    EXPECT_EQ(err, row.error) << (row.name ? row.name : "itself");
    EXPECT_EQ(count, row.count) << (row.name ? row.name : "itself");
  }
  PlatCloseFile(archive);
}

TEST_F(ArchiveKindsTest, TheCheckFlagTestsTheHeaderBeforeTheTables) {
  Write("notes.txt", "these are plain notes, longer than a header");
  static std::string target;
  target = Path("a.dat");
  const struct {
    const char* file;
    bool failReads;
    PlatArchiveCheck check;
    PlatError expected;
  } rows[] = {
      {"a.dat", false, PlatArchiveCheck::kHeader, kPlatErrNone},
      {"a.dat", false, PlatArchiveCheck::kNone, kPlatErrNone},
      {"notes.txt", false, PlatArchiveCheck::kHeader, kPlatErrBadArchive},
      {"notes.txt", false, PlatArchiveCheck::kNone, kPlatErrBadArchive},
      // A file that cannot be read is no archive to the check; without it the
      // read's own error comes back.
      {"a.dat", true, PlatArchiveCheck::kHeader, kPlatErrBadArchive},
      {"a.dat", true, PlatArchiveCheck::kNone, kPlatErrIO},
  };
  for (const auto& row : rows) {
    PlatFileSpec* spec = nullptr;
    // The path is resolved into the spec while reads still work. Only the open below meets the
    // failing ones, so its error can come from nowhere else.
    ASSERT_EQ(PlatMakeFileSpec(dir_, (std::string(row.file) + "/f.txt").c_str(), &spec), kPlatErrNone);
    if (row.failReads) {
      gPlatFileSys.pread = [](int, void*, size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
      };
    }
    PlatStream* s = nullptr;
    EXPECT_EQ(PlatOpenSpecStream(spec, PlatAccess::kRead, false, row.check, &s, nullptr), row.expected)
        << row.file << " " << row.failReads;
    PlatResetFileSysCalls();
    if (s) {
      EXPECT_EQ(ReadAll(s), "file");
      PlatCloseFile(s);
    }
    delete spec;
  }
}

}  // namespace
}  // namespace filestest
