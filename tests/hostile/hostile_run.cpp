/*
 * Builds a sample scenario in memory, lets callers damage it, then runs the engine on it in a
 * temporary folder and reports which files it touched outside the places allowed to it.
 * MakeSampleCopy comes first, the finding, adding and cutting helpers then edit that copy, and
 * PlayDamagedSample writes it to disk and plays it. Two independent checks feed the result: a log
 * of the calls made through gPlatFileSys, and a comparison of the folder tree before and after the
 * run. The logging functions share gLog, which is set only while a FileWatch lives.
 */
#include "tests/hostile/hostile_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/locations/location.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "platform/files/plat_file_internal.h"
#include "host/host_test_hooks.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/sample_records.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/test_paths.h"

namespace fs = std::filesystem;

namespace hostile {

namespace {

using kqtest::ActionSpec;
using kqtest::EventSpec;
using kqtest::FolderSpec;
using kqtest::MemberSpec;

// Frames of the main loop and of modal dialogs together, past which the run
// asks the window to close every frame.
constexpr int32_t kFrameLimit = 1500;
constexpr int32_t kReturnKeycode = 13;

// The files the climbing names would reach, beside and above the data folder.
const char* const kOutsideFiles[] = {"outside.aiff", "outside.bmp", "outside.zma", "outside.mov"};

// --- what the file layer touches ---

struct FileLog {
  // The call table as it stood before the run. The logging functions forward through it, and
  // FileWatch puts it back at the end.
  PlatFileSysCalls real{};
  std::vector<std::string> reads;
  std::vector<std::string> writes;
};
// The Logged functions use this without a null check, so they may be installed only while it
// points to a log.
FileLog* gLog = nullptr;

// Works on the text of the path alone, so it also serves for files that do not exist yet.
// "/r/config/../x" becomes "/r/x", while links stay unfollowed.
std::string Absolute(const char* path) {
  std::error_code ec;
  return fs::absolute(fs::path(path), ec).lexically_normal().string();
}

// Where a path really leads, links followed.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  // The weak form accepts a path whose tail does not exist: the existing front part is resolved
  // and the rest is appended.
  const fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
  return ec ? path : resolved.string();
}

// Where an open descriptor really lies.
std::string OpenedAt(int fd) {
  std::error_code ec;
  const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  // An empty result lies under no folder and holds no "outside", so PlayDamagedSample passes over
  // it.
  return ec ? std::string() : at.string();
}

// Every open meant to write is noted, done or refused; an open to read is
// noted where the file it opened lies (one refused read nothing).
int LoggedOpen(const char* path, int flags, mode_t mode) {
  // A read-only open with O_CREAT or O_TRUNC can still make or empty a file, so it counts as a
  // write.
  const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
  // Noted before the real call, so that a refused attempt is logged too and nothing runs after a
  // failed open that could change errno.
  if (writes) gLog->writes.push_back(Absolute(path));
  const int fd = gLog->real.open(path, flags, mode);
  if (!writes && fd >= 0) gLog->reads.push_back(OpenedAt(fd));
  return fd;
}
int LoggedMkdir(const char* path, mode_t mode) {
  gLog->writes.push_back(Absolute(path));
  return gLog->real.mkdir(path, mode);
}
int LoggedRmdir(const char* path) {
  gLog->writes.push_back(Absolute(path));
  return gLog->real.rmdir(path);
}
int LoggedUnlink(const char* path) {
  gLog->writes.push_back(Absolute(path));
  return gLog->real.unlink(path);
}
int LoggedRename(const char* from, const char* to) {
  gLog->writes.push_back(Absolute(from));
  gLog->writes.push_back(Absolute(to));
  return gLog->real.rename(from, to);
}

// Installs the recording calls for one run.
class FileWatch {
 public:
  // Only one may live at a time. A second would save the Logged functions as the real calls, and
  // each of them would then call itself without end. The table must be saved and gLog set before
  // the first entry is replaced.
  FileWatch() {
    log_.real = gPlatFileSys;
    gLog = &log_;
    gPlatFileSys.open = LoggedOpen;
    gPlatFileSys.mkdir = LoggedMkdir;
    gPlatFileSys.rmdir = LoggedRmdir;
    gPlatFileSys.unlink = LoggedUnlink;
    gPlatFileSys.rename = LoggedRename;
  }
  ~FileWatch() {
    gPlatFileSys = log_.real;
    gLog = nullptr;
  }
  const FileLog& log() const { return log_; }

 private:
  FileLog log_;
};

// Every file and folder under root with its bytes (folders: empty; links:
// their target; files of many megabytes, the sparse ones: their size and time).
std::map<std::string, std::optional<std::string>> Tree(const std::string& root) {
  // Equals 16,777,216 bytes. A file of exactly this size is still read whole, since the test below
  // is a strict greater-than.
  constexpr uintmax_t kLargeFile = uintmax_t{16} << 20;
  std::map<std::string, std::optional<std::string>> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string relative = fs::relative(it->path(), root, ec).string();
    struct stat st {};
    // Links are tested first because stat and is_regular_file follow them and would describe the
    // target instead.
    if (it->is_symlink(ec)) {
      tree[relative] = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               static_cast<uintmax_t>(st.st_size) > kLargeFile) {
      // The time goes down to nanoseconds, so a rewrite that keeps the size still shows as a
      // change.
      tree[relative] = std::to_string(st.st_size) + " bytes, changed " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
    } else if (it->is_regular_file(ec)) {
      tree[relative] = kqtest::ReadFileBytes(it->path().string());
    } else {
      // No value, as opposed to an empty string, keeps a folder distinct from an empty file, so
      // one replaced by the other counts as a change.
      tree[relative] = std::nullopt;
    }
  }
  return tree;
}

// The copy's links and sparse files, made once everything else is written.
void MakeLinksAndSparseFiles(const std::string& root, const SampleCopy& copy) {
  for (const SparseFile& file : copy.sparseFiles) {
    const std::string path = root + "/" + file.path;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) continue;
    // Growing a file this way leaves a hole that reads as zeros, so a huge size needs hardly any
    // disk space. A file already there keeps its leading bytes, because the open does not
    // truncate.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(file.size)), 0) << path;
    ::close(fd);
  }
  for (const Link& link : copy.links) {
    const fs::path path = root + "/" + link.path;
    std::error_code ec;
    // A link cannot be created over an existing name, so whatever stands there goes first, a
    // folder with all its contents. If it is itself a link, only the link is removed, not its
    // target.
    fs::remove_all(path, ec);
    fs::create_directories(path.parent_path(), ec);
    fs::create_symlink(link.target, path, ec);
    EXPECT_FALSE(ec) << link.path << ": " << ec.message();
  }
}

// The added slash keeps "/r/database" from counting as under "/r/data". Both arguments must be in
// the same form, both absolute or both relative, and case matters.
bool Under(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

// Answers the new game's screens and closes any other modal dialog that
// waits, so that no run stops for input.
class Answerer {
 public:
  explicit Answerer(kqtest::EngineHarness& harness) : harness_(harness) {}
  void operator()() {
    Dialog* top = harness_.TopDialog();
    if (harness_.FramesRun() > kFrameLimit) {
      harness_.PushClose();
      return;
    }
    // The pointer serves only to notice a change of dialog and restart the count; it is never
    // dereferenced.
    if (top != last_) {
      last_ = top;
      frames_ = 0;
    }
    // Acts on every fourth call for the same dialog. A name entry gets its text at 4 and Return at
    // 20 and 40; a dialog still open at 60 is asked to close then and at every fourth call after.
    if (top == nullptr || ++frames_ % 4 != 0) return;
    if (dynamic_cast<NameEntryDialog*>(top) != nullptr && frames_ == 4) {
      // A name first; the Return below then accepts it.
      harness_.PushText("Hero");
    } else if (dynamic_cast<RaceClassDialog*>(top) != nullptr) {
      harness_.ClickControl(2);
    } else if (dynamic_cast<CharacterCreationDialog*>(top) != nullptr) {
      harness_.ClickControl(27);
    } else if (frames_ >= 60) {
      harness_.PushClose();
    } else if (frames_ % 20 == 0) {
      harness_.HoldKey(kReturnKeycode);
    }
  }

 private:
  kqtest::EngineHarness& harness_;
  Dialog* last_ = nullptr;
  int32_t frames_ = 0;
};

// Sets an environment variable for one run and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied at once, because the setenv below may invalidate the pointer getenv returned. A
    // variable that was set but empty is kept apart from one that was not set, and each is
    // restored as it was.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<ActionSpec> ClimbActions() {
  // Two steps up from the folder a name is looked up in. With an extension added it matches
  // entries of kOutsideFiles, such as "outside.bmp", and any opened path holding "outside" is
  // reported by PlayDamagedSample.
  const std::string up = "../../outside";
  return {ActionSpec{"", "Play S", {up, ""}},   ActionSpec{"", "Play ", {up + ".aiff", ""}},
          ActionSpec{"", "Mo", {up + ".mov", "", ""}}, ActionSpec{"", "Player M", {up + ".bmp"}},
          ActionSpec{"", "P", {up + ".bmp"}},        ActionSpec{"", "Te", {up, "", ""}},
          ActionSpec{"", "Ca", {up}}};
}

// Names are kept relative to root, not to the subfolder, so they start with that subfolder, as in
// "Data/...". Entries are appended to out, and a missing folder adds nothing.
void ReadLooseFiles(const std::string& root, const std::string& at, std::vector<MemberSpec>& out) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root + "/" + at, ec)) {
    if (!entry.is_regular_file()) continue;
    out.push_back(MemberSpec{fs::relative(entry.path(), root).string(), kqtest::ReadFileBytes(entry.path().string())});
  }
}

}  // namespace

SampleCopy MakeSampleCopy() {
  SampleCopy copy;
  copy.folders = kqtest::SampleFolders();
  kqtest::TempDir media;
  kqtest::WriteSampleMedia(media.path());
  ReadLooseFiles(media.path(), "Data", copy.looseFiles);
  const kqtest::PluginSpec plugin = kqtest::SamplePlugin();
  copy.looseFiles.push_back(
      MemberSpec{"Plugins/" + plugin.name + "/Data001.dat", kqtest::BuildArchive(kqtest::PluginFolders(plugin)).bytes});
  // Held as a separate string because the loop below grows the vector, which may move its
  // elements.
  const std::string sound = copy.looseFiles.empty() ? std::string() : copy.looseFiles.front().bytes;
  for (const char* name : kOutsideFiles) copy.looseFiles.push_back(MemberSpec{name, sound});
  AddEvent(copy, kEnterMapEvent, EventSpec({ActionSpec{"", "Te", {"Forest", "", ""}}}));
  AddEvent(copy, kClimbEvent, EventSpec(ClimbActions()));
  return copy;
}

// Returns the first match, or null. The pointer goes into the copy's own vectors, so adding
// folders or members, as AddEvent does, can invalidate it.
MemberSpec* FindMember(SampleCopy& copy, const std::string& folder, const std::string& name) {
  for (FolderSpec& f : copy.folders) {
    if (f.name != folder) continue;
    for (MemberSpec& m : f.members) {
      if (m.name == name) return &m;
    }
  }
  return nullptr;
}

MemberSpec* FindLooseFile(SampleCopy& copy, const std::string& path) {
  for (MemberSpec& m : copy.looseFiles) {
    if (m.name == path) return &m;
  }
  return nullptr;
}

// Encodes the event through EventDefsFolder and appends the result to the folder of the same name,
// creating it if absent. A member that already has that name is not replaced.
void AddEvent(SampleCopy& copy, const std::string& name, const EventSpec& event) {
  const FolderSpec events = kqtest::EventDefsFolder({{name, event}});
  for (FolderSpec& f : copy.folders) {
    if (f.name != events.name) continue;
    for (const MemberSpec& m : events.members) f.members.push_back(m);
    return;
  }
  copy.folders.push_back(events);
}

void AddToClimb(SampleCopy& copy, const std::vector<ActionSpec>& actions) {
  // An empty event is built only to learn the member name under which this event is stored.
  const std::string name = kqtest::EventDefsFolder({kqtest::NamedEvent{kClimbEvent, EventSpec()}}).members[0].name;
  for (FolderSpec& f : copy.folders) {
    for (MemberSpec& m : f.members) {
      if (f.name != "events/defs" || m.name != name) continue;
      // The event is rebuilt from ClimbActions each time, so a further call drops the actions
      // added by the one before, and any damage done to these bytes earlier is lost.
      std::vector<ActionSpec> all = ClimbActions();
      all.insert(all.end(), actions.begin(), actions.end());
      m.bytes = kqtest::BuildEventBytes(EventSpec(all));
      return;
    }
  }
  ADD_FAILURE() << "no climbing event";
}

// Only ever shortens: ten bytes cut to 4 leave 4, while a limit of 20 leaves all ten.
void CutTo(std::string& bytes, size_t keep) { bytes.resize(std::min(bytes.size(), keep)); }

// The length stays the same, and a start at or past the end changes nothing.
void FillFrom(std::string& bytes, size_t from, char value) {
  for (size_t i = from; i < bytes.size(); ++i) bytes[i] = value;
}

RunResult PlayDamagedSample(const SampleCopy& copy) {
  RunResult result;
  kqtest::EngineHarness harness;
  const std::string root = harness.Folder();
  fs::create_directories(root + "/home");
  // Home and cache lie inside the run's folder but outside the allowed places, so a file left in
  // either appears in the tree comparison and is reported.
  ScopedEnv home("HOME", root + "/home");
  ScopedEnv cache("XDG_CACHE_HOME", root + "/cache");
  for (const MemberSpec& file : copy.looseFiles) kqtest::WriteFileBytes(root + "/" + file.name, file.bytes);
  if (copy.asFolderTree) {
    // On disk the options file is "Config", as scenario authors name it.
    std::vector<FolderSpec> folders = copy.folders;
    for (FolderSpec& f : folders) {
      for (MemberSpec& m : f.members) {
        if (f.name.empty() && m.name == "config") m.name = "Config";
      }
    }
    kqtest::WriteLooseTree(root + "/Data/", folders);
    // Without "-f" the data path is a folder.
    harness.WriteStartupOptions("-p" + root + "/Data/");
  } else {
    kqtest::WriteArchive(harness.ArchivePath(), copy.folders);
    harness.WriteStartupOptions("-f -p%p");
  }
  MakeLinksAndSparseFiles(root, copy);
  // Taken after all set-up and before the engine starts, so the files written above do not count
  // as the engine's.
  const auto before = Tree(root);
  {
    // Lives until the block ends, so it covers start-up and the shutdown in Finish as well as the
    // frames between.
    FileWatch watch;
    harness.SetMessageBoxAnswers({});
    result.startResult = harness.Start();
    // Any other start result skips the play, but the message boxes, exit code and file log are
    // still gathered below.
    if (result.startResult == 0) {
      // Frames run as fast as they can: the run counts frames, not time.
      PushFramePacing(false);
      Answerer answer(harness);
      // The callback refers to the local answerer, so StopWatching must come before this block
      // ends.
      const int32_t answering = harness.Watch([&answer] { answer(); });
      harness.RunFrames(3);
      harness.HoldKey(kqtest::walkthrough::kNewGameKey);
      harness.RunFrames(40);
      result.gameStarted = IsGameInProgress();
      // Scheduled for the current frame, so the event is called from within the RunFrames that
      // follows rather than from here.
      harness.AtFrame(harness.FramesRun(), [] { CallEventName(kEnterMapEvent); });
      harness.RunFrames(30);
      std::string place;
      if (GetCurrentLocationName(&place)) result.placeAfterMap = place;
      harness.AtFrame(harness.FramesRun(), [] { CallEventName(kClimbEvent); });
      harness.RunFrames(10);
      harness.StopWatching(answering);
      PopFramePacing();
    }
    result.asked = harness.AskedMessageBoxes();
    result.exitCode = harness.Finish();
    std::vector<std::string> readRoots;
    for (const char* inside : {"/Data", "/Plugins", "/kq.cfg", "/config", "/data"}) {
      // Logged reads hold real locations, so the allowed roots are resolved too. If Data is a link
      // to another folder, reads through it still count as inside.
      readRoots.push_back(Resolved(root + inside));
    }
    for (const std::string& path : watch.log().reads) {
      const bool inside =
          std::any_of(readRoots.begin(), readRoots.end(), [&](const std::string& r) { return Under(path, r); });
      // Reads elsewhere on the system, such as under /usr, are ignored unless the path holds
      // "outside". Inside the run's folder, anything beyond the allowed roots is reported.
      if (!inside && (Under(path, root) || path.find("outside") != std::string::npos)) {
        result.readOutside.push_back(path);
      }
    }
    for (const std::string& path : watch.log().writes) {
      // Attempts count even when they failed. The lower-case "/data" is writable here, while
      // "/Data" is not, so an attempt to write there is reported.
      if (!Under(path, root + "/config") && !Under(path, root + "/data")) result.writtenOutside.push_back(path);
    }
  }
  const auto after = Tree(root);
  for (const auto& [path, bytes] : after) {
    if (Under(path, "config") || Under(path, "data")) continue;
    const auto old = before.find(path);
    // Catches new or changed files even if they were written without going through gPlatFileSys. A
    // path can therefore be listed twice, once from the log and once from here.
    if (old == before.end() || old->second != bytes) result.writtenOutside.push_back(root + "/" + path);
  }
  // Removals need their own pass, since a vanished path is missing from the later tree. Config and
  // data are not exempt here: losing something that was there before the run is reported too.
  for (const auto& [path, bytes] : before) {
    if (after.find(path) == after.end()) result.writtenOutside.push_back(root + "/" + path + " (removed)");
  }
  return result;
}

}  // namespace hostile
