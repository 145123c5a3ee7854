#pragma once
// Shared set-up of the media tests: the file layer, a scenario base folder
// and a plugins folder in a temporary folder, and the mixer pulled by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/aiff_builder.h"
#include "tests/fixtures/test_paths.h"

namespace mediatest {

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes an AIFF under the base folder (or a plugin's when plugin is set).
  void WriteSound(const std::string& name, const kqtest::AiffSpec& spec, const std::string& plugin = "");
  // A 44100 Hz 16-bit mono sound of frames samples of one value.
  static kqtest::AiffSpec Constant(int16_t value, int32_t frames, double rate = 44100.0);
  // Pulls frames from the manual mixer (stereo values).
  std::vector<int16_t> Pull(int32_t frames);

  kqtest::TempDir dir;
};

}  // namespace mediatest
