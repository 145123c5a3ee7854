/*
 * Reads and writes go to an open file, a block of memory or a bounded window on another stream,
 * and CurrentBackend decides which one serves a call. A stream gets its source from Open,
 * AttachBlock or the view constructor. Files and views share the Sequential helpers and ReadExact,
 * while memory is handled directly through data_, cursor_ and length_. Numbers are stored
 * big-endian. An error stays in error_, and reads and position moves after it leave the position
 * alone; Close and AttachBlock reset it. In memory cursor_ never passes length_, which the
 * unsigned subtractions rely on.
 */
#include "core/data/data_stream.h"

#include <algorithm>
#include <cstring>

#include "core/data/data_path.h"

namespace {

constexpr uint32_t kMemoryGrowthStep = 1024;
// A text line of a file or view is looked for in pieces of this size.
constexpr uint32_t kLinePieceBytes = 4096;

}  // namespace

DataStream::DataStream() : pathParts_(1) {}

DataStream::DataStream(std::string_view path) : path_(path) {
  drive_ = NormalizePath(path_);
  pathParts_.push_back(path_);
}

// The name goes through the path constructor, so it is normalised too; the directory is added
// afterwards, and with kTake the stream becomes its owner.
DataStream::DataStream(PlatDirRef directory, std::string_view name, DirectoryOwnership ownership)
    : DataStream(name) {
  directory_ = directory;
  ownsDirectory_ = ownership == DirectoryOwnership::kTake;
}

// Only the folder is normalised. The name is joined to it as given, without a separator in
// between, so the folder text must bring its own. The folder alone becomes the path part.
DataStream::DataStream(InFolder, std::string_view folderPath, std::string_view name) {
  std::string folder(folderPath);
  drive_ = NormalizePath(folder);
  path_ = folder + std::string(name);
  pathParts_.push_back(folder);
}

// The parent is kept as a bare pointer and not owned, so it must live as long as the view is read.
// length_ is the window's size here, not the parent's, and the mode is read only.
DataStream::DataStream(View, DataStream& parent, uint64_t offset, uint32_t length)
    : length_(length), viewParent_(&parent), viewOffset_(offset), pathParts_(1) {
  path_ = parent.GetPath();
  pathParts_[0] = path_;
  mode_ = kStreamModeRead;
}

// The file is closed and the block unlocked before the directory reference is given up.
DataStream::~DataStream() {
  Close();
  ReleaseDirectory();
}

// The order of the tests matters: an open file wins over a view, and a view over memory. A file
// read whole counts as memory, because Open closes it and leaves data_ set.
DataStream::Backend DataStream::CurrentBackend() const {
  if (fileOpen_) return Backend::kFile;
  if (viewParent_ != nullptr) return Backend::kView;
  if (data_ != nullptr) return Backend::kMemory;
  return Backend::kNone;
}

int32_t DataStream::Open(uint32_t mode) {
  // An earlier failure is returned as it is and nothing is opened; Close clears it first.
  if (error_ != 0) return error_;
  // A file still open from an earlier Open is closed, never leaked.
  if (fileOpen_) {
    FileClose();
    fileOpen_ = false;
  }
  mode_ = mode;
  const bool write = (mode & kStreamModeWrite) != 0;
  error_ = FileOpen(write);
  if (error_ == 0) {
    fileOpen_ = true;
    if ((mode & kStreamModeReadWhole) != 0) {
      uint32_t size = 0;
      error_ = FileGetSize(size);
      // The size is checked before any memory is taken for it, so an oversized file costs no
      // allocation.
      if (error_ == 0 && size > readWholeLimit_) error_ = kPlatErrNoMemory;
      bool gotBlock = false;
      if (error_ == 0 && size > 0) {
        ReleaseBlock();
        // The 8 extra bytes hold the tail written below. length_ is set to the file's size alone,
        // so reads stop before them: a 100-byte file takes a 108-byte block and has length 100.
        block_.Allocate(static_cast<size_t>(size) + 8);
        blockRef_ = &block_;
        ownsBlock_ = true;
        if (!block_.IsEmpty()) {
          auto* start = static_cast<uint8_t*>(block_.Lock());
          error_ = FileRead(start, size);
          // A sentinel past the data, as the stored files have always had.
          static constexpr uint8_t kTail[8] = {0, 0, 0, 0, 'B', 'B', 'B', 'B'};
          std::memcpy(start + size, kTail, sizeof(kTail));
          if (error_ == 0) {
            data_ = start;
            length_ = size;
            cursor_ = 0;
            gotBlock = true;
          } else {
            block_.Unlock();
            block_.Free();
          }
        }
      }
      // The file is closed whether or not the read worked, and a read error takes precedence over
      // a close error.
      const int32_t readError = error_;
      const int32_t closeError = FileClose();
      fileOpen_ = false;
      error_ = readError != 0 ? readError : closeError;
      // An empty file ends here too: no block is made for size 0, so reading it whole gives
      // kStreamNoBlock instead of an empty stream. The same code reports a block that could not be
      // allocated.
      if (error_ == 0 && !gotBlock) error_ = kStreamNoBlock;
    } else if ((mode & kStreamModeAppend) != 0) {
      // Append is tested before plain writing, because the plain write branch would empty the
      // file. The position is put at the present end.
      uint32_t size = 0;
      error_ = FileGetSize(size);
      if (error_ == 0) error_ = FileSetPosition(size);
      if (error_ != 0) {
        FileClose();
        fileOpen_ = false;
      }
    } else if (write) {
      // Plain writing to an existing file starts it again at zero length.
      error_ = FileSetSize(0);
      if (error_ != 0) {
        FileClose();
        fileOpen_ = false;
      }
    }
    return error_;
  }
  // The first open failed. In write mode the file is created and opened once more, with no need to
  // empty it; in read mode the error stands.
  if (write) {
    error_ = FileCreate();
    if (error_ == 0) {
      error_ = FileOpen(true);
      if (error_ == 0) fileOpen_ = true;
    }
  }
  return error_;
}

// Unlocks before the block is freed or forgotten, in keeping with the Lock made in Relock or Open.
// A borrowed block is only unlocked, since its owner frees it. A view keeps length_, which is its
// bound and not the size of a block.
void DataStream::ReleaseBlock() {
  if (data_ != nullptr && blockRef_ != nullptr) blockRef_->Unlock();
  data_ = nullptr;
  if (ownsBlock_) block_.Free();
  blockRef_ = nullptr;
  cursor_ = 0;
  if (viewParent_ == nullptr) length_ = 0;
}

// A block may move while it is unlocked, so data_ has to be fetched again after anything that
// could resize it.
void DataStream::Relock() {
  data_ = blockRef_ != nullptr ? static_cast<uint8_t*>(blockRef_->Lock()) : nullptr;
}

// The length can only shorten the stream: a 256000-byte scratch block attached with length 1200
// reads as 1200 bytes, while a length above the block's size changes nothing.
int32_t DataStream::AttachBlock(MovableBlock& block, BlockOwnership ownership, uint32_t length) {
  const int32_t rc = AttachBlock(block, ownership);
  if (length < length_) length_ = length;
  return rc;
}

int32_t DataStream::AttachBlock(MovableBlock& block, BlockOwnership ownership) {
  // Whatever the stream held is closed first, so nothing is forgotten open.
  Close();
  viewParent_ = nullptr;
  // A taken block is moved into block_ and freed by this stream. A borrowed one stays the caller's
  // and must outlive its use here, because closing the stream still unlocks it.
  if (ownership == BlockOwnership::kTake) {
    block_ = std::move(block);
    blockRef_ = &block_;
    ownsBlock_ = true;
  } else {
    blockRef_ = &block;
    ownsBlock_ = false;
  }
  Relock();
  length_ = static_cast<uint32_t>(blockRef_->GetSize());
  cursor_ = 0;
  fileOpen_ = false;
  file_ = nullptr;
  mode_ = kStreamModeAttached;
  error_ = 0;
  return 0;
}

// Returns true when closing the file failed. That result is the only report, because error_ is
// cleared again before returning. The view parent is dropped before ReleaseBlock, which then
// resets length_ to 0 for a former view as well.
bool DataStream::Close() {
  error_ = 0;
  bool failed = false;
  if (fileOpen_) {
    error_ = FileClose();
    failed = error_ != 0;
    fileOpen_ = false;
  }
  // A closed view no longer reads its parent: a closed stream holds nothing.
  viewParent_ = nullptr;
  viewOffset_ = 0;
  viewPosition_ = 0;
  ReleaseBlock();
  error_ = 0;
  return failed;
}

int32_t DataStream::Flush() { return fileOpen_ ? FileFlush() : 0; }

// A stream with a pending error counts as not open, even while its file or block is still held.
bool DataStream::IsOpen() const {
  return error_ == 0 && (fileOpen_ || data_ != nullptr || viewParent_ != nullptr);
}

MovableBlock* DataStream::GetBlock() { return viewParent_ == nullptr ? blockRef_ : nullptr; }

// This and the next two helpers serve files and views only. Callers rule out the memory and empty
// cases first, so whatever is not an open file is taken to be a view.
int32_t DataStream::SequentialPosition(uint32_t& position) {
  if (fileOpen_) return FileGetPosition(position);
  position = viewPosition_;
  return 0;
}

int32_t DataStream::SequentialSize(uint32_t& size) {
  if (fileOpen_) return FileGetSize(size);
  size = length_;
  return 0;
}

int32_t DataStream::SequentialSetPosition(uint32_t position) {
  if (fileOpen_) return FileSetPosition(position);
  // A position equal to the length is allowed and means the end of the view.
  if (position > length_) return kPlatErrEndOfFile;
  viewPosition_ = position;
  return 0;
}

// Takes all the bytes or reports an error. A view moves its parent to the wanted place on every
// read, so several views can take turns on one parent without disturbing each other's positions.
int32_t DataStream::ReadExact(uint8_t* dst, uint32_t count) {
  if (fileOpen_) return FileRead(dst, count);
  // View: all or nothing within the view, then the parent at the right place.
  if (static_cast<uint64_t>(viewPosition_) + count > length_) return kPlatErrEndOfFile;
  DataStream& parent = *viewParent_;
  if (parent.error_ != 0) return parent.error_;
  // With the view at offset 4000 in the parent and 24 bytes already read, the parent is put at
  // 4024.
  const uint64_t where = viewOffset_ + viewPosition_;
  if (where > UINT32_MAX) return kPlatErrEndOfFile;
  parent.SetPosition(static_cast<uint32_t>(where));
  // SetPosition stops at the parent's end instead of failing, so the position is read back to find
  // an offset that lies beyond it.
  if (parent.error_ == 0 && parent.GetPosition() != where) return kPlatErrEndOfFile;
  if (parent.error_ != 0) return parent.error_;
  const int32_t rc = parent.ReadBytes(std::span<uint8_t>(dst, count));
  if (rc != 0) {
    parent.error_ = 0;  // the view reports it; the shared stream stays usable
    return rc;
  }
  viewPosition_ += count;
  return 0;
}

// 0 is returned on an error as well as at the start, so a caller that must tell them apart has to
// look at the error.
uint32_t DataStream::GetPosition() {
  if (error_ != 0) return 0;
  switch (CurrentBackend()) {
    case Backend::kFile:
    case Backend::kView: {
      uint32_t position = 0;
      error_ = SequentialPosition(position);
      return error_ == 0 ? position : 0;
    }
    case Backend::kMemory:
      return cursor_;
    case Backend::kNone:
      return 0;
  }
  return 0;
}

uint32_t DataStream::GetLength() {
  if (error_ != 0) return 0;
  switch (CurrentBackend()) {
    case Backend::kFile: {
      uint32_t size = 0;
      error_ = FileGetSize(size);
      return error_ == 0 ? size : 0;
    }
    case Backend::kView:
    case Backend::kMemory:
      return length_;
    case Backend::kNone:
      return 0;
  }
  return 0;
}

// An error counts as the end, so a loop that runs until AtEnd stops after a failed read.
bool DataStream::AtEnd() {
  if (error_ != 0) return true;
  switch (CurrentBackend()) {
    case Backend::kFile:
    case Backend::kView: {
      uint32_t position = 0;
      uint32_t size = 0;
      error_ = SequentialPosition(position);
      if (error_ != 0) return true;
      error_ = SequentialSize(size);
      if (error_ != 0) return true;
      return position >= size;
    }
    case Backend::kMemory:
      return cursor_ >= length_;
    case Backend::kNone:
      return true;
  }
  return true;
}

// A position past the end is taken as the end and is no error: 500 in a stream of 300 bytes gives
// 300.
void DataStream::SetPosition(uint32_t position) {
  if (error_ != 0) return;
  switch (CurrentBackend()) {
    case Backend::kFile:
    case Backend::kView: {
      uint32_t size = 0;
      error_ = SequentialSize(size);
      if (error_ == 0) error_ = SequentialSetPosition(std::min(position, size));
      return;
    }
    case Backend::kMemory:
      cursor_ = std::min(position, length_);
      return;
    case Backend::kNone:
      return;
  }
}

void DataStream::Skip(int32_t count) {
  if (error_ != 0) return;
  const Backend backend = CurrentBackend();
  if (backend == Backend::kNone) return;
  uint32_t position = 0;
  uint32_t size = 0;
  if (backend == Backend::kMemory) {
    position = cursor_;
    size = length_;
  } else {
    error_ = SequentialPosition(position);
    if (error_ != 0) return;
    error_ = SequentialSize(size);
    if (error_ != 0) return;
  }
  // Worked out in signed 64 bits so that neither direction wraps. From position 10 of 20, a skip
  // of -15 gives 0 and one of 15 gives 20.
  int64_t target = static_cast<int64_t>(position) + count;
  // A file's position may lie past its size, so the upper bound is the larger of the two; a
  // backward skip then counts from the real position, and the next line holds forward skips to the
  // size.
  target = std::clamp<int64_t>(target, 0, static_cast<int64_t>(std::max(size, position)));
  if (count > 0) target = std::min<int64_t>(target, size);
  if (backend == Backend::kMemory) {
    cursor_ = static_cast<uint32_t>(target);
  } else {
    error_ = SequentialSetPosition(static_cast<uint32_t>(target));
  }
}

void DataStream::PushPosition() { positions_.push_back(GetPosition()); }

// The saved entry is removed even when SetPosition ignores it because of a pending error, so
// pushes and pops stay paired.
void DataStream::PopPosition() {
  if (positions_.empty()) return;
  const uint32_t position = positions_.back();
  positions_.pop_back();
  SetPosition(position);
}

// Changes only the names the stream reports, not its source. Any pushed path parts are replaced by
// this one path.
void DataStream::SetPath(std::string_view path) {
  path_ = std::string(path);
  drive_ = NormalizePath(path_);
  pathParts_.assign(1, path_);
}

void DataStream::PopPathPart() {
  if (!pathParts_.empty()) pathParts_.pop_back();
}

std::string DataStream::GetLastPathPart() const {
  return pathParts_.empty() ? std::string() : pathParts_.back();
}

// The typed reads take exactly n bytes or none: on any back end a short read
// sets the sticky error and the value reads as 0.
bool DataStream::ReadTyped(uint8_t* b, uint32_t n) {
  if (error_ != 0) return false;
  switch (CurrentBackend()) {
    case Backend::kNone:
      error_ = kStreamNoBlock;
      return false;
    case Backend::kMemory:
      // Subtracting first keeps the test free of overflow, as cursor_ is at most length_. A short
      // read leaves the cursor where it was.
      if (length_ - cursor_ < n) {
        error_ = kStreamEndOfData;
        return false;
      }
      std::memcpy(b, data_ + cursor_, n);
      cursor_ += n;
      return true;
    default:
      error_ = ReadExact(b, n);
      return error_ == 0;
  }
}

uint8_t DataStream::ReadByte() {
  uint8_t b[1] = {0};
  return ReadTyped(b, 1) ? b[0] : 0;
}

uint16_t DataStream::ReadInt16() {
  uint8_t b[2] = {0, 0};
  if (!ReadTyped(b, 2)) return 0;
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

// The first byte is the highest: 00 00 01 02 reads as 258. A 0 may also mean a failed read, which
// only the error tells apart.
uint32_t DataStream::ReadInt32() {
  uint8_t b[4] = {0, 0, 0, 0};
  if (!ReadTyped(b, 4)) return 0;
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

int32_t DataStream::ReadBytes(std::span<uint8_t> buffer) {
  // After an earlier error the buffer is zeroed but 0 is returned, so a caller has to look at
  // GetError besides the result, as OpenMember does.
  if (error_ != 0) {
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    return 0;
  }
  if (buffer.size() > UINT32_MAX) {
    error_ = kPlatErrNoMemory;
    return error_;
  }
  const auto count = static_cast<uint32_t>(buffer.size());
  switch (CurrentBackend()) {
    case Backend::kNone:
      std::fill(buffer.begin(), buffer.end(), uint8_t{0});
      error_ = kStreamNoBlock;
      return error_;
    case Backend::kMemory: {
      // Memory gives what is left and counts that as success: asking for 10 bytes with 4 left
      // copies 4, zeroes 6 and returns 0. Files and views go through ReadExact, and a failure
      // there zeroes the whole buffer.
      const uint32_t n = std::min(count, length_ - cursor_);
      if (n > 0) std::memcpy(buffer.data(), data_ + cursor_, n);
      // The caller never sees stale bytes where the data ran out.
      std::fill(buffer.begin() + n, buffer.end(), uint8_t{0});
      cursor_ += n;
      error_ = 0;
      return 0;
    }
    default:
      if (count == 0) return 0;
      error_ = ReadExact(buffer.data(), count);
      if (error_ != 0) std::fill(buffer.begin(), buffer.end(), uint8_t{0});
      return error_;
  }
}

// Reads a length byte and then that many characters. With an error already pending, or no length
// byte to read, out keeps its old contents.
void DataStream::ReadString(std::string& out) {
  if (error_ != 0) return;
  const Backend backend = CurrentBackend();
  if (backend == Backend::kNone) {
    error_ = kStreamNoBlock;
    return;
  }
  if (backend == Backend::kMemory) {
    if (cursor_ >= length_) {
      error_ = kStreamEndOfData;
      return;
    }
    const uint8_t n = data_[cursor_++];
    // Fewer bytes than the length says: the data was cut inside the string,
    // which a reader must learn of as it would from a file.
    if (length_ - cursor_ < n) {
      out.clear();
      cursor_ = length_;
      error_ = kStreamEndOfData;
      return;
    }
    out.assign(reinterpret_cast<const char*>(data_ + cursor_), n);
    cursor_ += n;
    return;
  }
  const uint8_t n = ReadByte();
  if (error_ != 0) return;
  // The string is sized first so that ReadExact can fill it directly. After a failed read it keeps
  // that size, filled with zero characters.
  out.assign(n, '\0');
  if (n > 0) {
    error_ = ReadExact(reinterpret_cast<uint8_t*>(out.data()), n);
    if (error_ != 0) std::fill(out.begin(), out.end(), '\0');
  }
}

void DataStream::ReadShiftedString(std::string& out, ShiftDirection direction) {
  ReadString(out);
  ShiftStringBytes(out, direction);
}

// Reads a big-endian 16-bit length and then the text. Unlike ReadString, it clears out at the
// start, even with an error pending.
void DataStream::ReadLongString(std::string& out) {
  out.clear();
  if (error_ != 0) return;
  const uint16_t n = ReadInt16();
  if (error_ != 0) return;
  out.assign(n, '\0');
  if (n == 0) return;
  if (CurrentBackend() == Backend::kMemory) {
    // A text cut short in memory keeps its announced length, with zeros for the missing part, and
    // sets no error: length 10 with 6 bytes left gives 6 characters and 4 zeros.
    const uint32_t have = std::min<uint32_t>(n, length_ - cursor_);
    if (have > 0) std::memcpy(out.data(), data_ + cursor_, have);
    cursor_ += have;
    return;
  }
  error_ = ReadExact(reinterpret_cast<uint8_t*>(out.data()), n);
  if (error_ != 0) std::fill(out.begin(), out.end(), '\0');
}

void DataStream::ReadShiftedLongString(std::string& out, ShiftDirection direction) {
  ReadLongString(out);
  ShiftStringBytes(out, direction);
}

void DataStream::ReadLine(std::string& out) {
  if (error_ != 0) return;
  switch (CurrentBackend()) {
    case Backend::kNone:
      error_ = kStreamNoBlock;
      return;
    case Backend::kMemory:
      ReadLineMemory(out);
      return;
    default:
      ReadLineSequential(out);
      return;
  }
}

// Replaces out with the next line, including the line-end character itself: "ab", LF, "cd" gives
// "ab" with its LF and leaves the cursor on the 'c'.
void DataStream::ReadLineMemory(std::string& out) {
  if (cursor_ >= length_) {
    // No line is left: the string says so, rather than holding the last one.
    out.clear();
    error_ = kStreamEndOfData;
    return;
  }
  uint32_t i = cursor_;
  while (i < length_ && data_[i] != 13 && data_[i] != 10) ++i;
  if (i >= length_) {
    // A last line without a line end is a line all the same, as a file read
    // in place gives it; the next read finds nothing left.
    out.assign(reinterpret_cast<const char*>(data_ + cursor_), length_ - cursor_);
    cursor_ = length_;
    return;
  }
  out.assign(reinterpret_cast<const char*>(data_ + cursor_), i - cursor_ + 1);
  cursor_ = i + 1;
  // A CR that begins a CR LF pair is stepped over, so the LF alone follows.
  if (cursor_ + 1 < length_ && data_[cursor_] == 13 && data_[cursor_ + 1] == 10) ++cursor_;
}

// Unlike the memory version, this leaves the line-end character out and appends to whatever out
// already holds. position tracks the start of the current piece, while the stream itself is
// already past that piece.
void DataStream::ReadLineSequential(std::string& out) {
  // The bytes are read a piece at a time and the position is put just past
  // the line end, so that a large file costs a read per piece, not per byte.
  uint32_t position = 0;
  uint32_t size = 0;
  error_ = SequentialPosition(position);
  if (error_ == 0) error_ = SequentialSize(size);
  if (error_ != 0) return;
  if (position >= size) {
    error_ = kPlatErrEndOfFile;
    return;
  }
  uint8_t piece[kLinePieceBytes];
  while (position < size) {
    const uint32_t n = std::min<uint32_t>(kLinePieceBytes, size - position);
    error_ = ReadExact(piece, n);
    if (error_ != 0) return;
    const uint8_t* end = std::find_if(piece, piece + n, [](uint8_t b) { return b == 10 || b == 13; });
    out.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(end - piece));
    if (end == piece + n) {
      position += n;
      continue;
    }
    const uint32_t offset = static_cast<uint32_t>(end - piece);
    // The line may end in the middle of a piece. If the second piece starts at 4096 and its byte 4
    // is an LF, the next line starts at 4101.
    uint32_t next = position + offset + 1;
    if (*end == 13) {
      // A CR LF pair ends the line as one; the LF may begin the next piece.
      if (offset + 1 < n) {
        if (piece[offset + 1] == 10) ++next;
      } else if (next < size) {
        // The CR was the last byte of the piece, so one more byte is read to look for an LF. If it
        // is something else, setting the position below gives it back.
        uint8_t after = 0;
        error_ = ReadExact(&after, 1);
        if (error_ != 0) return;
        if (after == 10) ++next;
      }
    }
    error_ = SequentialSetPosition(next);
    return;
  }
  // A last line without a line end: the next read finds the end.
}

// Makes room for count more bytes by extending length_ with zeros, so the length can run ahead of
// what was written; cursor_ marks where the written data ends. The new length stays below the
// block's limit or the call fails with nothing changed.
int32_t DataStream::GrowFor(uint32_t count) {
  // The growth is at least count: 1 to 1024 bytes add 1024, 1025 add 2048, and an exact 2048 add
  // 3072. Counting in 64 bits keeps the sum with length_ from wrapping.
  const uint64_t growth =
      count <= kMemoryGrowthStep ? kMemoryGrowthStep : (uint64_t{count} / kMemoryGrowthStep + 1) * kMemoryGrowthStep;
  const uint64_t newLength = uint64_t{length_} + growth;
  if (newLength > MovableBlock::kMaxSize) return kPlatErrNoMemory;
  if (blockRef_->GetSize() >= newLength) {
    // A block attached over part of its bytes already has the room.
    std::memset(data_ + length_, 0, static_cast<size_t>(newLength - length_));
    length_ = static_cast<uint32_t>(newLength);
    return 0;
  }
  // Unlocked before the block is resized, since that may move it; data_ must not be used again
  // until Relock.
  blockRef_->Unlock();
  // The length grows in steps of 1 KiB, as stored files have it, but the
  // room beneath it doubles, so that writing n bytes copies O(n) bytes in
  // all rather than O(n) at every step. Without memory for the doubled room
  // the block grows to the length alone.
  if (blockRef_->GetCapacity() < newLength) {
    const uint64_t doubled = std::min<uint64_t>(uint64_t{blockRef_->GetCapacity()} * 2, MovableBlock::kMaxSize);
    if (doubled > newLength) blockRef_->Reserve(static_cast<size_t>(doubled));
  }
  // Resize zero-fills the new bytes, so no stray heap bytes reach a file.
  const bool ok = blockRef_->Resize(static_cast<size_t>(newLength));
  // Relocked before the result is checked, so data_ is fetched afresh even when the growth failed.
  Relock();
  if (!ok) return kPlatErrNoMemory;
  length_ = static_cast<uint32_t>(newLength);
  return 0;
}

int32_t DataStream::WriteBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() > UINT32_MAX) return error_ = kPlatErrNoMemory;
  const auto count = static_cast<uint32_t>(bytes.size());
  switch (CurrentBackend()) {
    case Backend::kFile:
      error_ = count == 0 ? 0 : FileWrite(bytes.data(), count);
      return error_;
    case Backend::kView:
      return error_ = kPlatErrDenied;
    case Backend::kNone:
      return error_ = kStreamNoBlock;
    case Backend::kMemory:
      // Bytes inside the present length are overwritten in place. At cursor 1000 of 1024, writing
      // 100 bytes finds only 24 left, so the length becomes 2048 and the cursor 1100.
      if (length_ - cursor_ < count) {
        const int32_t rc = GrowFor(count);
        if (rc != 0) return error_ = rc;
      }
      if (count > 0) std::memcpy(data_ + cursor_, bytes.data(), count);
      cursor_ += count;
      return error_ = 0;
  }
  return error_;
}

int32_t DataStream::WriteInt32(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return WriteBytes(b);
}

int32_t DataStream::WriteInt16(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return WriteBytes(b);
}

int32_t DataStream::WriteByte(uint8_t value) {
  const uint8_t b[1] = {value};
  return WriteBytes(b);
}

int32_t DataStream::WriteString(std::string_view text) {
  // The length has to fit in one byte, so longer text is cut: 300 characters are stored as 255.
  const size_t n = std::min<size_t>(text.size(), 255);
  WriteByte(static_cast<uint8_t>(n));
  return WriteBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), n));
}

int32_t DataStream::WriteShiftedString(std::string_view text, ShiftDirection direction) {
  // Cut before shifting, so only the bytes that will be stored are worked on. WriteString then
  // adds the length byte, which is not shifted.
  std::string copy(text.substr(0, std::min<size_t>(text.size(), 255)));
  ShiftStringBytes(copy, direction);
  return WriteString(copy);
}

int32_t DataStream::WriteShiftedLongString(std::string_view text, ShiftDirection direction) {
  // The limit here is what the 16-bit length can hold. That length is written unshifted and high
  // byte first, as ReadLongString expects it.
  std::string copy(text.substr(0, std::min<size_t>(text.size(), 65535)));
  ShiftStringBytes(copy, direction);
  WriteInt16(static_cast<uint16_t>(copy.size()));
  return WriteBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(copy.data()), copy.size()));
}
