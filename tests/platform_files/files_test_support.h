#pragma once
// Shared fixtures of the file layer's tests: a started file layer with a
// temporary folder as a directory reference, and a CHNK archive builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/test_paths.h"

namespace filestest {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    ASSERT_EQ(PlatOpenDirRef(kPlatDirProgram, tmp_.path().c_str(), &dir_), kPlatErrNone);
  }
  void TearDown() override {
    PlatResetFileSysCalls();
    PlatCloseDirRef(dir_);
    EXPECT_EQ(gPlatOpenStreams, nullptr) << "a stream was left open";
    PlatShutdownFiles();
  }
  std::string Path(const std::string& name) const { return tmp_.Join(name); }
  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(kqtest::WriteFileBytes(Path(name), bytes));
  }
  std::string Read(const std::string& name) const { return kqtest::ReadFileBytes(Path(name)); }

  kqtest::TempDir tmp_;
  PlatDirRef dir_ = 0;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// A record for PlatCreateFile.
PlatFileInfo InfoNamed(const std::string& name, uint32_t size = 0);

std::string U32(uint32_t v);

// Writes CHNK archives: header, then the table, then each entry's data in turn.
struct ChnkEntry {
  std::string name;  // written into the 64-byte field as it is (may lack a NUL)
  std::string data;
  uint32_t flags = 3;
  uint32_t type = 0;
  int64_t offset = -1;  // -1: placed after the table
  int64_t size = -1;    // -1: the data's size
};

struct ChnkBuilder {
  std::vector<ChnkEntry> entries;
  uint32_t slots = 0;  // 0: as many as entries
  int64_t headerSize = -1;
  int64_t tableOffset = -1;
  int64_t entrySize = -1;
  int64_t count = -1;
  std::string Build() const;
};

// Reads a whole stream from position 0.
std::string ReadAll(PlatStream* stream);

}  // namespace filestest
