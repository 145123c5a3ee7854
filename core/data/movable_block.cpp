/*
 * Holds one zero-filled heap buffer per block and keeps two global tallies in step with it.
 * Buffers come from AllocateCounted and go back through FreeCounted, including the scratch buffers
 * of Compress and Uncompress, which count while they live. Resize, Reserve, Compress and
 * Uncompress finish a new buffer before they Free the old one and Adopt the new, so a failure
 * leaves the block unchanged; Allocate frees first.
 */
#include "core/data/movable_block.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <utility>

int32_t gMovableBlockCount = 0;
int32_t gMovableBlockBytes = 0;

namespace {

// Deflate cannot expand one input byte to more than 1032 output bytes (a
// 258-byte match coded in two bits), so no zlib stream of n bytes inflates
// beyond n * 1032.
constexpr uint64_t kMaxInflateRatio = 1032;

uint8_t* AllocateCounted(size_t size) {
  // Callers that may pass 0 have to tell this null from a failed allocation.
  if (size == 0 || size > MovableBlock::kMaxSize) return nullptr;
  auto* data = static_cast<uint8_t*>(std::calloc(size, 1));
  if (data == nullptr) return nullptr;
  gMovableBlockCount += 1;
  gMovableBlockBytes = static_cast<int32_t>(static_cast<int64_t>(gMovableBlockBytes) + static_cast<int64_t>(size));
  return data;
}

// The size must be the one the buffer was allocated with, or the byte tally drifts; for a block
// that is capacity_, not size_.
void FreeCounted(uint8_t* data, size_t size) {
  if (data == nullptr) return;
  gMovableBlockCount -= 1;
  gMovableBlockBytes = static_cast<int32_t>(static_cast<int64_t>(gMovableBlockBytes) - static_cast<int64_t>(size));
  std::free(data);
}

}  // namespace

MovableBlock::MovableBlock(size_t size) { Allocate(size); }

MovableBlock::~MovableBlock() { Free(); }

// The tallies stay as they are because the memory only changes owner, and its address and lock
// count move with it.
MovableBlock::MovableBlock(MovableBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      lockCount_(std::exchange(other.lockCount_, 0)) {}

MovableBlock& MovableBlock::operator=(MovableBlock&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    lockCount_ = std::exchange(other.lockCount_, 0);
  }
  return *this;
}

void MovableBlock::Allocate(size_t size) {
  Free();
  if (size == 0) return;
  data_ = AllocateCounted(size);
  size_ = data_ != nullptr ? size : 0;
  capacity_ = size_;
}

bool MovableBlock::Resize(size_t size) {
  if (size == size_) return true;
  if (size == 0) {
    Free();
    return true;
  }
  if (size > size_ && size <= capacity_) {
    // Bytes of the room may hold what a shrink left there.
    std::memset(data_ + size_, 0, size - size_);
    size_ = size;
    return true;
  }
  // Growth beyond the room and every shrink to a nonzero size come here. A block of size 100 and
  // capacity 400 resized to 50 ends with capacity 50.
  uint8_t* fresh = AllocateCounted(size);
  if (fresh == nullptr) return false;
  if (data_ != nullptr) std::memcpy(fresh, data_, size < size_ ? size : size_);
  // Free and Adopt both reset the count, so it is carried across for the Unlock calls still due.
  // Addresses from earlier Lock calls are stale by then and must be fetched again.
  int32_t locks = lockCount_;
  Free();
  Adopt(fresh, size);
  lockCount_ = locks;
  return true;
}

bool MovableBlock::Reserve(size_t capacity) {
  if (capacity <= capacity_) return true;
  uint8_t* fresh = AllocateCounted(capacity);
  if (fresh == nullptr) return false;
  const size_t size = size_;
  if (data_ != nullptr) std::memcpy(fresh, data_, size);
  const int32_t locks = lockCount_;
  Free();
  Adopt(fresh, size);
  // Adopt has set the capacity to the size, so the real room is recorded after it; Free later
  // subtracts this number. Reserving 400 for an empty block gives size 0, yet IsEmpty is false.
  capacity_ = capacity;
  lockCount_ = locks;
  return true;
}

void MovableBlock::Free() {
  FreeCounted(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  lockCount_ = 0;
}

void* MovableBlock::Lock() {
  if (data_ == nullptr) return nullptr;
  lockCount_ += 1;
  return data_;
}

void MovableBlock::Unlock() {
  if (data_ != nullptr && lockCount_ > 0) lockCount_ -= 1;
}

void MovableBlock::Adopt(uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
  capacity_ = size;
  lockCount_ = 0;
}

bool MovableBlock::Compress() {
  const size_t n = size_;
  // The scratch estimate of the original: n * 1.1 + 12, truncated.
  const double estimate = static_cast<double>(n) * 1.1 + 12.0;
  if (estimate > static_cast<double>(kMaxSize)) return false;
  const auto scratchSize = static_cast<size_t>(estimate);
  uint8_t* scratch = AllocateCounted(scratchSize);
  if (scratch == nullptr) return false;

  uLongf produced = static_cast<uLongf>(scratchSize);
  static const Bytef kEmpty[1] = {0};
  const Bytef* input = data_ != nullptr ? data_ : kEmpty;
  // On entry produced holds the room in scratch, on return the bytes written.
  const int rc = compress(scratch, &produced, input, static_cast<uLong>(n));
  if (rc != Z_OK) {
    FreeCounted(scratch, scratchSize);
    return false;
  }
  // The result is made before the input goes, so that a failure leaves the
  // block as it was.
  uint8_t* result = AllocateCounted(produced);
  if (result == nullptr && produced > 0) {
    FreeCounted(scratch, scratchSize);
    return false;
  }
  if (produced > 0) std::memcpy(result, scratch, produced);
  FreeCounted(scratch, scratchSize);
  Free();
  Adopt(result, result != nullptr ? produced : 0);
  return true;
}

bool MovableBlock::Uncompress(size_t size) {
  if (size > kMaxUncompressedSize) return false;
  // Checked before allocating, so a false size costs no memory: 10 input bytes allow at most
  // 10320, and an empty block allows only 0.
  if (static_cast<uint64_t>(size) > static_cast<uint64_t>(size_) * kMaxInflateRatio) return false;
  uint8_t* scratch = nullptr;
  if (size > 0) {
    scratch = AllocateCounted(size);
    if (scratch == nullptr) return false;
  }
  uLongf produced = static_cast<uLongf>(size);
  // Stands in as a non-null destination when size is 0 and there is no scratch buffer.
  static Bytef sink[1];
  static const Bytef kEmpty[1] = {0};
  const int rc = uncompress(scratch != nullptr ? scratch : sink, &produced,
                            data_ != nullptr ? data_ : kEmpty, static_cast<uLong>(size_));
  if (rc != Z_OK) {
    FreeCounted(scratch, size);
    return false;
  }
  // An exact fit hands the scratch buffer over without a copy.
  if (produced == size) {
    Free();
    Adopt(scratch, size);
    return true;
  }
  // Shorter output moves to a buffer of its own length: with size 4096 and 1000 bytes produced,
  // the block keeps 1000.
  uint8_t* result = AllocateCounted(produced);
  if (result == nullptr && produced > 0) {
    FreeCounted(scratch, size);
    return false;
  }
  if (produced > 0) std::memcpy(result, scratch, produced);
  FreeCounted(scratch, size);
  Free();
  Adopt(result, result != nullptr ? produced : 0);
  return true;
}
