#pragma once
// The packed data archive ("Data001.dat") of a scenario or a plugin: a
// directory of shifted names, folders and members read once, then members
// served from the archive's own stream, which stays open.
//
// Layout (big-endian): u16 name count, names (length byte + bytes stored with
// byte j minus j), padding to a multiple of 4, u16 folder count, then per
// folder: u16 name index, u16 member count, member entries of 10 bytes
// {u16 name index, u32 offset in 4-byte units, u32 size}.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/data_stream.h"

class DataArchive;
class PixelBuffer;

struct ArchiveMember {
  DataArchive* archive = nullptr;
  std::string name;
  uint32_t offset = 0;  // in 4-byte units
  uint32_t size = 0;    // bytes
  uint64_t ByteOffset() const { return uint64_t{offset} * 4; }
};

struct ArchiveFolder {
  DataArchive* archive = nullptr;
  std::string name;  // with a trailing '/', empty for the root
  // Ordered by unsigned byte order of the names.
  std::map<std::string, ArchiveMember> members;
};

// Whether lookups search the plugins' archives first. Without a query of its
// own (tests set one), the scenario's setting decides (GetPluginsEnabled).
using PluginsEnabledQuery = bool (*)();
void SetPluginsEnabledQuery(PluginsEnabledQuery query);
bool ArePluginsEnabled();

class DataArchive {
 public:
  // The names, counts and sizes the directory reader accepts.
  static constexpr uint32_t kMaxCount = 32767;

  // Opens the archive file for reading (mode 2) and reads its directory. A
  // file that cannot be opened gives an empty directory.
  explicit DataArchive(std::string_view path);
  // Reads the directory of an archive held by any open stream (memory
  // archives of tests and of the fuzzer).
  explicit DataArchive(std::unique_ptr<DataStream> stream);
  ~DataArchive();
  DataArchive(const DataArchive&) = delete;
  DataArchive& operator=(const DataArchive&) = delete;

  // A plugin's archive, searched before this one when plugins are enabled.
  // Not owned.
  void AddSubArchive(DataArchive* archive);
  const std::vector<DataArchive*>& GetSubArchives() const { return subArchives_; }

  // The member of a relative path (lower-cased before comparing), searching
  // the sub-archives first when plugins are enabled.
  const ArchiveMember* FindEntry(std::string_view path) const;
  // A picture member: the name as given, then with ".png" added when it has
  // no '.', then with its last three characters replaced by png, gif, bmp,
  // jpg and pct in turn. foundName receives the name that was found.
  const ArchiveMember* FindPicture(std::string_view name, std::string* foundName = nullptr) const;
  // A new picture decoded from a picture member found as FindPicture finds
  // it; null when absent or not a picture. status (when asked) gets the
  // loader's status: 0, 1 invalid, 2 no memory, -1 no such member.
  PixelBuffer* LoadPicture(std::string_view name, int* status = nullptr);
  // The first of this archive's own folders named as the path's folder part.
  const ArchiveFolder* FindFolder(std::string_view path) const;
  // The stream of the archive holding the member, positioned at it, with the
  // path pushed as a path part and the entry size set; null when absent.
  DataStream* OpenEntry(std::string_view path);
  // The member's archive stream positioned at it (no path part pushed).
  static DataStream* OpenEntryRecord(const ArchiveMember* member);
  void SavePosition();
  void RestorePosition();

  DataStream* GetStream() { return stream_.get(); }
  const std::vector<ArchiveFolder>& GetFolders() const { return folders_; }
  const std::vector<std::string>& GetNames() const { return names_; }
  // Size in bytes of the archive file.
  uint64_t GetSize() const { return size_; }

 private:
  void ReadDirectory();
  // Parses the directory from the first available bytes; false when they
  // end before the directory does.
  bool ParseDirectory(const uint8_t* data, uint64_t available);

  std::unique_ptr<DataStream> stream_;
  std::vector<ArchiveFolder> folders_;
  std::vector<DataArchive*> subArchives_;
  std::vector<std::string> names_;
  uint64_t size_ = 0;
};
