/*
 * Checks that PlatExpandHandle unpacks the bytes of a handle in place, for run-length and zlib
 * data, and that it refuses bad input, output above a cap and locked handles. The tables of cases
 * are built with the small byte helpers and go one by one through Check, which loads a fresh
 * handle, expands it and compares the bytes, the information record and the lock state. A refusal
 * must leave the handle's bytes as they were. The zlib input is packed by zlib itself, so the
 * expected output does not depend on the code under test.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/memory/plat_expand_handle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns null when the allocation fails. An empty vector skips the copy because its data pointer
// may be null.
PlatHandle HandleOf(const Bytes& bytes) {
  PlatHandle h = PlatAllocHandle(bytes.size());
  if (h != nullptr && !bytes.empty()) PlatMoveBytes(h->data, bytes.data(), bytes.size());
  return h;
}

Bytes BytesOf(PlatHandle h) { return Bytes(h->data, h->data + PlatHandleSize(h)); }

Bytes Repeat(const Bytes& unit, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// The first argument is taken by value, so it can be extended and returned without changing the
// caller's bytes.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// compressBound gives the largest size the packed data can need. compress2 then sets size to the
// length really used, and the resize cuts off the unused rest.
Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(raw.size());
  Bytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, raw.data(), raw.size(), 9), Z_OK);
  packed.resize(size);
  return packed;
}

struct Case {
  const char* name;
  PlatFourCharCode method;
  Bytes packed;
  PlatError want;
  Bytes unpacked;  // when it succeeds
};

void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  PlatHandle h = HandleOf(c.packed);
  ASSERT_NE(h, nullptr);
  PlatCompressInfo info;
  const PlatError got = PlatExpandHandle(h, c.method, &info);
  EXPECT_EQ(got, c.want);
  // Holds after success and failure alike: a handle that went in unlocked must come out unlocked.
  EXPECT_EQ(PlatHandleLocked(h), PlatLock::kUnlocked);
  if (c.want == kPlatErrNone) {
    EXPECT_EQ(BytesOf(h), c.unpacked);
    EXPECT_EQ(info.tag, kPlatCompressInfoTag);
    // An empty handle is reported as kPlatPackNone whatever method was asked for, since there was
    // nothing to unpack.
    EXPECT_EQ(info.method, c.packed.empty() ? kPlatPackNone : c.method);
    EXPECT_EQ(info.unpackedSize, c.unpacked.size());
    EXPECT_EQ(info.packedSize, c.packed.size());
    EXPECT_EQ(info.unpackedCrc, PlatCrc32(c.unpacked.data(), c.unpacked.size()));
    EXPECT_EQ(info.packedCrc, PlatCrc32(c.packed.data(), c.packed.size()));
  } else {
    EXPECT_EQ(BytesOf(h), c.packed) << "a failure leaves the handle as it was";
    // The tag tells the two outcomes apart: kPlatCompressInfoTag after success, 0 after a failure.
    EXPECT_EQ(info.tag, 0u);
  }
  PlatFreeHandle(h);
}

// A control byte n below 0x80 copies the next n + 1 units, and one above 0x80 repeats the next
// unit 257 - n times; 0x80 itself does nothing. So 0xFE 0x41 gives 257 - 254 = 3 times 0x41. With
// kPlatPackWords a unit is two bytes, so 0xFF 0x12 0x34 gives that pair twice.
TEST(PlatExpandHandle, RunLengthCoding) {
  const Bytes literal128 = [] {
    // 0x7F is the largest literal count, 127 + 1 = 128 bytes. The expected output is the same
    // vector without this control byte.
    Bytes b{0x7F};
    for (int i = 0; i < 128; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
  }();
  // Some failing rows begin with a good run: "abc" can be decoded before the lone 0xFE is met, and
  // Check still wants all five packed bytes back in the handle.
  const Case cases[] = {
      {"repeat", kPlatPackBytes, {0xFE, 0x41}, kPlatErrNone, {0x41, 0x41, 0x41}},
      {"literal", kPlatPackBytes, {0x02, 'a', 'b', 'c'}, kPlatErrNone, {'a', 'b', 'c'}},
      {"0x80 alone", kPlatPackBytes, {0x80}, kPlatErrNone, {}},
      {"0x80 between runs", kPlatPackBytes, {0x00, 'x', 0x80, 0x81, 'y'}, kPlatErrNone, Concat({'x'}, Repeat({'y'}, 128))},
      {"128-byte literal", kPlatPackBytes, literal128, kPlatErrNone, Bytes(literal128.begin() + 1, literal128.end())},
      {"words repeat", kPlatPackWords, {0xFF, 0x12, 0x34}, kPlatErrNone, {0x12, 0x34, 0x12, 0x34}},
      {"words literal", kPlatPackWords, {0x01, 1, 2, 3, 4}, kPlatErrNone, {1, 2, 3, 4}},
      {"output beyond one step", kPlatPackBytes, Repeat({0x81, 0x5A}, 40), kPlatErrNone, Repeat({0x5A}, 128 * 40)},
      {"repeat without its unit", kPlatPackBytes, {0x02, 'a', 'b', 'c', 0xFE}, kPlatErrFailed, {}},
      {"word repeat with half a unit", kPlatPackWords, {0xFE, 0x12}, kPlatErrFailed, {}},
      {"literal past the end", kPlatPackBytes, {0x05, 'a', 'b'}, kPlatErrFailed, {}},
      {"word literal past the end", kPlatPackWords, {0x01, 1, 2, 3}, kPlatErrFailed, {}},
      {"empty handle is method none", kPlatPackBytes, {}, kPlatErrNone, {}},
      {"method none", kPlatPackNone, {1, 2, 3}, kPlatErrNone, {1, 2, 3}},
      {"best", PlatMakeFourCharCode("best"), {1, 2}, kPlatErrUnsupported, {}},
      {"****", PlatMakeFourCharCode("****"), {1, 2}, kPlatErrUnsupported, {}},
      {"unknown", 0x12345678, {1, 2}, kPlatErrUnsupported, {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(PlatExpandHandle, ZlibStreams) {
  Bytes big(1 << 20);
  // Each block of 4096 bytes holds a single value, which packs very tightly. The megabyte shrinks
  // below 8192 bytes, so the output is more than 128 times the input and its size cannot be
  // guessed from it.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i / 4096) & 0xFF);
  const Bytes bigPacked = Deflate(big);
  ASSERT_LT(bigPacked.size(), 8192u);
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  const Bytes small = Deflate(text);
  Bytes corrupt = bigPacked;
  corrupt[corrupt.size() / 2] ^= 0xFF;
  Bytes badChecksum = small;
  // A zlib stream ends with a checksum of the unpacked data, so here the data itself decodes in
  // full and only the final comparison fails.
  badChecksum.back() ^= 1;
  Bytes trailing = small;
  trailing.push_back(0xAA);
  // Exactly 4096 bytes: the output fills at the moment the stream ends.
  const Bytes page(4096, 7);
  const Case cases[] = {
      {"1 MB grows step by step", kPlatPackZlib, bigPacked, kPlatErrNone, big},
      {"small", kPlatPackZlib, small, kPlatErrNone, text},
      {"exactly the first output size", kPlatPackZlib, Deflate(page), kPlatErrNone, page},
      {"bytes after the end are ignored", kPlatPackZlib, trailing, kPlatErrNone, text},
      {"corrupt data", kPlatPackZlib, corrupt, kPlatErrFailed, {}},
      {"bad checksum", kPlatPackZlib, badChecksum, kPlatErrFailed, {}},
      {"truncated", kPlatPackZlib, Bytes(bigPacked.begin(), bigPacked.end() - 10), kPlatErrFailed, {}},
      {"no header", kPlatPackZlib, {0x01, 0x02, 0x03}, kPlatErrFailed, {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(PlatExpandHandle, OutputAboveTheCapIsRefused) {
  // 300 MiB of zeros packs into about 300 KiB.
  const size_t rawSize = size_t{300} << 20;
  // Zeroed fields make zlib use its own default allocator. The input is fed in pieces, so the 300
  // MiB of raw data never have to be in memory at once.
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
  Bytes zeros(1 << 20, 0), packed(1 << 20);
  Bytes all;
  for (size_t fed = 0; fed < rawSize; fed += zeros.size()) {
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(zeros.size());
    // The last of the 300 rounds starts at 299 MiB, and there 299 + 1 reaches rawSize, so only
    // that round ends the stream.
    const int flush = fed + zeros.size() >= rawSize ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer may mean that more is waiting, so deflate is called again
    // until it leaves some room.
    do {
      stream.next_out = packed.data();
      stream.avail_out = static_cast<uInt>(packed.size());
      deflate(&stream, flush);
      all.insert(all.end(), packed.data(), packed.data() + (packed.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  PlatHandle h = HandleOf(all);
  ASSERT_NE(h, nullptr);
  // The stream is valid and only its unpacked size is too large. Null is accepted when the caller
  // wants no information record.
  EXPECT_EQ(PlatExpandHandle(h, kPlatPackZlib, nullptr), kPlatErrNoMemory);
  EXPECT_EQ(BytesOf(h), all);
  PlatFreeHandle(h);
}

// The same two bytes unpack to three in the run-length test, so the lock alone causes the refusal.
// The call must also leave the lock set.
TEST(PlatExpandHandle, LockedHandleIsRefused) {
  PlatHandle h = HandleOf({0xFE, 0x41});
  PlatSetHandleLocked(h, PlatLock::kLocked);
  EXPECT_EQ(PlatExpandHandle(h, kPlatPackBytes, nullptr), kPlatErrFailed);
  EXPECT_EQ(PlatHandleSize(h), 2u);
  EXPECT_EQ(PlatHandleLocked(h), PlatLock::kLocked);
  PlatSetHandleLocked(h, PlatLock::kUnlocked);
  PlatFreeHandle(h);
}

TEST(PlatExpandHandle, Crc32MatchesTheStandardValue) {
  // The well-known check value of CRC-32 for these nine digits.
  EXPECT_EQ(PlatCrc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(PlatCrc32("", 0), 0u);
}

}  // namespace
