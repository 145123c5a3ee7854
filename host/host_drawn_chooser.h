#pragma once
// The host's own file chooser, drawn over the game view with the engine's
// text renderer: the folder's entries in a list, a name field, OK and Cancel.
// It stands in when the desktop has no chooser program.
#include <cstddef>

#include "platform/files/plat_files.h"

namespace host {

// Whether the chooser can run now: a window is open, its view is large
// enough and a text renderer is registered.
bool CanRunDrawnChooser();

// Runs the chooser until the player chooses or cancels; the chosen absolute
// path is written into path. kPlatErrCancelled when nothing was chosen,
// kPlatErrFailed when the chooser cannot run.
PlatError RunDrawnChooser(const PlatChooserRequest* request, char* path, size_t size);

}  // namespace host
