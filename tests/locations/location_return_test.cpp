// The location return stack: entries made from the current place, going back
// (the cell, the music, which place is entered or reloaded), the entry taken
// out when the place pushes one of its own, leaving every stacked place, and
// the saved-game chunk written byte by byte, round trips and damaged chunks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/game_state.h"
#include "core/data/data_stream.h"
#include "core/data/stream_checks.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "host/host_audio.h"
#include "platform/files/plat_files.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"
#include "tests/fixtures/aiff_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"
#include "tests/locations/traced_location.h"

namespace kqtest {
namespace {

LocationReturn Entry(int32_t kind, int32_t x, int32_t y, std::string place, std::string music = "") {
  LocationReturn entry;
  entry.kind = kind;
  entry.x = x;
  entry.y = y;
  entry.placeName = std::move(place);
  entry.musicName = std::move(music);
  return entry;
}

std::string Written() { return BytesWrittenBy(WriteLocationStack); }

bool ReadBack(const std::string& bytes) {
  auto stream = MemoryStreamOf(bytes);
  return ReadLocationStack(*stream);
}

class LocationReturnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    host::SetDefaultAudioOutput(host::AudioOutput::kManual);
    gScenarioBaseFolder = dir.path() + "/";
    AiffSpec track;
    track.samples = Samples16(std::vector<int16_t>(4410, 1000));
    ASSERT_TRUE(WriteFileBytes(dir.Join("Music/calm.aiff"), BuildAiff(track)));
    ASSERT_TRUE(WriteFileBytes(dir.Join("Music/storm.aiff"), BuildAiff(track)));
    InitSound(NativeHandles{});
    InitMusic();
    gGameState = kGameRunning;
    gPlaceCalls.clear();
    InitLocationStack();
    CreatePlayer();
  }
  void TearDown() override {
    FreeLocationStack();
    SetCurrentLocation(nullptr);
    DeletePlayer();
    DrainRetired();
    ClearAllRecordLists();
    ShutdownMusic();
    ShutdownSound();
    for (SoundEffect* sound : gSoundCache) delete sound;
    gSoundCache.clear();
    gGameState = 0;
    gScenarioBaseFolder.clear();
    host::SetDefaultAudioOutput(host::AudioOutput::kDevice);
    PlatShutdownFiles();
  }
  static void PlayerAt(int32_t x, int32_t y) { gPlayer->SetTilePosition(x, y); }
  static std::pair<int32_t, int32_t> PlayerCell() {
    int32_t x = 0, y = 0;
    gPlayer->GetTilePosition(x, y);
    return {x, y};
  }

  TempDir dir;
};

TEST_F(LocationReturnTest, EntriesAreMadeFromTheCurrentPlace) {
  Location* forest = AddPlace("Forest", kMapLocationKind);
  Location* shrine = AddPlace("Shrine", kPictureLocationKind);
  Location* shop = AddPlace("Shop", kShopLocationKind);
  Location* event = AddPlace("Chapel", kEventLocationKind);
  PlayerAt(4, 7);
  PlayMusicByName("calm");
  ASSERT_EQ(GetMusicName(), "calm");
  const struct {
    Location* place;
    LocationReturn expected;
  } rows[] = {
      {forest, Entry(10, 4, 7, "Forest", "calm")},
      {shrine, Entry(0, 0, 0, "Shrine", "calm")},
      {shop, Entry(3, 0, 0, "", "calm")},
      {event, Entry(4, 0, 0, "", "calm")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.place->GetName());
    LocationReturn made = Entry(1, 2, 3, "old", "old");
    made.reserved = 5;
    made.SetFromCurrent(*r.place);
    EXPECT_EQ(made, r.expected);
  }
  // Without a player a map's entry holds (0, 0); with no music, no name.
  DeletePlayer();
  StopCurrentMusic();
  LocationReturn made;
  made.SetFromCurrent(*forest);
  EXPECT_EQ(made, Entry(10, 0, 0, "Forest"));

  // Pushing needs a current location; dropping an empty stack is nothing.
  PushLocationReturn();
  EXPECT_TRUE(gLocationStack.empty());
  DropLocationReturn();
  SetCurrentLocation(shrine);
  PushLocationReturn();
  ASSERT_EQ(gLocationStack.size(), 1u);
  EXPECT_EQ(GetTopLocationReturn().GetPlaceName(), "Shrine");
  DropLocationReturn();
  EXPECT_TRUE(gLocationStack.empty());
}

TEST_F(LocationReturnTest, RestoreEntersThePlaceWithItsCellAndMusic) {
  Location* forest = AddPlace("Forest", kMapLocationKind);
  Location* town = AddPlace("Town", kMapLocationKind);
  Location* shrine = AddPlace("Shrine", kPictureLocationKind);
  enum class Current { kShown, kLeft };
  const struct {
    const char* what;
    Location* current;
    Current state;
    LocationReturn entry;
    std::vector<std::string> calls;
    std::pair<int32_t, int32_t> cell;
    std::string music;
  } rows[] = {
      {"another map is current", town, Current::kShown, Entry(10, 5, 6, "Forest", "storm"), {"enter Forest"}, {5, 6},
       "storm"},
      {"the map itself is current: it is loaded again", forest, Current::kShown, Entry(10, 8, 9, "forest", "storm"),
       {"leave Forest", "enter Forest"}, {8, 9}, "storm"},
      {"a map over a picture location", shrine, Current::kShown, Entry(10, 2, 2, "Town"), {"enter Town"}, {2, 2}, ""},
      {"the picture location itself is current", shrine, Current::kShown, Entry(0, 5, 5, "Shrine", "storm"), {},
       {1, 1}, "storm"},
      // Nothing is shown (a load before any place, or after a game's end left
      // every place): the game must still arrive somewhere.
      {"no place is current", nullptr, Current::kShown, Entry(10, 3, 4, "Forest", "storm"), {"enter Forest"}, {3, 4},
       "storm"},
      {"the picture location current but left", shrine, Current::kLeft, Entry(0, 5, 5, "Shrine"), {"enter Shrine"},
       {1, 1}, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.current != nullptr) {
      r.current->Enter();
      if (r.state == Current::kLeft) r.current->Leave();
    }
    gPlaceCalls.clear();
    SetCurrentLocation(r.current);
    PlayerAt(1, 1);
    PlayMusicByName("calm");
    EXPECT_TRUE(r.entry.Restore());
    EXPECT_EQ(gPlaceCalls, r.calls);
    EXPECT_EQ(PlayerCell(), r.cell);
    EXPECT_EQ(GetMusicName(), r.music);
  }

  // A name no place bears, or none at all: nothing changes, not the music.
  for (const char* name : {"Nowhere", ""}) {
    gPlaceCalls.clear();
    SetCurrentLocation(town);
    PlayerAt(1, 1);
    PlayMusicByName("calm");
    EXPECT_FALSE(Entry(10, 9, 9, name, "storm").Restore()) << name;
    EXPECT_TRUE(gPlaceCalls.empty());
    EXPECT_EQ(PlayerCell(), std::make_pair(1, 1));
    EXPECT_EQ(GetMusicName(), "calm");
  }
}

TEST_F(LocationReturnTest, ReturningTakesOutTheRestoredEntry) {
  Location* town = AddPlace("Town", kMapLocationKind);
  // A picture location pushes the place shown when it is entered.
  AddPlace("Shrine", kPictureLocationKind, [] { PushLocationReturn(); });

  // Empty stack, or the main loop not running: false, nothing changes.
  EXPECT_FALSE(ReturnToPreviousLocation());
  gLocationStack = {Entry(0, 0, 0, "Shrine")};
  gGameState = 0;
  EXPECT_FALSE(ReturnToPreviousLocation());
  EXPECT_EQ(gLocationStack.size(), 1u);
  EXPECT_TRUE(gPlaceCalls.empty());
  gGameState = kGameRunning;

  // The restored place pushes an entry of its own, moving the stack's
  // storage: that entry stays, the restored one goes.
  SetCurrentLocation(town);
  PlayerAt(3, 3);
  gLocationStack = {Entry(10, 1, 1, "Town"), Entry(0, 0, 0, "Shrine")};
  gLocationStack.shrink_to_fit();
  EXPECT_TRUE(ReturnToPreviousLocation());
  EXPECT_EQ(gPlaceCalls, std::vector<std::string>{"enter Shrine"});
  ASSERT_EQ(gLocationStack.size(), 2u);
  EXPECT_EQ(gLocationStack[0], Entry(10, 1, 1, "Town"));
  EXPECT_EQ(gLocationStack[1], Entry(10, 3, 3, "Town"));

  // An entry pushed over a shop names no place: false, and it is gone.
  gLocationStack = {Entry(10, 1, 1, "Town"), Entry(3, 0, 0, "")};
  PlayMusicByName("calm");
  EXPECT_FALSE(ReturnToPreviousLocation());
  EXPECT_EQ(gLocationStack, std::vector<LocationReturn>{Entry(10, 1, 1, "Town")});
  EXPECT_EQ(GetMusicName(), "calm");
}

TEST_F(LocationReturnTest, LeavingStackedPlacesGoesBottomUpAndEmptiesTheStack) {
  AddPlace("Forest", kMapLocationKind);
  AddPlace("Shrine", kPictureLocationKind);
  gLocationStack = {Entry(10, 1, 1, "Forest"), Entry(3, 0, 0, ""), Entry(0, 0, 0, "shrine"), Entry(0, 0, 0, "Gone")};
  LeaveStackedLocations();
  EXPECT_EQ(gPlaceCalls, (std::vector<std::string>{"leave Forest", "leave Shrine"}));
  EXPECT_TRUE(gLocationStack.empty());
}

// Two entries written as the chunk lays them out, byte by byte.
std::string HandWrittenChunk() {
  return RecordBytes()
      .U16(2)
      .U16(10).U16(3).U16(0xFFFF).U16(0)
      .U8(2).U8('M' + 1).U8('e' + 2)
      .U8(1).U8(0x00)  // 0xFF + 1 wraps
      .U16(0).U16(0).U16(0).U16(7)
      .U8(0)
      .U8(0)
      .bytes();
}

TEST_F(LocationReturnTest, ChunkFromTheLayoutAndRoundTrips) {
  ASSERT_TRUE(ReadBack(HandWrittenChunk()));
  LocationReturn reservedOnly = Entry(0, 0, 0, "");
  reservedOnly.reserved = 7;
  EXPECT_EQ(gLocationStack, (std::vector<LocationReturn>{Entry(10, 3, -1, "Me", "\xFF"), reservedOnly}));
  EXPECT_EQ(Written(), HandWrittenChunk());

  // Three entries with bytes near 255 keep their order: the last pushed is on
  // top again. Fields beyond 16 bits keep their low 16 bits.
  gLocationStack = {Entry(10, 70000, 2, std::string("\xFF\xFE\x00", 3), std::string(255, '\xFF')),
                    Entry(0, 0, 0, "Shrine", "calm"), Entry(4, 0, -3, "", "\x01")};
  const std::string bytes = Written();
  ASSERT_TRUE(ReadBack(bytes));
  ASSERT_EQ(gLocationStack.size(), 3u);
  EXPECT_EQ(gLocationStack[0], Entry(10, 70000 - 65536, 2, std::string("\xFF\xFE\x00", 3), std::string(255, '\xFF')));
  EXPECT_EQ(gLocationStack[1], Entry(0, 0, 0, "Shrine", "calm"));
  EXPECT_EQ(GetTopLocationReturn(), Entry(4, 0, -3, "", "\x01"));
  EXPECT_EQ(Written(), bytes);

  gLocationStack.clear();
  ASSERT_TRUE(ReadBack(RecordBytes().U16(0).bytes()));
  EXPECT_TRUE(gLocationStack.empty());
}

TEST_F(LocationReturnTest, DamagedChunksAreRefusedAndTheStackStays) {
  const std::string one = RecordBytes()
                              .U16(1)
                              .U16(10).U16(1).U16(2).U16(0)
                              .Text("Town", RecordBytes::Shift::kAdd)
                              .Text("m", RecordBytes::Shift::kAdd)
                              .bytes();
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"empty stream", ""},
      {"count past the bytes", RecordBytes().U16(3).Raw(one.substr(2)).bytes()},
      {"place name past the end", RecordBytes().U16(1).U16(10).U16(1).U16(2).U16(0).U8(40).U8(0).bytes()},
      {"music name cut", one.substr(0, one.size() - 1)},
      {"cut in the fields", one.substr(0, 7)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    gLocationStack = {Entry(10, 1, 1, "Kept")};
    EXPECT_FALSE(ReadBack(r.bytes));
    EXPECT_EQ(gLocationStack, std::vector<LocationReturn>{Entry(10, 1, 1, "Kept")});
  }
  // Into a value: the stack itself stays.
  std::vector<LocationReturn> read = {Entry(0, 0, 0, "stale")};
  auto stream = MemoryStreamOf(one);
  ASSERT_TRUE(ReadLocationStack(*stream, read));
  EXPECT_EQ(read, std::vector<LocationReturn>{Entry(10, 1, 2, "Town", "m")});
  EXPECT_EQ(gLocationStack, std::vector<LocationReturn>{Entry(10, 1, 1, "Kept")});
  // A negative count reads as none, as the loop over it always did.
  ASSERT_TRUE(ReadBack(RecordBytes().U16(0x8000).bytes()));
  EXPECT_TRUE(gLocationStack.empty());
}

}  // namespace
}  // namespace kqtest
