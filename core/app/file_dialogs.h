#pragma once
// The save and open file choosers of saved games, as unopened data streams.
#include <memory>
#include <string>

#include "core/data/data_stream.h"

// The chosen file to save to, with ".extension" added when the typed name lacks
// it (asking before an existing file of that name is replaced, naming it as
// the disk holds it); null when the player cancelled or said No, or when the
// choice was refused (a name longer than 255 bytes as the disk would hold it,
// a place the file layer cannot use), which the player is told: "The game
// was not saved: ...".
std::unique_ptr<DataStream> ShowSaveDialog(const std::string& title, const std::string& defaultName,
                                           const std::string& extension);
// The chosen file to open; null when the player cancelled, or when the choice
// was refused, which the player is told: "The game was not opened: ...".
std::unique_ptr<DataStream> ShowOpenDialog(const std::string& prompt, uint32_t fileType);
