/*
 * Reads the directory of a data archive and finds, opens and decodes the entries in it. A
 * constructor with an open stream calls ReadDirectory, which feeds ever longer prefixes of the
 * file to ParseDirectory until the names and folders are complete. Lookups then work in memory,
 * and FindEntry asks the sub-archives first when plugins are on. Reading an entry moves the one
 * stream its archive owns, so entries of the same archive share a position and LoadPicture saves
 * and restores it.
 */
#include "core/data/data_archive.h"

#include <algorithm>

#include "core/app/settings.h"
#include "core/data/data_path.h"
#include "core/data/text_utils.h"
#include "presentation/graphics/picture_loading.h"

namespace {

PluginsEnabledQuery gPluginsEnabledQuery = nullptr;

}  // namespace

void SetPluginsEnabledQuery(PluginsEnabledQuery query) { gPluginsEnabledQuery = query; }

// Without a query of its own the data layer follows the scenario's setting.
bool ArePluginsEnabled() {
  return gPluginsEnabledQuery != nullptr ? gPluginsEnabledQuery() : GetPluginsEnabled();
}

// If the file does not open, the archive stays usable but has no folders, so its own lookups find
// nothing.
DataArchive::DataArchive(std::string_view path) : stream_(std::make_unique<DataStream>(path)) {
  if (stream_->Open(kStreamModeRead) == 0) ReadDirectory();
}

DataArchive::DataArchive(std::unique_ptr<DataStream> stream) : stream_(std::move(stream)) {
  if (stream_ != nullptr && stream_->IsOpen()) ReadDirectory();
}

DataArchive::~DataArchive() = default;

namespace {

// Reads the directory from a prefix of the archive's bytes. Counts and sizes
// are checked against the whole archive; running past the prefix asks for a
// longer one.
class DirectoryParser {
 public:
  DirectoryParser(const uint8_t* data, uint64_t available, uint64_t archiveSize)
      : data_(data), available_(available), size_(archiveSize) {}

  bool needMore = false;

  // Bytes of the archive that remain after the cursor.
  uint64_t Remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
  // True when n bytes can be taken now; otherwise notes whether a longer
  // prefix would have them.
  bool Have(uint64_t n) {
    // The order separates damage from a short prefix. With a 100000-byte archive, a 65536-byte
    // prefix and the cursor at 65530, asking for 10 bytes sets needMore; asking for 40000 exceeds
    // the archive itself and simply fails.
    if (n > Remaining()) return false;
    if (pos_ + n > available_) {
      needMore = true;
      return false;
    }
    return true;
  }
  // The readers and Take do not check bounds: call Have for the same number of bytes first.
  // Numbers are stored high byte first.
  uint32_t U8() { return data_[pos_++]; }
  uint32_t U16() {
    const uint32_t v = (uint32_t{data_[pos_]} << 8) | data_[pos_ + 1];
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t v = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) |
                       (uint32_t{data_[pos_ + 2]} << 8) | data_[pos_ + 3];
    pos_ += 4;
    return v;
  }
  const uint8_t* Take(uint64_t n) {
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  uint64_t Position() const { return pos_; }
  // Rounds up to a multiple of four from the archive's start: 5 becomes 8, and 8 stays 8. The
  // cursor may pass the end, which Remaining reports as 0.
  void Align4() { pos_ = (pos_ + 3) / 4 * 4; }

 private:
  const uint8_t* data_;
  uint64_t available_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

}  // namespace

// True means parsing is finished, even for a damaged directory; false asks for a longer prefix.
// Folders and members point back to this archive, so it must stay at the same address while they
// are in use.
bool DataArchive::ParseDirectory(const uint8_t* data, uint64_t available) {
  names_.clear();
  folders_.clear();
  DirectoryParser p(data, available, size_);
  auto clear = [&]() {
    names_.clear();
    folders_.clear();
    return !p.needMore;
  };

  if (!p.Have(2)) return !p.needMore;
  const uint32_t nameCount = p.U16();
  // Each name takes at least its length byte, so a count above the remaining bytes cannot be right
  // and is refused before memory is reserved for it.
  if (nameCount > kMaxCount || nameCount > p.Remaining()) return true;
  names_.reserve(nameCount);
  for (uint32_t i = 0; i < nameCount; ++i) {
    if (!p.Have(1)) return clear();
    const uint32_t length = p.U8();
    if (!p.Have(length)) return clear();
    std::string name(reinterpret_cast<const char*>(p.Take(length)), length);
    // Folders and members refer to names by position in this table, so every name is kept, even an
    // empty one.
    names_.push_back(std::move(ShiftStringBytes(name, ShiftDirection::kAdd)));
  }

  p.Align4();
  if (!p.Have(2)) return p.needMore ? clear() : true;
  const uint32_t folderCount = p.U16();
  // A folder needs at least its four-byte header; the product is 64-bit so that it cannot wrap.
  if (folderCount > kMaxCount || uint64_t{folderCount} * 4 > p.Remaining()) return clear();

  for (uint32_t f = 0; f < folderCount; ++f) {
    // A truncated directory keeps the folders before the cut.
    if (!p.Have(4)) return !p.needMore || clear();
    const uint32_t nameIndex = p.U16();
    const uint32_t memberCount = p.U16();
    if (memberCount > kMaxCount) return clear();
    // An entry is ten bytes: a two-byte name index, a four-byte offset and a four-byte size.
    const uint64_t entryBytes = uint64_t{memberCount} * 10;
    if (!p.Have(entryBytes)) return !p.needMore || clear();  // the folder this cuts is dropped
    const uint8_t* entries = p.Take(entryBytes);
    // A folder whose name is not in the table is dropped; its entries were
    // consumed so the next folder is read from the right place.
    if (nameIndex >= names_.size()) continue;
    ArchiveFolder folder;
    folder.archive = this;
    folder.name = names_[nameIndex];
    AddFolderSlash(folder.name);
    for (uint32_t m = 0; m < memberCount; ++m) {
      const uint8_t* e = entries + size_t{m} * 10;
      const uint32_t memberName = (uint32_t{e[0]} << 8) | e[1];
      const uint32_t offset = (uint32_t{e[2]} << 24) | (uint32_t{e[3]} << 16) | (uint32_t{e[4]} << 8) | e[5];
      const uint32_t size = (uint32_t{e[6]} << 24) | (uint32_t{e[7]} << 16) | (uint32_t{e[8]} << 8) | e[9];
      if (memberName >= names_.size()) continue;
      // Offsets count four-byte units: offset 256 with size 100 covers bytes 1024 to 1123. The
      // 64-bit sum keeps a large offset from wrapping past this test.
      if (uint64_t{offset} * 4 + size > size_) continue;  // past the end of the archive
      ArchiveMember member{this, names_[memberName], offset, size};
      // When a folder lists the same name twice, the later entry wins.
      folder.members.insert_or_assign(member.name, std::move(member));
    }
    folders_.push_back(std::move(folder));
  }
  return true;
}

void DataArchive::ReadDirectory() {
  DataStream& s = *stream_;
  s.SetPosition(0);
  size_ = s.GetLength();
  if (s.GetError() != 0) return;
  // The directory is read from a prefix of the file, lengthened until it
  // holds the whole directory, so that a file costs a few reads.
  uint64_t want = std::min<uint64_t>(size_, 64 * 1024);
  std::vector<uint8_t> prefix;
  for (;;) {
    prefix.resize(static_cast<size_t>(want));
    s.SetPosition(0);
    if (s.ReadBytes(prefix) != 0 || s.GetError() != 0) {
      // Clears the error so that it does not linger on the stream, and leaves the archive without
      // a directory.
      s.ClearError();
      names_.clear();
      folders_.clear();
      return;
    }
    // A prefix that is already the whole file ends the loop even if the parser wants more.
    if (ParseDirectory(prefix.data(), want) || want >= size_) break;
    // Grows from 64 KiB to 256 KiB to 1 MiB and so on, capped at the file's size.
    want = std::min<uint64_t>(size_, want * 4);
  }
  s.SetPosition(0);
}

void DataArchive::AddSubArchive(DataArchive* archive) {
  // Keeps the bare pointer and never frees it, so the sub-archive must outlive its use here.
  // Adding an archive to itself would make FindEntry call itself without end.
  if (archive != nullptr && archive != this) subArchives_.push_back(archive);
}

const ArchiveMember* DataArchive::FindEntry(std::string_view path) const {
  std::string lowered(path);
  ToLowerInPlace(lowered);
  if (ArePluginsEnabled()) {
    // The first sub-archive with a match wins, in the order they were added, so a plugin's file
    // replaces the one of the same path here.
    for (const DataArchive* sub : subArchives_) {
      if (const ArchiveMember* found = sub->FindEntry(lowered)) return found;
    }
  }
  std::string folderPart, filePart;
  SplitFolderAndFile(folderPart, filePart, lowered);
  for (const ArchiveFolder& folder : folders_) {
    if (folder.name != folderPart) continue;
    // The first folder with the right name decides; a second one of that name is not searched.
    const auto it = folder.members.find(filePart);
    return it != folder.members.end() ? &it->second : nullptr;
  }
  return nullptr;
}

// Tries the name as given, then other extensions. "hero" is tried as "hero", "hero.png", then with
// its last three letters replaced in turn: "hero.gif", "hero.bmp" and so on. foundName is written
// only on success.
const ArchiveMember* DataArchive::FindPicture(std::string_view name, std::string* foundName) const {
  std::string candidate(name);
  const ArchiveMember* found = FindEntry(candidate);
  if (found == nullptr) {
    if (candidate.find('.') == std::string::npos) {
      candidate += ".png";
      found = FindEntry(candidate);
    }
    // A name too short for a three-letter extension has none to replace.
    static constexpr const char* kExtensions[] = {"png", "gif", "bmp", "jpg", "pct"};
    for (const char* extension : kExtensions) {
      if (found != nullptr || candidate.size() < 3) break;
      candidate.replace(candidate.size() - 3, 3, extension);
      found = FindEntry(candidate);
    }
  }
  if (found != nullptr && foundName != nullptr) *foundName = candidate;
  return found;
}

// Unlike FindEntry, looks only at this archive's own folders, not at the sub-archives.
const ArchiveFolder* DataArchive::FindFolder(std::string_view path) const {
  std::string lowered(path);
  ToLowerInPlace(lowered);
  std::string folderPart, filePart;
  SplitFolderAndFile(folderPart, filePart, lowered);
  for (const ArchiveFolder& folder : folders_) {
    if (folder.name == folderPart) return &folder;
  }
  return nullptr;
}

DataStream* DataArchive::OpenEntryRecord(const ArchiveMember* member) {
  if (member == nullptr || member->archive == nullptr) return nullptr;
  // The member may come from a sub-archive, so the stream is taken from the member's archive. It
  // stays owned by that archive, and the next entry opened there moves it.
  DataStream* s = member->archive->stream_.get();
  if (s == nullptr) return nullptr;
  s->ClearError();
  s->SetPosition(static_cast<uint32_t>(member->ByteOffset()));
  s->SetEntrySize(member->size);
  return s;
}

DataStream* DataArchive::OpenEntry(std::string_view path) {
  const ArchiveMember* member = FindEntry(path);
  DataStream* s = OpenEntryRecord(member);
  // The path part stays on the stream after the return; LoadPicture pops its own.
  if (s != nullptr) s->PushPathPart(path);
  return s;
}

PixelBuffer* DataArchive::LoadPicture(std::string_view name, int* status) {
  // Stands for a missing or empty entry, and also remains when the bytes cannot be read.
  if (status != nullptr) *status = kPixelStatusNoFile;
  std::string found;
  const ArchiveMember* member = FindPicture(name, &found);
  if (member == nullptr || member->size == 0) return nullptr;
  DataArchive& owner = *member->archive;
  DataStream* s = owner.GetStream();
  if (s == nullptr) return nullptr;
  // Must come before OpenEntryRecord moves the stream, so that a read already under way in this
  // archive can go on afterwards.
  owner.SavePosition();
  s->PushPathPart(found);
  OpenEntryRecord(member);
  PixelBuffer* picture = nullptr;
  // The decoder takes its input from this shared buffer, so nothing else may reserve it between
  // the read and the decoding.
  uint8_t* scratch = ReserveScratchBuffer(member->size);
  if (scratch == nullptr) {
    if (status != nullptr) *status = kPixelStatusNoPixels;
  } else if (s->ReadBytes(std::span<uint8_t>(scratch, member->size)) == 0 && s->GetError() == 0) {
    picture = LoadPictureFromScratchBuffer(status);
  }
  // Runs on failure too: a read error must not stay behind, and the path part and position pushed
  // above each need their pop.
  s->ClearError();
  s->PopPathPart();
  owner.RestorePosition();
  return picture;
}

void DataArchive::SavePosition() {
  if (stream_ != nullptr) stream_->PushPosition();
}

void DataArchive::RestorePosition() {
  if (stream_ != nullptr) stream_->PopPosition();
}
