// Location records: the head and each kind's fields written byte by byte, the
// factory over every kind, and an event location that loads its own event in
// the middle of the folder walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/app/hot_keys.h"
#include "core/app/scenario_files.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/locations/event_location.h"
#include "core/locations/location.h"
#include "core/locations/map_location.h"
#include "core/locations/picture_location.h"
#include "core/locations/shop_location.h"
#include "core/records/record_lists.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/game_queries.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/records/records_test_support.h"

namespace {

using kqtest::EmptyEventBytes;
using kqtest::RecordBytes;
using kqtest::RecordStream;

// Adds nothing to the shared fixture; it gives these tests a name of their own.
class LocationRecordsTest : public kqtest::RecordsTest {};

// The part each kind starts with: the kind, four reserved 16-bit values and a text. 0x8000 and
// 32767 are the ends of the signed range, so a value read as unsigned would come out as 32768
// instead of -32768. ExpectHead checks the same values.
RecordBytes Head(int16_t kind) {
  RecordBytes out;
  out.U16(static_cast<uint16_t>(kind)).U16(static_cast<uint16_t>(-2)).U16(7).U16(0x8000).U16(32767);
  out.Text("kept text");
  return out;
}

// One hot key entry: key "k", exact case 1, event name stored shifted down.
std::string OneHotKey() {
  return RecordBytes().U16(1).Text("k").U16(1).Text("Ev", RecordBytes::Shift::kSubtract).bytes();
}

// An event with the given number of "End" actions. Tests give the events of one record different
// counts, so that the count tells which of them was read where.
std::string EventWith(int16_t mainCount) {
  RecordBytes out;
  out.U16(static_cast<uint16_t>(mainCount)).U16(0);
  for (int i = 0; i < mainCount; ++i) out.Raw(kqtest::EndActionBytes(""));
  out.U16(0);
  return out.bytes();
}

// Checks what Head wrote, and that a location just read is loaded but not active and has no plugin
// links.
void ExpectHead(const Location& location, int16_t kind) {
  EXPECT_EQ(location.GetKind(), kind);
  EXPECT_EQ(location.GetReservedValue(0), -2);
  EXPECT_EQ(location.GetReservedValue(1), 7);
  EXPECT_EQ(location.GetReservedValue(2), -32768);
  EXPECT_EQ(location.GetReservedValue(3), 32767);
  // There are four reserved values; an index past them gives 0.
  EXPECT_EQ(location.GetReservedValue(4), 0);
  EXPECT_EQ(location.GetText(), "kept text");
  EXPECT_FALSE(location.IsActive());
  EXPECT_TRUE(location.GetPluginLinks().empty());
  EXPECT_TRUE(location.IsLoaded());
}

TEST_F(LocationRecordsTest, PictureLocationFieldByField) {
  RecordBytes out = Head(0);
  // Three pairs of sound name and chance. The second has no name but keeps its place, and 0x0150
  // does not fit in one byte, so both bytes have to be read.
  out.Text("birds").U16(0x0150).Text("").U16(9).Text("wind").U16(3);
  // The flag for global hot keys, the location's own keys and the layout flag. The layout flag is
  // 2 here and still counts as set.
  out.U16(1).Raw(OneHotKey()).U16(2);
  // Two click areas, each a name with x, y, width and height. The x of -1 shows that the values
  // are signed.
  out.U16(2).Text("Inn").U16(10).U16(20).U16(30).U16(40).Text("Gate").U16(static_cast<uint16_t>(-1)).U16(2).U16(3).U16(4);
  out.Text("OnTown").Text("extra").Raw(EventWith(2));
  auto stream = RecordStream(out.bytes(), "locations/defs/Town square");
  auto location = CreateLocationFromStream(*stream);
  ASSERT_NE(location, nullptr);
  // The factory returns the base type; the cast succeeds only if kind 0 made a PictureLocation.
  auto* picture = dynamic_cast<PictureLocation*>(location.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetName(), "Town square");
  ExpectHead(*picture, 0);
  EXPECT_EQ(picture->GetAmbientSounds()[0].soundName, "birds");
  EXPECT_EQ(picture->GetAmbientSounds()[0].chance, 0x0150);
  EXPECT_EQ(picture->GetAmbientSounds()[1].soundName, "");
  EXPECT_EQ(picture->GetAmbientSounds()[1].chance, 9);
  EXPECT_EQ(picture->GetAmbientSounds()[2].soundName, "wind");
  EXPECT_TRUE(picture->UsesGlobalHotKeys());
  ASSERT_NE(picture->GetHotKeys(), nullptr);
  EXPECT_EQ(picture->GetHotKeys()->GetEntryCount(), 1u);
  EXPECT_TRUE(picture->HasLayout());
  ASSERT_EQ(picture->GetClickAreas().size(), 2u);
  EXPECT_EQ(picture->GetClickAreas()[0].targetName, "Inn");
  EXPECT_EQ(picture->GetClickAreas()[0].rect.x, 10);
  EXPECT_EQ(picture->GetClickAreas()[0].rect.height, 40);
  EXPECT_EQ(picture->GetClickAreas()[1].targetName, "Gate");
  EXPECT_EQ(picture->GetClickAreas()[1].rect.x, -1);
  EXPECT_EQ(picture->GetClickAreas()[1].rect.width, 3);
  EXPECT_EQ(picture->GetEntryEventName(), "OnTown");
  EXPECT_EQ(picture->GetExtraName(), "extra");
  ASSERT_NE(picture->GetEntryEvent(), nullptr);
  EXPECT_EQ(picture->GetEntryEvent()->GetMainCount(), 2);
  EXPECT_EQ(stream->GetError(), 0);
  EXPECT_TRUE(stream->AtEnd());
}

TEST_F(LocationRecordsTest, MapLocationFieldByField) {
  RecordBytes out = Head(10);
  out.Text("a").U16(1).Text("b").U16(2).Text("c").U16(3);
  out.U16(0).Raw(OneHotKey()).U16(0);
  // The file order is top, bottom, right, left. Four different names show up a swap of two sides.
  out.Text("North").Text("South").Text("East").Text("West");
  out.Text("OnMap").Text("x").Raw(EventWith(1));
  auto stream = RecordStream(out.bytes(), "locations/defs/Forest");
  auto location = CreateLocationFromStream(*stream);
  // A null location casts to null, so the check on the next line covers a failed factory as well.
  auto* map = dynamic_cast<MapLocation*>(location.get());
  ASSERT_NE(map, nullptr);
  ExpectHead(*map, 10);
  EXPECT_EQ(map->GetAmbientSounds()[2].chance, 3);
  EXPECT_FALSE(map->UsesGlobalHotKeys());
  EXPECT_FALSE(map->HasLayout());
  EXPECT_EQ(map->GetExitName(kExitTop), "North");
  EXPECT_EQ(map->GetExitName(kExitBottom), "South");
  EXPECT_EQ(map->GetExitName(kExitRight), "East");
  EXPECT_EQ(map->GetExitName(kExitLeft), "West");
  // A side past the four gives an empty name.
  EXPECT_EQ(map->GetExitName(4), "");
  EXPECT_EQ(map->GetEntryEventName(), "OnMap");
  EXPECT_EQ(map->GetEntryEvent()->GetMainCount(), 1);
  EXPECT_TRUE(stream->AtEnd());
}

// A shop can carry two more events, one for a customer who cannot pay and a second one. Each has a
// marker in front, and the event follows only if that marker is exactly ":::"; "", "::" and "xyz"
// mean that there is none. The rows mix markers with a normal, an empty and a negative stock
// count.
TEST_F(LocationRecordsTest, ShopLocationAndItsOptionalEvents) {
  const struct {
    int16_t stock;
    const char* cannotPay;
    const char* second;
  } rows[] = {{2, ":::", ":::"}, {0, "", "xyz"}, {-1, "xyz", ":::"}, {2, "::", ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cannotPay);
    RecordBytes out = Head(3);
    out.U16(static_cast<uint16_t>(row.stock));
    // A count of -1 writes no names, and the record must then be read as a shop with no stock.
    for (int i = 0; i < row.stock; ++i) out.Text("Item " + std::to_string(i));
    out.U16(5).Text("OnShop").Text("extra").Raw(EventWith(1));
    out.Text(row.cannotPay);
    if (std::string(row.cannotPay) == ":::") out.Raw(EventWith(2));
    out.Text(row.second);
    if (std::string(row.second) == ":::") out.Raw(EventWith(3));
    auto stream = RecordStream(out.bytes(), "locations/defs/Smith");
    auto location = CreateLocationFromStream(*stream);
    auto* shop = dynamic_cast<ShopLocation*>(location.get());
    ASSERT_NE(shop, nullptr);
    ExpectHead(*shop, 3);
    EXPECT_EQ(shop->GetStockNames().size(), static_cast<size_t>(std::max<int16_t>(row.stock, 0)));
    EXPECT_EQ(shop->GetPriceLevel(), 5);
    EXPECT_EQ(shop->GetEntryEventName(), "OnShop");
    EXPECT_EQ(shop->GetEntryEvent()->GetMainCount(), 1);
    const bool cannotPay = std::string(row.cannotPay) == ":::";
    const bool second = std::string(row.second) == ":::";
    EXPECT_EQ(shop->GetCannotPayEvent() != nullptr, cannotPay);
    if (cannotPay) {
      // The entry event has one action, this one two and the second optional one three, so two
      // events read in each other's place would be noticed.
      EXPECT_EQ(shop->GetCannotPayEvent()->GetMainCount(), 2);
    }
    EXPECT_EQ(shop->GetSecondOptionalEvent() != nullptr, second);
    if (second) {
      EXPECT_EQ(shop->GetSecondOptionalEvent()->GetMainCount(), 3);
    }
    EXPECT_TRUE(stream->AtEnd());
  }
}

// Kinds 0, 3, 4 and 10 make a location. For the others the list must not grow and the stream must
// not move.
TEST_F(LocationRecordsTest, TheFactoryOverEveryKind) {
  const struct {
    int16_t kind;
    bool built;
  } rows[] = {{0, true}, {3, true}, {4, true}, {10, true}, {1, false}, {2, false},
              {5, false}, {9, false}, {11, false}, {-1, false}};
  for (const auto& row : rows) {
    kqtest::LocationSpec spec;
    spec.kind = row.kind;
    spec.text = "t";
    auto stream = RecordStream(kqtest::BuildLocationBytes(spec), "locations/defs/L");
    // Moves the stream off its start and back again; the position check for unknown kinds counts
    // from here.
    stream->ReadByte();
    stream->SetPosition(0);
    const size_t before = gLocationList.Count();
    AddLocationFromStream(*stream);
    EXPECT_EQ(gLocationList.Count(), before + (row.built ? 1 : 0)) << row.kind;
    if (row.built) {
      // The kind's constructor read the record from its start: the kind again.
      EXPECT_EQ(gLocationList.At(gLocationList.Count() - 1)->GetKind(), row.kind);
      EXPECT_EQ(gLocationList.At(gLocationList.Count() - 1)->GetText(), "t");
      EXPECT_TRUE(stream->AtEnd()) << row.kind;
    } else {
      EXPECT_EQ(stream->GetPosition(), 0u) << "an unknown kind reads nothing";
    }
  }
}

// A map location whose map file does not exist: entering fails with 1, and the calls that would
// follow a successful entry must still get through.
TEST_F(LocationRecordsTest, AMapWithoutItsFileFailsToEnterAndLeaveClears) {
  kqtest::LocationSpec spec;
  for (const int16_t kind : {int16_t{10}}) {
    spec.kind = kind;
    auto stream = RecordStream(kqtest::BuildLocationBytes(spec), "locations/defs/L");
    auto location = CreateLocationFromStream(*stream);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->Enter(), 1);
    // Step, Draw and Leave are called although Enter failed, so none of them may rely on a map
    // being there.
    location->Step();
    location->Draw();
    location->Leave();
    EXPECT_FALSE(location->IsActive());
    EXPECT_EQ(GetCurrentLocation(), nullptr);
  }
  // The spec still has kind 10 from the loop. This time the location goes into the global list,
  // where it can be found by name in any case.
  auto stream = RecordStream(kqtest::BuildLocationBytes(spec), "locations/defs/L");
  AddLocationFromStream(*stream);
  SetCurrentLocation(FindLocationByName("l"));
  EXPECT_EQ(GetCurrentLocation(), gLocationList.At(0));
  // Destroys the location that is current; the current pointer must not be left pointing at it.
  ClearLocations();
  EXPECT_EQ(GetCurrentLocation(), nullptr) << "a destroyed location is current no more";
}

// An event location reads its own event file while the folder walk is in the
// middle of the archive; the walk and every record after it stay in step.
TEST_F(LocationRecordsTest, EventLocationLoadsItsOwnEventMidWalk) {
  kqtest::RecordSet set;
  kqtest::LocationSpec event;
  event.kind = 4;
  event.entryEventName = "OnEnter";
  kqtest::LocationSpec map;
  map.kind = 10;
  map.exits = {"n", "s", "e", "w"};
  // The two event locations stand between and behind maps, so a read position lost in "Beacon"
  // would spoil "Crossing". Only "Beacon" has an event file of its own name.
  set.locations = {{"Alpha", map}, {"Beacon", event}, {"Crossing", map}, {"Nowhere", event}};
  kqtest::EventSpec own;
  // Three actions, a count that marks this event as the one from the file rather than the entry
  // event in the record.
  own.main = {{"", "End", {}}, {"", "End", {}}, {"", "End", {}}};
  set.events = {{"Beacon", own}};
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(set)).bytes)));
  ReadScenarioFiles(LoadProgress::kHidden);
  ASSERT_EQ(gLocationList.Count(), 4u);
  const auto* beacon = dynamic_cast<EventLocation*>(FindLocationByName("Beacon"));
  ASSERT_NE(beacon, nullptr);
  ASSERT_NE(beacon->GetOwnEvent(), nullptr);
  EXPECT_EQ(beacon->GetOwnEvent()->GetMainCount(), 3);
  EXPECT_EQ(beacon->GetEntryEventName(), "OnEnter");
  const auto* nowhere = dynamic_cast<EventLocation*>(FindLocationByName("Nowhere"));
  ASSERT_NE(nowhere, nullptr);
  // Without an event file of its name the location is still made, only with no own event.
  EXPECT_EQ(nowhere->GetOwnEvent(), nullptr);
  const auto* crossing = dynamic_cast<MapLocation*>(FindLocationByName("Crossing"));
  ASSERT_NE(crossing, nullptr);
  // The last exit of the record read right after "Beacon": it is correct only if the walk took up
  // again at the right byte.
  EXPECT_EQ(crossing->GetExitName(kExitLeft), "w");
  EXPECT_EQ(gLocationList.At(0)->GetName(), "Alpha") << "appended in walk order";
  // The event file opened in the middle of the walk has to be closed again, along with the rest.
  EXPECT_EQ(CountOpenDataFiles(), 0);
}

// Parameter 0 of each "I" action run in the plugin link test; no fixture clears it.
std::vector<std::string> gRan;
void Record(const EventAction& action) { gRan.push_back(action.GetParameter(0)); }

// Links are kept as plain names, repeats included, and are run from first to last.
TEST_F(LocationRecordsTest, PluginLinksRunByNameInTheOrderAdded) {
  kqtest::RecordSet set;
  for (const char* name : {"First", "Second"}) {
    kqtest::EventSpec event;
    event.main = {{"", "I", {name, ""}}};
    set.events.push_back({name, event});
  }
  // The folder walk is not run here; the archive alone provides the two events.
  SetScenarioArchive(std::make_unique<DataArchive>(
      kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(set)).bytes)));
  // Swaps the handler of the "I" action for this test alone, as the fixture does not do so.
  const ScopedActionHandler recorder(8, Record);
  kqtest::LocationSpec spec;
  auto stream = RecordStream(kqtest::BuildLocationBytes(spec), "locations/defs/Town");
  auto location = CreateLocationFromStream(*stream);
  gRan.clear();
  // With no links added yet, running them does nothing.
  location->RunPluginLinks();
  EXPECT_TRUE(gRan.empty());
  location->AddPluginLink("Second");
  // No event has this name. The link stays in the list, but running it is passed over without
  // stopping the ones behind it.
  location->AddPluginLink("Missing");
  location->AddPluginLink("First");
  location->AddPluginLink("Second");
  EXPECT_EQ(location->GetPluginLinks(), (std::vector<std::string>{"Second", "Missing", "First", "Second"}));
  location->RunPluginLinks();
  EXPECT_EQ(gRan, (std::vector<std::string>{"Second", "First", "Second"}));
}

// The script queries for items and for the current location, first with no location set, then with
// a map, then with a shop.
TEST_F(LocationRecordsTest, TheQueriesAnswerFromTheRecords) {
  kqtest::LocationSpec map;
  map.kind = 10;
  kqtest::LocationSpec shop;
  shop.kind = 3;
  kqtest::ItemSpec item;
  item.triggers = {kqtest::EmptyTrigger(), kqtest::EmptyTrigger()};
  for (const auto& [path, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"locations/defs/Forest", kqtest::BuildLocationBytes(map)},
           {"locations/defs/Smith", kqtest::BuildLocationBytes(shop)}}) {
    auto stream = RecordStream(bytes, path);
    AddLocationFromStream(*stream);
  }
  auto itemStream = RecordStream(kqtest::BuildItemBytes(item), "items/Rope");
  AddItemFromStream(*itemStream);
  // The item is stored as "Rope"; the query ignores the case.
  EXPECT_TRUE(QueryItemExists("ROPE"));
  EXPECT_FALSE(QueryItemExists("Ladder"));

  std::string name = "unchanged";
  EXPECT_FALSE(QueryCurrentLocationName(&name));
  // 0 is also the kind of a picture location, so only the name query can tell that there is no
  // current location.
  EXPECT_EQ(QueryCurrentLocationKind(), 0);
  const PlaceGuard nowhere = NotePlace();
  EXPECT_FALSE(IsSamePlace(nowhere)) << "no current location is never the same place";

  SetCurrentLocation(FindLocationByName("forest"));
  EXPECT_TRUE(QueryCurrentLocationName(&name));
  EXPECT_EQ(name, "Forest");
  EXPECT_EQ(QueryCurrentLocationKind(), 10);
  // The guard remembers the place as it is now. It matches while "Forest" stays current and no
  // longer once "Smith" is set.
  const PlaceGuard forest = NotePlace();
  EXPECT_TRUE(IsSamePlace(forest));
  SetCurrentLocation(FindLocationByName("smith"));
  EXPECT_EQ(QueryCurrentLocationKind(), 3);
  EXPECT_FALSE(IsSamePlace(forest)) << "the place changed";
}

}  // namespace
