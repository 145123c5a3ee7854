#include "core/data/scenario_disk.h"

#include <string>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The segment as the file layer reads it, with %xx escapes decoded.
std::string Decoded(std::string_view segment) {
  std::string out;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size()) {
      const int hi = HexValue(segment[i + 1]);
      const int lo = HexValue(segment[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(segment[i]);
  }
  return out;
}

}  // namespace

bool IsConfinedDataName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string segment = Decoded(name.substr(start, end - start));
    if (segment == "." || segment == ".." || segment.find('\0') != std::string::npos ||
        segment.find('/') != std::string::npos || segment.find('\\') != std::string::npos) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// The platform file layer is not linked into the engine yet: disk lookups
// find nothing.
std::string GetProgramFolder() { return {}; }
bool DiskFileExists(std::string_view) { return false; }
bool IsFolder(std::string_view) { return false; }
int32_t CountFolderItems(std::string_view) { return 0; }
int32_t GetNthFilePath(std::string& out, std::string_view, int32_t) {
  out.clear();
  return kPlatErrUnhandled;
}
int32_t GetNthFileName(std::string& out, std::string_view, int32_t) {
  out.clear();
  return kPlatErrUnhandled;
}
int32_t ForEachFileInFolder(std::string_view, const DataFileReader&, const DataFileItemCallback&) {
  return kPlatErrUnhandled;
}
