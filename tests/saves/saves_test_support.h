#pragma once
// A scenario on disk in a temporary folder (records, a player picture, hook
// events that log into a global variable), a running game to load over, a
// snapshot of that game to show a refused load changed nothing, and a writer
// of saved-game bytes laid out field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/locations/location_return.h"
#include "tests/fixtures/test_paths.h"

namespace kqtest {

// Big-endian fields as the saved-game layouts give them.
class SaveBytes {
 public:
  SaveBytes& I16(int32_t v);
  SaveBytes& I32(int64_t v);
  SaveBytes& Raw(const std::string& bytes);
  // A length byte, then each byte i (from 1) plus i.
  SaveBytes& Text(const std::string& text);
  SaveBytes& LongText(const std::string& text);
  // The same with each byte minus i (explored-area names).
  SaveBytes& DownText(const std::string& text);
  const std::string& Get() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// The zlib form (default level) of the bytes.
std::string Deflate(const std::string& bytes);
// i16 13, the two lengths, the compressed image and the extra bytes.
std::string Version13File(const std::string& image, const std::string& extra = "");

// The image inside a version-13 file (empty when it does not inflate).
std::string ImageOfVersion13(const std::string& file);

// What a refused load must leave as it was.
struct GameSnapshot {
  const void* player = nullptr;
  std::string playerName;
  int32_t gold = 0;
  bool inGame = false;
  std::string quest;
  std::vector<LocationReturn> stack;
  std::vector<std::string> areaNames;
  std::string lastPath;
  std::string pictureName;
  bool operator==(const GameSnapshot&) const = default;
};
GameSnapshot TakeSnapshot();

class SavesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runner, 5 gold, Quest "old", the stack [Keep], an explored "Old map",
  // the last path "old.qeb", a game in progress.
  void StartRunningGame();
  // The text the hook events appended to the global variable "Log".
  std::string HookLog() const;
  // A file of the temporary folder.
  std::string PathOf(const std::string& name) const { return dir_.Join(name); }
  void WriteFile(const std::string& name, const std::string& bytes) const;

  TempDir dir_;
};

// The scenario's identity in these tests.
inline constexpr const char* kTestScenarioId = "scn-7";

}  // namespace kqtest
