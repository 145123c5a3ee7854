#include "core/app/file_dialogs.h"

#include "core/app/settings.h"
#include "core/data/text_utils.h"
#include "platform/files/plat_files.h"
#include "presentation/window/game_window.h"

// The chooser hands back a live reference of the chosen folder: the stream
// made from it owns it, and every way out without a stream releases it.

namespace {

// A choice the file layer refused is said, never taken for a cancel: the
// player would believe the game kept.
void TellRefused(PlatError error) {
  const char* why = error == kPlatErrBadName ? "the name is longer than 255 bytes."
                                              : "the chosen place cannot be used.";
  ShowAlert(std::string("The game was not saved: ") + why, GetGameTitle());
}

}  // namespace

std::unique_ptr<DataStream> ShowSaveDialog(const std::string& title, const std::string& defaultName,
                                           const std::string& extension) {
  uint8_t exists = 0;
  PlatDirRef directory = 0;
  char chosen[kPlatMaxName + 1] = {};
  const PlatError error = PlatChooseFileToSave(title.c_str(), defaultName.c_str(), &exists, &directory, chosen);
  if (error != kPlatErrNone) {
    if (error != kPlatErrCancelled) TellRefused(error);
    return nullptr;
  }
  if (chosen[0] == '\0') {
    PlatCloseDirRef(directory);
    return nullptr;
  }
  std::string name = chosen;
  if (!extension.empty() && !EndsWith(name, "." + extension)) {
    name += "." + extension;
    if (name.size() > kPlatMaxName) {
      PlatCloseDirRef(directory);
      TellRefused(kPlatErrBadName);
      return nullptr;
    }
    // The chooser asked only about the name as typed; the longer name may exist too.
    if (PlatGetFileInfo(directory, name.c_str(), nullptr, PlatArchiveView::kAsFile) == kPlatErrNone) {
      char full[1025] = {};
      PlatGetFullPath(directory, name.c_str(), full, sizeof(full));
      const std::string text =
          std::string("\"") + full + "\" already exists.\nDo you want to replace it?";
      if (!AskYesNoWarning(text, "Save")) {
        PlatCloseDirRef(directory);
        return nullptr;
      }
    }
  }
  return std::make_unique<DataStream>(directory, name, DirectoryOwnership::kTake);
}

std::unique_ptr<DataStream> ShowOpenDialog(const std::string& prompt, uint32_t fileType) {
  PlatDirRef directory = 0;
  char chosen[kPlatMaxName + 1] = {};
  if (PlatChooseFileToOpen(prompt.c_str(), PlatChooseKind::kFile, fileType, &directory, chosen) != kPlatErrNone) {
    return nullptr;
  }
  if (chosen[0] == '\0') {
    PlatCloseDirRef(directory);
    return nullptr;
  }
  return std::make_unique<DataStream>(directory, std::string(chosen), DirectoryOwnership::kTake);
}
