// With outside programs forbidden, as test and fuzz programs have it, each place
// the host would start one stops the program instead, naming it: a real
// message box (the desktop may run a dialog program for it), the browser's
// opener and the desktop's file chooser. A stand-in chooser on PATH shows the
// chooser is stopped before it starts, not because none is found.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host_file_chooser.h"
#include "host/host_message_box.h"
#include "host/host_outside_programs.h"
#include "host/host_web.h"

namespace {

using host::OutsidePrograms;

void NoIdle(void*) {}

void ChooseWithStandIn(const std::string& folder) {
  host::SetOutsidePrograms(OutsidePrograms::kForbidden);
  ::setenv("PATH", folder.c_str(), 1);
  host::SetChooserPrograms(host::ChooserPrograms::kAlways);
  host::ClearScriptedChooserAnswers();
  const PlatChooserRequest request{PlatChooserMode::kOpenFile, "Open", "/tmp", "", NoIdle, nullptr};
  char path[256];
  host::RunFileChooser(&request, path, sizeof path);
}

// Kept outside the test folder so that the death test's child finds it.
std::string StandInFolder() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kq_outside_programs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path zenity = folder / "zenity";
  std::ofstream(zenity.string()) << "#!/bin/sh\necho /tmp/chosen\n";
  ::chmod(zenity.c_str(), 0755);
  return folder.string();
}

TEST(OutsidePrograms, EveryStartStopsTheProgramWhenForbidden) {
  // Every test program forbids them; the game allows them.
  ASSERT_EQ(host::GetOutsidePrograms(), OutsidePrograms::kForbidden);
  EXPECT_DEATH(
      {
        host::SetOutsidePrograms(OutsidePrograms::kForbidden);
        host::ClearScriptedMessageBoxAnswers();
        host::ShowMessageBox(host::MessageBoxKind::kOk, "Quest", "Can't load dialog picture.");
      },
      "outside program started where none may be: a desktop message box");
  EXPECT_DEATH(
      {
        host::SetOutsidePrograms(OutsidePrograms::kForbidden);
        host::SetWebLauncher(nullptr);
        host::OpenWebAddress("https://example.org/");
      },
      "outside program started where none may be: xdg-open");
  const std::string folder = StandInFolder();
  EXPECT_DEATH(ChooseWithStandIn(folder), "outside program started where none may be: .*/zenity");
  std::filesystem::remove_all(folder);
  // Boxes answered by the program itself start nothing.
  host::SetOutsidePrograms(OutsidePrograms::kForbidden);
  host::SetScriptedMessageBoxAnswers({});
  EXPECT_EQ(host::ShowMessageBox(host::MessageBoxKind::kYesNoWarning, "Quest", "Replace?"), host::MessageBoxAnswer::kNo);
  host::ClearScriptedMessageBoxAnswers();
}

}  // namespace
