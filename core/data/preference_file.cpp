/*
 * Keeps a table of key/value texts in memory and moves it to and from one file. The constructor
 * fixes the folder and file name, Read loads the table, and the key methods work on memory alone,
 * so a changed value reaches the disk only through a later Write. An empty folder_ is the shared
 * off switch that Read, Write and the key methods test first.
 */
#include "core/data/preference_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "core/data/data_stream.h"
#include "platform/files/plat_files.h"

// Null until it is assigned, so code that may run earlier has to test it.
PreferenceFile* gPreferences = nullptr;

namespace {

// $XDG_CONFIG_HOME/kq/, else $HOME/.config/kq/; empty when neither is set to
// an absolute folder.
std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative value is ignored rather than joined to the working folder: "conf" with HOME
  // "/home/a" gives "/home/a/.config/kq/".
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.config";
  }
  if (base.back() != '/') base.push_back('/');
  return base + "kq/";
}

// Creates the folder and any missing parent with mode 0700.
bool MakeFolders(const std::string& folder) {
  // Starting at 1 skips the root slash, and running up to size() also takes a last part without a
  // slash. "/a/kq/" tries "/a", "/a/kq" and then the whole text, where EEXIST is expected.
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    const std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file of that name, so only this test proves that a folder
  // is there.
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string PreferenceFileName(std::string_view title) {
  std::string name = title.empty() ? std::string("_") : std::string(title);
  // The size test keeps size() - 4 from wrapping. The match is case-sensitive: "Game.INI" becomes
  // "Game.INI.ini".
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".ini") != 0) name += ".ini";
  // ':' separates folders in the engine's path text as '/' and '\\' do.
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
  }
  // Runs after the extension is settled, so the title ".ini" becomes "_ini" and "..x" becomes
  // "__x.ini".
  for (char& c : name) {
    if (c != '.') break;
    c = '_';
  }
  return name;
}

PreferenceFile::PreferenceFile(std::string_view name) { BuildPath(name); }

void PreferenceFile::BuildPath(std::string_view name) {
  folder_ = ConfigFolder();
  fileName_ = PreferenceFileName(name);
}

void PreferenceFile::Read() {
  if (folder_.empty()) return;
  DataStream stream(DataStream::InFolder{}, folder_, fileName_);
  if (stream.Open(kStreamModeRead | kStreamModeReadWhole) != 0) return;
  // Cleared only once the file is open, which is what keeps the old values when there is none.
  values_.clear();
  const uint32_t length = stream.GetLength();
  // Each field is checked against the bytes that remain, so a record cut
  // short at the end is dropped whole.
  auto readText = [&](std::string& out) {
    if (stream.GetError() != 0 || length - stream.GetPosition() < 1) return false;
    const uint8_t n = stream.ReadByte();
    if (length - stream.GetPosition() < n) return false;
    out.assign(n, '\0');
    stream.ReadBytes(std::span(reinterpret_cast<uint8_t*>(out.data()), out.size()));
    return stream.GetError() == 0;
  };
  // Steps over the '=' or the carriage return without comparing it; the length bytes alone delimit
  // the texts.
  auto readMark = [&]() {
    if (length - stream.GetPosition() < 1) return false;
    stream.ReadByte();
    return stream.GetError() == 0;
  };
  for (;;) {
    std::string key, value;
    if (!readText(key) || !readMark() || !readText(value) || !readMark()) break;
    // Reached only with all four parts read. A key that occurs twice keeps its later value.
    values_[key] = value;
  }
}

bool PreferenceFile::Write() {
  if (folder_.empty()) return false;
  if (!MakeFolders(folder_)) return false;
  const std::string temporary = fileName_ + ".tmp";
  {
    // The inner scope ends the stream's life before the rename below.
    DataStream stream(DataStream::InFolder{}, folder_, temporary);
    if (stream.Open(kStreamModeWrite) != 0) return false;
    int32_t rc = 0;
    for (const auto& [key, value] : values_) {
      stream.WriteString(key);
      stream.WriteByte('=');
      stream.WriteString(value);
      rc = stream.WriteByte(13);
      if (rc != 0) break;
    }
    if (rc == 0) rc = stream.Flush();
    // Close runs after a failed write too, so the temporary file is closed before it is deleted.
    const bool closeFailed = stream.Close();
    if (rc != 0 || closeFailed) {
      PlatDirRef dir = 0;
      if (PlatOpenDirRef(kPlatDirProgram, folder_.c_str(), &dir) == 0) {
        PlatDeleteFile(dir, temporary.c_str());
        PlatCloseDirRef(dir);
      }
      return false;
    }
  }
  PlatDirRef dir = 0;
  if (PlatOpenDirRef(kPlatDirProgram, folder_.c_str(), &dir) != 0) return false;
  // The rename comes last, so the old file is replaced only after all records were written,
  // flushed and closed.
  const PlatError rc = PlatRenameFile(dir, temporary.c_str(), fileName_.c_str());
  if (rc != 0) PlatDeleteFile(dir, temporary.c_str());
  PlatCloseDirRef(dir);
  return rc == 0;
}

bool PreferenceFile::HasKey(std::string_view key) const {
  return !folder_.empty() && values_.find(std::string(key)) != values_.end();
}

std::string PreferenceFile::GetValue(std::string_view key) const {
  if (folder_.empty()) return {};
  // Uses find because operator[] would insert the missing key, and could not be called in a const
  // method.
  const auto it = values_.find(std::string(key));
  return it != values_.end() ? it->second : std::string();
}

// The value comes before the key; both have the same type, so swapped arguments still compile. An
// empty value is stored too, and HasKey then finds the key.
void PreferenceFile::SetValue(std::string_view value, std::string_view key) {
  if (folder_.empty()) return;
  values_[std::string(key)] = std::string(value);
}
