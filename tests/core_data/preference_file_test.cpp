/*
 * Exercises a per-title settings file, from the choice of its folder and name to the reading and
 * replacing of its bytes. The fixture redirects the environment variables that decide the folder,
 * so each test works in its own temporary directory and the caller's settings stay untouched.
 * Values are set in memory, saved by Write and loaded by Read into a separate object, which shows
 * what really reached the disk. Other tests feed in damaged bytes, block the write, or take the
 * folder away.
 */
#include "core/data/preference_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/files/plat_files.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"

namespace {

using kqtest::BuildPreferenceBytes;
using kqtest::ReadFileBytes;
using kqtest::WriteFileBytes;

// Points the configuration folder at a temporary one for the test.
class PreferenceFileTest : public ::testing::Test {
 protected:
  // Both variables are saved before either is changed, and the redirection is in place before a
  // test creates its first PreferenceFile.
  void SetUp() override {
    ASSERT_EQ(PlatInitFiles(), 0);
    Save("XDG_CONFIG_HOME", savedXdg_);
    Save("HOME", savedHome_);
    setenv("XDG_CONFIG_HOME", dir_.Join("config").c_str(), 1);
  }
  void TearDown() override {
    Restore("XDG_CONFIG_HOME", savedXdg_);
    Restore("HOME", savedHome_);
  }
  // The slot stays empty for an unset variable, so Restore can tell unset from set to an empty
  // string. The text is copied because a later setenv may invalidate the pointer from getenv.
  static void Save(const char* name, std::optional<std::string>& slot) {
    const char* v = std::getenv(name);
    if (v != nullptr) slot = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::string Folder() const { return dir_.Join("config") + "/kq/"; }

  kqtest::TempDir dir_;
  std::optional<std::string> savedXdg_, savedHome_;
};

TEST_F(PreferenceFileTest, FileNamesAreOneSafeComponent) {
  // Separators, colons and zero bytes become underscores, as do leading dots, while later dots
  // stay: "../../etc/x" gives "___.._etc_x.ini". The suffix is left out only if the title already
  // ends in lower-case ".ini". The explicit length 3 keeps the zero byte in "a\0b".
  const struct {
    std::string title;
    const char* name;
  } rows[] = {
      {"My Game", "My Game.ini"},   {"x.ini", "x.ini"},          {"X.INI", "X.INI.ini"},
      {"", "_.ini"},                {"a/b", "a_b.ini"},          {"..\\evil", "___evil.ini"},
      {".hidden", "_hidden.ini"},   {std::string("a\0b", 3), "a_b.ini"}, {"../../etc/x", "___.._etc_x.ini"},
      {"Quest: Return", "Quest_ Return.ini"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(PreferenceFileName(r.title), r.name) << r.title;
  }
  PreferenceFile prefs("Quest");
  EXPECT_EQ(prefs.GetFolder(), Folder());
  EXPECT_EQ(prefs.GetFileName(), "Quest.ini");

  // Titles the file layer would refuse or read differently still save and
  // read back.
  for (const char* title : {"Quest: Return", "C:\\Games", "100%25 Fun"}) {
    SCOPED_TRACE(title);
    PreferenceFile written(title);
    written.SetValue("1", "fullscreen");
    ASSERT_TRUE(written.Write());
    // A second object starts without the value, so finding it proves that both objects resolved
    // the title to the same file.
    PreferenceFile read(title);
    read.Read();
    EXPECT_EQ(read.GetValue("fullscreen"), "1");
  }
}

TEST_F(PreferenceFileTest, RoundTripInKeyOrder) {
  PreferenceFile prefs("Quest");
  prefs.Read();  // a missing folder reads like a missing file
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  EXPECT_FALSE(prefs.HasKey("b"));
  EXPECT_EQ(prefs.GetValue("b"), "");
  // SetValue takes the value first and the key second. Setting "b" before "a" shows that the file
  // is ordered by key, not by insertion.
  prefs.SetValue("2", "b");
  prefs.SetValue("1", "a");
  // A value's length is stored in one byte, so only the first 255 of these 300 characters are
  // kept.
  prefs.SetValue(std::string(300, 'v'), "long");
  ASSERT_TRUE(prefs.Write());

  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  // Write creates the folder for its owner alone; the mask drops the file type bits from the mode.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFileBytes(Folder() + "Quest.ini"),
            BuildPreferenceBytes({{"a", "1"}, {"b", "2"}, {"long", std::string(255, 'v')}}));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "Quest.ini.tmp"));

  PreferenceFile again("Quest");
  again.Read();
  EXPECT_EQ(again.GetValue("a"), "1");
  EXPECT_EQ(again.GetValue("long"), std::string(255, 'v'));

  // A later write replaces the file.
  again.SetValue("3", "b");
  ASSERT_TRUE(again.Write());
  EXPECT_EQ(ReadFileBytes(Folder() + "Quest.ini"),
            BuildPreferenceBytes({{"a", "1"}, {"b", "3"}, {"long", std::string(255, 'v')}}));
}

TEST_F(PreferenceFileTest, ReadsRecordsLeniently) {
  // A record is a length byte, the key, a separator, a length byte, the value and a terminator.
  // "fullscreen" has 10 letters, so its separator is at index 1 + 10.
  const std::string good = BuildPreferenceBytes({{"fullscreen", "1"}, {"music_volume", "80"}, {"fullscreen", "0"}});
  std::string odd = good;
  odd[1 + 10] = '#';      // any separator byte is accepted
  odd[good.size() - 1] = '\n';  // and any terminator
  // The last record ends in four bytes: separator, length, "0" and terminator. Cutting 1, 2 or 4
  // bytes leaves it incomplete, so it is dropped and the first record's "1" stands. The appended
  // record claims 9 value bytes but has 2, so "k" is never stored.
  const struct {
    const char* what;
    std::string bytes;
    const char* fullscreen;
    const char* volume;
  } rows[] = {
      {"later record wins", good, "0", "80"},
      {"odd separators", odd, "0", "80"},
      {"truncated in the last value", good.substr(0, good.size() - 2), "1", "80"},
      {"truncated after the last key", good.substr(0, good.size() - 4), "1", "80"},
      {"truncated terminator", good.substr(0, good.size() - 1), "1", "80"},
      {"value length past the end", good + std::string("\x01k=\x09xy", 6), "0", "80"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(WriteFileBytes(Folder() + "Quest.ini", r.bytes));
    PreferenceFile prefs("Quest");
    // Read replaces what is in memory instead of merging with it, so this key must vanish.
    prefs.SetValue("stale", "x");
    prefs.Read();
    EXPECT_FALSE(prefs.HasKey("x"));
    EXPECT_EQ(prefs.GetValue("fullscreen"), r.fullscreen);
    EXPECT_EQ(prefs.GetValue("music_volume"), r.volume);
    EXPECT_FALSE(prefs.HasKey("k"));
  }
}

TEST_F(PreferenceFileTest, AFailedWriteKeepsTheOldFile) {
  const std::string old = BuildPreferenceBytes({{"fullscreen", "1"}});
  ASSERT_TRUE(WriteFileBytes(Folder() + "Quest.ini", old));
  // The temporary file cannot be made where a folder of its name stands.
  std::filesystem::create_directories(Folder() + "Quest.ini.tmp/inside");
  PreferenceFile prefs("Quest");
  prefs.Read();
  prefs.SetValue("0", "fullscreen");
  // Write builds the new contents in the temporary file first, so failing there leaves the real
  // file untouched. The blocking folder is not empty, so it cannot be removed like an empty one.
  EXPECT_FALSE(prefs.Write());
  EXPECT_EQ(ReadFileBytes(Folder() + "Quest.ini"), old);
}

TEST_F(PreferenceFileTest, WithoutAConfigurationFolderNothingHappens) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  PreferenceFile prefs("Quest");
  EXPECT_EQ(prefs.GetFolder(), "");
  prefs.SetValue("1", "fullscreen");
  // With no folder to save to, SetValue drops the value, even in memory.
  EXPECT_FALSE(prefs.HasKey("fullscreen"));
  EXPECT_FALSE(prefs.Write());
  prefs.Read();
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", dir_.path().c_str(), 1);
  EXPECT_EQ(PreferenceFile("Quest").GetFolder(), dir_.path() + "/.config/kq/");
}

}  // namespace
