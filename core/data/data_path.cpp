/*
 * Pure text work on paths, with no disk access: separators are unified in place, and folder and
 * file parts are cut at a separator that both splitting functions find through the same helper.
 */
#include "core/data/data_path.h"

namespace {

// The kind of separator outranks its place: in "a\b/c" the cut falls after "a\", though the '/'
// lies further right.
size_t FindLastSeparator(std::string_view path) {
  size_t pos = path.rfind('\\');
  if (pos == std::string_view::npos) pos = path.rfind('/');
  if (pos == std::string_view::npos) pos = path.rfind(':');
  return pos;
}

}  // namespace

bool NormalizePath(std::string& path) {
  bool drive = false;
  size_t start = 0;
  // Swapping the first two characters keeps the length, so "C:\a" becomes "/C/a" in place.
  if (path.size() >= 3 && path[1] == ':') {
    const char letter = path[0];
    path[0] = '/';
    path[1] = letter;
    drive = true;
    start = 2;
  }
  for (size_t i = start; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == ':') path[i] = '/';
  }
  return drive;
}

bool AddFolderSlash(std::string& path) {
  if (path.empty()) return false;
  const bool drive = NormalizePath(path);
  if (path.find('.') == std::string::npos && path.back() != '/') path.push_back('/');
  return drive;
}

void SplitFolderAndFile(std::string& folder, std::string& file, std::string_view path) {
  const size_t pos = FindLastSeparator(path);
  if (pos == std::string_view::npos) {
    folder.clear();
    file = std::string(path);
  } else if (pos + 1 == path.size()) {
    folder = std::string(path);
    file.clear();
  } else {
    folder = std::string(path.substr(0, pos + 1));
    file = std::string(path.substr(pos + 1));
  }
}

std::string GetFileNameOfPath(std::string_view path) {
  const size_t pos = FindLastSeparator(path);
  if (pos == std::string_view::npos || pos + 1 == path.size()) return std::string(path);
  return std::string(path.substr(pos + 1));
}
