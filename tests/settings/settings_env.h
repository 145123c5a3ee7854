#pragma once
// Shared set-up of the settings tests: the player's configuration folder in a
// temporary folder, and every module the options reader fills put back.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/fixtures/test_paths.h"

namespace kqtest {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The preference file of a game title in the temporary configuration folder.
  std::string PreferencePath(const std::string& title) const;

  TempDir dir_;

 private:
  std::optional<std::string> savedXdg_;
};

}  // namespace kqtest
