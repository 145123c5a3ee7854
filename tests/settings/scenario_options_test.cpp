// The scenario options file and the settings it fills.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/hot_keys.h"
#include "core/app/menus_custom_list.h"
#include "core/app/scenario_options.h"
#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/preference_file.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/media/music.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_trace.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/settings/settings_env.h"

namespace kqtest {
namespace {

// The settings these tests look at are global and outlive a single read. The fixture resets them
// only before and after a whole test, so a loop that reads one file after another has to reset
// them itself for each row.
class ScenarioOptionsTest : public SettingsTest {
 protected:
  // Encodes the spec and hands the bytes to the reader through a memory stream, so no scenario
  // file is written. The result is the reader's own verdict. Nothing is reset here: what an
  // earlier read left in the settings is still there when the next one starts.
  bool ReadSpec(const ConfigSpec& spec) {
    auto stream = MemoryStreamOf(BuildConfigBytes(spec));
    return ReadOptionsFrom(*stream);
  }
};

// Modes 0, 1 and 2 are stored as given and other numbers become 1. Under the lock the mode stays 1
// even for the valid requests 2 and 0, which is why each row sets the lock before the mode.
TEST_F(ScenarioOptionsTest, ScreenModeSetterKeepsTheLockAndKnownModes) {
  struct Row {
    bool locked;
    int32_t mode;
    int32_t expected;
  };
  const Row rows[] = {
      {false, 0, 0}, {false, 1, 1}, {false, 2, 2}, {false, 3, 1}, {false, -1, 1}, {true, 2, 1}, {true, 0, 1},
  };
  for (const Row& row : rows) {
    ResetSettings();
    SetScreenModeLocked(row.locked);
    SetScreenMode(row.mode);
    EXPECT_EQ(GetScreenMode(), row.expected) << "mode " << row.mode << " locked " << row.locked;
  }
  // The valid kinds run from 0 to 14, so 15 is the first index past the end. Setting an index out
  // of range must change nothing, and asking for one must answer false.
  SetPluginKindEnabled(15, true);
  SetPluginKindEnabled(-1, true);
  EXPECT_FALSE(GetPluginKindEnabled(15));
  EXPECT_FALSE(GetPluginKindEnabled(-1));
  // The text starts as "x" so that the empty result proves the getter overwrote it instead of
  // leaving it alone.
  std::string name = "x";
  GetDefaultPlayerName(name);
  EXPECT_EQ(name, "");
}

TEST_F(ScenarioOptionsTest, FieldsReachTheSettings) {
  ConfigSpec spec;
  spec.title = "The Quest::quest-42";
  spec.askName = 0;
  // A 2 here counts as yes: the question flags are on for a value other than zero, unlike the
  // plugins byte, where only 1 turns them on.
  spec.askRace = 2;
  spec.askClass = 0;
  spec.showCreation = 0;
  spec.fades = 1;
  spec.screenMode = 0;
  spec.width = 800;
  spec.height = 600;
  spec.menuBar = 0;
  spec.defaultPlayerPicture = "Hero";
  spec.moneyItemName = "Crowns";
  // The two reserved texts have no setting to land in. They are filled so that the reader has to
  // step over real characters; if it did not, the fields behind them would be read from the wrong
  // place.
  spec.reservedText = "ignored";
  spec.reservedShifted = "also ignored";
  ASSERT_TRUE(ReadSpec(spec));
  EXPECT_EQ(GetGameTitle(), "The Quest");
  EXPECT_EQ(GetScenarioId(), "quest-42");
  EXPECT_FALSE(GetAskPlayerName());
  EXPECT_TRUE(GetAskPlayerRace());
  EXPECT_FALSE(GetAskPlayerClass());
  EXPECT_FALSE(GetShowCharacterCreation());
  EXPECT_TRUE(GetFadesEnabled());
  EXPECT_EQ(GetScreenMode(), 0);
  EXPECT_EQ(GetScreenWidth(), 800);
  EXPECT_EQ(GetScreenHeight(), 600);
  EXPECT_FALSE(GetShowMenuBar());
  EXPECT_EQ(GetDefaultPlayerPictureName(), "Hero");
  EXPECT_EQ(GetMoneyItemName(), "Crowns");
  EXPECT_EQ(GetColorDepth(), 32);
  ASSERT_NE(gPreferences, nullptr);
  // The preference file is named after the title part alone. "The Quest::quest-42" gives the file
  // of "The Quest", so the scenario id has no influence on which preferences are opened.
  EXPECT_EQ(gPreferences->GetFileName(), PreferenceFileName("The Quest"));
  ASSERT_NE(GetGlobalHotKeyList(), nullptr);
  ASSERT_NE(gInterfaceLayouts, nullptr);
}

// Every row starts from a default spec, changes it, reads it and checks the result. Many checks
// end with the money item name because it is the last field of the file: if a field before it were
// read with the wrong length, "Gold" would not come out.
TEST_F(ScenarioOptionsTest, OneFieldAtATime) {
  struct Row {
    const char* what;
    std::function<void(ConfigSpec&)> change;
    // Returns nothing because the ASSERT macros need a void function. A failing ASSERT leaves only
    // this check, and the loop goes on with the next row.
    std::function<void()> check;
  };
  const Row rows[] = {
      {"title without separator", [](ConfigSpec& s) { s.title = "Plain Title"; },
       [] {
         EXPECT_EQ(GetGameTitle(), "Plain Title");
         EXPECT_EQ(GetScenarioId(), "");
       }},
      {"title with two separators", [](ConfigSpec& s) { s.title = "A::B::C"; },
       [] {
         // The title is split at both separators and the third part is dropped: "A::B::C" gives
         // title "A" and id "B", not "B::C".
         EXPECT_EQ(GetGameTitle(), "A");
         EXPECT_EQ(GetScenarioId(), "B");
       }},
      {"plugins on, kind byte 2 counts",
       [](ConfigSpec& s) {
         s.pluginsEnabled = 1;
         s.skipPluginChoice = 1;
         // A kind byte is on for a value other than zero, so 2 works here. Kind 14 is the last one
         // and guards the upper end of the list.
         s.pluginKinds[5] = 2;
         s.pluginKinds[14] = 1;
       },
       [] {
         EXPECT_TRUE(GetPluginsEnabled());
         EXPECT_TRUE(GetSkipPluginChoice());
         EXPECT_TRUE(GetPluginKindEnabled(5));
         EXPECT_TRUE(GetPluginKindEnabled(14));
         EXPECT_FALSE(GetPluginKindEnabled(0));
       }},
      {"plugins byte 2 is off and the kinds are skipped",
       [](ConfigSpec& s) {
         // Only 1 switches the plugins on or skips the choice. With the plugins off, the fifteen
         // kind bytes must not reach the settings although all of them are 1, yet the reader still
         // has to arrive at the right place for the later fields.
         s.pluginsEnabled = 2;
         s.skipPluginChoice = 2;
         s.pluginKinds = std::vector<uint8_t>(15, 1);
       },
       [] {
         EXPECT_FALSE(GetPluginsEnabled());
         EXPECT_FALSE(GetSkipPluginChoice());
         for (int32_t i = 0; i < kPluginKindCount; ++i) EXPECT_FALSE(GetPluginKindEnabled(i));
         EXPECT_EQ(GetMoneyItemName(), "Gold");
       }},
      {"depth code 0", [](ConfigSpec& s) { s.depthCode = 0; }, [] { EXPECT_EQ(GetColorDepth(), 8); }},
      {"depth code 1", [](ConfigSpec& s) { s.depthCode = 1; }, [] { EXPECT_EQ(GetColorDepth(), 16); }},
      {"depth code 3", [](ConfigSpec& s) { s.depthCode = 3; }, [] { EXPECT_EQ(GetColorDepth(), 8); }},
      {"screen mode 2", [](ConfigSpec& s) { s.screenMode = 2; }, [] { EXPECT_EQ(GetScreenMode(), 2); }},
      {"screen mode 9 means windowed", [](ConfigSpec& s) { s.screenMode = 9; },
       [] { EXPECT_EQ(GetScreenMode(), 1); }},
      {"largest screen", [](ConfigSpec& s) { s.width = 8192, s.height = 8192; },
       [] { EXPECT_EQ(GetScreenWidth(), 8192); }},
      {"four menu lists: the fourth is dropped",
       [](ConfigSpec& s) {
         // The default spec has three lists, so this makes a fourth, for which there is no menu.
         // Its contents must still be consumed, since the default picture, depth code and money
         // name follow the lists; the last two are checked for that reason.
         s.menus.push_back(MenuListSpec{"Extra", {{"Surplus", "Ev"}}});
         s.menus[1].entries = {{"Load/l", "LoadEvent"}};
       },
       [] {
         ASSERT_NE(GetCustomMenuList(kCustomMenuFile), nullptr);
         EXPECT_EQ(GetCustomMenuList(kCustomMenuFile)->GetEntryName(0), "Load/l");
         EXPECT_EQ(GetCustomMenuList(kCustomMenuGame)->GetEntryCount(), 0);
         EXPECT_EQ(GetMoneyItemName(), "Gold");
         EXPECT_EQ(GetColorDepth(), 32);
       }},
      {"negative menu count means none",
       [](ConfigSpec& s) {
         s.menus.clear();
         // Writes the count given below instead of the real number of lists. With -2 the reader
         // must go straight on to the default picture, which then follows the count directly.
         s.overrideMenuCount = true;
         s.menuCount = -2;
       },
       [] {
         EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp), nullptr);
         EXPECT_EQ(GetMoneyItemName(), "Gold");
       }},
      {"embedded records",
       [](ConfigSpec& s) {
         s.globals = {"Quest", "Door"};
         s.hotKeys = {{"m", 0, "MapEvent"}};
         s.layouts[17].picture = "Frame";
       },
       [] {
         EXPECT_EQ(GetGlobalVariableCount(), 2u);
         EXPECT_TRUE(GlobalVariableExists("Door"));
         ASSERT_NE(GetGlobalHotKeyList()->GetEntry(0), nullptr);
         EXPECT_EQ(GetGlobalHotKeyList()->GetEntry(0)->key, "m");
         EXPECT_EQ(GetGlobalHotKeyList()->GetEntry(0)->event, nullptr);  // no such event file
         EXPECT_EQ(GetInterfaceLayout(17)->GetPictureName(), "Frame");
         EXPECT_EQ(GetMoneyItemName(), "Gold");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both resets are needed for rows that expect something to be absent. The negative menu count
    // expects no Help list, for example, and runs right after a row that has read menu lists.
    ResetSettings();
    FreeOptions();
    ConfigSpec spec;
    row.change(spec);
    ASSERT_TRUE(ReadSpec(spec));
    row.check();
  }
}

// A refused file must also leave the screen size as the reset set it, 640 by 480, so that no
// half-accepted size is left behind for a window to use.
TEST_F(ScenarioOptionsTest, DamagedFilesAreRefused) {
  struct Row {
    const char* what;
    std::function<void(ConfigSpec&)> change;
  };
  // Each side may be at most 16384 and the product at most 67,108,864 pixels. 8192 by 8192,
  // accepted in OneFieldAtATime, hits that product exactly, while 16384 by 4097 makes 67,125,248
  // and is refused although each side taken alone could pass or is far below its limit.
  const Row rows[] = {
      {"version 5", [](ConfigSpec& s) { s.version = 5; }},
      {"version 7", [](ConfigSpec& s) { s.version = 7; }},
      {"width 0", [](ConfigSpec& s) { s.width = 0; }},
      {"negative width", [](ConfigSpec& s) { s.width = -640; }},
      {"height 0", [](ConfigSpec& s) { s.height = 0; }},
      {"width above 16384", [](ConfigSpec& s) { s.width = 16385; }},
      {"more than 64 Mpixels", [](ConfigSpec& s) { s.width = 16384, s.height = 4097; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetSettings();
    ConfigSpec spec;
    row.change(spec);
    EXPECT_FALSE(ReadSpec(spec));
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 480);
  }
}

TEST_F(ScenarioOptionsTest, LockedModeSurvivesTheFile) {
  // The lock has to be in place before the read. The file is still accepted and its mode 2 is
  // dropped, so a locked mode is no reason to refuse a scenario.
  SetScreenModeLocked(true);
  ConfigSpec spec;
  spec.screenMode = 2;
  ASSERT_TRUE(ReadSpec(spec));
  EXPECT_EQ(GetScreenMode(), 1);
}

TEST_F(ScenarioOptionsTest, TruncatedFilesNeverCrashAndLoseTheScreenSize) {
  ConfigSpec spec;
  // The records of variable length are filled so that some cuts fall inside their texts and
  // numbers and not just between fields.
  spec.globals = {"One"};
  spec.hotKeys = {{"k", 1, "Key"}};
  spec.menus[0].entries = {{"Help me", "HelpEvent"}};
  spec.layouts[3].areas = {{"Area", 1, 2, 3, 4}};
  const std::string bytes = BuildConfigBytes(spec);
  // A file cut before the end of the height field has no usable screen size;
  // one cut after it reads zeros and empty texts for the rest.
  const std::string menus = BuildMenuListRecord(spec.menus[0]) + BuildMenuListRecord(spec.menus[1]) +
                            BuildMenuListRecord(spec.menus[2]);
  // Adds up what follows the height: the menu lists, the menu bar flag and the list count with 2
  // bytes each, the picture name with its length byte, the depth code and the money name. By the
  // same sum the hand-written file has 8 + 2 + 2 + 3 + 2 + 2 = 19 bytes there, and 101 - 19 = 82
  // is its kHandSizeEnd. A new field after the height has to be added here too.
  const size_t tail = menus.size() + 2 + 2 + (1 + spec.defaultPlayerPicture.size()) + 2 +
                      (1 + spec.moneyItemName.size());
  const size_t sizeEnd = bytes.size() - tail;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ResetSettings();
    auto stream = MemoryStreamOf(std::string_view(bytes).substr(0, cut));
    const bool ok = ReadOptionsFrom(*stream);
    EXPECT_EQ(ok, cut >= sizeEnd) << "cut at " << cut;
  }
}

TEST_F(ScenarioOptionsTest, MusicVolumePreferenceIsKeptInRange) {
  struct Row {
    const char* stored;  // null: no record
    int32_t expected;
  };
  // A missing record gives -1, meaning no preference. Numbers are pulled into 0 to 100, so "150"
  // becomes 100 and "-5" becomes 0, and a text that is no number counts as 0.
  const Row rows[] = {{nullptr, -1}, {"50", 50}, {"150", 100}, {"-5", 0}, {"loud", 0}};
  for (const Row& row : rows) {
    ResetSettings();
    // Starts at 100 so that the row without a record can show the volume was left alone.
    gMusicVolume = 100;
    std::vector<std::pair<std::string, std::string>> records = {{"fullscreen", "1"}};
    if (row.stored != nullptr) records.emplace_back("music_volume", row.stored);
    // The file has to exist before the options are read, because the reader opens the preferences
    // as soon as it knows the title. The unrelated "fullscreen" record is there to show that
    // reading the volume does not disturb the others.
    ASSERT_TRUE(WriteFileBytes(PreferencePath("Sample"), BuildPreferenceBytes(records)));
    ASSERT_TRUE(ReadSpec(ConfigSpec{}));
    EXPECT_EQ(GetPreferredMusicVolume(), row.expected) << (row.stored ? row.stored : "none");
    // The music takes the stored volume as it starts.
    EXPECT_EQ(gMusicVolume, row.expected < 0 ? 100 : row.expected);
    EXPECT_EQ(gPreferences->GetValue("fullscreen"), "1");
  }
}

// Written byte by byte from the file's layout, independent of the builder.
std::string HandWrittenBytes() {
  // The braces build the string from single characters, so the zero bytes stay in; a plain literal
  // would end at the first one. Numbers have their high byte first: 0x01, 0x40 is 320. Texts start
  // with a length byte, and in the shifted ones the nth character is moved by n, so the fourth
  // title letter 'b' is stored as 'b' + 4. 0xF0 needs its cast because it does not fit a signed
  // char.
  return std::string{
      0x00, 0x06,                                    // version
      0x05, 'A' + 1, ':' + 2, ':' + 3, 'b' + 4, 'c' + 5,  // "A::bc" shifted up
      0x00, 0x00, 0x00, 0x07,                        // reserved number
      0x01, 'z',                                     // reserved text
      0x01, 0x00,                                    // plugins on, choice shown
      0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // kinds
      0x00, 0x01,                                    // one layout
      0x00, 0x00, 0x02, 'P', 'c',                    // ignored, picture "Pc"
      0x00, 0x01,                                    // one area
      0x02, 0x42, 0x44,                              // "AB" shifted up
      0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00, 0x28,  // top 10, left 20, width 30, height 40
      0x00, 0x01, 0x02, 'G' - 1, 'v' - 2,            // one global "Gv", stored shifted down
      0x00, 0x01, 0x01, 'q', 0x00, 0x01, 0x02, 'E' - 1, 'v' - 2,  // hot key q exact -> "Ev"
      0x00,                                          // reserved shifted text
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,  // name, race, class, creation, fades
      0x00, 0x02, 0x01, 0x40, 0x00, (char)0xF0, 0x00, 0x01,        // mode 2, 320 x 240, menu bar
      0x00, 0x01,                                    // one menu list (Help)
      0x01, 'H', 0x00, 0x01, 0x01, '-' - 1, 0x01, 'S' - 1,  // "H": item "-" running "S"
      0x02, 'p' + 1, 'p' + 2,                        // default picture "pp"
      0x00, 0x01,                                    // depth code 1
      0x01, '$' - 1,                                 // money "$"
  };
}

// Where the fixed-size fields of the hand-written file sit.
constexpr size_t kHandVersionAt = 0, kHandModeAt = 76, kHandWidthAt = 78, kHandHeightAt = 80, kHandSizeEnd = 82;
// Where the title, the default picture and the depth code end.
constexpr size_t kHandTitleEnd = 8, kHandPictureEnd = 97, kHandDepthEnd = 99;

TEST_F(ScenarioOptionsTest, HandWrittenFile) {
  // The entries' events are loaded as the lists are read.
  MountArchive({EventDefsFolder({{"Ev", EventSpec({TraceStep("ran Ev")})}, {"S", EventSpec({TraceStep("ran S")})}})});
  const std::string bytes = HandWrittenBytes();
  auto stream = MemoryStreamOf(bytes);
  ASSERT_TRUE(ReadOptionsFrom(*stream));
  // The reader must stop exactly at the end. A field read too short or too long would show here
  // even if the settings happened to look right.
  EXPECT_EQ(stream->GetPosition(), bytes.size());
  EXPECT_EQ(GetGameTitle(), "A");
  EXPECT_EQ(GetScenarioId(), "bc");
  EXPECT_TRUE(GetPluginsEnabled());
  EXPECT_FALSE(GetSkipPluginChoice());
  EXPECT_TRUE(GetPluginKindEnabled(5));
  EXPECT_FALSE(GetPluginKindEnabled(4));
  // A count of one reads one layout: the fields after it stay in place.
  ASSERT_NE(GetInterfaceLayout(0), nullptr);
  EXPECT_EQ(GetInterfaceLayout(1), nullptr);
  EXPECT_EQ(GetInterfaceLayout(0)->GetPictureName(), "Pc");
  ASSERT_NE(GetInterfaceLayout(0)->GetArea(0), nullptr);
  EXPECT_EQ(GetInterfaceLayout(0)->GetArea(0)->GetName(), "AB");
  // The file stores top before left, so its 10, 20 becomes y 10 and x 20. Swapped fields would
  // give the reverse.
  const IntRect rect = GetInterfaceLayout(0)->GetArea(0)->GetRect();
  EXPECT_EQ(rect.x, 20);
  EXPECT_EQ(rect.y, 10);
  EXPECT_EQ(rect.width, 30);
  EXPECT_EQ(rect.height, 40);
  ASSERT_NE(FindGlobalVariable("Gv"), nullptr);
  const HotKeyEntry* key = GetGlobalHotKeyList()->GetEntry(0);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->key, "q");
  EXPECT_EQ(key->exactCase, 1);
  ASSERT_NE(key->event, nullptr);
  // The first action's parameter tells which event was found: the hot key stores only the name
  // "Ev", and the event behind it comes from the mounted archive.
  EXPECT_EQ(key->event->MainActions().at(0).GetParameter(0), "ran Ev");
  EXPECT_FALSE(GetAskPlayerName());
  EXPECT_TRUE(GetAskPlayerRace());
  EXPECT_FALSE(GetAskPlayerClass());
  EXPECT_TRUE(GetShowCharacterCreation());
  EXPECT_FALSE(GetFadesEnabled());
  EXPECT_EQ(GetScreenMode(), 2);
  EXPECT_EQ(GetScreenWidth(), 320);
  EXPECT_EQ(GetScreenHeight(), 240);
  EXPECT_TRUE(GetShowMenuBar());
  ASSERT_NE(GetCustomMenuList(kCustomMenuHelp), nullptr);
  EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetTitle(), "H");
  EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetEntryName(0), "-");
  ASSERT_NE(GetCustomMenuList(kCustomMenuHelp)->GetEntry(0)->event, nullptr);
  EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetEntry(0)->event->MainActions().at(0).GetParameter(0), "ran S");
  // The first list in the file is Help. With a count of one, the File list is not made at all,
  // which differs from a list that exists with no entries.
  EXPECT_EQ(GetCustomMenuList(kCustomMenuFile), nullptr);
  EXPECT_EQ(GetDefaultPlayerPictureName(), "pp");
  EXPECT_EQ(GetColorDepth(), 16);
  EXPECT_EQ(GetMoneyItemName(), "$");
}

TEST_F(ScenarioOptionsTest, HandWrittenFileCutShortNeedsItsScreenSize) {
  const std::string bytes = HandWrittenBytes();
  // The kHand offsets are counted by hand, so this and the next check stop the test if the bytes
  // were edited without moving them.
  ASSERT_EQ(bytes.size(), 101u);
  ASSERT_EQ(bytes.substr(kHandWidthAt, 4), std::string("\x01\x40\x00\xF0", 4)) << "320 x 240";
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ResetSettings();
    auto stream = MemoryStreamOf(std::string_view(bytes).substr(0, cut));
    EXPECT_EQ(ReadOptionsFrom(*stream), cut >= kHandSizeEnd) << "cut at " << cut;
    // The size is stored only when both sides have been read in full. At a cut of 80 the width is
    // there but the height is not, and the width still stays 640.
    EXPECT_EQ(GetScreenWidth(), cut >= kHandSizeEnd ? 320 : 640) << "cut at " << cut;
    // The fields after the cut read as empty texts and zeros, never as the
    // text of an earlier field.
    EXPECT_EQ(GetGameTitle(), cut >= kHandTitleEnd ? "A" : "") << "cut at " << cut;
    EXPECT_EQ(GetScenarioId(), cut >= kHandTitleEnd ? "bc" : "") << "cut at " << cut;
    EXPECT_EQ(GetDefaultPlayerPictureName(), cut >= kHandPictureEnd ? "pp" : "") << "cut at " << cut;
    // Three cases: below 2 bytes the version is incomplete and the depth keeps its reset value 24;
    // from 2 to 98 the missing code reads as 0, which means 8 bits; from 99 on code 1 gives 16. A
    // file refused for its size has therefore still changed the depth.
    EXPECT_EQ(GetColorDepth(), cut >= kHandDepthEnd ? 16 : cut >= 2 ? 8 : 24) << "cut at " << cut;
    // The longest cut leaves 100 bytes and ends on the money text's length byte. A length of 1
    // with no character behind it must give an empty text.
    EXPECT_EQ(GetMoneyItemName(), "") << "cut at " << cut;
  }
}

TEST_F(ScenarioOptionsTest, HandWrittenFileWithChangedFields) {
  struct Row {
    const char* what;
    size_t at;
    uint8_t high, low;
    bool accepted;
    int32_t mode, width, height;  // a refused file keeps the screen size
  };
  // Each row overwrites one two-byte field, high byte first: 0x40, 0x00 is 16384, 0x40, 0x01 is
  // 16385 and 0xFF, 0x00 is -256. Version 0x0106 shows that the high byte is compared as well,
  // since its low byte alone would look like version 6.
  const Row rows[] = {
      {"version 5", kHandVersionAt, 0x00, 0x05, false, 1, 640, 480},
      {"version 0x0106", kHandVersionAt, 0x01, 0x06, false, 1, 640, 480},
      {"width 0", kHandWidthAt, 0x00, 0x00, false, 1, 640, 480},
      {"negative width", kHandWidthAt, 0xFF, 0x00, false, 1, 640, 480},
      {"width 16384", kHandWidthAt, 0x40, 0x00, true, 2, 16384, 240},
      {"width 16385", kHandWidthAt, 0x40, 0x01, false, 1, 640, 480},
      {"height 0", kHandHeightAt, 0x00, 0x00, false, 1, 640, 480},
      {"height 16385", kHandHeightAt, 0x40, 0x01, false, 1, 640, 480},
      {"screen mode 0 asks", kHandModeAt, 0x00, 0x00, true, 0, 320, 240},
      {"screen mode 3 means windowed", kHandModeAt, 0x00, 0x03, true, 1, 320, 240},
      {"negative screen mode means windowed", kHandModeAt, 0xFF, 0xFF, true, 1, 320, 240},
  };
  for (const Row& row : rows) {
    ResetSettings();
    std::string bytes = HandWrittenBytes();
    bytes[row.at] = static_cast<char>(row.high);
    bytes[row.at + 1] = static_cast<char>(row.low);
    auto stream = MemoryStreamOf(bytes);
    EXPECT_EQ(ReadOptionsFrom(*stream), row.accepted) << row.what;
    // The mode is compared for accepted files only, so the mode column of the refused rows has no
    // effect.
    if (row.accepted) {
      EXPECT_EQ(GetScreenMode(), row.mode) << row.what;
    }
    EXPECT_EQ(GetScreenWidth(), row.width) << row.what;
    EXPECT_EQ(GetScreenHeight(), row.height) << row.what;
  }
}

TEST_F(ScenarioOptionsTest, ReadsFromTheScenarioData) {
  ConfigSpec spec;
  spec.title = "Packed";
  const std::string config = BuildConfigBytes(spec);

  // The second argument of ReadOptions chooses the source: true takes the path as an archive
  // holding a "config" member in its unnamed folder, false takes it as a folder with a loose
  // "Config" file.
  const std::string archive = dir_.Join("Data001.dat");
  ASSERT_TRUE(WriteArchive(archive, {FolderSpec{"", {MemberSpec{"config", config}}}}));
  EXPECT_TRUE(ReadOptions(archive, true));
  EXPECT_EQ(GetGameTitle(), "Packed");
  // The archive must be closed again after the read, on success here and after the two failures at
  // the end.
  EXPECT_EQ(CountOpenDataFiles(), 0);
  RemoveScenarioArchive();

  spec.title = "Loose";
  ASSERT_TRUE(WriteFileBytes(dir_.Join("loose/Config"), BuildConfigBytes(spec)));
  EXPECT_TRUE(ReadOptions(dir_.Join("loose/"), false));
  EXPECT_EQ(GetGameTitle(), "Loose");

  EXPECT_EQ(GetScrollBarPicture(), nullptr);  // layout 21 has no picture

  // Neither of these paths was created, so both reads fail at opening.
  EXPECT_FALSE(ReadOptions(dir_.Join("empty/"), false));
  EXPECT_FALSE(ReadOptions(dir_.Join("missing.dat"), true));
  EXPECT_EQ(CountOpenDataFiles(), 0);
}

TEST_F(ScenarioOptionsTest, ScrollBarPictureComesFromLayoutTwentyOne) {
  ConfigSpec spec;
  spec.layouts[21].picture = "bar.bmp";
  const std::string archive = dir_.Join("Data001.dat");
  ASSERT_TRUE(WriteArchive(archive, {FolderSpec{"", {MemberSpec{"config", BuildConfigBytes(spec)}}},
                                     FolderSpec{"pictures", {MemberSpec{"bar.bmp", BuildBitmapPicture(5, 3, 9, 8, 7)}}}}));
  // Loading the picture must leave these global flags as it found them, so they are set to a known
  // value here and compared after the read.
  gPictureLoadFlags = 0;
  ASSERT_TRUE(ReadOptions(archive, true));
  ASSERT_NE(GetScrollBarPicture(), nullptr);
  EXPECT_EQ(GetScrollBarPicture()->width, 5);
  EXPECT_EQ(gPictureLoadFlags, 0u);
  // Clears the picture of the first read. Otherwise the last check could not tell a picture that
  // failed to load from one left over.
  SetScrollBarPicture(nullptr);

  // A picture that cannot be loaded leaves the scroll bar as it was.
  spec.layouts[21].picture = "missing.bmp";
  ASSERT_TRUE(WriteArchive(archive, {FolderSpec{"", {MemberSpec{"config", BuildConfigBytes(spec)}}}}));
  // The archive was rewritten under the same path, so the one mounted by the first read is dropped
  // before reading again. The missing picture does not make the read fail.
  RemoveScenarioArchive();
  ASSERT_TRUE(ReadOptions(archive, true));
  EXPECT_EQ(GetScrollBarPicture(), nullptr);
}

}  // namespace
}  // namespace kqtest
