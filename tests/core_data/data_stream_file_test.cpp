/*
 * Checks DataStream against real files in a temporary folder by comparing the bytes left on disk
 * with the bytes expected. The fixture starts the platform file layer before each test body runs.
 * A file is read back after its stream was flushed, closed, destroyed or given a block instead, so
 * no written bytes are still held in the stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/data/data_stream.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/test_paths.h"

namespace {

using kqtest::ReadFileBytes;
using kqtest::WriteFileBytes;

class DataStreamFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PlatInitFiles(), 0); }
  kqtest::TempDir dir_;
};

TEST_F(DataStreamFileTest, WriteCreatesOrEmptiesAndAppendAppends) {
  const std::string path = dir_.Join("out.bin");
  {
    DataStream s(path);
    ASSERT_EQ(s.Open(kStreamModeWrite), 0);  // created
    s.WriteInt32(0x41424344);
    EXPECT_EQ(s.Flush(), 0);
  }
  EXPECT_EQ(ReadFileBytes(path), "ABCD");
  {
    DataStream s(path);
    ASSERT_EQ(s.Open(kStreamModeWrite | kStreamModeAppend), 0);
    // The string is stored behind a one-byte length, so \2 stands before xy in the file. Leaving
    // the scope destroys the stream and gets the bytes out.
    s.WriteString("xy");
  }
  EXPECT_EQ(ReadFileBytes(path), "ABCD\2xy");
  {
    DataStream s(path);
    ASSERT_EQ(s.Open(kStreamModeWrite), 0);  // emptied
    s.WriteByte('!');
    EXPECT_FALSE(s.Close());
  }
  EXPECT_EQ(ReadFileBytes(path), "!");
}

TEST_F(DataStreamFileTest, ReadWholeMovesTheFileIntoMemory) {
  const std::string path = dir_.Join("in.bin");
  ASSERT_TRUE(WriteFileBytes(path, "hello"));
  DataStream s(path);
  ASSERT_EQ(s.Open(kStreamModeRead | kStreamModeReadWhole), 0);
  ASSERT_NE(s.GetBlock(), nullptr);
  EXPECT_EQ(s.GetLength(), 5u);
  // Eight bytes lie past the data: 0, 0, 0, 0, 'B', 'B', 'B', 'B'.
  ASSERT_EQ(s.GetBlock()->GetSize(), 13u);
  auto* p = static_cast<const char*>(s.GetBlock()->Lock());
  EXPECT_EQ(std::string(p, 13), std::string("hello\0\0\0\0BBBB", 13));
  s.GetBlock()->Unlock();
  // Position 5 is the end of the data, so the read must stop there although eight more bytes lie
  // in the block.
  s.SetPosition(5);
  EXPECT_EQ(s.ReadByte(), 0);
  EXPECT_EQ(s.GetError(), kStreamEndOfData);

  ASSERT_TRUE(WriteFileBytes(dir_.Join("empty"), ""));
  DataStream empty(dir_.Join("empty"));
  EXPECT_EQ(empty.Open(kStreamModeRead | kStreamModeReadWhole), kStreamNoBlock);
}

TEST_F(DataStreamFileTest, MissingFilesAndStickyOpen) {
  DataStream s(dir_.Join("missing"));
  EXPECT_NE(s.Open(kStreamModeRead), 0);
  const int32_t error = s.GetError();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.ReadInt32(), 0u);
  EXPECT_EQ(s.Open(kStreamModeWrite), error);  // an error already set is returned untouched
  // The refused Open must not have created the file either.
  EXPECT_FALSE(kqtest::ReadFileBytes(dir_.Join("missing")).size() > 0);
  EXPECT_FALSE(s.PathExists());
  // Close clears the error, which lets the next Open reach the file and create it.
  s.Close();
  EXPECT_EQ(s.Open(kStreamModeWrite), 0);
  EXPECT_TRUE(s.PathExists());
}

TEST_F(DataStreamFileTest, AttachingABlockClosesTheFile) {
  const std::string path = dir_.Join("f");
  DataStream s(path);
  ASSERT_EQ(s.Open(kStreamModeWrite), 0);
  s.WriteByte('a');
  MovableBlock block(4);
  s.AttachBlock(block, BlockOwnership::kTake);
  // This byte goes to the block, so the file must still hold just the a.
  s.WriteByte('m');
  EXPECT_EQ(ReadFileBytes(path), "a");
  // The file was closed, so it opens afresh for writing.
  DataStream again(path);
  EXPECT_EQ(again.Open(kStreamModeWrite), 0);
}

}  // namespace
