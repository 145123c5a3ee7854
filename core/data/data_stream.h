#pragma once
// The byte stream through which the engine reads and writes all of its data.
// Back ends: an open file of the platform file layer, a MovableBlock held in
// memory (grown while written), or a bounded view of a range of another stream
// (large archive members). Integers are big-endian. The error is sticky for
// reads and positions: once set, reads give zeros and leave the position until
// Close clears it or a write replaces it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/movable_block.h"
#include "core/data/text_utils.h"
#include "platform/runtime/plat_error.h"

using PlatDirRef = int32_t;
struct PlatStream;

// Stream errors besides the platform's codes.
enum : int32_t {
  kStreamEndOfData = -3,  // a read past the end of memory data
  kStreamNoBlock = -4,    // a memory operation without a block
};

// Bits of the open mode.
enum : uint32_t {
  kStreamModeWrite = 1,      // open for writing, creating or emptying the file
  kStreamModeRead = 2,       // set by every reading caller
  kStreamModeReadWhole = 4,  // read the file into memory at once and close it
  kStreamModeAppend = 8,     // start at the end of the file
  kStreamModeMemory = 16,    // set by AttachBlock
  kStreamModeAttached = 23,  // the mode after AttachBlock
};

enum class BlockOwnership : uint8_t { kBorrow, kTake };
// Whether a stream releases its directory reference (PlatCloseDirRef) when it
// is destroyed.
enum class DirectoryOwnership : uint8_t { kBorrow, kTake };

class DataStream {
 public:
  // An empty memory stream: no block, empty path.
  DataStream();
  // A stream for the path (normalised), relative to the program folder.
  explicit DataStream(std::string_view path);
  // A stream for the name inside a directory reference. With kTake the stream
  // releases the reference when it is destroyed (a chooser's folder).
  DataStream(PlatDirRef directory, std::string_view name,
             DirectoryOwnership ownership = DirectoryOwnership::kBorrow);
  // A stream for name inside folderPath (joined; an absolute folder stays
  // absolute). Path parts start with the normalised folder.
  struct InFolder {};
  DataStream(InFolder, std::string_view folderPath, std::string_view name);
  // A bounded view of length bytes of parent from offset. Positions count from
  // the view's first byte; reads are all or nothing (kPlatErrEndOfFile). The
  // parent must outlive the view; it is positioned by every read.
  struct View {};
  DataStream(View, DataStream& parent, uint64_t offset, uint32_t length);
  ~DataStream();

  DataStream(const DataStream&) = delete;
  DataStream& operator=(const DataStream&) = delete;

  // Opens the path with the mode bits; returns the error (0 on success).
  int32_t Open(uint32_t mode);
  // Makes the stream read and write the block. Whatever the stream held is
  // closed first. With kTake the caller's block is left empty.
  int32_t AttachBlock(MovableBlock& block, BlockOwnership ownership);
  // The same over the first length bytes of the block alone (at most its
  // size): a scratch block larger than the data it holds for now.
  int32_t AttachBlock(MovableBlock& block, BlockOwnership ownership, uint32_t length);
  // Writes a file's data through to the disk; nothing to do for memory.
  int32_t Flush();
  // True when closing the platform file failed. Clears the error.
  bool Close();
  bool IsOpen() const;
  uint32_t GetOpenMode() const { return mode_; }
  // The block of a memory stream (the saved-game writer compresses it in
  // place); null for other back ends. A block changed this way is read
  // through the block afterwards: the stream itself is only closed.
  MovableBlock* GetBlock();
  int32_t GetError() const { return error_; }
  // Forgets a read error of a shared stream so that its next user starts clean.
  void ClearError() { error_ = 0; }

  uint32_t GetPosition();
  uint32_t GetLength();
  bool AtEnd();
  void SetPosition(uint32_t position);
  void Skip(int32_t count);
  void PushPosition();
  // Returns to the position saved last; an empty stack does nothing.
  void PopPosition();
  void SetEntrySize(uint32_t size) { entrySize_ = size; }
  // The largest file that an Open with kStreamModeReadWhole reads; a larger
  // one is refused unread (kPlatErrNoMemory) and closed.
  void SetReadWholeLimit(uint32_t bytes) { readWholeLimit_ = bytes; }
  uint32_t GetEntrySize() const { return error_ != 0 ? 0 : entrySize_; }

  const std::string& GetPath() const { return path_; }
  // The directory reference the path is relative to (0: the program folder).
  PlatDirRef GetDirectory() const { return directory_; }
  void SetPath(std::string_view path);
  void PushPathPart(std::string_view name) { pathParts_.emplace_back(name); }
  void PopPathPart();
  std::string GetLastPathPart() const;
  bool HasDriveLetter() const { return drive_; }
  bool PathExists() const;
  // File types and creators have no meaning on this platform.
  void SetFileType(uint32_t) {}
  void SetFileCreator(uint32_t) {}

  uint32_t ReadInt32();
  uint16_t ReadInt16();
  uint8_t ReadByte();
  // Reads buffer.size() bytes. A memory stream with fewer left copies what
  // remains without error and zero-fills the rest of the buffer.
  int32_t ReadBytes(std::span<uint8_t> buffer);
  // Length byte L, then L bytes. On memory with fewer than L bytes left, the
  // string is empty, L is consumed and no error is set.
  void ReadString(std::string& out);
  void ReadShiftedString(std::string& out, ShiftDirection direction);
  // 16-bit length L, then L bytes; on memory, missing bytes are zero.
  void ReadLongString(std::string& out);
  void ReadShiftedLongString(std::string& out, ShiftDirection direction);
  // A text line. Memory: up to and including the first CR or LF (a CR LF pair
  // leaves the LF as a line of its own); file: the line without its end.
  void ReadLine(std::string& out);

  int32_t WriteBytes(std::span<const uint8_t> bytes);
  int32_t WriteInt32(uint32_t value);
  int32_t WriteInt16(uint16_t value);
  int32_t WriteByte(uint8_t value);
  // Length byte min(length, 255), then that many bytes.
  int32_t WriteString(std::string_view text);
  int32_t WriteShiftedString(std::string_view text, ShiftDirection direction);
  // 16-bit length min(length, 65535), then that many bytes, shifted.
  int32_t WriteShiftedLongString(std::string_view text, ShiftDirection direction);

 private:
  enum class Backend : uint8_t { kNone, kFile, kMemory, kView };
  Backend CurrentBackend() const;
  bool HasBlock() const { return data_ != nullptr; }
  // All-or-nothing reads and raw positions of the file and view back ends.
  int32_t ReadExact(uint8_t* dst, uint32_t count);
  bool ReadTyped(uint8_t* dst, uint32_t count);
  int32_t SequentialPosition(uint32_t& position);
  int32_t SequentialSize(uint32_t& size);
  int32_t SequentialSetPosition(uint32_t position);
  // Memory growth so that count more bytes fit at the cursor.
  int32_t GrowFor(uint32_t count);
  void ReadLineMemory(std::string& out);
  void ReadLineSequential(std::string& out);
  void ReleaseBlock();
  void Relock();

  // File back end (over the platform file layer).
  int32_t FileOpen(bool write);
  int32_t FileCreate();
  int32_t FileClose();
  int32_t FileRead(uint8_t* dst, uint32_t count);
  int32_t FileWrite(const uint8_t* src, uint32_t count);
  int32_t FileGetSize(uint32_t& size);
  int32_t FileSetSize(uint32_t size);
  int32_t FileGetPosition(uint32_t& position);
  int32_t FileSetPosition(uint32_t position);
  int32_t FileFlush();
  void ReleaseDirectory();

  PlatStream* file_ = nullptr;
  PlatDirRef directory_ = 0;
  bool ownsDirectory_ = false;
  MovableBlock block_;
  MovableBlock* blockRef_ = nullptr;  // &block_, or a borrowed block
  uint8_t* data_ = nullptr;           // locked start of the block
  uint32_t cursor_ = 0;               // offset of the next byte
  uint32_t length_ = 0;
  DataStream* viewParent_ = nullptr;
  uint64_t viewOffset_ = 0;
  uint32_t viewPosition_ = 0;
  uint32_t entrySize_ = 0;
  uint32_t readWholeLimit_ = UINT32_MAX;
  uint32_t mode_ = 0;
  bool drive_ = false;
  bool fileOpen_ = false;
  bool ownsBlock_ = true;
  std::string path_;
  std::vector<std::string> pathParts_;
  int32_t error_ = 0;
  std::vector<uint32_t> positions_;
};
