#pragma once
// The player's preferences for one scenario: key/value records in a small
// file named after the game title, in $XDG_CONFIG_HOME/kq/ (default
// ~/.config/kq/). Records: a length-prefixed key, '=', a length-prefixed
// value and a carriage return, written in key order.
#include <map>
#include <string>
#include <string_view>

class PreferenceFile {
 public:
  explicit PreferenceFile(std::string_view name);

  // The folder and the file name: the name with ".ini" added when it does not
  // end in ".ini", made one safe path component.
  void BuildPath(std::string_view name);
  // Replaces the values by the file's records; a missing file (or folder)
  // leaves them as they were. A truncated last record is dropped.
  void Read();
  // Writes every record to a temporary file in the same folder, flushes it and
  // renames it over the old file, creating the folder (mode 0700) when
  // missing. False when any step failed; the old file then stays as it was.
  bool Write();
  bool HasKey(std::string_view key) const;
  // The key's value, empty when absent.
  std::string GetValue(std::string_view key) const;
  void SetValue(std::string_view value, std::string_view key);
  // How many keys the table holds.
  size_t GetKeyCount() const { return values_.size(); }

  // Empty when the system gives no configuration folder: every operation then
  // does nothing.
  const std::string& GetFolder() const { return folder_; }
  const std::string& GetFileName() const { return fileName_; }

 private:
  std::string folder_;
  std::string fileName_;
  std::map<std::string, std::string> values_;
};

// The preferences of the running scenario, made by the options reader.
extern PreferenceFile* gPreferences;

// The file name for a game title: ".ini" added, then '/', '\', ':' and NUL
// replaced by '_', and leading dots replaced, so the name is one component
// and never hidden. An empty title gives "_.ini".
std::string PreferenceFileName(std::string_view title);
