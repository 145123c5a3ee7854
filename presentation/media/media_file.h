#pragma once
// Music and movie files are read by the host's player from disk: the file
// layer finds the path (names ignoring case, one segment at a time) and opens
// the file beneath the folder it must stay in; the player reads that
// descriptor and opens nothing by name.
#include <string>

// A read-only descriptor of an existing file (not a folder) at path, read
// against the program's folder, which the caller owns; -1 when there is
// none. resolved (may be null) gets the file's disk path.
int OpenMediaFile(const std::string& path, std::string* resolved);
