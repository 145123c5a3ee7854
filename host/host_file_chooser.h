#pragma once
// The desktop's file chooser for the platform's open and save choosers: runs
// zenity, else kdialog, with an argument vector (never through a shell), and
// keeps calling the request's idle callback about every 10 ms while it is open.
#include <cstddef>

#include "platform/files/plat_files.h"

namespace host {

// Answers one chooser request with an absolute path; kPlatErrCancelled when the
// user cancels. Without zenity or kdialog on PATH, the host's own chooser is
// drawn in the game window; when that cannot run either (no window), a
// one-time message box says what to install and the request is cancelled.
PlatError RunFileChooser(const PlatChooserRequest* request, char* path, size_t size);

// Registers RunFileChooser as the platform's chooser (done once at start-up).
void InstallFileChooser();

}  // namespace host
