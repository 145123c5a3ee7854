#include "core/data/data_archive.h"

#include "core/data/data_path.h"
#include "core/data/text_utils.h"

namespace {

PluginsEnabledQuery gPluginsEnabledQuery = nullptr;

}  // namespace

void SetPluginsEnabledQuery(PluginsEnabledQuery query) { gPluginsEnabledQuery = query; }

bool ArePluginsEnabled() { return gPluginsEnabledQuery != nullptr && gPluginsEnabledQuery(); }

DataArchive::DataArchive(std::string_view path) : stream_(std::make_unique<DataStream>(path)) {
  if (stream_->Open(kStreamModeRead) == 0) ReadDirectory();
}

DataArchive::DataArchive(std::unique_ptr<DataStream> stream) : stream_(std::move(stream)) {
  if (stream_ != nullptr && stream_->IsOpen()) ReadDirectory();
}

DataArchive::~DataArchive() = default;

void DataArchive::ReadDirectory() {
  DataStream& s = *stream_;
  s.SetPosition(0);
  size_ = s.GetLength();
  if (s.GetError() != 0) return;
  // The reader checks the bytes that remain itself: a short memory read is
  // not an error, and a count must never drive reads past the data.
  auto remaining = [&]() -> uint64_t {
    const uint32_t position = s.GetPosition();
    return position <= size_ ? size_ - position : 0;
  };
  auto clear = [&]() {
    names_.clear();
    folders_.clear();
  };

  if (remaining() < 2) return;
  const uint32_t nameCount = s.ReadInt16();
  if (nameCount > kMaxCount || nameCount > remaining()) return;
  names_.reserve(nameCount);
  for (uint32_t i = 0; i < nameCount; ++i) {
    if (remaining() < 1) return clear();
    s.PushPosition();
    const uint8_t length = s.ReadByte();
    s.PopPosition();
    if (remaining() < uint64_t{1} + length) return clear();
    std::string name;
    s.ReadShiftedString(name, ShiftDirection::kAdd);
    if (s.GetError() != 0) return clear();
    names_.push_back(std::move(name));
  }

  const uint32_t position = s.GetPosition();
  if (position % 4 != 0) s.Skip(static_cast<int32_t>(4 - position % 4));
  if (remaining() < 2 || s.GetError() != 0) return;
  const uint32_t folderCount = s.ReadInt16();
  if (folderCount > kMaxCount || uint64_t{folderCount} * 4 > remaining()) return clear();

  std::vector<uint8_t> entries;
  for (uint32_t f = 0; f < folderCount; ++f) {
    if (remaining() < 4) return;  // a truncated directory keeps the folders read
    const uint32_t nameIndex = s.ReadInt16();
    const uint32_t memberCount = s.ReadInt16();
    if (memberCount > kMaxCount) return clear();
    const uint64_t entryBytes = uint64_t{memberCount} * 10;
    if (entryBytes > remaining()) return;  // the folder this cuts is dropped
    entries.resize(static_cast<size_t>(entryBytes));
    if (s.ReadBytes(entries) != 0 || s.GetError() != 0) {
      s.ClearError();
      return;
    }
    // A folder whose name is not in the table is dropped; its entries were
    // consumed above so the next folder is read from the right place.
    if (nameIndex >= names_.size()) continue;
    ArchiveFolder folder;
    folder.archive = this;
    folder.name = names_[nameIndex];
    AddFolderSlash(folder.name);
    for (uint32_t m = 0; m < memberCount; ++m) {
      const uint8_t* e = entries.data() + size_t{m} * 10;
      const uint32_t memberName = (uint32_t{e[0]} << 8) | e[1];
      const uint32_t offset = (uint32_t{e[2]} << 24) | (uint32_t{e[3]} << 16) | (uint32_t{e[4]} << 8) | e[5];
      const uint32_t size = (uint32_t{e[6]} << 24) | (uint32_t{e[7]} << 16) | (uint32_t{e[8]} << 8) | e[9];
      if (memberName >= names_.size()) continue;
      if (uint64_t{offset} * 4 + size > size_) continue;  // past the end of the archive
      ArchiveMember member{this, names_[memberName], offset, size};
      folder.members.insert_or_assign(member.name, std::move(member));
    }
    folders_.push_back(std::move(folder));
  }
}

void DataArchive::AddSubArchive(DataArchive* archive) {
  if (archive != nullptr && archive != this) subArchives_.push_back(archive);
}

const ArchiveMember* DataArchive::FindEntry(std::string_view path) const {
  std::string lowered(path);
  ToLowerInPlace(lowered);
  if (ArePluginsEnabled()) {
    for (const DataArchive* sub : subArchives_) {
      if (const ArchiveMember* found = sub->FindEntry(lowered)) return found;
    }
  }
  std::string folderPart, filePart;
  SplitFolderAndFile(folderPart, filePart, lowered);
  for (const ArchiveFolder& folder : folders_) {
    if (folder.name != folderPart) continue;
    const auto it = folder.members.find(filePart);
    return it != folder.members.end() ? &it->second : nullptr;
  }
  return nullptr;
}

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
  if (s != nullptr) s->PushPathPart(path);
  return s;
}

void DataArchive::SavePosition() {
  if (stream_ != nullptr) stream_->PushPosition();
}

void DataArchive::RestorePosition() {
  if (stream_ != nullptr) stream_->PopPosition();
}
