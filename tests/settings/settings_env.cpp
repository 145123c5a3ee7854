/*
 * Gives each settings test a known start: XDG_CONFIG_HOME points into the test's temporary folder,
 * and settings, options and interface layouts are cleared before and after.
 */
#include "tests/settings/settings_env.h"

#include "core/app/scenario_options.h"
#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/preference_file.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/interface_layout.h"

namespace kqtest {

void SettingsTest::SetUp() {
  ASSERT_EQ(PlatInitFiles(), 0);
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) savedXdg_ = xdg;
  setenv("XDG_CONFIG_HOME", dir_.Join("config").c_str(), 1);
  ResetSettings();
  FreeOptions();
  ResetInterfaceLayouts();
}

void SettingsTest::TearDown() {
  FreeOptions();
  ResetInterfaceLayouts();
  RemoveScenarioArchive();
  ResetSettings();
  // An empty optional means the variable was not set before, so it is removed again instead of
  // being set to an empty text.
  if (savedXdg_) {
    setenv("XDG_CONFIG_HOME", savedXdg_->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

std::string SettingsTest::PreferencePath(const std::string& title) const {
  return dir_.Join("config") + "/kq/" + PreferenceFileName(title);
}

}  // namespace kqtest
