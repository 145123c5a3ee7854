/*
 * Tests the packed data archive and the lookups built on it, from the byte layout up to decoded
 * pictures. Most tests build an archive in memory, mount it as the scenario's or a plugin's, and
 * read members back by path through the data layer. The mounted archives, the plugin query and the
 * data folder are globals, so the fixture resets them before and after each test and checks that
 * no data file was left open. The later tests damage or cut the bytes and check which members can
 * still be found.
 */
#include "core/data/data_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "presentation/graphics/pixel_buffer.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"

namespace {

using kqtest::BuildArchive;
using kqtest::FolderSpec;
using kqtest::MemoryStreamOf;

// The fixture installs PluginsOn as the data layer's query, so a test switches plugins by setting
// this flag, with no change to the real setting.
bool gPluginsOn = false;
bool PluginsOn() { return gPluginsOn; }

std::unique_ptr<DataArchive> ArchiveOf(const std::string& bytes) {
  return std::make_unique<DataArchive>(MemoryStreamOf(bytes));
}

// Reads from the current position to the end, so it also serves a stream that is already part way
// through. The string is sized first because ReadBytes fills the span it is given.
std::string ReadAll(DataStream& s) {
  std::string out(s.GetLength() - s.GetPosition(), '\0');
  s.ReadBytes(std::span(reinterpret_cast<uint8_t*>(out.data()), out.size()));
  return out;
}

// The data layer's globals are reset around every test.
class DataArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitFiles(), 0);
    Reset();
  }
  void TearDown() override {
    // Catches a test that opened a stream and did not give it back through CloseDataFile.
    EXPECT_EQ(CountOpenDataFiles(), 0);
    Reset();
  }
  // Also puts back the PluginsOn query, which one test replaces with null.
  static void Reset() {
    RemoveScenarioArchive();
    gPluginsOn = false;
    SetPluginsEnabledQuery(&PluginsOn);
    gScenarioDataFolder.clear();
  }

  // Opens the path and returns its bytes, or "<none>".
  static std::string Contents(std::string_view path) {
    DataStream* s = OpenDataFile(path);
    if (s == nullptr) return "<none>";
    std::string out = ReadAll(*s);
    CloseDataFile(s);
    return out;
  }
};

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// An archive written byte by byte from the layout: three names ending at
// offset 13 (so three bytes of padding), two folders of one member each.
std::string HandWrittenArchive() {
  // Counts are two bytes, high byte first.
  std::string a = Bytes({0, 3});                                   // 3 names
  a += Bytes({0});                                                 // "" (the root)
  // A name is a length byte and then its characters, each lowered by its position counted from 1.
  // "maps" is therefore stored as 4, 'l', '_', 'm', 'o'. With the count, the table takes 2 + 1 + 5
  // + 5 = 13 bytes.
  a += Bytes({4, 'm' - 1, 'a' - 2, 'p' - 3, 's' - 4});             // "maps"
  a += Bytes({4, 'a' - 1, 'b' - 2, '.' - 3, 'x' - 4});             // "ab.x"
  a += Bytes({0xEE, 0xEE, 0xEE});                                  // padding to 16
  a += Bytes({0, 2});                                              // 2 folders
  // A folder is a name index and a member count, two bytes each. A member is a two-byte name
  // index, a four-byte offset in units of 4 bytes and a four-byte size. Here name 2 lies at 12 * 4
  // = 48.
  a += Bytes({0, 0, 0, 1, 0, 2, 0, 0, 0, 12, 0, 0, 0, 4});         // root: ab.x at 48, 4 bytes
  // Both folders use name 2, so one stored "ab.x" serves two members.
  a += Bytes({0, 1, 0, 1, 0, 2, 0, 0, 0, 13, 0, 0, 0, 8});         // maps/: ab.x at 52, 8 bytes
  // The directory ends at 16 + 2 + 14 + 14 = 46. Two more bytes bring the data to a multiple of 4,
  // which the offsets need.
  a += Bytes({0, 0});                                              // to offset 48
  a += "ROOTMAPSDATA";
  return a;
}

TEST_F(DataArchiveTest, ReadsAHandWrittenArchive) {
  const std::string bytes = HandWrittenArchive();
  ASSERT_EQ(bytes.size(), 60u);
  // The builder writes the same layout from a table, its padding bytes aside.
  std::string built = BuildArchive({{"", {{"ab.x", "ROOT"}}}, {"maps", {{"ab.x", "MAPSDATA"}}}}).bytes;
  ASSERT_EQ(built.size(), bytes.size());
  // The two sides may differ in the padding at offsets 13 to 15, so the built bytes are
  // overwritten with the hand-written ones before the comparison.
  built.replace(13, 3, "\xEE\xEE\xEE");
  EXPECT_EQ(built, bytes);
  auto archive = ArchiveOf(bytes);
  ASSERT_EQ(archive->GetNames(), (std::vector<std::string>{"", "maps", "ab.x"}));
  ASSERT_EQ(archive->GetFolders().size(), 2u);
  EXPECT_EQ(archive->GetFolders()[0].name, "");
  // A folder name gains a closing slash when it is read, while the root stays empty, so folder
  // plus member name gives the full path.
  EXPECT_EQ(archive->GetFolders()[1].name, "maps/");
  SetScenarioArchive(std::move(archive));

  // Covers the root, a subfolder, mixed case, a folder without a member name, an unknown folder
  // and an empty path.
  const struct {
    const char* path;
    const char* contents;
  } rows[] = {
      {"ab.x", "ROOT"},   {"AB.X", "ROOT"},     {"maps/ab.x", "MAPSDATA"}, {"Maps/Ab.X", "MAPSDATA"},
      {"maps/", "<none>"}, {"other/ab.x", "<none>"}, {"", "<none>"},
  };
  for (const auto& r : rows) EXPECT_EQ(Contents(r.path), r.contents) << r.path;
  EXPECT_TRUE(DataFileExists("MAPS/ab.x"));
  EXPECT_FALSE(DataFileExists(""));

  DataStream* s = OpenDataFile("Maps/AB.x");
  ASSERT_NE(s, nullptr);
  // The lookup ignores case, but the path part keeps the spelling of the request.
  EXPECT_EQ(s->GetLastPathPart(), "Maps/AB.x");
  EXPECT_EQ(s->GetLength(), 8u);
  CloseDataFile(s);

  // The archive's own stream, positioned at the member with its path part.
  DataArchive* archiveRef = GetScenarioArchive();
  // Unlike OpenDataFile, this hands out the archive's own stream: the position is absolute in the
  // archive (13 * 4 = 52), and the member's length is in GetEntrySize.
  DataStream* shared = archiveRef->OpenEntry("maps/ab.x");
  ASSERT_EQ(shared, archiveRef->GetStream());
  EXPECT_EQ(shared->GetPosition(), 52u);
  EXPECT_EQ(shared->GetEntrySize(), 8u);
  EXPECT_EQ(shared->GetLastPathPart(), "maps/ab.x");
  // OpenEntry put the member's path part on the shared stream, so it is taken off again before the
  // stream is used further.
  shared->PopPathPart();
  EXPECT_EQ(archiveRef->OpenEntry("maps/none"), nullptr);
}

TEST_F(DataArchiveTest, AlignmentFollowsTheNameTable) {
  // Name tables ending at every remainder modulo 4.
  for (const std::string folder : {"a", "ab", "abc", "abcd", "abcdefghi"}) {
    SCOPED_TRACE(folder);
    const auto built = BuildArchive({{folder, {{"m", "data"}}}});
    EXPECT_EQ(built.folderCountAt % 4, 0u);
    auto archive = ArchiveOf(built.bytes);
    const ArchiveMember* m = archive->FindEntry(folder + "/m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->size, 4u);
  }
}

TEST_F(DataArchiveTest, NamesAreComparedLowerCasedAgainstTheStoredText) {
  // The third folder is stored with a backslash and asked for with a slash.
  SetScenarioArchive(ArchiveOf(BuildArchive({{"items", {{"sword", "S"}, {"Big.txt", "B"}}},
                                             {"players/spells", {{"fire", "F"}}},
                                             {"players\\races", {{"elf", "E"}}}})
                                   .bytes));
  EXPECT_EQ(Contents("ITEMS/SWORD"), "S");
  EXPECT_EQ(Contents("Players/Spells/Fire"), "F");
  EXPECT_EQ(Contents("players/races/elf"), "E");  // folder names are normalised
  // A request is lower-cased, so a member stored with capitals is unreachable.
  EXPECT_EQ(Contents("items/Big.txt"), "<none>");
}

// A null from OpenDataFile therefore does not prove that a member is absent; DataFileExists tells
// the two apart.
TEST_F(DataArchiveTest, ZeroSizeMembersExistButDoNotOpen) {
  SetScenarioArchive(ArchiveOf(BuildArchive({{"items", {{"empty", ""}}}}).bytes));
  EXPECT_TRUE(DataFileExists("items/empty"));
  EXPECT_EQ(OpenDataFile("items/empty"), nullptr);
}

// Folders of the same name are not merged: the second "items" is hidden whole, so even its "b",
// which the first one lacks, is not found.
TEST_F(DataArchiveTest, FirstFolderOfANameWins) {
  SetScenarioArchive(ArchiveOf(BuildArchive({{"items", {{"a", "first"}}}, {"items", {{"a", "second"}, {"b", "B"}}}})
                                   .bytes));
  EXPECT_EQ(Contents("items/a"), "first");
  EXPECT_EQ(Contents("items/b"), "<none>");
}

TEST_F(DataArchiveTest, PluginArchivesAreSearchedFirstOnlyWhenEnabled) {
  SetScenarioArchive(ArchiveOf(BuildArchive({{"items", {{"sword", "scenario"}, {"shield", "scenario"}}}}).bytes));
  // Mount order decides between plugins. Both hold "sword" and the first one mounted wins, while
  // "bow" is still reached in the second.
  MountPluginArchive(ArchiveOf(BuildArchive({{"items", {{"sword", "plugin1"}, {"axe", "plugin1"}}}}).bytes));
  MountPluginArchive(ArchiveOf(BuildArchive({{"items", {{"sword", "plugin2"}, {"bow", "plugin2"}}}}).bytes));

  struct Row {
    bool on;
    const char* path;
    const char* contents;
  };
  const Row rows[] = {
      {false, "items/sword", "scenario"}, {false, "items/axe", "<none>"},  {false, "items/shield", "scenario"},
      {true, "items/sword", "plugin1"},   {true, "items/axe", "plugin1"},  {true, "items/bow", "plugin2"},
      {true, "items/shield", "scenario"},
  };
  for (const Row& r : rows) {
    gPluginsOn = r.on;
    EXPECT_EQ(Contents(r.path), r.contents) << r.on << " " << r.path;
    // The existence check must follow the same plugin switch and the same search as opening does.
    EXPECT_EQ(DataFileExists(r.path), std::string(r.contents) != "<none>") << r.path;
  }

  // A folder walk visits the current archive only.
  gPluginsOn = true;
  std::vector<std::string> seen;
  ForEachDataFile("items/", [&](DataStream& s) { seen.push_back(s.GetLastPathPart() + "=" + ReadAll(s)); });
  // Plugins are on, yet the walk gives the scenario's "sword" and neither "axe" nor "bow".
  // "shield" comes first although it was added second, as the walk sorts by name.
  EXPECT_EQ(seen, (std::vector<std::string>{"items/shield=scenario", "items/sword=scenario"}));
}

// With no query of its own, the data layer follows the scenario's plugin
// setting.
TEST_F(DataArchiveTest, PluginPrecedenceFollowsTheScenarioSetting) {
  SetScenarioArchive(ArchiveOf(BuildArchive({{"items", {{"sword", "scenario"}}}}).bytes));
  MountPluginArchive(ArchiveOf(BuildArchive({{"items", {{"sword", "plugin"}}}}).bytes));
  // Null takes the test's own query away, so the setting below decides and gPluginsOn has no
  // effect.
  SetPluginsEnabledQuery(nullptr);
  for (const bool on : {true, false}) {
    SetPluginsEnabled(on);
    EXPECT_EQ(ArePluginsEnabled(), on);
    EXPECT_EQ(Contents("items/sword"), on ? "plugin" : "scenario") << on;
  }
}

TEST_F(DataArchiveTest, PluginArchiveOfAFolderTreeScenario) {
  gScenarioDataFolder = "Data/";
  // The mount takes ownership and returns a plain pointer, which is good only while the archive
  // stays mounted.
  DataArchive* plugin = MountPluginArchive(ArchiveOf(BuildArchive({{"items", {{"sword", "plugin"}}}}).bytes));

  // While the plugin's archive is current, paths are looked up in it without
  // the scenario's data folder, and never fall back to the disk.
  SetCurrentArchive(plugin);
  EXPECT_EQ(Contents("Data/Items/sword"), "plugin");
  EXPECT_TRUE(DataFileExists("Data/Items/sword"));
  EXPECT_FALSE(DataFileExists("Data/Items/shield"));
  std::vector<std::string> seen;
  ForEachDataFile("Data/Items/", [&](DataStream& s) { seen.push_back(s.GetLastPathPart()); });
  // The walk reports the path as looked up in the archive, without "Data/" and in lower case.
  EXPECT_EQ(seen, (std::vector<std::string>{"items/sword"}));
  // With no current archive the plugin is reached as a plugin again, so the flag decides in the
  // checks that follow.
  SetCurrentArchive(nullptr);

  gPluginsOn = false;
  EXPECT_EQ(Contents("Data/Items/sword"), "<none>");
  gPluginsOn = true;
  EXPECT_EQ(Contents("Data/Items/sword"), "plugin");
}

TEST_F(DataArchiveTest, LargeMembersAreServedThroughABoundedView) {
  // One byte under the threshold, next to members exactly at it and 7 bytes over it, so both sides
  // of the size choice are read.
  const std::string small(kLargeMemberSize - 1, 's');
  std::string large(kLargeMemberSize, 'L');
  // Different first and last bytes show a view that starts or ends one byte off.
  large.front() = 'F';
  large.back() = 'Z';
  std::string other(kLargeMemberSize + 7, 'o');
  SetScenarioArchive(
      ArchiveOf(BuildArchive({{"maps", {{"a.zma", small}, {"b.zma", large}, {"c.zma", other}}}}).bytes));
  DataStream* shared = GetScenarioArchive()->GetStream();
  // A position other than 0 tells a restored stream from one that was merely rewound.
  shared->SetPosition(6);

  DataStream* s = OpenDataFile("maps/a.zma");
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, shared);
  EXPECT_EQ(s->GetLength(), small.size());
  EXPECT_EQ(ReadAll(*s), small);
  // One byte past the end reads as 0 and sets an error, so a caller has to check GetError to tell
  // it from a real zero byte.
  EXPECT_EQ(s->ReadByte(), 0);
  EXPECT_EQ(s->GetError(), kStreamEndOfData);
  CloseDataFile(s);

  DataStream* b = OpenDataFile("maps/b.zma");
  DataStream* c = OpenDataFile("maps/c.zma");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(b, shared);
  EXPECT_EQ(b->GetPosition(), 0u);
  EXPECT_EQ(b->GetLength(), kLargeMemberSize);
  EXPECT_EQ(b->GetEntrySize(), kLargeMemberSize);
  EXPECT_EQ(b->GetLastPathPart(), "maps/b.zma");
  // Interleaved reads of two large members each see their own bytes.
  EXPECT_EQ(b->ReadByte(), 'F');
  EXPECT_EQ(c->ReadByte(), 'o');
  EXPECT_EQ(b->ReadByte(), 'L');
  b->SetPosition(kLargeMemberSize - 1);
  EXPECT_EQ(b->ReadByte(), 'Z');
  EXPECT_TRUE(b->AtEnd());
  // Reads are all or nothing and end at the member's end, not the archive's.
  b->SetPosition(kLargeMemberSize - 2);
  // Two bytes are left and four are wanted, so the result is 0, not a partly filled number. The
  // next member's bytes follow in the archive, but the view must not reach them.
  EXPECT_EQ(b->ReadInt32(), 0u);
  EXPECT_EQ(b->GetError(), kPlatErrEndOfFile);
  // The failed read leaves its error on the view; the shared stream, which serves other members,
  // stays free of it.
  EXPECT_EQ(shared->GetError(), 0);
  // Given back in the order they were opened, the shared stream still ends
  // where it was before the first.
  CloseDataFile(b);
  CloseDataFile(c);
  EXPECT_EQ(shared->GetPosition(), 6u);
}

TEST_F(DataArchiveTest, FolderWalkIsInNameOrderAndCanStop) {
  SetScenarioArchive(ArchiveOf(
      BuildArchive({{"items", {{"b.x", "B"}, {"a.x", "A"}, {"c.x", "C"}, {"z", ""}}}, {"other", {{"o", "O"}}}})
          .bytes));
  std::vector<std::string> seen;
  int items = 0;
  ForEachDataFile("Items/", [&](DataStream& s) { seen.push_back(s.GetLastPathPart() + "=" + ReadAll(s)); },
                  [&]() { return ++items == 3 ? 1 : 0; });
  EXPECT_EQ(seen, (std::vector<std::string>{"items/a.x=A", "items/b.x=B", "items/c.x=C"}));
  seen.clear();
  // An unknown folder and an empty path both visit nothing and are not errors; an empty path does
  // not mean the root folder.
  ForEachDataFile("missing/", [&](DataStream& s) { seen.push_back(s.GetLastPathPart()); });
  ForEachDataFile("", [&](DataStream& s) { seen.push_back(s.GetLastPathPart()); });
  EXPECT_TRUE(seen.empty());
}

// The walk reads every member into one scratch block, grown for a large
// member and kept; each stream holds exactly its member's bytes.
TEST_F(DataArchiveTest, FolderWalkReusesOneScratchBlock) {
  // Larger than the 256000-byte block seen at the first member, so this member forces the block to
  // grow.
  std::string big(300000, 'b');
  big.back() = 'B';
  SetScenarioArchive(ArchiveOf(
      BuildArchive({{"items", {{"a", "abc"}, {"empty", ""}, {"big", big}, {"z", "zz"}}}}).bytes));
  struct Seen {
    std::string name;
    uint32_t length;
    std::string bytes;
    size_t blockSize;
    int32_t errorAfterOneMore;
  };
  std::vector<Seen> seen;
  ForEachDataFile("items/", [&](DataStream& s) {
    // Braced initialisers run from left to right, so the length is taken before ReadAll moves to
    // the end of the stream.
    Seen one{s.GetLastPathPart(), s.GetLength(), ReadAll(s), s.GetBlock() ? s.GetBlock()->GetSize() : 0, 0};
    // ReadAll has used up the member, so one more read must fail, even though the block behind the
    // stream is far larger than a small member.
    s.ReadByte();
    one.errorAfterOneMore = s.GetError();
    // The last four bytes are enough to show that the large member was read to its end: "bbbB".
    if (one.bytes.size() > 4) one.bytes = one.bytes.substr(one.bytes.size() - 4);
    seen.push_back(one);
  });
  ASSERT_EQ(seen.size(), 4u);
  // In name order the block is 256000 bytes for "a", grows to 300000 for "big" and keeps that size
  // for "empty" and "z".
  const Seen expected[] = {{"items/a", 3, "abc", 256000, kStreamEndOfData},
                           {"items/big", 300000, "bbbB", 300000, kStreamEndOfData},
                           {"items/empty", 0, "", 300000, kStreamEndOfData},
                           {"items/z", 2, "zz", 300000, kStreamEndOfData}};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].name, expected[i].name);
    EXPECT_EQ(seen[i].length, expected[i].length) << expected[i].name;
    EXPECT_EQ(seen[i].bytes, expected[i].bytes) << expected[i].name;
    EXPECT_EQ(seen[i].blockSize, expected[i].blockSize) << expected[i].name;
    EXPECT_EQ(seen[i].errorAfterOneMore, expected[i].errorAfterOneMore) << expected[i].name;
  }
}

// The walk's scratch grows to a member's size only up to the cap: a larger
// member is passed over like one that cannot be read, and the walk goes on.
TEST_F(DataArchiveTest, AWalkPassesOverAMemberAboveTheCap) {
  // One byte above the cap, the smallest size that is passed over. Widening to size_t first keeps
  // the + 1 from overflowing a narrower type.
  std::string huge(size_t{kMaxDataFileBytes} + 1, 'h');
  SetScenarioArchive(ArchiveOf(BuildArchive({{"items", {{"a", "abc"}, {"huge", std::move(huge)}, {"z", "zz"}}}}).bytes));
  std::vector<std::string> seen;
  ForEachDataFile("items/", [&](DataStream& s) { seen.push_back(s.GetLastPathPart() + "=" + ReadAll(s)); });
  EXPECT_EQ(seen, (std::vector<std::string>{"items/a=abc", "items/z=zz"}));
}

TEST_F(DataArchiveTest, PictureNamesFallBackThroughExtensions) {
  auto archive = ArchiveOf(BuildArchive({{"pictures",
                                          {{"door.gif", "g"},
                                           {"wall.png", "p"},
                                           {"gate.pct", "c"},
                                           {"gate.jpg", "j"},
                                           {"tree.bmp", "b"},
                                           {"sky.jpeg", "x"},
                                           {"sky.jpng", "y"}}}})
                               .bytes);
  // An exact name wins, as "gate.pct" shows, while "gate.zzz" falls back to .jpg and not to the
  // .pct beside it. The last three characters are what gets replaced: "sky.jxyz" becomes
  // "sky.jpng", keeping its j. The name found keeps the request's capitals, and a one-letter
  // request finds nothing.
  const struct {
    const char* request;
    const char* found;
  } rows[] = {
      {"Pictures/door", "Pictures/door.gif"},     {"Pictures/wall", "Pictures/wall.png"},
      {"pictures/gate.pct", "pictures/gate.pct"}, {"pictures/gate.zzz", "pictures/gate.jpg"},
      {"pictures/tree.png", "pictures/tree.bmp"}, {"pictures/sky.jpeg", "pictures/sky.jpeg"},
      {"pictures/sky.jxyz", "pictures/sky.jpng"}, {"pictures/none", ""},
      {"a", ""},
  };
  for (const auto& r : rows) {
    std::string found;
    const ArchiveMember* m = archive->FindPicture(r.request, &found);
    // A miss counts as an empty string, whatever FindPicture left in found.
    EXPECT_EQ(m != nullptr ? found : std::string(), r.found) << r.request;
  }
}

TEST_F(DataArchiveTest, PicturesDecodeFromMembers) {
  // The same builder makes the bytes of "door.bmp", "gate.gif" and the plugin's "gate.pct", so
  // decoding must go by content, not by extension. The widths 2, 1 and 5 show which picture was
  // loaded.
  SetScenarioArchive(ArchiveOf(BuildArchive({{"pictures",
                                              {{"door.bmp", kqtest::BuildBitmapPicture(2, 3, 255, 0, 0)},
                                               {"bad.png", "not a picture"},
                                               {"gate.gif", kqtest::BuildBitmapPicture(1, 1, 0, 0, 255)}}}})
                                   .bytes));
  MountPluginArchive(
      ArchiveOf(BuildArchive({{"pictures", {{"gate.pct", kqtest::BuildBitmapPicture(5, 1, 0, 255, 0)}}}}).bytes));
  // A value that is neither success nor -1 shows that the call really writes the status.
  int status = 99;
  std::unique_ptr<PixelBuffer> door(LoadDataPicture("Pictures/door", &status));
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(door->width, 2);
  EXPECT_EQ(door->GetHeight(), 3);

  std::unique_ptr<PixelBuffer> bad(LoadDataPicture("Pictures/bad.png", &status));
  EXPECT_EQ(bad, nullptr);
  EXPECT_NE(status, 0);
  EXPECT_EQ(LoadDataPicture("Pictures/none", &status), nullptr);
  // -1 stands for a picture that was not found; one that is found but cannot be decoded only has
  // to give a nonzero status.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(LoadDataPicture(""), nullptr);

  // The scenario's gate.gif is found through the extension fallback; with
  // plugins on, the name is looked up in the plugin first at each step, so the
  // scenario's .gif (the second candidate) comes before the plugin's .pct.
  gPluginsOn = true;
  std::unique_ptr<PixelBuffer> gate(LoadDataPicture("Pictures/gate"));
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->width, 1);
  std::unique_ptr<PixelBuffer> gatePct(LoadDataPicture("Pictures/gate.pct"));
  ASSERT_NE(gatePct, nullptr);
  EXPECT_EQ(gatePct->width, 5);
  // The failed decode of "bad.png" must leave no error on the stream that the other members are
  // read through.
  EXPECT_EQ(GetScenarioArchive()->GetStream()->GetError(), 0);
}

// Damaged directories are refused or trimmed, never read past their data.
TEST_F(DataArchiveTest, DamagedArchives) {
  const std::vector<FolderSpec> folders = {{"items", {{"sword", "SWORD"}, {"shield", "SHIELD"}}},
                                        {"maps", {{"town", "TOWN"}}}};
  // Each row damages one field of a fresh archive and lists what must still be found. In entryAt
  // and folderAt the first index is the folder, 0 for items and 1 for maps.
  struct Row {
    const char* what;
    std::function<void(kqtest::BuiltArchive&)> damage;
    std::vector<std::string> found;  // of items/sword, items/shield, maps/town
  };
  // Far beyond the few names this archive holds.
  const uint16_t kBadIndex = 999;
  const Row rows[] = {
      {"intact", [](auto&) {}, {"items/sword", "items/shield", "maps/town"}},
      {"name count above 32767", [](auto& a) { a.PutU16(a.nameCountAt, 0x8001); }, {}},
      {"name count beyond the data", [](auto& a) { a.PutU16(a.nameCountAt, 30000); }, {}},
      {"folder count above 32767", [](auto& a) { a.PutU16(a.folderCountAt, 0xFFFF); }, {}},
      {"folder count beyond the data", [](auto& a) { a.PutU16(a.folderCountAt, 20000); }, {}},
      {"member count above 32767", [](auto& a) { a.PutU16(a.folderAt[1] + 2, 0x8000); }, {}},
      {"member count beyond the data", [](auto& a) { a.PutU16(a.folderAt[1] + 2, 3000); },
       {"items/sword", "items/shield"}},
      {"bad folder name index", [=](auto& a) { a.PutU16(a.folderAt[0], kBadIndex); }, {"maps/town"}},
      {"bad member name index", [=](auto& a) { a.PutU16(a.entryAt[0][0], kBadIndex); },
       {"items/shield", "maps/town"}},
      {"member offset past the end", [](auto& a) { a.PutU32(a.entryAt[0][1] + 2, 0x00FFFFFF); },
       {"items/sword", "maps/town"}},
      {"member offset wrapping 32 bits", [](auto& a) { a.PutU32(a.entryAt[0][1] + 2, 0x40000001); },
       {"items/sword", "maps/town"}},
      {"member size past the end", [](auto& a) { a.PutU32(a.entryAt[1][0] + 6, 5); },
       {"items/sword", "items/shield"}},
      {"member size huge", [](auto& a) { a.PutU32(a.entryAt[1][0] + 6, 0xFFFFFFF0); },
       {"items/sword", "items/shield"}},
      {"cut inside the second folder's entries", [](auto& a) { a.bytes.resize(a.entryAt[1][0] + 5); }, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto built = BuildArchive(folders);
    r.damage(built);
    auto archive = ArchiveOf(built.bytes);
    std::vector<std::string> found;
    for (const char* path : {"items/sword", "items/shield", "maps/town"}) {
      if (archive->FindEntry(path) != nullptr) found.push_back(path);
    }
    EXPECT_EQ(found, r.found);
  }
}

// A directory longer than the first read of a file is read whole; one cut
// inside it keeps only what lies before the cut.
TEST_F(DataArchiveTest, LongDirectories) {
  FolderSpec folder{"items", {}};
  // Each member needs at least 26 bytes of name and 10 of record, so 6000 of them take over 216000
  // bytes, well past the 128 * 1024 checked below.
  for (int i = 0; i < 6000; ++i) folder.members.push_back({"member-with-a-long-name-" + std::to_string(i), "x"});
  auto built = BuildArchive({{"first", {{"a", "A"}}}, folder});
  ASSERT_GT(built.directoryEnd, 128u * 1024);
  kqtest::TempDir dir;
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("Data001.dat"), built.bytes));
  // Opened by path, so the directory is read from a real file, unlike the in-memory archives of
  // the other tests.
  DataArchive whole(dir.Join("Data001.dat"));
  EXPECT_NE(whole.FindEntry("items/member-with-a-long-name-5999"), nullptr);
  EXPECT_NE(whole.FindEntry("first/a"), nullptr);

  // Cuts just before record 5000 of the second folder. That folder promises 6000 members, so it is
  // dropped whole, member 0 included, and just "first" stays listed.
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("cut.dat"), built.bytes.substr(0, built.entryAt[1][5000])));
  DataArchive cut(dir.Join("cut.dat"));
  EXPECT_EQ(cut.FindEntry("items/member-with-a-long-name-0"), nullptr);
  EXPECT_EQ(cut.GetFolders().size(), 1u);
}

// Every truncation of an archive mounts without a crash; a member is found
// only when its whole data is present.
TEST_F(DataArchiveTest, EveryTruncation) {
  const auto built = BuildArchive({{"items", {{"sword", "SWORD"}, {"shield", "SHIELD"}}}, {"maps", {{"t", "T"}}}});
  // Starts with an empty stream and ends one byte short of the full archive.
  for (size_t n = 0; n < built.bytes.size(); ++n) {
    auto archive = ArchiveOf(built.bytes.substr(0, n));
    for (const ArchiveFolder& folder : archive->GetFolders()) {
      for (const auto& [name, member] : folder.members) {
        // Checks every member still listed, not chosen paths, so a member kept with data past the
        // cut fails at the length n that let it through.
        EXPECT_LE(member.ByteOffset() + member.size, n) << n << " " << name;
      }
    }
  }
}

}  // namespace
