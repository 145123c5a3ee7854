// CHNK archives: a file (or an entry of another archive) of named entries,
// entered by paths like a folder. All numbers are big-endian:
//   header: "CHNK", u32 header size (>= 20), u32 table offset, u32 entry size
//           (80 when created), u32 entry count, then further header bytes;
//   slot:   64-byte NUL-ended name (empty: free), u32 flags (bit 0 readable,
//           1 writable, 2 nested archive, 3 hidden), u32 data offset, u32 data
//           size, u32 file type.
// Everything read from an archive is checked in 64-bit arithmetic before use.
#include <algorithm>
#include <cstring>

#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_file_names.h"

namespace {

// Moves and zero fills work in pieces of this size, so the memory they need stays the same however
// large the region is.
constexpr uint32_t kMoveChunk = 32768;
// Applies both to a table being loaded and to one being grown. Because the limit is far below 4
// GB, a table's byte count that has passed it fits in 32 bits, which the multiplication in
// PlatLoadArchiveTables and the casts in GrowTable rely on.
constexpr uint64_t kMaxTableBytes = 256ull << 20;
// Slots may be longer than the 80 bytes this system writes, and are read as
// they are; a table is grown only while its slots stay within this size, so
// that a damaged entry size in a small file cannot make a table of hundreds
// of megabytes.
constexpr uint32_t kMaxGrownEntrySize = 4096;
// One byte of the name field is kept back for the ending NUL, so a 64-byte field holds names of up
// to 63 bytes.
constexpr uint32_t kMaxEntryName = kPlatArchiveNameField - 1;

// Each byte is widened to uint32_t before it is shifted, as a plain int could overflow when a byte
// of 128 or more is shifted by 24. The bytes 00 00 01 2C give 300.
uint32_t GetU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A decoded copy of the header's numbers. Changing it does not change the archive: new values go
// into the header handle with PutU32, and a copy taken earlier keeps the old ones.
struct HeaderFields {
  uint32_t headerSize;
  uint32_t tableOffset;
  uint32_t entrySize;
  uint32_t count;
};

// Checks nothing and needs 20 readable bytes at p. Values taken from a fresh read of the archive
// must pass HeaderValid before they are used.
HeaderFields ReadHeader(const uint8_t* p) {
  return {GetU32(p + 4), GetU32(p + 8), GetU32(p + 12), GetU32(p + 16)};
}

// The validity rules of a header against the archive's size.
bool HeaderValid(const uint8_t* p, uint64_t size) {
  if (size < kPlatArchiveHeaderSize || std::memcmp(p, "CHNK", 4) != 0) return false;
  HeaderFields h = ReadHeader(p);
  // In 32 bits an entry size of 65536 with a count of 65536 would multiply to 0 and pass every
  // limit below.
  uint64_t tableBytes = uint64_t{h.entrySize} * h.count;
  if (h.headerSize < kPlatArchiveHeaderSize || h.headerSize > size) return false;
  if (h.entrySize < kPlatArchiveEntrySize) return false;
  if (h.tableOffset > size || uint64_t{h.tableOffset} + tableBytes > size) return false;
  // A table over the header would be overwritten by every header write.
  if (tableBytes > 0 && h.tableOffset < h.headerSize) return false;
  return tableBytes <= kMaxTableBytes;
}

// Decodes the header held in memory at every call, so a table that GrowTable has moved or enlarged
// is seen at once. The archive's tables must have been loaded before.
HeaderFields Header(const PlatStream* archive) { return ReadHeader(PlatHandleData(archive->header)); }

// Points straight into the table handle's memory, so the pointer must not be kept across GrowTable
// or ReloadTables. The index must be below the slot count. With 80-byte entries, slot 3 starts at
// byte 240.
uint8_t* SlotBytes(const PlatStream* archive, uint32_t index) {
  return PlatHandleData(archive->table) + uint64_t{index} * Header(archive).entrySize;
}

// Reads or writes bytes of a stream at an offset, keeping the position that
// other holders of the stream see.
PlatError ReadAt(PlatStream* s, uint32_t offset, uint32_t count, void* buffer) {
  // A range that passes the end is refused before the stream is touched, so a damaged offset is
  // reported as a bad archive rather than as an ordinary end of file.
  if (uint64_t{offset} + count > s->size) return kPlatErrBadArchive;
  uint32_t saved = s->position;
  PlatError err = s->ops.setPosition(s, offset);
  if (err == kPlatErrNone) err = s->ops.read(s, count, buffer);
  s->ops.setPosition(s, saved);
  return err;
}

PlatError WriteAt(PlatStream* s, uint32_t offset, uint32_t count, const void* buffer) {
  if (!s->writable) return kPlatErrDenied;
  // Only the start is checked: a write may begin exactly at the end or run past it, and the
  // stream's own write operation then deals with the growth. A start beyond the end would leave a
  // gap and is refused.
  if (offset > s->size) return kPlatErrBadArchive;
  uint32_t saved = s->position;
  PlatError err = s->ops.setPosition(s, offset);
  if (err == kPlatErrNone) err = s->ops.write(s, count, buffer);
  // The position is held to the current size because an entry stream refuses to be set beyond its
  // end.
  s->ops.setPosition(s, saved < s->size ? saved : s->size);
  return err;
}

// Takes the size in 64 bits so that callers can add an offset and a length without wrapping. A sum
// above what a 32-bit offset can express is refused here.
PlatError SetSize(PlatStream* s, uint64_t size) {
  if (size > 0xFFFFFFFFull) return kPlatErrIO;
  if (!s->writable) return kPlatErrDenied;
  return s->ops.setSize(s, static_cast<uint32_t>(size));
}

PlatError ZeroRange(PlatStream* s, uint32_t offset, uint32_t count) {
  static const uint8_t kZeros[kMoveChunk] = {};
  // A count of 70000 is written as 32768, 32768 and 4464 bytes. After an error the pieces already
  // written stay, so callers that need the old state must restore it themselves.
  while (count > 0) {
    uint32_t n = std::min(count, kMoveChunk);
    PlatError err = WriteAt(s, offset, n, kZeros);
    if (err != kPlatErrNone) return err;
    offset += n;
    count -= n;
  }
  return kPlatErrNone;
}

// Writes the whole header as it was loaded, not just the five known fields, so any further header
// bytes are kept.
PlatError WriteHeader(PlatStream* archive) {
  return WriteAt(archive, 0, PlatHandleSize(archive->header), PlatHandleData(archive->header));
}

PlatError WriteSlot(PlatStream* archive, uint32_t index) {
  HeaderFields h = Header(archive);
  // The 32-bit sum cannot wrap: the table was checked to end within the archive, whose size is
  // itself a 32-bit number.
  return WriteAt(archive, h.tableOffset + index * h.entrySize, h.entrySize, SlotBytes(archive, index));
}

// Changes only the table in memory. WriteSlot must follow to bring the change to the archive, and
// ReloadTables if that write fails.
void StoreSlot(PlatStream* archive, uint32_t index, const PlatArchiveSlot& slot) {
  uint8_t* p = SlotBytes(archive, index);
  // Clearing first leaves a NUL after the name, which is cut to at most 63 bytes, and sets any
  // bytes of a longer slot beyond the known fields to zero.
  std::memset(p, 0, Header(archive).entrySize);
  std::memcpy(p, slot.name.data(), std::min<size_t>(slot.name.size(), kMaxEntryName));
  PutU32(p + 64, slot.flags);
  PutU32(p + 68, slot.offset);
  PutU32(p + 72, slot.size);
  PutU32(p + 76, slot.type);
}

// Whether a data region stays inside the archive and off its header and table.
bool RegionSound(const PlatStream* archive, uint32_t offset, uint32_t size) {
  // An empty region occupies nothing, so its offset does not matter. New entries are stored with
  // offset 0 and size 0 and must pass.
  if (size == 0) return true;
  HeaderFields h = Header(archive);
  uint64_t end = uint64_t{offset} + size;
  if (end > archive->size || offset < h.headerSize) return false;
  uint64_t tableEnd = uint64_t{h.tableOffset} + uint64_t{h.entrySize} * h.count;
  // The region must lie wholly before the table or wholly after it; a table without slots covers
  // nothing. With a 20-byte header and ten 80-byte slots right behind it, the table ends at 820,
  // so data may start at 820 but not at 819.
  return end <= h.tableOffset || offset >= tableEnd || tableEnd == h.tableOffset;
}

// The stored name of an info's escaped name, cut to what a slot holds.
PlatError StoredName(const char* text, std::string* name) {
  PlatError err = PlatNameToComponent(text, kPlatMaxName, name);
  if (err != kPlatErrNone) return err;
  // An empty name marks a free slot, and a NUL inside a name would end it early when the slot is
  // read back.
  if (name->empty() || name->find('\0') != std::string::npos) return kPlatErrBadName;
  // The cut happens before PlatCreateArchiveEntry looks for the name, so two long names that agree
  // in their first 63 bytes count as the same entry.
  if (name->size() > kMaxEntryName) name->resize(kMaxEntryName);
  return kPlatErrNone;
}

// An entry's record. Whether it is a folder comes from its archive bit alone:
// the archives-as-folders choice is for archive files on disk.
void FillInfo(PlatStream* archive, const PlatArchiveSlot& slot, PlatFileInfo* info,
              const std::string& outerPath) {
  std::memset(info, 0, sizeof *info);
  std::string text = PlatComponentToName(slot.name);
  std::memcpy(info->name, text.c_str(), text.size() + 1);
  info->readable = (slot.flags & kPlatEntryReadable) ? 1 : 0;
  info->writable = (slot.flags & kPlatEntryWritable) ? 1 : 0;
  info->folder = (slot.flags & kPlatEntryArchive) ? 1 : 0;
  info->hidden = (slot.flags & kPlatEntryHidden) ? 1 : 0;
  info->archive = info->folder;
  // Slots hold no dates, so an entry shows those of the path passed in as outerPath.
  PlatNativeDates(outerPath, &info->created, &info->modified);
  if (!info->archive) {
    info->size = slot.size;
    // The stored type stays; the creator comes from the table by name, else by type.
    PlatFourCharCode ignored = 0;
    PlatFileTypeOfName(slot.name.c_str(), slot.type, &ignored, &info->creator);
    info->type = slot.type;
    return;
  }
  // A damaged nested archive is listed with no items; opening it reports why.
  PlatCountArchiveEntries(archive, slot.name, &info->size);
}

}  // namespace

// The answer rests on the fixed header alone. The tables are loaded just for the count, and if
// that fails the result is still true, with a count of 0.
bool PlatIsArchiveStream(const std::string& path, uint32_t* count) {
  if (count) *count = 0;
  PlatStream* stream = nullptr;
  if (PlatOpenNativeStream(path, PlatAccess::kRead, &stream) != kPlatErrNone) return false;
  uint8_t head[kPlatArchiveHeaderSize];
  bool valid = stream->size >= kPlatArchiveHeaderSize &&
               ReadAt(stream, 0, kPlatArchiveHeaderSize, head) == kPlatErrNone &&
               HeaderValid(head, stream->size);
  if (valid && count) {
    // The count of used slots, as a folder's item count.
    if (stream->header || PlatLoadArchiveTables(stream) == kPlatErrNone) {
      PlatCountArchiveEntries(stream, count);
    }
  }
  PlatCloseFile(stream);
  return valid;
}

// Can be called again freely: once both tables are attached it returns at once. They are attached
// only after both have been read in full, so a failed load leaves the stream as it was.
PlatError PlatLoadArchiveTables(PlatStream* stream) {
  if (stream->header && stream->table) return kPlatErrNone;
  // PlatOpenEntryStream lets an entry lie one level deeper than this limit. Such an entry can be
  // used as a file, but not entered as an archive.
  if (stream->depth > kPlatArchiveMaxDepth) return kPlatErrBadArchive;
  if (stream->size < kPlatArchiveHeaderSize) return kPlatErrBadArchive;
  uint8_t head[kPlatArchiveHeaderSize];
  PlatError err = ReadAt(stream, 0, kPlatArchiveHeaderSize, head);
  if (err != kPlatErrNone) return err == kPlatErrEndOfFile ? kPlatErrBadArchive : err;
  if (!HeaderValid(head, stream->size)) return kPlatErrBadArchive;
  HeaderFields h = ReadHeader(head);
  uint32_t tableBytes = h.entrySize * h.count;
  PlatHandle header = PlatAllocHandle(h.headerSize);
  PlatHandle table = PlatAllocHandle(tableBytes);
  if (!header || !table) {
    PlatFreeHandle(header);
    PlatFreeHandle(table);
    return kPlatErrNoMemory;
  }
  PlatSetHandleLocked(header, PlatLock::kLocked);
  PlatSetHandleLocked(table, PlatLock::kLocked);
  err = ReadAt(stream, 0, h.headerSize, PlatHandleData(header));
  if (err == kPlatErrNone && tableBytes > 0) {
    err = ReadAt(stream, h.tableOffset, tableBytes, PlatHandleData(table));
  }
  PlatSetHandleLocked(header, PlatLock::kUnlocked);
  PlatSetHandleLocked(table, PlatLock::kUnlocked);
  if (err != kPlatErrNone) {
    PlatFreeHandle(header);
    PlatFreeHandle(table);
    return err == kPlatErrEndOfFile ? kPlatErrBadArchive : err;
  }
  stream->header = header;
  stream->table = table;
  return kPlatErrNone;
}

// The pointers are cleared so that a second call does nothing and a later PlatLoadArchiveTables
// reads the archive afresh.
void PlatFreeArchiveTables(PlatStream* stream) {
  if (stream->header) PlatFreeHandle(stream->header);
  if (stream->table) PlatFreeHandle(stream->table);
  stream->header = nullptr;
  stream->table = nullptr;
}

PlatError PlatCreateArchive(PlatStream* stream, uint32_t count) {
  // Only an empty stream is turned into an archive, so existing contents are not overwritten.
  if (stream->size != 0) return kPlatErrBadArchive;
  if (!stream->writable) return kPlatErrDenied;
  // A count outside 1 to 1000 becomes 10, which gives an archive of 20 + 80 × 10 = 820 bytes.
  if (count == 0 || count > 1000) count = 10;
  uint32_t size = kPlatArchiveHeaderSize + kPlatArchiveEntrySize * count;
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), "CHNK", 4);
  PutU32(&bytes[4], kPlatArchiveHeaderSize);
  // The same number serves as the table offset: the table starts right behind the header.
  PutU32(&bytes[8], kPlatArchiveHeaderSize);
  PutU32(&bytes[12], kPlatArchiveEntrySize);
  PutU32(&bytes[16], count);
  PlatError err = stream->ops.setSize(stream, size);
  if (err == kPlatErrNone) err = WriteAt(stream, 0, size, bytes.data());
  return err;
}

uint32_t PlatArchiveSlotCount(const PlatStream* archive) { return Header(archive).count; }

PlatArchiveSlot PlatArchiveSlotAt(const PlatStream* archive, uint32_t index) {
  const uint8_t* p = SlotBytes(archive, index);
  // A name field without its NUL is read as its 64 bytes, never beyond.
  size_t length = 0;
  while (length < kPlatArchiveNameField && p[length] != 0) ++length;
  // The result is a copy. To change an entry, alter the copy and pass it to StoreSlot and then
  // WriteSlot.
  return {std::string(reinterpret_cast<const char*>(p), length), GetU32(p + 64), GetU32(p + 68),
          GetU32(p + 72), GetU32(p + 76)};
}

// Compares names byte for byte and returns the first match. An empty name therefore finds the
// first free slot, which PlatCreateArchiveEntry uses; callers looking for a real entry must refuse
// empty names first. On a miss the index is set to 0, which is also a valid slot, so the return
// value has to be checked.
bool PlatFindArchiveEntry(const PlatStream* archive, const std::string& name, uint32_t* index,
                          PlatArchiveSlot* slot) {
  if (index) *index = 0;
  if (slot) *slot = {};
  uint32_t count = PlatArchiveSlotCount(archive);
  for (uint32_t i = 0; i < count; ++i) {
    PlatArchiveSlot s = PlatArchiveSlotAt(archive, i);
    if (s.name == name) {
      if (index) *index = i;
      if (slot) *slot = s;
      return true;
    }
  }
  return false;
}

PlatError PlatCountArchiveEntries(PlatStream* archive, uint32_t* count) {
  *count = 0;
  PlatError err = PlatLoadArchiveTables(archive);
  if (err != kPlatErrNone) return err;
  uint32_t slots = PlatArchiveSlotCount(archive);
  for (uint32_t i = 0; i < slots; ++i) {
    if (SlotBytes(archive, i)[0] != 0) ++*count;
  }
  return kPlatErrNone;
}

PlatError PlatCountArchiveEntries(PlatStream* archive, const std::string& name, uint32_t* count) {
  *count = 0;
  PlatStream* nested = nullptr;
  // The entry is opened as an archive, so its header is checked before counting. An entry that is
  // not readable or is damaged gives an error and a count of 0.
  PlatError err = PlatOpenEntryStream(archive, name, PlatAccess::kRead, true, &nested);
  if (err != kPlatErrNone) return err;
  err = PlatCountArchiveEntries(nested, count);
  PlatCloseFile(nested);
  return err;
}

PlatError PlatArchiveIndexedInfo(PlatStream* archive, uint32_t index, PlatFileInfo* info,
                                 const std::string& outerPath) {
  uint32_t slots = PlatArchiveSlotCount(archive);
  for (uint32_t i = 0; i < slots; ++i) {
    if (SlotBytes(archive, i)[0] == 0) continue;
    // The index counts used slots only. With the slots A, free, B, index 0 gives A, index 1 gives
    // B, and index 2 gives kPlatErrNoFile.
    if (index-- == 0) {
      PlatArchiveSlot slot = PlatArchiveSlotAt(archive, i);
      if (info) FillInfo(archive, slot, info, outerPath);
      return kPlatErrNone;
    }
  }
  return kPlatErrNoFile;
}

PlatError PlatArchiveEntryInfo(PlatStream* archive, const std::string& name, PlatFileInfo* info,
                               const std::string& outerPath) {
  PlatArchiveSlot slot;
  if (name.empty() || !PlatFindArchiveEntry(archive, name, nullptr, &slot)) return kPlatErrNoFile;
  if (info) FillInfo(archive, slot, info, outerPath);
  return kPlatErrNone;
}

// Streams are matched by their archive and slot number, not by name, so a slot must keep its
// number and its entry for as long as a stream on it is open.
PlatStream* PlatFindOpenEntryStream(const PlatStream* archive, uint32_t index) {
  for (PlatStream* s = gPlatOpenStreams; s; s = s->next) {
    if (s->parent == archive && s->entryIndex == index) return s;
  }
  return nullptr;
}

PlatError PlatOpenEntryStream(PlatStream* archive, const std::string& name, PlatAccess access,
                              bool isArchive, PlatStream** out) {
  *out = nullptr;
  uint32_t index = 0;
  PlatArchiveSlot slot;
  if (name.empty() || !PlatFindArchiveEntry(archive, name, &index, &slot)) return kPlatErrNoFile;
  if (!(slot.flags & kPlatEntryReadable)) return kPlatErrDenied;
  bool writing = access == PlatAccess::kReadWrite;
  // Writing needs both a writable archive stream and the entry's own writable flag, since an
  // entry's bytes are stored through its archive.
  if (writing && (!archive->writable || !(slot.flags & kPlatEntryWritable))) return kPlatErrDenied;
  if (!RegionSound(archive, slot.offset, slot.size)) return kPlatErrBadArchive;
  if (archive->depth >= kPlatArchiveMaxDepth + 1) return kPlatErrBadArchive;
  PlatStream* s = PlatNewStream();
  s->size = slot.size;
  s->writable = writing ? 1 : 0;
  s->ops = gPlatEntryStreamOps;
  s->parent = archive;
  s->entryIndex = index;
  s->depth = archive->depth + 1;
  if (isArchive) {
    // The parent and slot index must be set by now, because the tables are read through the new
    // stream's own operations. The archive's reference count and the list of open streams are
    // touched only after this succeeds, so the failure path just frees the stream.
    PlatError err = PlatLoadArchiveTables(s);
    if (err != kPlatErrNone) {
      PlatFreeStream(s);
      return err;
    }
  }
  ++archive->refCount;
  PlatLinkStream(s);
  *out = s;
  return kPlatErrNone;
}

PlatError PlatUpgradeStream(PlatStream* stream) {
  if (stream->writable) return kPlatErrNone;
  if (!stream->parent) return PlatUpgradeNativeStream(stream);
  PlatArchiveSlot slot = PlatArchiveSlotAt(stream->parent, stream->entryIndex);
  if (!(slot.flags & kPlatEntryWritable)) return kPlatErrDenied;
  // The call climbs to the native file first, and the writable marks are set on the way back. If
  // any level refuses, no entry stream on the way has been changed.
  PlatError err = PlatUpgradeStream(stream->parent);
  if (err != kPlatErrNone) return err;
  stream->writable = 1;
  return kPlatErrNone;
}

PlatError PlatOpenSpecStream(const PlatFileSpec* spec, PlatAccess access, bool stopBeforeLast,
                             PlatStream** out, std::string* last) {
  return PlatOpenSpecStream(spec, access, stopBeforeLast, PlatArchiveCheck::kNone, out, last);
}

PlatError PlatOpenSpecStream(const PlatFileSpec* spec, PlatAccess access, bool stopBeforeLast,
                             PlatArchiveCheck check, PlatStream** out, std::string* last) {
  *out = nullptr;
  if (last) last->clear();
  PlatStream* current = nullptr;
  PlatError err = PlatOpenNativeStream(spec->path, access, &current);
  if (err != kPlatErrNone) return err;
  if (check == PlatArchiveCheck::kHeader && !current->header && !PlatIsArchiveStream(spec->path, nullptr)) {
    PlatCloseFile(current);
    return kPlatErrBadArchive;
  }
  // The tables are needed even when no components follow, so a native file that is not an archive
  // fails here.
  err = PlatLoadArchiveTables(current);
  if (err != kPlatErrNone) {
    PlatCloseFile(current);
    return err;
  }
  size_t n = spec->components.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = spec->components[i];
    if (stopBeforeLast && i + 1 == n) {
      // The last name is handed back without being looked up, so it may name an entry that does
      // not exist yet.
      if (last) *last = name;
      break;
    }
    bool more = i + 1 < n;
    uint32_t index = 0;
    PlatArchiveSlot slot;
    bool found = PlatFindArchiveEntry(current, name, &index, &slot);
    PlatStream* next = nullptr;
    // An entry that is already open is shared rather than opened twice, so its holders see one
    // size, one position and one set of tables. Its reference is added only after the upgrade and
    // the loading have succeeded.
    if (found && (next = PlatFindOpenEntryStream(current, index))) {
      err = access == PlatAccess::kReadWrite ? PlatUpgradeStream(next) : kPlatErrNone;
      if (err == kPlatErrNone && more) err = PlatLoadArchiveTables(next);
      if (err == kPlatErrNone) ++next->refCount;
    } else {
      err = PlatOpenEntryStream(current, name, access, more, &next);
    }
    if (err != kPlatErrNone) {
      PlatCloseFile(current);
      // A missing or refused entry on the way, or a file entry used as a
      // folder, means the path does not exist; a damaged nested archive and
      // missing memory keep their own codes.
      bool damagedArchive = err == kPlatErrBadArchive && (slot.flags & kPlatEntryArchive);
      if (more && !damagedArchive && err != kPlatErrNoMemory) return kPlatErrNoPath;
      return err;
    }
    // The entry holds its own reference on its archive.
    PlatCloseFile(current);
    current = next;
  }
  *out = current;
  return kPlatErrNone;
}

// Changes the room of a region but not the slot or header that describes it; the caller must store
// newOffset. A region at the end is resized in place, a shrinking one elsewhere stays put, and a
// growing one is copied to the end. In an archive of 1000 bytes, a region at 100 growing from 50
// to 80 bytes makes the size 1080: its 50 bytes go to 1000, the bytes from 1050 are zeroed, and
// newOffset is 1000.
PlatError PlatMoveArchiveData(PlatStream* archive, uint32_t offset, uint32_t length, uint32_t newLength,
                              uint32_t* newOffset) {
  *newOffset = newLength == 0 ? 0 : offset;
  // The header lies at offset 0, so a region with bytes cannot start there. An empty one may, as
  // new entries do.
  if (offset == 0 && length != 0) return kPlatErrBadArchive;
  if (length == newLength) return kPlatErrNone;
  uint64_t end = uint64_t{offset} + length;
  if (end > archive->size) return kPlatErrBadArchive;
  if (length != 0 && end == archive->size) return SetSize(archive, uint64_t{offset} + newLength);
  if (newLength < length) return kPlatErrNone;
  uint32_t oldEnd = archive->size;
  PlatError err = SetSize(archive, uint64_t{oldEnd} + newLength);
  if (err != kPlatErrNone) return err;
  std::vector<uint8_t> buffer(std::min(length, kMoveChunk));
  for (uint32_t done = 0; done < length;) {
    uint32_t n = std::min(length - done, kMoveChunk);
    err = ReadAt(archive, offset + done, n, buffer.data());
    if (err == kPlatErrNone) err = WriteAt(archive, oldEnd + done, n, buffer.data());
    if (err != kPlatErrNone) {
      // The copy left the old region untouched, so cutting off the added bytes restores the
      // archive and the old offset remains valid.
      SetSize(archive, oldEnd);
      return err;
    }
    done += n;
  }
  err = ZeroRange(archive, oldEnd + length, newLength - length);
  if (err != kPlatErrNone) {
    SetSize(archive, oldEnd);
    return err;
  }
  *newOffset = oldEnd;
  return kPlatErrNone;
}

namespace {

// Doubles a full entry table (a table of no slots gets 10), moving it to the
// end of the archive unless it ends it already. Header and table on disk
// describe the old table or the new one at every step.
PlatError GrowTable(PlatStream* archive, uint32_t* freeSlot) {
  // This copy keeps the old count and offset while the header in memory changes below. The old
  // count is also the index of the first new slot: a table growing from 10 to 20 returns slot 10.
  HeaderFields h = Header(archive);
  if (h.entrySize > kMaxGrownEntrySize) return kPlatErrBadArchive;
  uint64_t newCount64 = h.count == 0 ? 10 : uint64_t{h.count} * 2;
  uint64_t oldBytes = uint64_t{h.entrySize} * h.count;
  uint64_t newBytes = uint64_t{h.entrySize} * newCount64;
  if (newBytes > kMaxTableBytes) return kPlatErrNoMemory;
  uint32_t newOffset = 0;
  uint32_t tableOffset = h.tableOffset;
  if (h.count == 0 && tableOffset == 0) tableOffset = archive->size;
  PlatError err = PlatMoveArchiveData(archive, tableOffset, static_cast<uint32_t>(oldBytes),
                                      static_cast<uint32_t>(newBytes), &newOffset);
  if (err != kPlatErrNone) return err;
  uint8_t* header = PlatHandleData(archive->header);
  // The offset is stored first, with the old count. That is valid because the move has already
  // copied the old slots to the new place.
  PutU32(header + 8, newOffset);
  err = WriteHeader(archive);
  if (err == kPlatErrNone) err = PlatResizeHandle(archive->table, newBytes);
  if (err == kPlatErrNone) {
    std::memset(PlatHandleData(archive->table) + oldBytes, 0, newBytes - oldBytes);
    err = WriteAt(archive, newOffset, static_cast<uint32_t>(newBytes), PlatHandleData(archive->table));
  }
  if (err == kPlatErrNone) {
    // The count is raised last, when the added slots are already stored as zeros, so the header
    // does not announce slots with leftover bytes in them.
    PutU32(header + 16, static_cast<uint32_t>(newCount64));
    err = WriteHeader(archive);
  }
  if (err != kPlatErrNone) return err;
  // The old place is cleared only once the stored header no longer points to it. A table that grew
  // in place keeps its offset and must not be cleared.
  if (newOffset != tableOffset && oldBytes > 0) {
    err = ZeroRange(archive, tableOffset, static_cast<uint32_t>(oldBytes));
    if (err != kPlatErrNone) return err;
  }
  *freeSlot = h.count;
  return kPlatErrNone;
}

// After a failure the tables in memory are read again from the archive, so
// that they never disagree with what is stored.
void ReloadTables(PlatStream* archive) {
  PlatHandle header = archive->header;
  PlatHandle table = archive->table;
  // The tables are detached first because PlatLoadArchiveTables returns at once while they are
  // attached.
  archive->header = nullptr;
  archive->table = nullptr;
  if (PlatLoadArchiveTables(archive) == kPlatErrNone) {
    PlatFreeHandle(header);
    PlatFreeHandle(table);
  } else {
    // Unreadable now: the tables in memory stay, so that holders keep working.
    archive->header = header;
    archive->table = table;
  }
}

}  // namespace

PlatError PlatCreateArchiveEntry(PlatStream* archive, const PlatFileInfo* info) {
  std::string name;
  PlatError err = StoredName(info->name, &name);
  if (err != kPlatErrNone) return err;
  if (PlatFindArchiveEntry(archive, name, nullptr, nullptr)) return kPlatErrExists;
  if (!archive->writable) return kPlatErrDenied;
  uint32_t index = 0;
  // Searching for the empty name finds a free slot; the table grows only when there is none.
  if (!PlatFindArchiveEntry(archive, "", &index, nullptr)) {
    err = GrowTable(archive, &index);
    if (err != kPlatErrNone) {
      ReloadTables(archive);
      return err;
    }
  }
  PlatArchiveSlot slot;
  slot.name = name;
  slot.flags = (info->readable ? kPlatEntryReadable : 0) | (info->writable ? kPlatEntryWritable : 0) |
               (info->folder ? kPlatEntryArchive : 0) | (info->hidden ? kPlatEntryHidden : 0);
  // A new entry has no data region. The first write to it makes PlatEntrySetSize add one at the
  // end of the archive.
  slot.offset = 0;
  slot.size = 0;
  slot.type = info->type;
  StoreSlot(archive, index, slot);
  err = WriteSlot(archive, index);
  if (err != kPlatErrNone) {
    ReloadTables(archive);
    return err;
  }
  if (!info->folder) return kPlatErrNone;
  // The new entry holds an empty archive of its own. Its slot needs reading
  // and writing for that, whatever the record asked.
  uint32_t savedFlags = slot.flags;
  slot.flags |= kPlatEntryReadable | kPlatEntryWritable;
  // This changes the slot in memory, but PlatEntrySetSize reads it from there and writes it out,
  // so the widened flags can reach the archive too. The second WriteSlot below puts the requested
  // ones back.
  StoreSlot(archive, index, slot);
  PlatStream* nested = nullptr;
  // The entry is opened as a plain file, since it is still empty and has no header to load.
  err = PlatOpenEntryStream(archive, name, PlatAccess::kReadWrite, false, &nested);
  if (err == kPlatErrNone) {
    err = PlatCreateArchive(nested, info->size >= 1 && info->size <= 1000 ? info->size : 10);
    PlatCloseFile(nested);
  }
  // The slot is read again because creating the nested archive gave it an offset and a size; the
  // local copy still holds 0 for both.
  slot = PlatArchiveSlotAt(archive, index);
  slot.flags = savedFlags;
  StoreSlot(archive, index, slot);
  PlatError writeErr = WriteSlot(archive, index);
  if (err == kPlatErrNone) err = writeErr;
  if (err != kPlatErrNone) ReloadTables(archive);
  return err;
}

PlatError PlatDeleteArchiveEntry(PlatStream* archive, const std::string& name) {
  uint32_t index = 0;
  PlatArchiveSlot slot;
  if (name.empty() || !PlatFindArchiveEntry(archive, name, &index, &slot)) return kPlatErrNoFile;
  // An open stream refers to its entry by slot number and would find an empty slot, or later
  // another entry, in its place.
  if (PlatFindOpenEntryStream(archive, index)) return kPlatErrBusy;
  if (!archive->writable) return kPlatErrDenied;
  std::memset(SlotBytes(archive, index), 0, Header(archive).entrySize);
  PlatError err = WriteSlot(archive, index);
  if (err != kPlatErrNone) {
    ReloadTables(archive);
    return err;
  }
  // Only a region that ends the archive is given back (by cutting it).
  if (slot.size != 0 && RegionSound(archive, slot.offset, slot.size)) {
    uint32_t unused = 0;
    // The slot is already freed in the archive, so a failed cut leaves just unused bytes behind
    // and is not reported.
    PlatMoveArchiveData(archive, slot.offset, slot.size, 0, &unused);
  }
  return kPlatErrNone;
}

// --- entry streams ---

namespace {

// The data region of an entry, read from its archive's table at every call so
// that moves are seen at once, and checked against the archive.
PlatError EntryRegion(PlatStream* s, uint32_t* offset) {
  PlatArchiveSlot slot = PlatArchiveSlotAt(s->parent, s->entryIndex);
  // Another stream on the same entry may have shortened it. A slot smaller than this stream's size
  // is refused, so that the stream cannot reach bytes the entry no longer owns.
  if (!RegionSound(s->parent, slot.offset, slot.size) || slot.size < s->size) return kPlatErrBadArchive;
  *offset = slot.offset;
  return kPlatErrNone;
}

// Reads the full count or fails: there are no partial reads, and the position moves only on
// success. For nested archives, ReadAt passes the request from parent to parent until it reaches
// the native file.
PlatError PlatEntryRead(PlatStream* s, uint32_t count, void* buffer) {
  if (uint64_t{s->position} + count > s->size) return kPlatErrEndOfFile;
  uint32_t offset = 0;
  PlatError err = EntryRegion(s, &offset);
  if (err != kPlatErrNone) return err;
  err = ReadAt(s->parent, offset + s->position, count, buffer);
  if (err == kPlatErrNone) s->position += count;
  return err;
}

PlatError PlatEntrySetSize(PlatStream* s, uint32_t size);

PlatError PlatEntryWrite(PlatStream* s, uint32_t count, const void* buffer) {
  if (!s->writable) return kPlatErrDenied;
  uint64_t end = uint64_t{s->position} + count;
  if (end > 0xFFFFFFFFull) return kPlatErrIO;
  // The entry is enlarged before any byte is written. At position 90 of 100 bytes, a write of 20
  // first resizes it to 110.
  if (end > s->size) {
    PlatError err = PlatEntrySetSize(s, static_cast<uint32_t>(end));
    if (err != kPlatErrNone) return err;
  }
  uint32_t offset = 0;
  // The offset is looked up after the resize, which may have moved the data to the end of the
  // archive.
  PlatError err = EntryRegion(s, &offset);
  if (err != kPlatErrNone) return err;
  err = WriteAt(s->parent, offset + s->position, count, buffer);
  if (err != kPlatErrNone) return err;
  s->position = static_cast<uint32_t>(end);
  if (s->position > s->size) s->size = s->position;
  return kPlatErrNone;
}

PlatError PlatEntryGetSize(PlatStream* s, uint32_t* out) {
  *out = s->size;
  return kPlatErrNone;
}

PlatError PlatEntrySetSize(PlatStream* s, uint32_t size) {
  if (!s->writable) return kPlatErrDenied;
  PlatStream* archive = s->parent;
  PlatArchiveSlot slot = PlatArchiveSlotAt(archive, s->entryIndex);
  if (!RegionSound(archive, slot.offset, slot.size)) return kPlatErrBadArchive;
  uint32_t newOffset = 0;
  // The data is moved before the slot is stored, so until WriteSlot succeeds the stored slot still
  // describes the old region. The stream's own size and position follow last, and a position
  // beyond a shortened end is pulled back to it.
  PlatError err = PlatMoveArchiveData(archive, slot.offset, slot.size, size, &newOffset);
  if (err != kPlatErrNone) return err;
  slot.offset = newOffset;
  slot.size = size;
  StoreSlot(archive, s->entryIndex, slot);
  err = WriteSlot(archive, s->entryIndex);
  if (err != kPlatErrNone) {
    ReloadTables(archive);
    return err;
  }
  s->size = size;
  if (s->position > size) s->position = size;
  return kPlatErrNone;
}

PlatError PlatEntryGetPosition(PlatStream* s, uint32_t* out) {
  *out = s->position;
  return kPlatErrNone;
}

PlatError PlatEntrySetPosition(PlatStream* s, uint32_t position) {
  // The end itself is a valid position, from which a write extends the entry.
  if (position > s->size) return kPlatErrEndOfFile;
  s->position = position;
  return kPlatErrNone;
}

}  // namespace

// PlatOpenEntryStream gives these operations to each entry stream, so reading, writing and
// resizing work the same at any depth. The functions must stand in the order of the fields of
// PlatStreamOps.
PlatStreamOps gPlatEntryStreamOps = {PlatEntryRead,    PlatEntryWrite,       PlatEntryGetSize,
                                     PlatEntrySetSize, PlatEntryGetPosition, PlatEntrySetPosition};
