/*
 * Runs DataStream through the same reads and writes on its different back ends and pins down where
 * they agree and where they differ. The parameterised suites get a stream from StreamOver or
 * Writable and pick the expected column by kind: memory on one side, the sequential kinds on the
 * other. The remaining tests cover block growth and ownership, the number of file reads, and the
 * path functions. Errors are sticky, so the order of calls matters throughout: after a failed
 * read, the stream gives zeros or leaves values alone until Close or a write clears the error.
 */
#include "core/data/data_stream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/data_path.h"
#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"

namespace {

using kqtest::StreamKind;
using kqtest::StreamOver;

// Goes through ints so that values above 0x7F need no casts at the call, and appends one at a time
// so that zero bytes are kept.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

class DataStreamKinds : public ::testing::TestWithParam<StreamKind> {
 protected:
  // Selects the expected column. A kind other than memory counts as all-or-nothing: a read that
  // cannot be filled gives nothing of what was there.
  bool Sequential() const { return GetParam() != StreamKind::kMemory; }
};

// One table of reads, run on every back end: the value, the error after it
// and the position after it.
TEST_P(DataStreamKinds, TypedReads) {
  struct Row {
    const char* what;
    std::string data;
    std::function<uint64_t(DataStream&)> read;
    // value, error and position on memory, then on the all-or-nothing back ends
    uint64_t memoryValue;
    int32_t memoryError;
    uint32_t memoryPosition;
    uint64_t sequentialValue;
    int32_t sequentialError;
    uint32_t sequentialPosition;
  };
  // Folds the string into a number so it fits the table: 1 for the exact text, otherwise the size
  // plus 100. An empty string gives 100 and five zero bytes give 105.
  auto readString = [](DataStream& s) {
    std::string out;
    s.ReadString(out);
    return out == "abc" ? 1u : out.size() + 100;
  };
  // The stored length says 10 but four bytes follow. Memory pads with six zeros and matches,
  // giving 1; a sequential kind gives ten other bytes, hence 110. The explicit 10 keeps the zeros
  // in the literal.
  auto readLong = [](DataStream& s) {
    std::string out;
    s.ReadLongString(out);
    return out == std::string("wxyz\0\0\0\0\0\0", 10) ? 1u : out.size() + 100;
  };
  // The 0xEE filling shows up if the read leaves a byte untouched. With 7 and 8 as data, memory
  // gives 7, 8, 0, 0, packed as 0x07080000.
  auto readFour = [](DataStream& s) {
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    s.ReadBytes(buf);
    return uint64_t{buf[0]} << 24 | uint64_t{buf[1]} << 16 | uint64_t{buf[2]} << 8 | buf[3];
  };
  auto int32 = [](DataStream& s) { return s.ReadInt32(); };
  auto int16 = [](DataStream& s) { return s.ReadInt16(); };
  auto byte = [](DataStream& s) { return s.ReadByte(); };
  constexpr int32_t kEnd = kStreamEndOfData;
  constexpr int32_t kEof = kPlatErrEndOfFile;
  const Row rows[] = {
      {"int32 big-endian", Bytes({0x12, 0x34, 0x56, 0x78}), int32, 0x12345678, 0, 4, 0x12345678, 0, 4},
      {"int16 big-endian", Bytes({0xAB, 0xCD}), int16, 0xABCD, 0, 2, 0xABCD, 0, 2},
      {"byte", Bytes({0xFE}), byte, 0xFE, 0, 1, 0xFE, 0, 1},
      {"int32 with 3 bytes left", Bytes({1, 2, 3}), int32, 0, kEnd, 0, 0, kEof, 0},
      {"int16 with 1 byte left", Bytes({1}), int16, 0, kEnd, 0, 0, kEof, 0},
      {"byte at end", "", byte, 0, kEnd, 0, 0, kEof, 0},
      {"string", Bytes({3, 'a', 'b', 'c', 9}), readString, 1, 0, 4, 1, 0, 4},
      // Memory: empty, and the end of the data; files: the error, and the
      // string holds zeros. Either way the reader learns the data was cut.
      {"short string", Bytes({5, 'a', 'b', 'c'}), readString, 100, kEnd, 0, 105, kEof, 0},
      {"long string padded", Bytes({0, 10, 'w', 'x', 'y', 'z'}), readLong, 1, 0, 6, 110, kEof, 0},
      {"bytes past the end", Bytes({7, 8}), readFour, 0x07080000, 0, 2, 0, kEof, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto stream = StreamOver(GetParam(), r.data);
    ASSERT_TRUE(stream->IsOpen());
    const uint64_t value = r.read(*stream);
    EXPECT_EQ(value, Sequential() ? r.sequentialValue : r.memoryValue);
    const int32_t wantError = Sequential() ? r.sequentialError : r.memoryError;
    EXPECT_EQ(stream->GetError(), wantError);
    // The position is compared after successful reads alone, because a stream with an error set
    // reports 0 wherever it stood.
    if (wantError == 0) {
      EXPECT_EQ(stream->GetPosition(), Sequential() ? r.sequentialPosition : r.memoryPosition);
    }
  }
}

TEST_P(DataStreamKinds, ErrorIsStickyUntilCloseOrWrite) {
  auto stream = StreamOver(GetParam(), Bytes({1, 2, 3, 4, 5, 6}));
  // Two of the six bytes are left, too few for the four that ReadInt32 needs.
  stream->Skip(4);
  EXPECT_EQ(stream->ReadInt32(), 0u);
  EXPECT_NE(stream->GetError(), 0);
  EXPECT_FALSE(stream->IsOpen());
  EXPECT_TRUE(stream->AtEnd());
  EXPECT_EQ(stream->ReadByte(), 0);
  EXPECT_EQ(stream->ReadInt16(), 0);
  EXPECT_EQ(stream->GetPosition(), 0u);
  stream->SetPosition(0);  // ignored while the error is set
  // The two string readers differ under an error: ReadString leaves the caller's text alone, while
  // ReadLongString empties it.
  std::string s = "kept";
  stream->ReadString(s);
  EXPECT_EQ(s, "kept");
  stream->ReadLongString(s);
  EXPECT_EQ(s, "");

  auto other = StreamOver(GetParam(), Bytes({1, 2, 3, 4, 5, 6}));
  other->Skip(4);
  other->ReadInt32();
  other->PushPosition();  // pushes 0 while the error is set
  // Close both drops the data and resets the error, so it is one of the two ways out of the sticky
  // state.
  other->Close();
  EXPECT_EQ(other->GetError(), 0);
}

TEST_P(DataStreamKinds, AClosedStreamHoldsNothing) {
  auto stream = StreamOver(GetParam(), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(stream->ReadByte(), 1);
  EXPECT_FALSE(stream->Close());
  EXPECT_FALSE(stream->IsOpen());
  EXPECT_EQ(stream->GetLength(), 0u);
  EXPECT_EQ(stream->ReadByte(), 0);
  // A closed stream has no back end left, so the file kinds report the missing block here too, not
  // the end of a file.
  EXPECT_EQ(stream->GetError(), kStreamNoBlock);
}

TEST_P(DataStreamKinds, PositionsClampAndStack) {
  auto stream = StreamOver(GetParam(), std::string(10, 'x'));
  EXPECT_EQ(stream->GetLength(), 10u);
  stream->SetPosition(4);
  // 4 - 10 would be -6. Moves outside the data stop at 0 or at the length, and neither counts as
  // an error.
  stream->Skip(-10);
  EXPECT_EQ(stream->GetPosition(), 0u);
  stream->Skip(100);
  EXPECT_EQ(stream->GetPosition(), 10u);
  EXPECT_TRUE(stream->AtEnd());
  stream->SetPosition(99);
  EXPECT_EQ(stream->GetPosition(), 10u);
  stream->SetPosition(3);
  stream->PushPosition();
  stream->SetPosition(7);
  stream->PushPosition();
  // Moving to 1 first proves that the pop really restores 7, the last position pushed, and does
  // not just stay where it was.
  stream->SetPosition(1);
  stream->PopPosition();
  EXPECT_EQ(stream->GetPosition(), 7u);
  stream->PopPosition();
  EXPECT_EQ(stream->GetPosition(), 3u);
  stream->PopPosition();  // an empty stack does nothing
  EXPECT_EQ(stream->GetPosition(), 3u);
  EXPECT_EQ(stream->GetError(), 0);
}

TEST_P(DataStreamKinds, ReadLineDiffersBetweenBackEnds) {
  // Lines longer than a piece of a sequential read, and a CR LF pair split
  // between two pieces, read as short ones do.
  const std::string longLine(5000, 'x');
  // With 4095 bytes before it, the CR is byte 4096 and the LF byte 4097, so a boundary at 4096
  // bytes falls between the two.
  const std::string atEdge(4095, 'y');
  struct Row {
    std::string data;
    std::vector<std::string> memoryLines;      // until kStreamEndOfData
    std::vector<std::string> sequentialLines;  // until the end-of-file error
  };
  // Memory ends a line at either CR or LF and keeps that character, so a CR LF pair yields an
  // extra line holding just the LF. The sequential kinds drop the line end and take the pair as
  // one.
  const Row rows[] = {
      {"ab\rcd\r", {"ab\r", "cd\r"}, {"ab", "cd"}},
      {"ab\r\ncd\r\n", {"ab\r", "\n", "cd\r", "\n"}, {"ab", "cd"}},
      // A last line without a line end is a line on both.
      {"ab\ncd", {"ab\n", "cd"}, {"ab", "cd"}},
      {"ab\rxy\n", {"ab\r", "xy\n"}, {"ab", "xy"}},
      {longLine + "\n" + longLine, {longLine + "\n", longLine}, {longLine, longLine}},
      {atEdge + "\r\nz", {atEdge + "\r", "\n", "z"}, {atEdge, "z"}},
      {atEdge + "\rz\r", {atEdge + "\r", "z\r"}, {atEdge, "z"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.data.substr(0, 20));
    auto stream = StreamOver(GetParam(), r.data);
    std::vector<std::string> lines;
    // The longest row gives four lines, so 20 rounds are plenty; the limit turns a stream that
    // never reports its end into a failure instead of a hang.
    for (int guard = 0; guard < 20; ++guard) {
      std::string line;
      stream->ReadLine(line);
      // The error is tested before the line is stored. A last line without a line end arrives with
      // no error, and the end shows up on the following call.
      if (stream->GetError() != 0) {
        EXPECT_EQ(line, "") << "the end gives no line";
        break;
      }
      lines.push_back(line);
    }
    EXPECT_EQ(lines, Sequential() ? r.sequentialLines : r.memoryLines);
  }
}

// The kinds come from a function, so the suite runs on those the fixtures report as available,
// each named in the test output.
INSTANTIATE_TEST_SUITE_P(BackEnds, DataStreamKinds,
                         ::testing::ValuesIn(kqtest::AvailableStreamKinds()),
                         [](const auto& info) { return std::string(kqtest::StreamKindName(info.param)); });

// A caller that reads every line into one string learns of the end from an
// empty line, not from the last line left in it.
TEST(DataStreamLines, TheEndOfMemoryDataGivesAnEmptyLine) {
  for (const char* data : {"ab\n", "ab\r", "ab\r\n"}) {
    SCOPED_TRACE(data);
    auto stream = kqtest::MemoryStreamOf(data);
    // The string lives outside the loop on purpose: text left over from the previous call would be
    // seen here. For ab CR LF the calls give ab CR, then LF, then nothing.
    std::string line;
    do {
      stream->ReadLine(line);
    } while (stream->GetError() == 0 && !line.empty());
    EXPECT_EQ(stream->GetError(), kStreamEndOfData);
    EXPECT_EQ(line, "");
  }
}

// A large command file read in place takes a read of the file per piece of
// its text, not one per byte.
TEST(DataStreamLines, AFileIsReadInPiecesNotBytes) {
  // Static, so the lambda below can count without capturing anything.
  static int reads = 0;
  std::string text;
  // Each line takes 1002 bytes with its CR LF, which makes 200,400 bytes in all.
  for (int i = 0; i < 200; ++i) text += std::string(1000, static_cast<char>('a' + i % 26)) + "\r\n";
  auto stream = StreamOver(StreamKind::kFile, text);
  // The counter outlives the test body, so a repeated run has to start it at zero again.
  reads = 0;
  gPlatFileSys.pread = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
    ++reads;
    return ::pread(fd, buffer, count, offset);
  };
  int lines = 0;
  // The comma runs ReadLine first and then judges its error, so the read that meets the end is not
  // counted as a line.
  for (std::string line; stream->ReadLine(line), stream->GetError() == 0; line.clear()) {
    EXPECT_EQ(line.size(), 1000u);
    ++lines;
  }
  // The call table is global, so the counting pread must be taken out before another test runs.
  // The loop uses EXPECT rather than ASSERT, so this line is reached even after a mismatch.
  PlatResetFileSysCalls();
  EXPECT_EQ(lines, 200);
  // 400 reads at most for 200,400 bytes; one read per byte would exceed this several hundred times
  // over.
  EXPECT_LE(reads, 2 * lines);
}

// A memory stream written a byte at a time keeps its length in 1 KiB steps
// (the image size a save stores) while its room doubles: the block moves a
// few dozen times for megabytes, not once per step.
TEST(DataStreamMemory, GrowingMovesTheBlockRarely) {
  DataStream stream;
  MovableBlock block(16);
  ASSERT_EQ(stream.AttachBlock(block, BlockOwnership::kTake), 0);
  const void* where = nullptr;
  int moves = 0;
  for (uint32_t i = 0; i < (4u << 20); i += 512) {
    // 4 MiB in pieces of 512 makes 8192 writes, each filled with its own number modulo 256, so a
    // piece lost or misplaced by a move can be noticed.
    const std::vector<uint8_t> bytes(512, static_cast<uint8_t>(i >> 9));
    ASSERT_EQ(stream.WriteBytes(bytes), 0);
    MovableBlock* now = stream.GetBlock();
    const void* at = now->Lock();
    // The address is kept for comparison and not read through, since the block may move once it is
    // unlocked.
    now->Unlock();
    // The starting null differs from a real address, so the first write counts as a move as well.
    if (at != where) ++moves;
    where = at;
  }
  EXPECT_LE(moves, 20);
  // 16 bytes to begin with, then whole steps.
  EXPECT_EQ(stream.GetLength(), 16u + (4u << 10) * 1024u);
  // The spare room stays hidden: the block reports the stream's length, 16 + 4096 * 1024 =
  // 4194320, not what was set aside for growth.
  EXPECT_EQ(stream.GetBlock()->GetSize(), stream.GetLength());
  const auto* data = static_cast<const uint8_t*>(stream.GetBlock()->Lock());
  // The last piece has number 8191, which is 0xFF as a byte. Byte 1000 below lies in the second
  // piece, from 512 to 1023, and so holds 1.
  EXPECT_EQ(data[(4u << 20) - 1], static_cast<uint8_t>(((4u << 20) - 512) >> 9));
  EXPECT_EQ(data[1000], 1);
  stream.GetBlock()->Unlock();
}

// Writes on the two back ends that take them: a memory block and a file open
// for reading and writing.
class DataStreamWriteKinds : public ::testing::TestWithParam<StreamKind> {
 protected:
  // Gives an empty target for each call. The block is handed over with kTake, so it outlives the
  // local variable. Failures use EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::unique_ptr<DataStream> Writable() {
    if (GetParam() == StreamKind::kMemory) {
      auto stream = std::make_unique<DataStream>();
      MovableBlock block(16);
      stream->AttachBlock(block, BlockOwnership::kTake);
      return stream;
    }
    EXPECT_EQ(PlatInitFiles(), 0);
    auto stream = std::make_unique<DataStream>(dir_.Join("written.bin"));
    // Write mode empties an existing file, so table rows can share one path without seeing each
    // other's bytes.
    EXPECT_EQ(stream->Open(kStreamModeWrite), 0);
    return stream;
  }
  // The bytes written so far: the block up to the position, or the file.
  std::string Written(DataStream& stream) {
    if (GetParam() == StreamKind::kMemory) {
      // The length would not do here: the block starts at 16 bytes and grows in steps, so it
      // reaches past what was written.
      const uint32_t n = stream.GetPosition();
      const std::string bytes(static_cast<const char*>(stream.GetBlock()->Lock()), n);
      stream.GetBlock()->Unlock();
      return bytes;
    }
    // The file is read by its path and not through the stream, so bytes the stream still holds
    // must go out first.
    EXPECT_EQ(stream.Flush(), 0);
    return kqtest::ReadFileBytes(dir_.Join("written.bin"));
  }
  kqtest::TempDir dir_;
};

// Each row writes one value, is compared with the stored form built field by
// field, and is read back through the same stream.
TEST_P(DataStreamWriteKinds, WritesStoredFormsAndReadsThemBack) {
  using Shift = kqtest::RecordBytes::Shift;
  using kqtest::RecordBytes;
  // The sizes sit around the limits of the stored lengths: 255 is the most one byte can count, 256
  // is one more, and 70000 lies beyond the 65535 of two bytes.
  const std::string s255(255, 'a'), s256(256, 'b'), s300(300, 'c'), s70000(70000, 'd');
  struct Row {
    const char* what;
    std::function<void(DataStream&)> write;
    std::string stored;
    std::function<bool(DataStream&)> readBack;
  };
  // Builds a check from the expected text and a reader. Both are captured by value because the
  // returned lambda outlives this call.
  auto readsText = [](std::string want, auto read) {
    return [want, read](DataStream& s) {
      std::string out;
      read(s, out);
      return out == want && s.GetError() == 0;
    };
  };
  // A shift is undone by reading in the opposite direction, so a row that writes with kAdd reads
  // with kSubtract and the other way round. Strings that are too long are cut without an error.
  const Row rows[] = {
      {"int32", [](DataStream& s) { s.WriteInt32(0x12345678); }, RecordBytes().U32(0x12345678),
       [](DataStream& s) { return s.ReadInt32() == 0x12345678u; }},
      {"int16 high byte first", [](DataStream& s) { s.WriteInt16(0xABCD); }, RecordBytes().U16(0xABCD),
       [](DataStream& s) { return s.ReadInt16() == 0xABCD; }},
      {"byte", [](DataStream& s) { s.WriteByte(0xFE); }, RecordBytes().U8(0xFE),
       [](DataStream& s) { return s.ReadByte() == 0xFE; }},
      {"empty string", [](DataStream& s) { s.WriteString(""); }, RecordBytes().U8(0),
       readsText("", [](DataStream& s, std::string& o) { s.ReadString(o); })},
      {"string cut to 255", [&](DataStream& s) { s.WriteString(s300); }, RecordBytes().Text(s300),
       readsText(std::string(255, 'c'), [](DataStream& s, std::string& o) { s.ReadString(o); })},
      {"shifted string of 255", [&](DataStream& s) { s.WriteShiftedString(s255, ShiftDirection::kAdd); },
       RecordBytes().Text(s255, Shift::kAdd),
       readsText(s255, [](DataStream& s, std::string& o) { s.ReadShiftedString(o, ShiftDirection::kSubtract); })},
      {"shifted string of 256 cut", [&](DataStream& s) { s.WriteShiftedString(s256, ShiftDirection::kSubtract); },
       RecordBytes().Text(s256, Shift::kSubtract),
       readsText(std::string(255, 'b'),
                 [](DataStream& s, std::string& o) { s.ReadShiftedString(o, ShiftDirection::kAdd); })},
      {"shifted long string of 256", [&](DataStream& s) { s.WriteShiftedLongString(s256, ShiftDirection::kAdd); },
       RecordBytes().LongText(s256, Shift::kAdd),
       readsText(s256, [](DataStream& s, std::string& o) { s.ReadShiftedLongString(o, ShiftDirection::kSubtract); })},
      {"shifted long string cut to 65535",
       [&](DataStream& s) { s.WriteShiftedLongString(s70000, ShiftDirection::kSubtract); },
       RecordBytes().LongText(s70000, Shift::kSubtract),
       readsText(std::string(65535, 'd'),
                 [](DataStream& s, std::string& o) { s.ReadShiftedLongString(o, ShiftDirection::kAdd); })},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto stream = Writable();
    r.write(*stream);
    EXPECT_EQ(stream->GetError(), 0);
    EXPECT_EQ(Written(*stream), r.stored);
    // Reading and writing share one position, which now stands behind the value just written.
    stream->SetPosition(0);
    EXPECT_TRUE(r.readBack(*stream));
  }
}

// A read error stays until a write replaces it with the write's own result.
TEST_P(DataStreamWriteKinds, AWriteReplacesTheStickyError) {
  auto stream = Writable();
  stream->WriteInt16(0x0102);
  // Leaves two bytes on both kinds: the memory block has 16, the file just the two written. Either
  // way ReadInt32 comes up short.
  stream->SetPosition(GetParam() == StreamKind::kMemory ? 14 : 0);
  EXPECT_EQ(stream->ReadInt32(), 0u);
  EXPECT_NE(stream->GetError(), 0);
  EXPECT_EQ(stream->ReadByte(), 0);
  EXPECT_EQ(stream->WriteByte(7), 0);
  EXPECT_EQ(stream->GetError(), 0);
  EXPECT_TRUE(stream->IsOpen());
  stream->SetPosition(0);
  // Byte 0 holds either the 1 from WriteInt16 or the 7 written since, so a nonzero value shows
  // that reads work again without fixing where the 7 landed.
  EXPECT_NE(stream->ReadByte(), 0);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, DataStreamWriteKinds, ::testing::Values(StreamKind::kMemory, StreamKind::kFile),
                         [](const auto& info) { return std::string(kqtest::StreamKindName(info.param)); });

TEST(DataStreamMemory, WritesGrowTheBlockInSteps) {
  struct Row {
    uint32_t start;
    uint32_t count;
    uint32_t length;
  };
  // Growth comes in whole steps of 1024 on top of the starting size. One byte past 512 needs one
  // step, giving 1536; 3000 bytes need three, giving 3584.
  const Row rows[] = {{512, 1, 1536}, {512, 3000, 512 + 3072}, {0, 1024, 1024}, {0, 1025, 2048}, {0, 2048, 3072}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.start) + "+" + std::to_string(r.count));
    MovableBlock block(r.start);
    DataStream stream;
    stream.AttachBlock(block, BlockOwnership::kTake);
    if (r.start == 0) {
      // An empty block is no block: writes need one.
      EXPECT_EQ(stream.WriteByte(1), kStreamNoBlock);
      continue;
    }
    // Taking ownership empties the caller's object, so the block is not freed twice.
    EXPECT_TRUE(block.IsEmpty());
    // Starting at the end makes the whole write depend on growth, with none of it fitting in the
    // original block.
    stream.SetPosition(r.start);
    EXPECT_TRUE(stream.AtEnd());
    const std::string bytes(r.count, 'q');
    EXPECT_EQ(stream.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), 0);
    EXPECT_EQ(stream.GetLength(), r.length);
    // The grown tail past the written bytes is zero.
    auto* p = static_cast<const uint8_t*>(stream.GetBlock()->Lock());
    // For the first row this covers bytes 513 to 1535. ASSERT stops at the first wrong byte
    // instead of reporting hundreds.
    for (uint32_t i = r.start + r.count; i < r.length; ++i) ASSERT_EQ(p[i], 0) << i;
    stream.GetBlock()->Unlock();
  }
}

TEST(DataStreamMemory, WriteFormsAndRoundTrips) {
  MovableBlock block(16);
  DataStream stream;
  stream.AttachBlock(block, BlockOwnership::kTake);
  stream.WriteInt16(0x1234);
  stream.WriteInt32(0xDEADBEEF);
  stream.WriteByte(0x7F);
  const std::string s300(300, 's');
  stream.WriteString(s300);
  const std::string s70000(70000, 'L');
  // Zero bytes check that the length decides where the string ends, not a terminator, and that
  // shifting down from 0 can be undone.
  const std::string s256(256, '\0');
  std::string original = s70000;
  stream.WriteShiftedLongString(original, ShiftDirection::kAdd);
  EXPECT_EQ(original, s70000);  // the caller's string is not changed
  stream.WriteShiftedString(std::string(255, 'a'), ShiftDirection::kAdd);
  stream.WriteShiftedLongString(s256, ShiftDirection::kSubtract);
  EXPECT_EQ(stream.GetError(), 0);

  stream.SetPosition(0);
  // The 16-bit value is read as two single bytes to show their order, which a matching ReadInt16
  // would hide.
  EXPECT_EQ(stream.ReadByte(), 0x12);  // the high byte first
  EXPECT_EQ(stream.ReadByte(), 0x34);
  EXPECT_EQ(stream.ReadInt32(), 0xDEADBEEFu);
  EXPECT_EQ(stream.ReadByte(), 0x7F);
  std::string out;
  stream.ReadString(out);
  EXPECT_EQ(out, std::string(255, 's'));
  // Cleared between reads so that a reader that leaves the string alone cannot pass on the text
  // before it.
  out.clear();
  stream.ReadShiftedLongString(out, ShiftDirection::kSubtract);
  EXPECT_EQ(out, std::string(65535, 'L'));
  out.clear();
  stream.ReadShiftedString(out, ShiftDirection::kSubtract);
  EXPECT_EQ(out, std::string(255, 'a'));
  out.clear();
  stream.ReadShiftedLongString(out, ShiftDirection::kAdd);
  EXPECT_EQ(out, s256);
  EXPECT_EQ(stream.GetError(), 0);
}

TEST(DataStreamMemory, ReadsWhatTheRecordWriterWrites) {
  using Shift = kqtest::RecordBytes::Shift;
  // Here the bytes come from the test's own record builder and not from the stream, so a mistake
  // shared by the stream's writer and reader cannot cancel out.
  const std::string bytes = kqtest::RecordBytes()
                                .U32(0x01020304)
                                .U16(0xFFFE)
                                .U8(7)
                                .Text("plain")
                                .Text(std::string(256, 'q'), Shift::kAdd)
                                .LongText(std::string(300, 'w'), Shift::kSubtract);
  auto stream = kqtest::MemoryStreamOf(bytes);
  EXPECT_EQ(stream->ReadInt32(), 0x01020304u);
  EXPECT_EQ(stream->ReadInt16(), 0xFFFE);
  EXPECT_EQ(stream->ReadByte(), 7);
  std::string a, b, c;
  stream->ReadString(a);
  stream->ReadShiftedString(b, ShiftDirection::kSubtract);
  stream->ReadShiftedLongString(c, ShiftDirection::kAdd);
  EXPECT_EQ(a, "plain");
  EXPECT_EQ(b, std::string(255, 'q'));
  EXPECT_EQ(c, std::string(300, 'w'));
  // Being exactly at the end shows that each read consumed its length and its text, and that the
  // 256 q's were stored as 255.
  EXPECT_TRUE(stream->AtEnd());
  EXPECT_EQ(stream->GetError(), 0);
}

TEST(DataStreamMemory, AttachBlockClosesWhatWasHeldAndBorrowsOnRequest) {
  // The count is global, so the test compares against its value at the start and not against zero.
  const int32_t count0 = gMovableBlockCount;
  DataStream stream;
  {
    MovableBlock first(100);
    stream.AttachBlock(first, BlockOwnership::kTake);
    MovableBlock second(50);
    stream.AttachBlock(second, BlockOwnership::kTake);  // frees the first
    EXPECT_EQ(gMovableBlockCount, count0 + 1);
  }
  MovableBlock borrowed(8);
  stream.AttachBlock(borrowed, BlockOwnership::kBorrow);
  // The stream let go of the second block, which lowers the count by one, and the borrowed block
  // raises it again.
  EXPECT_EQ(gMovableBlockCount, count0 + 1);
  EXPECT_EQ(stream.GetOpenMode(), kStreamModeAttached);
  stream.SetPosition(8);
  stream.WriteInt32(0x01020304);  // grows the borrowed block in place
  EXPECT_EQ(borrowed.GetSize(), 8u + 1024u);
  stream.Close();
  EXPECT_FALSE(borrowed.IsEmpty());  // a borrowed block is only forgotten
  EXPECT_EQ(stream.ReadByte(), 0);
  EXPECT_EQ(stream.GetError(), kStreamNoBlock);
}

// A stream over the first bytes of a larger block ends where its data ends;
// a write past that end uses the block's room, cleared, instead of resizing it.
TEST(DataStreamMemory, AttachedOverPartOfABlock) {
  MovableBlock scratch(4096);
  // An x is 0x78, so four of them read as 0x78787878, and old bytes are easily told from cleared
  // ones.
  std::memset(scratch.Lock(), 'x', 4096);
  scratch.Unlock();
  DataStream stream;
  stream.AttachBlock(scratch, BlockOwnership::kBorrow, 4);
  EXPECT_EQ(stream.GetLength(), 4u);
  EXPECT_EQ(stream.ReadInt32(), 0x78787878u);
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(stream.ReadByte(), 0);
  EXPECT_EQ(stream.GetError(), kStreamEndOfData);
  // The failed read left the position at 4, so the 7 lands there, and the write clears the error
  // as well. The new length of 1028 still fits in the 4096 bytes.
  EXPECT_EQ(stream.WriteByte(7), 0);
  EXPECT_EQ(stream.GetLength(), 4u + 1024u);
  EXPECT_EQ(scratch.GetSize(), 4096u);
  stream.SetPosition(4);
  EXPECT_EQ(stream.ReadByte(), 7);
  EXPECT_EQ(stream.ReadByte(), 0);  // the room taken is cleared, not the old bytes
  stream.Close();
  DataStream whole;
  whole.AttachBlock(scratch, BlockOwnership::kBorrow, 100000);  // no more than the block
  EXPECT_EQ(whole.GetLength(), 4096u);
}

TEST(DataStreamMemory, NoBlock) {
  DataStream stream;
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(stream.GetLastPathPart(), "");
  // Filled with 9 so the zero seen afterwards must come from the failed read, which clears the
  // buffer.
  uint8_t buf[3] = {9, 9, 9};
  EXPECT_EQ(stream.ReadBytes(buf), kStreamNoBlock);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(stream.WriteByte(1), kStreamNoBlock);
  std::string line;
  // Clears the error left by the write, so the one checked below was set by ReadLine itself.
  stream.Close();
  stream.ReadLine(line);
  EXPECT_EQ(stream.GetError(), kStreamNoBlock);
}

TEST(DataStreamPaths, PathsAndParts) {
  DataStream stream("C:\\Games\\Data");
  EXPECT_EQ(stream.GetPath(), "/C/Games/Data");
  EXPECT_TRUE(stream.HasDriveLetter());
  // A pushed part stays one part even with a slash inside, and popping removes it whole. The
  // starting path likewise counts as a single part.
  stream.PushPathPart("items/sword");
  EXPECT_EQ(stream.GetLastPathPart(), "items/sword");
  stream.PopPathPart();
  EXPECT_EQ(stream.GetLastPathPart(), "/C/Games/Data");
  stream.SetPath("Data\\Items");
  EXPECT_EQ(stream.GetPath(), "Data/Items");
  EXPECT_FALSE(stream.HasDriveLetter());

  DataStream inFolder(DataStream::InFolder{}, "/tmp/prefs/", "x.ini");
  // The folder already ends in a slash, and joining must not add a second one.
  EXPECT_EQ(inFolder.GetPath(), "/tmp/prefs/x.ini");
  EXPECT_EQ(inFolder.GetLastPathPart(), "/tmp/prefs/");
}

TEST(DataStreamPaths, PathFunctions) {
  // A colon in second place with more text after it marks a drive: it is dropped and a slash goes
  // in front, so a:b:c becomes /ab/c. Other colons and backslashes turn into slashes. C: alone has
  // nothing after it and is no drive.
  const struct {
    const char* in;
    const char* normalized;
    bool drive;
  } normal[] = {
      {"C:", "C/", false},     {"C:\\x", "/C/x", true}, {"Data\\Items", "Data/Items", false},
      {"", "", false},         {"a:b:c", "/ab/c", true}, {"ab:c", "ab/c", false}, {"D:/games:x", "/D/games/x", true},
  };
  for (const auto& r : normal) {
    std::string s = r.in;
    EXPECT_EQ(NormalizePath(s), r.drive) << r.in;
    EXPECT_EQ(s, r.normalized) << r.in;
  }
  // A slash is added to a name without one at its end, but a name with an extension is taken for a
  // file and left alone, as is an empty string.
  const struct {
    const char* in;
    const char* out;
  } slash[] = {{"Players/Spells", "Players/Spells/"}, {"name.ext", "name.ext"}, {"ends/", "ends/"}, {"", ""}};
  for (const auto& r : slash) {
    std::string s = r.in;
    AddFolderSlash(s);
    EXPECT_EQ(s, r.out) << r.in;
  }
  std::string empty;
  EXPECT_FALSE(AddFolderSlash(empty));

  const struct {
    const char* path;
    const char* folder;
    const char* file;
  } split[] = {
      {"maps/town.zma", "maps/", "town.zma"}, {"config", "", "config"}, {"a\\b/c", "a\\", "b/c"},
      {"x:y", "x:", "y"},                     {"dir/", "dir/", ""},     {"", "", ""},
  };
  for (const auto& r : split) {
    // The question marks show an output that was not set, which matters for the rows expecting
    // empty parts.
    std::string folder = "?", file = "?";
    SplitFolderAndFile(folder, file, r.path);
    EXPECT_EQ(folder, r.folder) << r.path;
    EXPECT_EQ(file, r.file) << r.path;
    // With no file part, as in dir/, the whole path comes back instead of an empty name.
    EXPECT_EQ(GetFileNameOfPath(r.path), *r.file != 0 ? r.file : r.path) << r.path;
  }
}

}  // namespace
