// Picture, shop and event locations over a real scene: where a picture
// screen stands, what it stacks, how a click is routed, its sprites, and the
// order in which the other kinds run their events.
#include <gtest/gtest.h>

#include <memory>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/locations/event_location.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/locations/picture_location.h"
#include "core/locations/shop_location.h"
#include "core/records/record_lists.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/test_paths.h"
#include "world/image_slot.h"
#include "world/map_sprite.h"

extern uint8_t gMouseClicked;

namespace kqtest {
namespace {

// The ";" closes each entry, so a log such as "named;inline;" shows both the order of the events
// and how often each one ran.
ActionSpec Log(const std::string& text) { return ActionSpec{"", "Change G", {"Log", "2", text + ";"}}; }
ActionSpec Enter(const std::string& place) { return ActionSpec{"", "Te", {place, "", ""}}; }

class LocationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    SetScenarioFolders(dir_.path(), false);
    ASSERT_EQ(scene_.Create(640, 480, 24, 0), 0);
    gMainScene = &scene_;
    pool_ = CreatePicturePool(kPicturePoolKindGame);
    SelectPicturePool(pool_);
    InitInput();
    ClearAllRecordLists();
    ClearGlobalVariables();
    // LogText and the tests use the variable without a null check, so it must exist before they
    // run. The count is kept in step with the list by hand.
    auto log = std::make_unique<GlobalVariable>();
    log->name = "Log";
    gGlobalVariables.push_back(std::move(log));
    gGlobalVariableCount = 1;
    gGameState |= kGameRunning;
    // The tests' own stand-in for entering a place by name.
    enter_ = std::make_unique<ScopedActionHandler>(GetActionTypeIndex("Te"), [](const EventAction& action) {
      // A name that no location bears does nothing, so an event may name a place that was not
      // added.
      if (Location* location = FindLocationByName(action.GetParameter(0))) location->Enter();
    });
  }
  void TearDown() override {
    // Locations are left while they, the scene and the picture pool still exist. Clearing the
    // lists first would leave nothing to call Leave on.
    for (auto it = GetLocationListBegin(); it != GetLocationListEnd(); ++it) (*it)->Leave();
    gLocationStack.clear();
    SetCurrentLocation(nullptr);
    ClearAllRecordLists();
    DrainRetired();
    ClearGlobalVariables();
    FreeInterfaceLayouts();
    ResetInterfaceLayouts();
    ShutdownInput();
    gMainScene = nullptr;
    scene_.ReleaseAll();
    DeletePicturePool(pool_);
    // Only the bit that SetUp raised is cleared, and other state bits stay as they were.
    gGameState &= ~static_cast<uint32_t>(kGameRunning);
    enter_.reset();
    SetScenarioFolders("", true);
    PlatShutdownFiles();
  }

  Location* Add(const std::string& name, const LocationSpec& spec) {
    auto stream = MemoryStreamOf(BuildLocationBytes(spec));
    // The location's name comes from the last part of this path, which is why the lookup below
    // finds it.
    stream->SetPath("Locations/Defs/" + name);
    AddLocationFromStream(*stream);
    return FindLocationByName(name);
  }
  PictureLocation* AddPicture(const std::string& name, LocationSpec spec = {}) {
    // The cast below is valid only for a picture location, so the kind is forced to 0 whatever the
    // caller's spec says.
    spec.kind = 0;
    return static_cast<PictureLocation*>(Add(name, spec));
  }
  void Picture(const std::string& file, int32_t width, int32_t height) {
    screentest::Frame frame;
    frame.width = width;
    frame.height = height;
    // Three bytes for each pixel, all alike: the tests look at a picture's size and place, not at
    // what it shows.
    frame.bgr.assign(static_cast<size_t>(width * height * 3), 90);
    ASSERT_TRUE(WriteFileBytes(dir_.Join(file), ""));
    ASSERT_TRUE(screentest::WritePng(dir_.Join(file), frame));
  }
  void Event(const std::string& name, const std::vector<ActionSpec>& actions) {
    // This is an event that is found by its file name, unlike the entryEvent of a spec, which is
    // stored inside the location itself.
    ASSERT_TRUE(WriteFileBytes(dir_.Join("Events/Defs/" + name + ".zet"), BuildEventBytes(EventSpec(actions))));
  }
  std::string LogText() const { return FindGlobalVariable("Log")->value; }
  void ClickAt(int32_t x, int32_t y) {
    SetMousePosition(x, y);
    UpdateInput();
    // The flag is raised last, so that the next step finds a click whatever UpdateInput does to
    // it.
    gMouseClicked = 1;
  }
  // Where the picture layer shows the location's picture; none: (-1, -1).
  std::pair<int32_t, int32_t> PicturePosition() {
    for (const auto& layer : scene_.GetLayers()) {
      for (const LayerSprite& sprite : layer->GetSprites()) {
        // The width tells the location's picture from the small sprites of these tests. A location
        // picture narrower than 400 would be reported as not shown.
        if (sprite.picture != nullptr && sprite.picture->width >= 400) return {sprite.x, sprite.y};
      }
    }
    return {-1, -1};
  }

  TempDir dir_;
  Scene scene_;
  std::unique_ptr<ScopedActionHandler> enter_;
  PicturePool* pool_ = nullptr;
};

TEST_F(LocationsTest, APictureLocationIsCentredOrMissingAndGoesOn) {
  struct Row {
    int32_t width, height;
    std::pair<int32_t, int32_t> at;
  };
  // On the 640 by 480 scene, (640 - 500) / 2 = 70 and (480 - 300) / 2 = 90. The odd sizes leave
  // 139 and 179, whose halves are rounded down to 69 and 89.
  for (const Row& row : {Row{500, 300, {70, 90}}, Row{501, 301, {69, 89}}}) {
    const std::string name = "Screen" + std::to_string(row.width);
    Picture("Locations/Location pics/" + name + ".png", row.width, row.height);
    PictureLocation* screen = AddPicture(name);
    EXPECT_EQ(screen->Enter(), 0);
    ASSERT_NE(screen->GetPicture(), nullptr) << name;
    EXPECT_EQ(PicturePosition(), row.at);
  }
  // Without its picture the screen shows none and still runs its events.
  LocationSpec spec;
  spec.entryEvent = EventSpec({Log("entered")});
  PictureLocation* bare = AddPicture("Bare", spec);
  EXPECT_EQ(bare->Enter(), 0);
  EXPECT_TRUE(bare->IsActive());
  EXPECT_EQ(bare->GetPicture(), nullptr);
  EXPECT_EQ(PicturePosition(), std::make_pair(-1, -1));
  EXPECT_EQ(LogText(), "entered;");
}

TEST_F(LocationsTest, PictureLocationsStackOnlyThePlaceBelowThem) {
  LocationSpec map;
  map.kind = 10;
  Location* field = Add("Field", map);
  PictureLocation* a = AddPicture("A");
  PictureLocation* b = AddPicture("B");
  // The map location is made current without being entered, which is enough for the first picture
  // location to stack it.
  SetCurrentLocation(field);
  a->Enter();
  ASSERT_EQ(gLocationStack.size(), 1u);
  EXPECT_EQ(gLocationStack[0].kind, 10);
  EXPECT_EQ(gLocationStack[0].placeName, "Field");
  b->Enter();
  EXPECT_FALSE(a->IsActive());
  EXPECT_EQ(GetCurrentLocation(), b);
  EXPECT_EQ(gOpenPictureLocation, b);
  // B replaces A without stacking it, so the one entry is still the field.
  ASSERT_EQ(gLocationStack.size(), 1u);
  // Entering the open one again rebuilds it: its sprites are gone.
  b->AddSprite("s", "nothing", 1, 1, "");
  b->Enter();
  EXPECT_TRUE(b->IsActive());
  EXPECT_TRUE(b->GetSprites().empty());
  EXPECT_EQ(gLocationStack.size(), 1u);
  // An event that moves on before the screen is up leaves nothing of it.
  LocationSpec leaving;
  leaving.entryEvent = EventSpec({Enter("A")});
  PictureLocation* hop = AddPicture("Hop", leaving);
  // B is open when the layers are counted and A at the end. Equal counts therefore mean that Hop
  // left no layer behind.
  const size_t layers = scene_.GetLayers().size();
  hop->Enter();
  EXPECT_FALSE(hop->IsActive());
  EXPECT_EQ(GetCurrentLocation(), a);
  EXPECT_EQ(scene_.GetLayers().size(), layers);
}

TEST_F(LocationsTest, AClickGoesToTheFirstThatTakesIt) {
  Picture("Pictures/token.png", 20, 20);
  std::vector<LayoutSpec> layouts(34);
  // Only layout 16 is filled, the one a picture location uses here. Its area 0 answers a click
  // with the event "MainPortrait" and its area 35 with "MapButton35".
  layouts[16].picture = "frame";
  layouts[16].areas.resize(40);
  layouts[16].areas[0] = {"portrait", 0, 0, 100, 100};
  layouts[16].areas[35] = {"button", 300, 200, 50, 50};  // top, left, width, height
  auto section = MemoryStreamOf(BuildLayoutSection(layouts));
  ReadInterfaceLayouts(*section);
  // The frame's picture is built already, so that the layout shows.
  gInterfacePictureName = "frame";
  gInterfacePicture = std::make_shared<PixelBuffer>();
  gInterfacePicture->Allocate(640, 480, kPixelFormatOpaque24);
  for (const char* hook : {"MainPortrait", "MapButton35", "Spr"}) Event(hook, {Log(hook)});

  LocationSpec spec;
  spec.hasLayout = 1;
  // The first area reaches beyond the 100 by 100 portrait. A click at (50, 50) hits both, so it
  // runs the portrait's event and also enters Target, while (120, 120) lies in the click area
  // alone.
  spec.clickAreas = {{"Target", 0, 0, 150, 150}, {"Nowhere", 400, 400, 10, 10}};
  struct Row {
    const char* what;
    int32_t x, y;
    const char* spriteEvent;  // a sprite at (40, 200) with this event; null for none
    const char* log;
    bool entersTarget;
  };
  const Row rows[] = {
      {"portrait and click area", 50, 50, nullptr, "MainPortrait;", true},
      {"button 35", 210, 310, nullptr, "MapButton35;", false},
      {"a sprite's event", 45, 205, "Spr", "Spr;", false},
      {"a sprite with \":\" lets the click through", 120, 120, ":", "", true},
      {"a target nobody bears", 405, 405, nullptr, "", false},
      {"nothing there", 600, 10, nullptr, "", false},
  };
  Add("Target", LocationSpec{});
  int32_t n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Some rows end in Target, so each row opens a new screen, and the number keeps its name
    // unique.
    PictureLocation* screen = AddPicture("Screen" + std::to_string(++n), spec);
    ASSERT_NE(screen, nullptr);
    screen->Enter();
    ASSERT_TRUE(screen->HasLayout());
    if (row.spriteEvent != nullptr) {
      // The 20 by 20 sprite is put under the row's click: at (110, 110) it covers (120, 120)
      // inside Target's area, and at (40, 200) it covers (45, 205) outside it.
      screen->AddSprite("s", "token.png", row.x == 120 ? 110 : 40, row.x == 120 ? 110 : 200, row.spriteEvent);
    }
    // The log carries over from the row before, so it is emptied to hold only what this click
    // causes.
    FindGlobalVariable("Log")->value.clear();
    ClickAt(row.x, row.y);
    screen->Step();
    EXPECT_EQ(LogText(), row.log);
    EXPECT_EQ(GetCurrentLocation()->GetName(), row.entersTarget ? "Target" : screen->GetName());
    // The step uses up the click in every row, even where it hit nothing, so it cannot be handled
    // a second time.
    EXPECT_FALSE(WasClicked());
  }
}

TEST_F(LocationsTest, SpritesChangeByTheirFields) {
  Picture("Pictures/one.png", 10, 10);
  Picture("Pictures/two.png", 12, 12);
  PictureLocation* screen = AddPicture("S");
  screen->Enter();
  screen->AddSprite("a", "one.png", 5, 6, "Ev");
  MapSprite& sprite = *screen->GetSprites()[0];
  // The slot's address shows whether a change replaced the picture: the same pointer means that
  // the old slot was kept.
  const ImageSlot* first = sprite.GetImageSlot();
  ASSERT_NE(first->GetPicture(), nullptr);
  // The same picture loads nothing; 32767 keeps x; ":" keeps the event.
  screen->ChangeSprite("a", "one.png", 32767, 20, ":");
  EXPECT_EQ(sprite.GetImageSlot(), first);
  EXPECT_EQ(TruncateToInt(sprite.drawnX), 5);
  EXPECT_EQ(TruncateToInt(sprite.drawnY), 20);
  EXPECT_EQ(sprite.eventName, "Ev");
  // A picture that does not load keeps the old one.
  screen->ChangeSprite("a", "missing.png", 32767, 32767, "New");
  EXPECT_EQ(sprite.GetImageSlot(), first);
  EXPECT_EQ(sprite.eventName, "New");
  screen->ChangeSprite("a", "two.png", 32767, 32767, ":");
  ASSERT_NE(sprite.GetImageSlot()->GetPicture(), nullptr);
  EXPECT_EQ(sprite.GetImageSlot()->GetPicture()->width, 12);
  // A sprite without a picture is drawn nowhere.
  screen->AddSprite("b", "missing.png", 0, 0, "");
  // No result is compared here: drawing only has to get through a sprite that has no picture.
  screen->Draw();
  screen->RemoveSpriteByName("a");
  ASSERT_EQ(screen->GetSprites().size(), 1u);
  EXPECT_EQ(screen->GetSprites()[0]->name, "b");
  screen->RemoveAllSprites();
  EXPECT_TRUE(screen->GetSprites().empty());
}

TEST_F(LocationsTest, AnEventLocationRunsItsEventsInOrderAndNeverBecomesCurrent) {
  Event("Named", {Log("named")});
  // Its own event enters it again: that entry does nothing.
  Event("Runner", {Log("own"), Enter("Runner")});
  LocationSpec spec;
  spec.kind = 4;
  // Three events run on each entry, in this order: the one named here, the one inside the spec,
  // and the one that bears the location's own name.
  spec.entryEventName = "Named";
  spec.entryEvent = EventSpec({Log("inline")});
  Location* runner = Add("Runner", spec);
  PictureLocation* before = AddPicture("Before");
  before->Enter();
  const size_t stacked = gLocationStack.size();
  // The second pass shows that the block on entering again lasts only while the location runs: all
  // three events are logged once more.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(runner->Enter(), 0);
  EXPECT_EQ(LogText(), "named;inline;own;named;inline;own;");
  EXPECT_FALSE(runner->IsActive());
  EXPECT_EQ(GetCurrentLocation(), before);
  EXPECT_EQ(gLocationStack.size(), stacked);
}

TEST_F(LocationsTest, AShopReturnsToThePlaceItWasEnteredFrom) {
  PictureLocation* town = AddPicture("Town");
  AddPicture("Elsewhere");
  LocationSpec spec;
  spec.kind = 3;
  // Its events go elsewhere first; it still returns to the town.
  spec.entryEvent = EventSpec({Log("shop"), Enter("Elsewhere")});
  Location* shop = Add("Shop", spec);
  town->Enter();
  // The whole stack is kept, not just its size, so an entry swapped for another while the shop ran
  // would show as well.
  const std::vector<LocationReturn> before = gLocationStack;
  EXPECT_EQ(shop->Enter(), 0);
  EXPECT_EQ(LogText(), "shop;");
  EXPECT_FALSE(shop->IsActive());
  // Elsewhere became the open picture location during the shop's event, so the town has to be
  // entered again to be both current and active.
  EXPECT_EQ(GetCurrentLocation(), town);
  EXPECT_TRUE(town->IsActive());
  EXPECT_EQ(gLocationStack, before);
}

TEST_F(LocationsTest, TheMainLoopStepsAndDrawsTheCurrentLocation) {
  Picture("Pictures/one.png", 10, 10);
  PictureLocation* screen = AddPicture("S");
  screen->Enter();
  screen->AddSprite("a", "one.png", 5, 6, "");
  DrawGameScreen();
  size_t drawn = 0;
  // The location has no picture file, so the sprite added above is the only one that the layers
  // can hold.
  for (const auto& layer : scene_.GetLayers()) drawn += layer->GetSprites().size();
  EXPECT_EQ(drawn, 1u);
  // The point lies far from the sprite. The click vanishing shows that the main loop's step
  // reached the location.
  ClickAt(600, 400);
  StepTopDialogOrLocation();
  EXPECT_FALSE(WasClicked());
}

TEST_F(LocationsTest, TheSpriteActionWorksOnThePictureLocation) {
  Picture("Pictures/one.png", 10, 10);
  LocationSpec spec;
  // The action runs as the entry event, so the screen must already take sprites by then. Code 0
  // adds a and b, 1 changes a, and 2 removes b. In the change the empty x keeps 5, y becomes 30,
  // and ":" keeps the event "Ev".
  spec.entryEvent = EventSpec({ActionSpec{"", "St", {"0,a,one.png,5,6,Ev****0,b,one.png,1,1,****1,a,one.png,,30,:****2,b",
                                                     "0", "", "", "", "", "", "", "", ""}}});
  PictureLocation* screen = AddPicture("S", spec);
  screen->Enter();
  ASSERT_EQ(screen->GetSprites().size(), 1u);
  const MapSprite& a = *screen->GetSprites()[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(TruncateToInt(a.drawnX), 5);
  EXPECT_EQ(TruncateToInt(a.drawnY), 30);
  EXPECT_EQ(a.eventName, "Ev");
}

}  // namespace
}  // namespace kqtest
