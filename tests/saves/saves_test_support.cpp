/*
 * Builds the world the saved-game tests run in: a scenario made partly of records put straight
 * into the global lists and partly of files in the temporary folder, and byte strings in the
 * saved-game layout. SetUp must come first, because StartRunningGame looks up a variable and a
 * location that it registers. The game state is global, so TearDown takes it apart again for the
 * next test. Hook events write to the variable "Log", and HookLog reads back which hooks ran and
 * in what order.
 */
#include "tests/saves/saves_test_support.h"

#include <zlib.h>

#include <filesystem>

#include "core/app/game_state.h"
#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/picture_location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "host/host_message_box.h"
#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/record_builder.h"
#include "world/explored_area.h"

namespace kqtest {

namespace {

// Adds or subtracts the 1-based position, so "Fox" becomes "Gq{" with sign 1 and "Emu" with sign
// -1. The sums wrap within a byte, and the 256th byte stays as it is because its position masks to
// 0.
std::string Shifted(const std::string& text, int sign) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) + sign * static_cast<int>((i + 1) & 0xFF));
  }
  return out;
}

// The path is set before the add function runs because it gives the record its name: "Items/Sword"
// is later found as "Sword". The stream lives only until this function returns.
void Register(const std::string& bytes, const std::string& path, void (*add)(DataStream&)) {
  auto stream = MemoryStreamOf(bytes);
  stream->SetPath(path);
  add(*stream);
}

void Declare(const std::string& name) {
  auto variable = std::make_unique<GlobalVariable>();
  variable->name = name;
  gGlobalVariables.push_back(std::move(variable));
  // The count is a separate global and has to follow the vector's size after each push.
  gGlobalVariableCount = static_cast<uint32_t>(gGlobalVariables.size());
}

// A hook event that appends "<name>;" to the variable "Log".
std::string LoggingEvent(const std::string& name) {
  return BuildEventBytes(EventSpec({ActionSpec{"", "Change G", {"Log", "2", name + ";"}}}));
}

}  // namespace

// High byte first, keeping only the low 16 bits: -7 gives FF F9, and 40000 gives 9C 40, which
// reads back as -25536 when taken as signed.
SaveBytes& SaveBytes::I16(int32_t v) {
  bytes_.push_back(static_cast<char>((v >> 8) & 0xFF));
  bytes_.push_back(static_cast<char>(v & 0xFF));
  return *this;
}

// The 64-bit parameter takes negative values as well as unsigned sizes above 2147483647; the cast
// then keeps the low 32 bits.
SaveBytes& SaveBytes::I32(int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<char>((u >> shift) & 0xFF));
  return *this;
}

SaveBytes& SaveBytes::Raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

// The single length byte limits the text to 255 bytes; longer text needs LongText. "Fox" is stored
// as 03 followed by "Gq{".
SaveBytes& SaveBytes::Text(const std::string& text) {
  bytes_.push_back(static_cast<char>(text.size()));
  bytes_ += Shifted(text, 1);
  return *this;
}

SaveBytes& SaveBytes::LongText(const std::string& text) {
  I16(static_cast<int32_t>(text.size()));
  bytes_ += Shifted(text, 1);
  return *this;
}

SaveBytes& SaveBytes::DownText(const std::string& text) {
  bytes_.push_back(static_cast<char>(text.size()));
  bytes_ += Shifted(text, -1);
  return *this;
}

std::string Deflate(const std::string& bytes) {
  // compressBound gives the largest size the result can have. compress then replaces it with the
  // real size, and the resize below cuts off the unused tail.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           static_cast<uLong>(bytes.size()));
  out.resize(size);
  return out;
}

// The first length counts the image before compression. The second counts the packed bytes
// together with the extra ones, so the extra bytes lie inside the length the file declares.
std::string Version13File(const std::string& image, const std::string& extra) {
  const std::string packed = Deflate(image) + extra;
  return SaveBytes()
      .I16(13)
      .I32(static_cast<int64_t>(image.size()))
      .I32(static_cast<int64_t>(packed.size()))
      .Raw(packed)
      .Get();
}

std::string ImageOfVersion13(const std::string& file) {
  // The header takes 2 + 4 + 4 = 10 bytes, so the compressed data starts at offset 10.
  if (file.size() < 10) return {};
  const auto u32 = [&](size_t at) {
    // Going through uint8_t keeps a byte of 0x80 or more from being widened as a negative number
    // and filling the higher bits.
    return (uint32_t{uint8_t(file[at])} << 24) | (uint32_t{uint8_t(file[at + 1])} << 16) |
           (uint32_t{uint8_t(file[at + 2])} << 8) | uint32_t{uint8_t(file[at + 3])};
  };
  // Goes in as the room for the image, read from the first length field, and comes out as the
  // number of bytes inflated. An image larger than its header says does not fit, and the result is
  // empty.
  uLongf size = u32(2);
  std::string image(size, '\0');
  if (uncompress(reinterpret_cast<Bytef*>(image.data()), &size, reinterpret_cast<const Bytef*>(file.data() + 10),
                 static_cast<uLong>(file.size() - 10)) != Z_OK) {
    return {};
  }
  image.resize(size);
  return image;
}

GameSnapshot TakeSnapshot() {
  GameSnapshot s;
  // The address is kept too, so a load that swaps in a new player with the same name and gold
  // still differs.
  s.player = gPlayer;
  if (gPlayer != nullptr) {
    s.playerName = gPlayer->GetName();
    s.gold = gPlayer->gold;
  }
  s.inGame = IsGameInProgress();
  if (const GlobalVariable* quest = FindGlobalVariable("Quest")) s.quest = quest->value;
  s.stack = gLocationStack;
  // Only the names are compared; a change inside an area does not show in the snapshot.
  for (const auto& [name, area] : gExploredAreas) s.areaNames.push_back(name);
  s.lastPath = gLastSavedGamePath;
  s.pictureName = gPlayerPictureName;
  return s;
}

void SavesTest::SetUp() {
  // A fatal failure here or in WriteFile below makes gtest skip the test body, but TearDown still
  // runs.
  ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
  SetScenarioFolders(dir_.path(), false);
  SetScenarioId(kTestScenarioId);
  SetGameTitle("Test Quest");
  SetDefaultPlayerPictureName("hero");
  ClearAllRecordLists();
  ClearGlobalVariables();
  gActivePluginNames.clear();
  gGameState |= kGameRunning;
  // A fixed seed makes the random draws repeat from run to run.
  SeedRandom(3);
  for (const char* name : {"Quest", "Door", "Log"}) Declare(name);

  ItemSpec sword;
  sword.type = 1;
  ItemSpec helm;
  helm.type = 3;
  ItemSpec potion;
  potion.type = 7;
  potion.charges = 9;
  Register(BuildItemBytes(sword), "Items/Sword", AddItemFromStream);
  Register(BuildItemBytes(helm), "Items/Helm", AddItemFromStream);
  Register(BuildItemBytes(potion), "Items/Potion", AddItemFromStream);
  Register(BuildSpellBytes(SpellSpec{}), "Players/Spells/Fire", AddSpellFromStream);
  Register(BuildSpellBytes(SpellSpec{}), "Players/Spells/Frost", AddSpellFromStream);
  Register(BuildClassBytes(ClassSpec{}), "Players/Classes/Peasant", AddClassFromStream);
  Register(BuildClassBytes(ClassSpec{}), "Players/Classes/Knight", AddClassFromStream);
  Register(BuildRaceBytes(RaceSpec{}), "Players/Races/Human", AddRaceFromStream);
  Register(BuildRaceBytes(RaceSpec{}), "Players/Races/Elf", AddRaceFromStream);
  for (const char* place : {"Town", "Keep"}) {
    Register(BuildLocationBytes(LocationSpec{}), std::string("Locations/Defs/") + place, AddLocationFromStream);
  }
  WriteFile("Pictures/hero", "picture");
  WriteFile("Pictures/rogue", "picture");
  // Unlike the records above, the hooks are files on disk. Each one logs its own name, so a
  // finished save leaves "SaveGameEnter;SaveGameExit;".
  for (const char* hook : {"SaveGameEnter", "SaveGameExit", "OpenGameEnter", "OpenGameExit", "EndGame", "NewGame",
                           "Main", "QuitGame"}) {
    WriteFile(std::string("Events/Defs/") + hook + ".zet", LoggingEvent(hook));
  }
}

void SavesTest::TearDown() {
  // Scripted answers, replaced system calls and the chooser are reset here because a test that
  // stops at a failed ASSERT never reaches its own cleanup.
  host::ClearScriptedMessageBoxAnswers();
  PlatResetFileSysCalls();
  PlatSetFileChooser(nullptr);
  DeletePlayer();
  ClearQueuedSpells();
  SetGameInProgress(false);
  gLocationStack.clear();
  ClearExploredAreas();
  gLastSavedGamePath.clear();
  gPlayerPictureName.clear();
  SetCurrentLocation(nullptr);
  gEventAbortRequested = 0;
  gEventEndRequested = 0;
  ClearAllRecordLists();
  // Drained after the player, the location and the record lists are gone, so that anything those
  // steps retire is released as well.
  DrainRetired();
  ClearGlobalVariables();
  gActivePluginNames.clear();
  gGameState &= ~static_cast<uint32_t>(kGameRunning);
  SetScenarioFolders("", true);
  PlatShutdownFiles();
}

// Tests call this repeatedly to get back to the same start. The stack is assigned rather than
// pushed to, so it holds one entry each time, but explored areas added in between remain.
void SavesTest::StartRunningGame() {
  CreatePlayer();
  gPlayer->SetName("Runner");
  gPlayer->gold = 5;
  SetPlayerPictureName("rogue");
  FindGlobalVariable("Quest")->value = "old";
  LocationReturn keep;
  keep.placeName = "Keep";
  gLocationStack = {keep};
  GetExploredArea("Old map", 8, 8);
  gLastSavedGamePath = "old.qeb";
  // The title screen's place: a load goes from it to the saved place.
  SetCurrentLocation(FindLocationByName("Keep"));
  SetGameInProgress(true);
}

std::string SavesTest::HookLog() const {
  const GlobalVariable* log = FindGlobalVariable("Log");
  return log != nullptr ? log->value : std::string();
}

// ASSERT_TRUE needs a void function and leaves only this one: a test that calls it goes on after a
// failed write, with the failure recorded.
void SavesTest::WriteFile(const std::string& name, const std::string& bytes) const {
  ASSERT_TRUE(WriteFileBytes(dir_.Join(name), bytes)) << name;
}

}  // namespace kqtest
