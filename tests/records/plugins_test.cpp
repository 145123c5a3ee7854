// Plugins: the "Plugin.dat" splitter, loading a plugin over an archive and
// over a folder-tree scenario, the options merge, and the choice.
#include <gtest/gtest.h>

#include "core/app/game_state.h"
#include "core/app/hot_keys.h"
#include "core/app/menus_custom_list.h"
#include "core/app/plugins.h"
#include "core/app/scenario_files.h"
#include "core/app/settings.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/records/item.h"
#include "core/records/spell.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "host/host_message_box.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/test_paths.h"
#include "tests/records/records_test_support.h"

namespace {

using kqtest::FolderSpec;
using kqtest::PluginSpec;
using kqtest::RecordSet;
using Words = std::vector<std::string>;

// The rows fix how a word ends. A blank or a closing quote ends it, so an unquoted word at the
// very end of a line is dropped: "onload 'Town Square' Welcome" gives two words, and the same kind
// of line with a blank after Welcome gives three. A carriage return does not end an unquoted word
// either, as the row with b shows. A "//" takes the word before it along, quoted or not, so both
// greeting rows stop at "Town". Empty quotes still count as a word.
TEST(PluginLineSplitter, SplitsAsWritten) {
  const struct {
    const char* line;
    Words words;
  } rows[] = {
      {"onload 'Town Square' 'Welcome'", {"onload", "Town Square", "Welcome"}},
      {"onload 'Town Square' Welcome", {"onload", "Town Square"}},
      {"onload Town Welcome ", {"onload", "Town", "Welcome"}},
      {"onload Town Welcome // greeting", {"onload", "Town"}},
      {"onload 'Town' 'Welcome'// greeting", {"onload", "Town"}},
      {"onload   Town    'Welcome'", {"onload", "Town", "Welcome"}},
      {"'' '' ", {"", ""}},
      {"//onload 'a' 'b'", {}},
      {"\t \tonload 'a' 'b'", {"onload", "a", "b"}},
      {"onload 'a' 'b'\r", {"onload", "a", "b"}},
      {"onload 'a' b\r", {"onload", "a"}},
      // Text before a quote joins the quoted word.
      {"onload 'a'\t'b'", {"onload", "a", "\tb"}},
      {"", {}},
  };
  for (const auto& row : rows) {
    // Each row gets a fresh splitter because an open quote is remembered between calls of Split,
    // so one row could change the result of the next.
    PluginLineSplitter splitter;
    EXPECT_EQ(splitter.Split(row.line), row.words) << row.line;
  }
  // A quote left open runs on into the next line.
  PluginLineSplitter splitter;
  EXPECT_EQ(splitter.Split("onload 'Town\r"), Words{"onload"});
  // What carries over is the open quote, not the text: "Town" from the line before is gone, and
  // the word that the quote closes here is "Square" alone.
  EXPECT_EQ(splitter.Split("Square' 'Welcome' \r"), (Words{"Square", "Welcome"}));
  // With the quotes balanced again, the same splitter reads a line as a new one would.
  EXPECT_EQ(splitter.Split("onload 'x' 'y'"), (Words{"onload", "x", "y"}));
}

// The text goes into the description, because the record's name is the key beside it in the
// RecordSet. Two spells of the same name can then be told apart by description after a look-up.
kqtest::SpellSpec SpellNamed(const std::string& description) {
  kqtest::SpellSpec spell;
  spell.description = description;
  return spell;
}

kqtest::LocationSpec EventPlace(const std::string& entry) {
  kqtest::LocationSpec location;
  location.kind = 4;
  location.entryEventName = entry;
  return location;
}

// The scenario's side of the name clashes. The wand refers to "Fire" by name, which shows later
// which of two spells called Fire it was bound to, and "Town" stands before "Town Square" so that
// the position of an appended location can be checked.
RecordSet ScenarioRecords() {
  RecordSet set;
  set.spells = {{"Fire", SpellNamed("scenario fire")}, {"Ice", SpellNamed("scenario ice")}};
  kqtest::ItemSpec wand;
  wand.type = 8;
  wand.spellName = "Fire";
  wand.triggers = {kqtest::EmptyTrigger(), kqtest::EmptyTrigger()};
  set.items = {{"Wand", wand}};
  set.locations = {{"Town", EventPlace("scenario")}, {"Town Square", EventPlace("square")}};
  return set;
}

// The plugin's side of the clashes. "FIRE" and "town" differ from the scenario's names in case
// alone, so the tests also depend on look-ups that ignore case. The events "PluginHelp" and
// "PluginKey" exist in the plugin alone, so a menu item or hot key bound to one must have found it
// there.
PluginSpec ExtraPlugin() {
  PluginSpec plugin;
  plugin.name = "Extra";
  plugin.records.spells = {{"FIRE", SpellNamed("plugin fire")}};
  plugin.records.locations = {{"town", EventPlace("plugin")}};
  plugin.records.events = {{"PluginHelp", {}}, {"PluginKey", {}}};
  // Of these six lines three leave a link. "Town Square" gets "Welcome" and "Second", and 'town'
  // gets "Last". "Nowhere" names no location, the unquoted Welcome is lost to the note after it,
  // and "unknown" is not a command that links.
  plugin.commands =
      "onload 'Town Square' 'Welcome'\r\n"
      "onload 'Town Square' 'Second'\r\n"
      "onload 'Nowhere' 'Lost'\r\n"
      "onload Town Welcome // no link: the last word is unquoted\r\n"
      "unknown 'Town' 'x'\r\n"
      "onload 'town' 'Last' ";  // no line end: a command all the same
  kqtest::ConfigSpec config;
  // Title and size differ from those set in ScenarioOptions, so a merge that overwrote the
  // settings would show up as a wrong title or a width of 123.
  config.title = "Plugin Title::plugin-id";
  config.width = 123;
  config.height = 77;
  config.screenMode = 2;
  config.moneyItemName = "Coins";
  config.globals = {"plugin_flag"};
  config.hotKeys = {{"p", 0, "PluginKey"}};
  config.menus[0] = kqtest::MenuListSpec{"", {{"Plugin help", "PluginHelp"}}};
  // A list beyond those the config starts with. Its item must not end up in the Help menu, which
  // is expected to hold exactly two items afterwards.
  config.menus.push_back(kqtest::MenuListSpec{"surplus", {{"dropped", "x"}}});
  plugin.config = config;
  return plugin;
}

// The settings, record lists, menus, hot keys and global variables under test are shared by the
// whole process, so the fixture puts them into a known state before each test and empties them
// after it.
class PluginsTest : public kqtest::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    ResetSettings();
    SetPluginsEnabled(true);
    // Plugin_Init loads nothing unless this bit is set; NothingLoadsOnceTheGameStops clears it
    // again to show that.
    gGameState |= kGameRunning;
    gActivePluginNames.clear();
  }
  void TearDown() override {
    // The merged hot keys, menus and global variables are counted by the tests, so leftovers from
    // one test must not reach the next.
    FreeGlobalHotKeyList();
    FreeCustomMenus();
    ClearGlobalVariables();
    gActivePluginNames.clear();
    // The cast makes the complement an unsigned 32-bit mask, so this one bit is cleared and the
    // other state bits stay as they are.
    gGameState &= ~static_cast<uint32_t>(kGameRunning);
    RecordsTest::TearDown();
    ResetSettings();
    gPluginsFolder.clear();
  }

  // The scenario's own options: one global, one hot key, one Help item.
  void ScenarioOptions() {
    // Each option is read from a stream in its stored form instead of being set directly. This has
    // to run before LoadPlugin, since the merge appends to what is there: one of each now, two of
    // each afterwards.
    auto globals = kqtest::MemoryStreamOf(kqtest::BuildGlobalDeclarations({"visits"}));
    ReadGlobalVariableDefinitions(*globals);
    auto keys = kqtest::MemoryStreamOf(kqtest::BuildHotKeyRecord({{"h", 0, "Help"}}));
    gGlobalHotKeyList = std::make_unique<HotKeyList>(*keys);
    auto menu = kqtest::MemoryStreamOf(kqtest::BuildMenuListRecord({"", {{"About", "About"}}}));
    ReadCustomMenuList(*menu, kCustomMenuHelp);
    SetScreenWidth(640);
    SetGameTitle("Scenario");
  }

  // Shared by the archive and the folder-tree test. It expects ScenarioOptions, ReadScenarioFiles
  // and LoadPlugin("Extra") to have run in that order. A failed ASSERT leaves this helper but not
  // the test that called it.
  void ExpectPluginLoaded() {
    ASSERT_NE(FindSpellByName("fire"), nullptr);
    EXPECT_EQ(FindSpellByName("fire")->description, "plugin fire") << "a plugin spell hides the scenario's";
    EXPECT_TRUE(FindSpellByName("fire")->IsFromPlugin());
    EXPECT_EQ(FindSpellByName("ice")->description, "scenario ice");
    EXPECT_FALSE(FindSpellByName("ice")->IsFromPlugin());
    ASSERT_NE(FindItemByName("wand"), nullptr);
    // The item holds a pointer to its spell, set before the plugin was loaded. A look-up of "fire"
    // now gives the plugin's spell, so the two checks must differ.
    ASSERT_NE(FindItemByName("wand")->spell, nullptr);
    EXPECT_EQ(FindItemByName("wand")->spell->description, "scenario fire") << "bound when the item was read";
    // Two scenario locations and the plugin's one. The plugin's comes last, at index 2, and a
    // look-up by name stops at the first match, so the scenario's Town is still the one found.
    ASSERT_EQ(gLocationList.Count(), 3u);
    EXPECT_FALSE(FindLocationByName("TOWN")->IsFromPlugin()) << "a plugin location is appended";
    EXPECT_TRUE(gLocationList.At(2)->IsFromPlugin());
    EXPECT_EQ(FindLocationByName("Town Square")->GetPluginLinks(), (Words{"Welcome", "Second"}));
    // The plugin wrote 'town', and its own location has that name too, yet the link is expected on
    // the scenario's Town because that is what the look-up finds.
    EXPECT_EQ(FindLocationByName("Town")->GetPluginLinks(), (Words{"Last"})) << "the last line has no line end";
    // Records made while this flag is set are marked as a plugin's, so it has to be off again once
    // loading ends.
    EXPECT_FALSE(gRecordsFromPlugin);
    // The merge appends and changes no setting.
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetGameTitle(), "Scenario");
    EXPECT_TRUE(GlobalVariableExists("visits"));
    EXPECT_TRUE(GlobalVariableExists("plugin_flag"));
    EXPECT_EQ(GetGlobalVariableCount(), 2u);
    ASSERT_NE(gGlobalHotKeyList, nullptr);
    EXPECT_EQ(gGlobalHotKeyList->GetEntryCount(), 2u);
    ASSERT_NE(gGlobalHotKeyList->GetEntry(1), nullptr);
    EXPECT_NE(gGlobalHotKeyList->GetEntry(1)->event, nullptr) << "its event loads from the plugin";
    ASSERT_NE(GetCustomMenuList(kCustomMenuHelp), nullptr);
    EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetEntryCount(), 2);
    EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetEntryName(1), "Plugin help");
    ASSERT_NE(GetCustomMenuList(kCustomMenuHelp)->GetEntry(1), nullptr);
    EXPECT_NE(GetCustomMenuList(kCustomMenuHelp)->GetEntry(1)->event, nullptr);
    EXPECT_EQ(CountOpenDataFiles(), 0);
  }

  // GoogleTest builds a new fixture object for each test, so each test also gets its own folder to
  // write plugins into.
  kqtest::TempDir dir_;
};

TEST_F(PluginsTest, APluginOverAnArchiveScenario) {
  ScenarioOptions();
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(ScenarioRecords())).bytes)));
  gPluginsFolder = dir_.Join("Plugins/");
  ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), ExtraPlugin()));
  ReadScenarioFiles(LoadProgress::kShown);
  // Kept for the comparison after the load: whichever archive is current while the plugin is read,
  // the scenario's must be current again at the end.
  DataArchive* scenario = GetCurrentArchive();
  LoadPlugin("Extra");
  EXPECT_EQ(GetCurrentArchive(), scenario);
  EXPECT_EQ(GetPluginArchiveCount(), 1);
  ExpectPluginLoaded();
  // Later look-ups search the plugin's archive before the scenario's.
  EXPECT_TRUE(DataFileExists("Events/Defs/PluginHelp.zet"));
}

TEST_F(PluginsTest, APluginOverAFolderTreeScenario) {
  ScenarioOptions();
  const std::string data = dir_.Join("Data/");
  std::vector<FolderSpec> folders = kqtest::RecordFolders(ScenarioRecords());
  // The scenario has a file named Config too, and its text is no options record. The plugin's
  // global variable, hot key and menu item can therefore only appear if the plugin's Config is the
  // one read.
  folders.push_back(FolderSpec{"", {{"Config", "scenario's own"}}});
  // A file that exists in the scenario's folder tree alone, used at the end to show that loose
  // files are still found after a plugin was loaded.
  folders.push_back(FolderSpec{"Pictures", {{"own.bmp", kqtest::BuildBitmapPicture(2, 2, 1, 2, 3)}}});
  ASSERT_TRUE(kqtest::WriteLooseTree(data, folders));
  SetScenarioData(data, false);
  gPluginsFolder = dir_.Join("Plugins/");
  ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), ExtraPlugin()));
  ReadScenarioFiles(LoadProgress::kShown);
  // Confirms that the two scenario spells were read from the loose files, so that the checks after
  // the load really compare a plugin with a scenario.
  ASSERT_EQ(gSpellList.Count(), 2u);
  LoadPlugin("Extra");
  EXPECT_EQ(GetCurrentArchive(), nullptr) << "the scenario's files are on disk again";
  ExpectPluginLoaded();
  EXPECT_TRUE(DataFileExists(GetPicturePath("own.bmp")));
  EXPECT_TRUE(DataFileExists("Events/Defs/PluginHelp.zet"));
}

TEST_F(PluginsTest, EveryLineEndRunsEachCommandOnce) {
  // Editors end lines with CR LF, LF or CR, and end the file with the line
  // end too, or not. A command file this large is read in place rather than
  // copied into memory; both forms run the same commands.
  const struct {
    const char* name;
    const char* end;
    const char* last;  // after the last command
    bool large;
  } rows[] = {{"CR LF", "\r\n", "\r\n", false},  {"LF", "\n", "\n", false},
              {"CR", "\r", "\r", false},          {"large, CR", "\r", "\r", true},
              {"large, CR LF", "\r\n", "\r\n", true}, {"no end at the end", "\r\n", "", false},
              {"large, no end at the end", "\n", "", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The qualified calls run the base fixture's steps alone, giving each row fresh records
    // without undoing what PluginsTest::SetUp did. Without this the links of one row would still
    // be there in the next.
    RecordsTest::TearDown();
    RecordsTest::SetUp();
    SetScenarioArchive(std::make_unique<DataArchive>(
        kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(ScenarioRecords())).bytes)));
    gPluginsFolder = dir_.Join("Plugins/");
    PluginSpec plugin;
    plugin.name = "Ends";
    // For a large row, note lines are added until the text is longer than kLargeMemberSize; a text
    // of exactly that size still gets one more. The commands come after the notes, so the reader
    // has to get through them all.
    std::string commands;
    while (row.large && commands.size() <= kLargeMemberSize) commands += std::string("// a note to skip") + row.end;
    commands += std::string("onload 'Town Square' 'Welcome'") + row.end;
    // The last command may have nothing after it. Its last word is closed by a quote, so it is
    // complete without a line end.
    commands += std::string("onload 'Town Square' 'Second'") + row.last;
    plugin.commands = commands;
    ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), plugin));
    ReadScenarioFiles(LoadProgress::kShown);
    LoadPlugin("Ends");
    ASSERT_NE(FindLocationByName("Town Square"), nullptr);
    // The exact list matters: a CR LF taken as two line ends that repeats a command would give a
    // link twice, and a missed last line would leave "Second" out.
    EXPECT_EQ(FindLocationByName("Town Square")->GetPluginLinks(), (Words{"Welcome", "Second"}));
    EXPECT_EQ(CountOpenDataFiles(), 0);
  }
}

// The test calls Plugin_Init three times: without a plugins folder, with plugins switched off, and
// with them on. The first two calls must leave no archive behind, or the count of three at the end
// would be off.
TEST_F(PluginsTest, ThePluginOrderAndTheChoice) {
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(ScenarioRecords())).bytes)));
  gPluginsFolder = dir_.Join("Plugins/");
  // No "Plugins/": nothing is listed or loaded.
  EXPECT_FALSE(ListPlugins());
  Plugin_Init();
  EXPECT_EQ(GetPluginArchiveCount(), 0);

  int16_t actions = 0;
  // The lower-case "beta" tests the sorting. Compared by byte value it would come after "Gamma";
  // the expected order puts it second.
  for (const char* name : {"Alpha", "beta", "Gamma"}) {
    PluginSpec plugin;
    plugin.name = name;
    plugin.records.spells = {{"Fire", SpellNamed(name)}};
    // Each plugin's "Who" event holds one action more than the one before.
    kqtest::EventSpec who;
    who.main.assign(static_cast<size_t>(++actions), kqtest::EndAction());
    plugin.records.events = {{"Who", who}};
    ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), plugin));
  }
  ASSERT_TRUE(kqtest::WriteFileBytes(dir_.Join("Plugins/readme.txt"), "a file, not a plugin"));
  // A folder is listed even without an archive in it, while a plain file is not. That is why four
  // names but three archives are expected below.
  ASSERT_TRUE(kqtest::WriteFileBytes(dir_.Join("Plugins/empty/notes"), "a folder without an archive"));
  ReadScenarioFiles(LoadProgress::kShown);

  // Plugins not taken: nothing is loaded.
  SetSkipPluginChoice(true);
  // The choice is already skipped, so this switch alone keeps the plugins out.
  SetPluginsEnabled(false);
  Plugin_Init();
  EXPECT_EQ(GetPluginArchiveCount(), 0);

  // Skipped: every plugin folder in sorted order; the last one's spell wins.
  SetPluginsEnabled(true);
  Plugin_Init();
  EXPECT_EQ(gActivePluginNames, (Words{"Alpha", "beta", "empty", "Gamma"}));
  EXPECT_EQ(GetPluginArchiveCount(), 3) << "the folder without an archive is passed over";
  ASSERT_NE(FindSpellByName("fire"), nullptr);
  EXPECT_EQ(FindSpellByName("fire")->description, "Gamma") << "the last plugin's record is found";
  // Two scenario spells and one from each of three plugins: the hidden "Fire" records stay in the
  // list.
  EXPECT_EQ(gSpellList.Count(), 5u);
  // Records and files are searched in opposite directions. The newest spell hides the older ones,
  // but a file comes from the first plugin archive that has it, so "Who" is Alpha's with one
  // action, not Gamma's with three.
  const auto who = LoadEventByName("Who");
  ASSERT_NE(who, nullptr);
  EXPECT_EQ(who->GetMainCount(), 1) << "but the first plugin's file";
}

TEST_F(PluginsTest, AScenarioWithoutTheChoiceDialogLoadsEveryListedPlugin) {
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(ScenarioRecords())).bytes)));
  gPluginsFolder = dir_.Join("Plugins/");
  ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), ExtraPlugin()));
  // The same contents under another name, so the two plugins can be told apart by folder name
  // alone.
  PluginSpec second = ExtraPlugin();
  second.name = "Second";
  ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), second));
  // With a script in place, even an empty one, the boxes asked for can be looked up afterwards
  // through AskedMessageBoxes().
  host::SetScriptedMessageBoxAnswers({});
  // The choice is asked for, but the scenario has no picture or areas for
  // its dialog: the player is told, and nothing was unticked.
  SetSkipPluginChoice(false);
  Plugin_Init();
  // The asked boxes are searched before the script is cleared. Other boxes may have been asked
  // too; one with this text is enough.
  bool told = false;
  for (const host::AskedMessageBox& box : host::AskedMessageBoxes()) told = told || box.text == "Can't load dialog picture.";
  host::ClearScriptedMessageBoxAnswers();
  EXPECT_TRUE(told);
  EXPECT_EQ(gActivePluginNames, (Words{"Extra", "Second"}));
  EXPECT_EQ(GetPluginArchiveCount(), 2);
}

TEST_F(PluginsTest, NothingLoadsOnceTheGameStops) {
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(ScenarioRecords())).bytes)));
  gPluginsFolder = dir_.Join("Plugins/");
  ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), ExtraPlugin()));
  SetSkipPluginChoice(true);
  // A plugin is present, plugins are enabled and the choice is skipped, so the cleared bit is the
  // one thing that can stop the loading.
  gGameState &= ~static_cast<uint32_t>(kGameRunning);
  Plugin_Init();
  EXPECT_EQ(GetPluginArchiveCount(), 0);
  EXPECT_FALSE(gRecordsFromPlugin);
}

// The scenario's records are not read here, because just the merged options are checked.
TEST_F(PluginsTest, OptionsOfAnotherVersionAndDamagedCounts) {
  ScenarioOptions();
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(ScenarioRecords())).bytes)));
  gPluginsFolder = dir_.Join("Plugins/");
  PluginSpec old = ExtraPlugin();
  old.name = "Old";
  old.config->version = 5;
  // The commands are optional: this plugin is written without them.
  old.commands.reset();
  PluginSpec negative = ExtraPlugin();
  negative.name = "Negative";
  negative.config->overrideMenuCount = true;
  negative.config->menuCount = -1;
  ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), old));
  ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), negative));
  LoadPlugin("Old");
  EXPECT_EQ(GetGlobalVariableCount(), 1u) << "another version merges nothing";
  // Loaded on top of "Old", which added nothing, so the counts go from one to two. Had "Old"
  // merged its hot key as well, the last check would find three.
  LoadPlugin("Negative");
  EXPECT_EQ(GetGlobalVariableCount(), 2u);
  // The bad count costs the plugin its menu items but not its global variable or its hot key,
  // which are merged as usual.
  EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetEntryCount(), 1) << "a negative count means no lists";
  EXPECT_EQ(gGlobalHotKeyList->GetEntryCount(), 2u);
}

}  // namespace
