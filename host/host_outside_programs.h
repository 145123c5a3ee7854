#pragma once
// Whether the host may start a program outside the game: the desktop's file
// chooser, the browser's opener, or the dialog program a desktop message box
// may run. Test and fuzz programs forbid it, since they answer every box and
// chooser themselves: an attempt to start one then stops the program at once
// with a message on standard error, so that the run fails where it happened.
#include <cstdint>

namespace host {

enum class OutsidePrograms : uint8_t { kAllowed, kForbidden };

void SetOutsidePrograms(OutsidePrograms use);
OutsidePrograms GetOutsidePrograms();

// Called at each place just before a program is started (what names it for
// the message); returns only while programs are allowed.
void CheckMayStartProgram(const char* what);

}  // namespace host
