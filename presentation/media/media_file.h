#pragma once
// Music and movie files are read by the host's player from disk: the file
// layer resolves the path first (names ignoring case, one segment at a time).
#include <string>

// The disk path of an existing file (not a folder) at path, read against the
// program's folder; empty when there is none.
std::string ResolveMediaFile(const std::string& path);
