#pragma once
// Replaces a file on disk without ever leaving it half written: the bytes go
// to "<name>.tmp" beside it (for a name too long for that, a hidden
// ".save-<hash>.tmp"; whatever stands at that name, a link too, is
// removed first and never followed), which is flushed to the
// disk, closed and renamed over the file; then the folder itself is flushed so
// that the rename survives a crash. Any failure up to the rename removes the
// temporary file and leaves the old file as it was. Once the rename is done
// the file holds the new bytes whatever follows: a failed flush of the folder
// is then no failure of the write, since the old file is gone either way and
// the caller must not report "nothing changed".
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files/plat_files.h"

// The path (with '/' separated folders) is relative to the directory
// reference. Returns the first error before the rename, else kPlatErrNone.
PlatError WriteFileSafely(PlatDirRef directory, std::string_view path, std::span<const uint8_t> bytes);
