#pragma once
// The game's relocatable memory block. Plain heap memory stands in for the
// movable global memory of the original; the data is reached through Lock and
// released for moving with Unlock, and every allocation and release is counted
// in the two tallies below.
#include <cstddef>
#include <cstdint>

// Number of live movable blocks.
extern int32_t gMovableBlockCount;
// Bytes held in live movable blocks (their room, which may exceed their sizes).
extern int32_t gMovableBlockBytes;

class MovableBlock {
 public:
  // The largest block one can hold: the tallies are signed 32-bit.
  static constexpr size_t kMaxSize = 0x7FFFFFFF;
  // Uncompress never produces more than this (256 MiB).
  static constexpr size_t kMaxUncompressedSize = size_t{256} << 20;

  MovableBlock() = default;
  explicit MovableBlock(size_t size);
  ~MovableBlock();

  MovableBlock(const MovableBlock&) = delete;
  MovableBlock& operator=(const MovableBlock&) = delete;
  // Moving hands the memory over and leaves the source empty.
  MovableBlock(MovableBlock&& other) noexcept;
  MovableBlock& operator=(MovableBlock&& other) noexcept;

  // Frees the present block, then allocates one of the size (content not
  // copied, zero-filled). A size of 0 only frees; on failure the block is empty.
  void Allocate(size_t size);
  // Changes the size keeping the content up to the smaller size; new bytes are
  // zero. False (block unchanged) when memory cannot be had. An empty block
  // is allocated; a size of 0 frees.
  // A block that grows stays where it is while its room lasts.
  bool Resize(size_t size);
  // Makes room for capacity bytes without changing the size, so that a
  // block grown step by step is not copied at each step. False (block
  // unchanged) when memory cannot be had.
  bool Reserve(size_t capacity);
  size_t GetCapacity() const { return capacity_; }
  void Free();

  // Address of the data, null for an empty block.
  void* Lock();
  void Unlock();
  size_t GetSize() const { return size_; }
  bool IsEmpty() const { return data_ == nullptr; }

  // Replaces the content by its zlib compression. On failure the content is
  // left unchanged.
  bool Compress();
  // Replaces the content by its zlib decompression, which must yield at most
  // size bytes. Sizes that the input could never inflate to, or above
  // kMaxUncompressedSize, are refused; on failure the content is unchanged.
  bool Uncompress(size_t size);

 private:
  // Takes over memory already counted in the tallies.
  void Adopt(uint8_t* data, size_t size);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // bytes allocated (and counted in the tallies), at least size_
  int32_t lockCount_ = 0;
};
