#pragma once
// Streams named as record files, and a fixture that leaves every registry and
// the plugin mark as it found them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/data/data_stream.h"

namespace kqtest {

// A memory stream over the bytes whose last path part is the path.
std::unique_ptr<DataStream> RecordStream(std::string_view bytes, std::string_view path);

// An empty event in its stored form: no actions, the flag as given.
std::string EmptyEventBytes(uint16_t duringEncounter = 0);
// One action of a type without parameters ("End") in its stored form.
std::string EndActionBytes(const std::string& label);

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace kqtest
