#pragma once
// A window with a black view that stays until it is closed: what the program
// shows before the game's own start-up takes over.
#include "host/host_window.h"

namespace host {

// Opens the desktop connection and the window, waits for a close request, then
// closes everything. Returns the process exit code: 0 after a close, 1 when the
// window cannot be made.
int RunBlankWindow(const WindowSpec& spec);

}  // namespace host
