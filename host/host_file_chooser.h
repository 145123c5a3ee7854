#pragma once
// The desktop's file chooser for the platform's open and save choosers: runs
// zenity, else kdialog, with an argument vector (never through a shell), and
// keeps calling the request's idle callback about every 10 ms while it is open.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/plat_files.h"

namespace host {

// Answers one chooser request with an absolute path; kPlatErrCancelled when the
// user cancels. A save proposed under a path (the game saved or opened last)
// starts in that path's folder, when it exists, with the file's name filled
// in; an open starts likewise on the file this chooser handed back last. Without zenity or kdialog on PATH, or with a headless video driver
// (dummy, offscreen: a program's window would show nowhere the player sees),
// the host's own chooser is drawn in the game window; when that cannot run
// either (no window), a one-time message box says what to install and the
// request is cancelled.
PlatError RunFileChooser(const PlatChooserRequest* request, char* path, size_t size);

// Whether the chooser programs may answer: by default only where the game's
// window is on a desktop; tests of the programs run them (a stand-in on
// PATH) under the dummy video driver too.
enum class ChooserPrograms : uint8_t { kOnDesktop, kAlways };
void SetChooserPrograms(ChooserPrograms use);

// Registers RunFileChooser as the platform's chooser (done once at start-up);
// RemoveFileChooser takes it away again at shutdown.
void InstallFileChooser();
void RemoveFileChooser();

// Tests script the answers: while a script is set, no real chooser opens and
// every request is recorded as a chooser would start (its folder and name).
// Each answer is an absolute path, or empty for a cancel; once the answers
// are used up every request is cancelled. A save answer naming a file that
// exists asks the replace question as the drawn chooser does (a message box,
// No by default); on No the next answer is taken.
struct AskedChooser {
  PlatChooserMode mode;
  std::string title;
  std::string startFolder;
  std::string defaultName;
};
// Setting a script (even an empty one) clears the record.
void SetScriptedChooserAnswers(std::vector<std::string> paths);
// Back to real choosers.
void ClearScriptedChooserAnswers();
const std::vector<AskedChooser>& AskedChoosers();

}  // namespace host
