// Opens the input as a saved game over a small scenario and a running game:
// once as it is, once as the image inside a version-13 frame. The image cap
// is lowered so that inputs cannot ask for huge blocks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/app/game_state.h"
#include "core/app/settings.h"
#include "core/locations/location_return.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/saves/saved_game.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/record_fuzz_support.h"
#include "platform/files/plat_files.h"
#include "world/explored_area.h"

namespace {

// A picture location record with nothing in it.
std::string EmptyPictureLocation() {
  std::string out;
  for (int i = 0; i < 5; ++i) recordfuzz::Put16(out, 0);  // kind 0, four reserved values
  out.push_back('\0');                                   // text
  for (int i = 0; i < 3; ++i) {
    out.push_back('\0');
    recordfuzz::Put16(out, 0);
  }
  for (int i = 0; i < 4; ++i) recordfuzz::Put16(out, 0);  // global keys, hot keys, layout, click areas
  out.push_back('\0');                                    // entry event name
  out.push_back('\0');                                    // extra name
  for (int i = 0; i < 3; ++i) recordfuzz::Put16(out, 0);  // an empty inline event
  return out;
}

std::string FramePath() { return "/tmp/kq-saved-game-fuzz-" + std::to_string(getpid()) + ".qeb"; }

void OpenFile(const std::string& bytes) {
  const std::string path = FramePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  CreatePlayer();
  SetGameInProgress(true);
  DataStream stream(path);
  OpenSavedGame(stream);
  std::remove(path.c_str());
  DeletePlayer();
  ClearQueuedSpells();
  SetGameInProgress(false);
  gLocationStack.clear();
  ClearExploredAreas();
  SetCurrentLocation(nullptr);
  DrainRetired();
}

std::string Version13Of(const std::string& image) {
  MovableBlock block(image.size());
  if (!image.empty()) std::copy(image.begin(), image.end(), static_cast<char*>(block.Lock()));
  block.Unlock();
  if (image.empty() || !block.Compress()) return {};
  std::string out;
  recordfuzz::Put16(out, 13);
  recordfuzz::Put32(out, static_cast<uint32_t>(image.size()));
  recordfuzz::Put32(out, static_cast<uint32_t>(block.GetSize()));
  const char* packed = static_cast<const char*>(block.Lock());
  out.append(packed, block.GetSize());
  block.Unlock();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > recordfuzz::kMaxInput) return 0;
  static const bool started = PlatInitFiles() == kPlatErrNone;
  if (!started) return 0;
  gSavedImageLimit = 16u << 20;
  gGameState |= kGameRunning;
  fuzzhost::ForgetAsked();
  SetScenarioId("scn-7");
  recordfuzz::MountScenario({{"locations/defs", "Town", EmptyPictureLocation()}, {"pictures", "hero", "x"}});
  ForEachDataFile("Locations/Defs/", AddLocationFromStream);
  const std::string input = recordfuzz::InputOf(data, size);
  OpenFile(input);
  // The input after its version number, as the image of a version-13 file.
  if (size > 2) OpenFile(Version13Of(input.substr(2)));
  recordfuzz::ReleaseAll();
  return 0;
}
