// The desktop's file chooser: zenity, else kdialog, run with posix_spawn.
#include "host/host_file_chooser.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/host_display.h"
#include "host/host_drawn_chooser.h"
#include "host/host_message_box.h"
#include "host/host_outside_programs.h"
#include "platform/files/plat_file_names.h"

extern char** environ;

namespace host {
namespace {

constexpr size_t kMaxAnswer = 64 * 1024;

// The full path of a program found on PATH, or empty.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      struct stat st;
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return {};
}

// Runs a program with its standard output captured; the idle callback runs
// about every 10 ms until it ends. The exit status, or -1 when it could not run.
int RunCapture(const std::string& program, const std::vector<std::string>& args, const PlatChooserRequest* request,
               std::string* output) {
  output->clear();
  CheckMayStartProgram(program.c_str());
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    struct pollfd p = {fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, 10);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      request->idle(request->idleUser);
      continue;
    }
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output->size() < kMaxAnswer) output->append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    request->idle(request->idleUser);
    ::usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FirstLine(const std::string& text) {
  size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

PlatError Answer(const std::string& chosen, char* path, size_t size) {
  if (chosen.empty() || chosen[0] != '/') return kPlatErrCancelled;
  if (chosen.size() + 1 > size) return kPlatErrIO;
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return kPlatErrNone;
}

// Whether a chosen path can be handed back: anything but a save over an
// existing file, which the host's Yes/No box asks about (No by default).
bool MayTake(const PlatChooserRequest* r, const std::string& chosen) {
  struct stat st;
  if (r->mode != PlatChooserMode::kSave || chosen.empty() || ::stat(chosen.c_str(), &st) != 0) return true;
  // The name as the disk holds it, in UTF-8 as the program gave it.
  const std::string name = chosen.substr(chosen.find_last_of('/') + 1);
  const std::string question = "\"" + name + "\" already exists.\nDo you want to replace it?";
  return ShowMessageBoxUtf8(MessageBoxKind::kYesNoWarning, PlatWindows1252ToUtf8(r->title), question) ==
         MessageBoxAnswer::kYes;
}

PlatError RunZenity(const std::string& program, const PlatChooserRequest* r, char* path, size_t size) {
  std::vector<std::string> args = {"--file-selection", "--title=" + PlatWindows1252ToUtf8(r->title)};
  std::string start = r->startFolder;
  if (r->mode == PlatChooserMode::kOpenFolder) args.push_back("--directory");
  if (r->mode == PlatChooserMode::kSave) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  // The folder alone (its name ends in '/') or the file proposed in it.
  const std::string name = r->mode == PlatChooserMode::kOpenFolder ? "" : PlatDataNameToDisk(r->defaultName);
  args.push_back("--filename=" + Join(start, name));
  std::string out;
  if (RunCapture(program, args, r, &out) != 0) return kPlatErrCancelled;
  return Answer(FirstLine(out), path, size);
}

PlatError RunKdialog(const std::string& program, const PlatChooserRequest* r, char* path, size_t size) {
  std::string title = PlatWindows1252ToUtf8(r->title);
  std::string start = r->startFolder;
  for (;;) {
    std::vector<std::string> args = {"--title", title};
    if (r->mode == PlatChooserMode::kOpenFile) {
      const std::string name = PlatDataNameToDisk(r->defaultName);
      args.insert(args.end(), {"--getopenfilename", Join(start, name)});
    } else if (r->mode == PlatChooserMode::kOpenFolder) {
      args.insert(args.end(), {"--getexistingdirectory", start});
    } else {
      args.insert(args.end(), {"--getsavefilename", Join(start, PlatDataNameToDisk(r->defaultName))});
    }
    std::string out;
    if (RunCapture(program, args, r, &out) != 0) return kPlatErrCancelled;
    std::string chosen = FirstLine(out);
    // kdialog does not ask before replacing a file: the host's own Yes/No box
    // asks, and on No the user chooses again from that folder.
    if (MayTake(r, chosen)) return Answer(chosen, path, size);
    start = chosen.substr(0, chosen.find_last_of('/'));
    if (start.empty()) start = "/";
  }
}

bool gToldToInstall = false;
ChooserPrograms gProgramUse = ChooserPrograms::kOnDesktop;

// A chooser program shows a window of its own on the desktop. With the
// headless video drivers there is no desktop the player sees: only the
// chooser drawn in the game's own view can be answered there.
bool ProgramsCanBeSeen() {
  if (gProgramUse == ChooserPrograms::kAlways) return true;
  const std::string driver = VideoDriverName();
  return driver != "dummy" && driver != "offscreen";
}

bool IsFolderOnDisk(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file this chooser handed back last, saved to or opened (its absolute
// path, as the desktop's own choosers remember where they were): an open,
// which is proposed no name, starts there. Forgotten when the chooser is
// installed or removed.
std::string gLastChosenFile;

// Where a chooser starts: a save's proposed name that holds a folder (the
// path of the game saved or opened last), or for an open the file chosen
// last, starts in that folder with the file's own name filled in; a folder
// that no longer exists leaves the request's.
struct ChooserStart {
  std::string folder;
  std::string name;
};

ChooserStart StartOf(const PlatChooserRequest& r) {
  ChooserStart start{r.startFolder, r.defaultName};
  std::string proposed = start.name;
  if (r.mode == PlatChooserMode::kOpenFile && proposed.empty()) proposed = gLastChosenFile;
  const size_t slash = proposed.find_last_of('/');
  if (r.mode == PlatChooserMode::kOpenFolder || slash == std::string::npos) return start;
  std::string folder = proposed.substr(0, slash);
  if (proposed[0] != '/') folder = Join(start.folder, folder);
  if (folder.empty()) folder = "/";
  if (!IsFolderOnDisk(folder)) {
    // A save keeps the proposed file's own name; an open proposes none.
    if (r.mode == PlatChooserMode::kSave) start.name = proposed.substr(slash + 1);
    return start;
  }
  start.folder = folder;
  start.name = proposed.substr(slash + 1);
  return start;
}

struct ChooserScript {
  std::optional<std::vector<std::string>> answers;  // set: never open a real chooser
  size_t next = 0;
  std::vector<AskedChooser> asked;
};

ChooserScript& TheScript() {
  static ChooserScript script;
  return script;
}

PlatError RunScripted(ChooserScript& s, const PlatChooserRequest* r, char* path, size_t size) {
  s.asked.push_back(AskedChooser{r->mode, r->title, r->startFolder, r->defaultName});
  while (s.next < s.answers->size()) {
    const std::string chosen = (*s.answers)[s.next++];
    if (MayTake(r, chosen)) return Answer(chosen, path, size);
  }
  return kPlatErrCancelled;
}

// Answers one request from where StartOf says it starts.
PlatError AnswerRequest(const PlatChooserRequest* asked, char* path, size_t size) {
  if (path && size > 0) path[0] = '\0';
  if (!asked || !path || size == 0) return kPlatErrFailed;
  const ChooserStart start = StartOf(*asked);
  PlatChooserRequest started = *asked;
  started.startFolder = start.folder.c_str();
  started.defaultName = start.name.c_str();
  const PlatChooserRequest* request = &started;
  if (ChooserScript& script = TheScript(); script.answers) return RunScripted(script, request, path, size);
  if (ProgramsCanBeSeen()) {
    std::string zenity = FindProgram("zenity");
    if (!zenity.empty()) return RunZenity(zenity, request, path, size);
    std::string kdialog = FindProgram("kdialog");
    if (!kdialog.empty()) return RunKdialog(kdialog, request, path, size);
  }
  // Without a chooser program the host draws its own in the game window.
  if (CanRunDrawnChooser()) return RunDrawnChooser(request, path, size);
  if (!gToldToInstall) {
    gToldToInstall = true;
    ShowMessageBox(MessageBoxKind::kOk, "Files",
                   "Choosing a file needs the program zenity (or kdialog). Please install zenity.");
  }
  return kPlatErrCancelled;
}

}  // namespace

PlatError RunFileChooser(const PlatChooserRequest* request, char* path, size_t size) {
  const PlatError result = AnswerRequest(request, path, size);
  // An answer that names a file (a save's or an open's) is where the next open starts.
  if (result == kPlatErrNone && request->mode != PlatChooserMode::kOpenFolder) gLastChosenFile = path;
  return result;
}

void InstallFileChooser() {
  gLastChosenFile.clear();
  PlatSetFileChooser(RunFileChooser);
}

void SetChooserPrograms(ChooserPrograms use) { gProgramUse = use; }

void RemoveFileChooser() {
  gLastChosenFile.clear();
  PlatSetFileChooser(nullptr);
}

void SetScriptedChooserAnswers(std::vector<std::string> paths) {
  ChooserScript& s = TheScript();
  s.answers = std::move(paths);
  s.next = 0;
  s.asked.clear();
}

void ClearScriptedChooserAnswers() {
  ChooserScript& s = TheScript();
  s.answers.reset();
  s.next = 0;
  s.asked.clear();
}

const std::vector<AskedChooser>& AskedChoosers() { return TheScript().asked; }

}  // namespace host
