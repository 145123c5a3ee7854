#pragma once
// Plays a damaged copy of the sample scenario through the real start-up, a
// new game and a change to the sample's map, with every file the engine
// touches recorded, so a test can tell that bad data was refused cleanly and
// nothing was read or written where it should not be.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host_message_box.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/scenario_builder.h"

namespace hostile {

// A file grown after everything is written, by a hole after what it holds
// (made empty first when missing): gigabytes that take no disk.
struct SparseFile {
  std::string path;  // from the program folder
  uint64_t size = 0;
};
// A symbolic link made after everything is written, in place of whatever
// the path held.
struct Link {
  std::string path;    // from the program folder
  std::string target;  // as the link holds it
};

// The sample's files before they are written: the archive's folders and loose
// files named from the program folder ("Data/Music/theme.aiff").
struct SampleCopy {
  std::vector<kqtest::FolderSpec> folders;
  std::vector<kqtest::MemberSpec> looseFiles;
  std::vector<SparseFile> sparseFiles;
  std::vector<Link> links;
  // Written as a loose folder tree ("Data/") instead of the archive.
  bool asFolderTree = false;
};

// The sample as the harness writes it, with the map-entering events the run
// calls and a few outside files placed where climbing names would lead.
SampleCopy MakeSampleCopy();

// The member of the folder, or null.
kqtest::MemberSpec* FindMember(SampleCopy& copy, const std::string& folder, const std::string& name);
kqtest::MemberSpec* FindLooseFile(SampleCopy& copy, const std::string& path);
// Adds an event of the given actions to "events/defs".
void AddEvent(SampleCopy& copy, const std::string& name, const kqtest::EventSpec& event);
// Adds actions to the end of the climbing event (kClimbEvent below).
void AddToClimb(SampleCopy& copy, const std::vector<kqtest::ActionSpec>& actions);

// Damage of a file's bytes.
void CutTo(std::string& bytes, size_t keep);
// Every byte from `from` to the end set to the value (counts, lengths and
// indices read far out of range: 0x7F large, 0xFF negative).
void FillFrom(std::string& bytes, size_t from, char value);

// The event the run calls to change to the sample's map, and one that names
// files that climb out of the data folder.
inline constexpr const char* kEnterMapEvent = "HostileEnterForest";
inline constexpr const char* kClimbEvent = "HostileClimb";

struct RunResult {
  int32_t startResult = -1;
  int32_t exitCode = -1;
  std::vector<host::AskedMessageBox> asked;
  // The location current after the change to the map ("" for none).
  std::string placeAfterMap;
  bool gameStarted = false;
  // Files opened by the file layer outside the scenario's own folders, by
  // where they really lie (links followed).
  std::vector<std::string> readOutside;
  // Files or folders made, changed or removed outside the preference and
  // save folders.
  std::vector<std::string> writtenOutside;
};

// Writes the copy into a fresh folder and plays it: start-up, a few frames on
// the title, a new game, the change to the map, frames on it, the climbing
// event, then shut-down. Every modal dialog is answered, and the whole run is
// held to a frame limit.
RunResult PlayDamagedSample(const SampleCopy& copy);

}  // namespace hostile
