// The menus: the bar, the scenario's items and shortcuts, commands, and the
// web link.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "core/app/menus_custom_list.h"
#include "core/app/message_pump.h"
#include "core/data/data_files.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "host/host.h"
#include "host/host_event.h"
#include "host/host_test_hooks.h"
#include "host/host_web.h"
#include "presentation/graphics/pause_snapshot.h"
#include "host/host_window.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_trace.h"

namespace kqtest {
namespace {

// Checks the menus from the scenario's lists to the commands they send. LoadLists reads the lists
// into their slots, AddCustomMenus merges them into the bar that InitMenus made and fills the
// shortcut table, and HandleMenuCommand turns an id back into an event, an exit or the about box.
// The tests compare gMenuBar and gAcceleratorTable after building, and the game's global flags
// after a command. Later tests pass the same bar to a real host window and check which web
// addresses may be opened.
struct Lists {
  std::vector<MenuEntrySpec> help, file, game;
};

// The array order must match the slot numbers: Help, File, Game. A slot with no entries gets no
// list at all, which is how the tests stand for a scenario without that menu.
void LoadLists(const Lists& lists) {
  FreeCustomMenus();
  const std::vector<MenuEntrySpec>* all[] = {&lists.help, &lists.file, &lists.game};
  for (int32_t slot = 0; slot < kCustomMenuSlots; ++slot) {
    if (all[slot]->empty()) continue;
    auto stream = MemoryStreamOf(BuildMenuListRecord(MenuListSpec{"t", *all[slot]}));
    ReadCustomMenuList(*stream, slot);
  }
}

// The compared part of a menu item. The defaulted equality lets a whole menu be checked against a
// literal vector.
struct ItemView {
  std::string text;
  int32_t command;
  bool separator;
  bool operator==(const ItemView&) const = default;
};

std::vector<ItemView> Items(size_t menu) {
  std::vector<ItemView> out;
  for (const host::MenuItem& item : gMenuBar.menus.at(menu).items) out.push_back({item.text, item.command, item.separator});
  return out;
}

std::vector<std::string> Titles() {
  std::vector<std::string> out;
  for (const host::Menu& menu : gMenuBar.menus) out.push_back(menu.title);
  return out;
}

class MenusTest : public ::testing::Test {
 protected:
  // This state is global, and the frees and resets also run when an ASSERT ends a test early.
  // gScreenSnapshot may still hold a marker that is no real buffer, so it must not reach another
  // test.
  void TearDown() override {
    FreeMenus();
    FreeCustomMenus();
    SetGameInProgress(false);
    ResetMessageSource();
    gScreenSnapshot = nullptr;
    gStopPumping = 0;
    gFrameWaitCancelled = 0;
    gGameState = 0;
  }
};

TEST_F(MenusTest, ARecordCutInsideItsTitleLeavesTheHeldListWithoutTitle) {
  LoadLists(Lists{{{"Item", "Event"}}, {}, {}});
  ASSERT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetTitle(), "t");
  // The length byte promises two characters and one follows. The title becomes empty instead of
  // "t", while the entries read earlier stay in the slot.
  auto cut = MemoryStreamOf(std::string("\2t", 2));
  ReadCustomMenuList(*cut, kCustomMenuHelp);
  EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetTitle(), "");
  EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp)->GetEntryName(0), "Item");
}

TEST_F(MenusTest, BarBeforeTheScenarioItems) {
  InitMenus();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"&File", "&Help"}));
  EXPECT_EQ(Items(0), (std::vector<ItemView>{{"E&xit\tCtrl+Q", kMenuExit, false}}));
  EXPECT_EQ(Items(1), (std::vector<ItemView>{{"&About...", kMenuAbout, false}}));
  EXPECT_FALSE(gMenuBar.menus[0].enabled);
  EXPECT_FALSE(gMenuBar.menus[1].enabled);
}

TEST_F(MenusTest, ScenarioItemsAndShortcuts) {
  InitMenus();
  LoadLists({{{"-", ""}, {"Manual/m", "Manual"}},
             {{"Save/s", "Save"}, {"a/b/c", "Abc"}},
             {{"Map/m", "Map"}, {"-", ""}, {"Rest", "Rest"}}});
  AddCustomMenus();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"&File", "&Game", "&Help"}));
  // The last slash splits off the shortcut letter, so "a/b/c" becomes "a/b" with Ctrl+C. An item's
  // id is its menu's base plus its place in the list: 1300 for File, 1400 for Game, 1500 for Help.
  // A "-" becomes a separator with command 0 but still uses up a place, so "Manual" after it is
  // 1501.
  EXPECT_EQ(Items(0), (std::vector<ItemView>{{"Save\tCtrl+S", 1300, false},
                                             {"a/b\tCtrl+C", 1301, false},
                                             {"E&xit\tCtrl+Q", kMenuExit, false}}));
  EXPECT_EQ(Items(1), (std::vector<ItemView>{{"Map\tCtrl+M", 1400, false}, {"", 0, true}, {"Rest", 1402, false}}));
  EXPECT_EQ(Items(2), (std::vector<ItemView>{{"", 0, true},
                                             {"Manual\tCtrl+M", 1501, false},
                                             {"&About...", kMenuAbout, false}}));
  EXPECT_FALSE(gMenuBar.menus[1].enabled);
  // Ctrl+Q first, then Help, File and Game in that order.
  std::vector<std::pair<uint16_t, int32_t>> keys;
  // The order of the table is part of the check. Ctrl+M is asked for by a Help item and a Game
  // item, and both stay in the table.
  for (const host::Accelerator& a : gAcceleratorTable) {
    EXPECT_EQ(a.modifiers, host::kModCtrl);
    keys.emplace_back(a.virtualKey, a.command);
  }
  EXPECT_EQ(keys, (std::vector<std::pair<uint16_t, int32_t>>{
                      {'Q', kMenuExit}, {'M', 1501}, {'S', 1300}, {'C', 1301}, {'M', 1400}}));
}

TEST_F(MenusTest, WithoutGameItemsHelpIsSecondAndOnlyQuitIsAShortcut) {
  InitMenus();
  LoadLists({{{"Hints", "Hints"}}, {}, {}});
  AddCustomMenus();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"&File", "&Help"}));
  EXPECT_EQ(Items(1).front(), (ItemView{"Hints", 1500, false}));
  ASSERT_EQ(gAcceleratorTable.size(), 1u);
  EXPECT_EQ(gAcceleratorTable[0].virtualKey, 'Q');
}

// Ids 1399 and 1599 belong to Exit and About, so a 100th item, at 1300 + 99 or 1500 + 99, would
// share theirs. Of the 120 entries, 0 to 98 are kept, and the fixed item brings each menu to 100.
TEST_F(MenusTest, ItemsFromNinetyNineOnAreLeftOut) {
  InitMenus();
  std::vector<MenuEntrySpec> many;
  for (int i = 0; i < 120; ++i) many.push_back({"Item" + std::to_string(i), "E"});
  LoadLists({many, many, {}});
  AddCustomMenus();
  ASSERT_EQ(Items(0).size(), 100u);
  EXPECT_EQ(Items(0)[98], (ItemView{"Item98", 1398, false}));
  EXPECT_EQ(Items(0)[99], (ItemView{"E&xit\tCtrl+Q", kMenuExit, false}));
  EXPECT_EQ(Items(1)[98].command, 1598);
  EXPECT_EQ(Items(1)[99].command, kMenuAbout);
}

TEST_F(MenusTest, GameMenuFollowsTheGameInProgress) {
  InitMenus();
  LoadLists({{}, {}, {{"Rest", "Rest"}}});
  AddCustomMenus();
  struct Row {
    bool grey;
    bool inGame;
    std::vector<bool> enabled;
  };
  // The three values are File, Game and Help. Greying disables the whole bar even with a game in
  // progress; otherwise only Game depends on the game.
  const Row rows[] = {{false, false, {true, false, true}},
                      {false, true, {true, true, true}},
                      {true, true, {false, false, false}}};
  for (const Row& row : rows) {
    SetGameInProgress(row.inGame);
    UpdateMenus(row.grey);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gMenuBar.menus[i].enabled, row.enabled[i]) << i;
  }
}

TEST_F(MenusTest, CommandIdsDecode) {
  struct Row {
    int32_t id;
    MenuCommandKind kind;
    int32_t slot, index;
  };
  // Each menu owns a hundred ids, and Game uses all of its range because no fixed item sits at
  // 1499. Commands that are not list items carry -1 for slot and index. The last id is 66935,
  // whose low 16 bits are 1399.
  const Row rows[] = {
      {1300, MenuCommandKind::kFileItem, kCustomMenuFile, 0},
      {1398, MenuCommandKind::kFileItem, kCustomMenuFile, 98},
      {1399, MenuCommandKind::kExit, -1, -1},
      {1400, MenuCommandKind::kGameItem, kCustomMenuGame, 0},
      {1499, MenuCommandKind::kGameItem, kCustomMenuGame, 99},
      {1500, MenuCommandKind::kHelpItem, kCustomMenuHelp, 0},
      {1599, MenuCommandKind::kAbout, -1, -1},
      {1299, MenuCommandKind::kNone, -1, -1},
      {1600, MenuCommandKind::kNone, -1, -1},
      {0x10000 + 1399, MenuCommandKind::kExit, -1, -1},  // taken as 16 bits
  };
  for (const Row& row : rows) {
    const MenuCommand command = DecodeMenuCommand(row.id);
    EXPECT_EQ(command.kind, row.kind) << row.id;
    EXPECT_EQ(command.slot, row.slot) << row.id;
    EXPECT_EQ(command.index, row.index) << row.id;
  }
}

int gPolls = 0;
// Returns false for "no event", so a pump ends after one poll and gPolls counts how often the pump
// ran.
bool CountingPoll(host::Event&) {
  ++gPolls;
  return false;
}

TEST_F(MenusTest, CommandsAndWhatTheyLeaveBehind) {
  struct Row {
    int32_t id;
    bool snapshot;
    bool quits;
    bool waitCancelled;
    bool stopPumping;
  };
  // Only Exit clears the running bit. The other known commands cancel the frame wait too, but just
  // the Help item and About also stop the pumping. No lists are loaded here, so the items have no
  // event to run and the flags change all the same; 1700 is no command and changes nothing.
  const Row rows[] = {
      {kMenuExit, false, true, true, false},  {1300, false, false, true, false}, {1400, false, false, true, false},
      {1500, true, false, true, true},        {kMenuAbout, false, false, true, true},
      {1700, false, false, false, false},
  };
  // Only the pointer's value is compared, to show that a command leaves the snapshot in place. It
  // points at an int, so nothing may read through it.
  PixelBuffer* const marker = reinterpret_cast<PixelBuffer*>(&gPolls);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    SetMessageSource(MessageSource{CountingPoll, nullptr, nullptr});
    gPolls = 0;
    // Set again for each row, because Exit clears the bit.
    gGameState = kGameRunning;
    gFrameWaitCancelled = 0;
    gStopPumping = 0;
    gScreenSnapshot = row.snapshot ? marker : nullptr;
    HandleMenuCommand(row.id);
    EXPECT_EQ((gGameState & kGameRunning) == 0, row.quits);
    EXPECT_EQ(gFrameWaitCancelled != 0, row.waitCancelled);
    EXPECT_EQ(gStopPumping != 0, row.stopPumping);
    EXPECT_EQ(gScreenSnapshot, row.snapshot ? marker : nullptr);
    EXPECT_EQ(gPolls, 1);  // the pump ran last
  }
  gScreenSnapshot = nullptr;
}

TEST_F(MenusTest, ItemsRunTheirEventsExceptWhileAnEventRuns) {
  MountArchive({EventDefsFolder({{"Open", EventSpec({TraceStep("file 0")})},
                                 {"Play", EventSpec({TraceStep("game 1")})},
                                 {"Info", EventSpec({TraceStep("help 0")})}})});
  // The lists load their events while they are read, so this must happen between mounting and
  // removing the archive.
  LoadLists({{{"Info", "Info"}}, {{"Open", "Open"}}, {{"-", ""}, {"Play", "Play"}, {"None", "Missing"}}});
  RemoveScenarioArchive();
  ScopedTrace trace;
  SetMessageSource(MessageSource{CountingPoll, nullptr, nullptr});
  gGameState = kGameRunning;
  // The first three ids have events. 1402 names an event that has no file, 1301 lies past the end
  // of the File list and 1400 is the separator; these three must add nothing to the trace.
  for (int32_t id : {1300, 1401, 1500, 1402, 1301, 1400}) HandleMenuCommand(id);
  EXPECT_EQ(gTrace, (std::vector<std::string>{"file 0", "game 1", "help 0"}));

  // While an event runs: Exit and every item are ignored, the pump still runs.
  gEventRunning = 1;
  for (int32_t id : {1300, 1401, 1500, int32_t{kMenuExit}, int32_t{kMenuAbout}}) {
    gPolls = 0;
    gFrameWaitCancelled = 0;
    gStopPumping = 0;
    HandleMenuCommand(id);
    EXPECT_EQ(gPolls, 1) << id;
    EXPECT_EQ(gFrameWaitCancelled, 0) << id;
    EXPECT_EQ(gStopPumping, 0) << id;
  }
  // TearDown does not reset this flag, and while it is set later tests would find their commands
  // ignored.
  gEventRunning = 0;
  EXPECT_EQ(gTrace.size(), 3u);
  EXPECT_NE(gGameState & kGameRunning, 0u);
}

// Over the host's own window (the game window's menu font is not needed for
// shortcuts): the bar and the table as AddCustomMenus built them.
TEST_F(MenusTest, ShortcutsWorkWithTheStripHidden) {
  ASSERT_EQ(host::Init(), host::Status::kOk);
  host::WindowSpec spec;
  spec.viewWidth = 64;
  spec.viewHeight = 48;
  spec.title = "menus";
  host::WindowId id = host::kNoWindow;
  ASSERT_EQ(host::CreateWindow(spec, id), host::Status::kOk);
  InitMenus();
  LoadLists({{}, {{"Save/s", "Save"}}, {}});
  AddCustomMenus();
  UpdateMenus(false);
  ASSERT_EQ(host::SetMenuBar(id, gMenuBar), host::Status::kOk);
  ASSERT_EQ(host::SetAccelerators(id, gAcceleratorTable), host::Status::kOk);
  host::SetMenuStrip(id, host::StripVisibility::kHidden);
  EXPECT_FALSE(host::IsMenuStripShown(id));
  EXPECT_EQ(host::GetMenuBar(id).menus.at(0).items.at(0).text, "Save\tCtrl+S");

  host::Event event;
  // Empties the queue of events from creating the window, so that the commands collected below
  // come from the pushed keys.
  while (host::PollEvent(event)) {
  }
  std::vector<int32_t> commands;
  // Desktop key codes of letters are their lower-case characters.
  for (int32_t key : {'s', 'q', 'x'}) {
    host::test::PushKey(id, key, true, false, host::kModCtrl);
    host::test::PushKey(id, key, false, false, host::kModCtrl);
  }
  while (host::PollEvent(event)) {
    if (event.kind == host::EventKind::kMenuCommand) commands.push_back(event.command);
  }
  EXPECT_EQ(commands, (std::vector<int32_t>{1300, kMenuExit}));
  host::DestroyWindow(id);
  host::Shutdown();
}

std::vector<std::vector<std::string>> gLaunched;
// Takes the place of starting a program, so the tests see the arguments and no browser opens.
host::Status RecordingLauncher(const std::vector<std::string>& arguments) {
  gLaunched.push_back(arguments);
  return host::Status::kOk;
}

TEST_F(MenusTest, WebAddresses) {
  struct Row {
    const char* text;
    const char* address;
  };
  const Row rows[] = {
      {"example.org/page", "http://example.org/page"},
      {"http://example.org", "http://example.org"},
      {"https://example.org/a?b=c", "https://example.org/a?b=c"},
      {"HTTP://example.org", "http://HTTP://example.org"},
      {"", "http://"},
      {"-rf", "http://-rf"},
  };
  host::SetWebLauncher(RecordingLauncher);
  for (const Row& row : rows) {
    gLaunched.clear();
    EXPECT_EQ(WebAddressOf(row.text), row.address);
    OpenWebAddress(row.text);
    EXPECT_EQ(gLaunched, (std::vector<std::vector<std::string>>{{"xdg-open", row.address}})) << row.text;
  }
  // The host opens nothing but web addresses.
  gLaunched.clear();
  // Three of these have another scheme, one has a web scheme but a line break inside, and "https"
  // lacks the "://". Each must be refused before the launcher is called, which the empty gLaunched
  // confirms.
  for (const char* refused : {"file:///etc/passwd", "javascript:x", "ftp://a", "http://a\nb", "https"}) {
    EXPECT_EQ(host::OpenWebAddress(refused), host::Status::kBadArgument) << refused;
  }
  EXPECT_TRUE(gLaunched.empty());
  // The launcher stays set in the host after the test, so it is taken out here.
  host::SetWebLauncher(nullptr);
}

TEST(CustomMenuListTest, EntryCountIsWhatTheListHolds) {
  struct Row {
    int16_t count;
    int32_t held;
  };
  const Row rows[] = {{-1, 0}, {-32768, 0}, {0, 0}, {2, 2}};
  for (const Row& row : rows) {
    MenuListSpec spec{"Menu", {}, true, row.count};
    if (row.count > 0) spec.entries = {{"One", "A"}, {"Two", "B"}};
    // The extra 0x55 shows where reading stopped: right after the count when it is zero or
    // negative, and after both entries when it is 2.
    auto stream = MemoryStreamOf(BuildMenuListRecord(spec) + "\x55");
    CustomMenuList list(*stream);
    EXPECT_EQ(list.GetEntryCount(), row.held) << row.count;
    EXPECT_EQ(list.GetEntry(row.held), nullptr) << row.count;
    EXPECT_EQ(stream->ReadByte(), 0x55) << row.count << ": the next field follows";
  }
}

}  // namespace
}  // namespace kqtest
