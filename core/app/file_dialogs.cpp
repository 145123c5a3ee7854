#include "core/app/file_dialogs.h"

#include "core/app/settings.h"
#include "core/data/text_utils.h"
#include "platform/files/plat_file_names.h"
#include "platform/files/plat_files.h"
#include "presentation/window/game_window.h"

// The chooser hands back a live reference of the chosen folder: the stream
// made from it owns it, and every way out without a stream releases it.

namespace {

// What a refused choice was for, as the player is told it.
enum class Refused : uint8_t { kSave, kOpen };

// A choice the file layer refused is said, never taken for a cancel: the
// player would believe the game kept, or was opened.
void TellRefused(Refused what, PlatError error) {
  const char* why = nullptr;
  switch (error) {
    case kPlatErrNameTooLong:
      why = "the name is longer than 255 bytes.";
      break;
    case kPlatErrBadName:
      why = "the name cannot be a file's name.";
      break;
    case kPlatErrNoFile:
      why = "the file does not exist.";
      break;
    default:
      why = "the chosen place cannot be used.";
      break;
  }
  const char* head = what == Refused::kSave ? "The game was not saved: " : "The game was not opened: ";
  ShowAlert(std::string(head) + why, GetGameTitle());
}

// The path of (directory, name) as the disk holds it, in UTF-8: the folder's
// path is the disk's, the name its disk form.
std::string DiskPathOf(PlatDirRef directory, const std::string& name) {
  char folder[kPlatMaxPath + 1] = {};
  PlatGetFullPath(directory, nullptr, folder, sizeof(folder));
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + PlatDataNameToDisk(name);
}

}  // namespace

std::unique_ptr<DataStream> ShowSaveDialog(const std::string& title, const std::string& defaultName,
                                           const std::string& extension) {
  uint8_t exists = 0;
  PlatDirRef directory = 0;
  char chosen[kPlatMaxName + 1] = {};
  const PlatError error = PlatChooseFileToSave(title.c_str(), defaultName.c_str(), &exists, &directory, chosen);
  if (error != kPlatErrNone) {
    if (error != kPlatErrCancelled) TellRefused(Refused::kSave, error);
    return nullptr;
  }
  if (chosen[0] == '\0') {
    PlatCloseDirRef(directory);
    return nullptr;
  }
  std::string name = chosen;
  if (!extension.empty() && !EndsWith(name, "." + extension)) {
    name += "." + extension;
    // The chooser asked only about the name as typed; the longer name may
    // exist too. A file there has a name the disk holds; a new one is made
    // with the UTF-8 form of the name, which has to fit the disk's limit.
    const bool present = name.size() <= kPlatMaxName &&
                         PlatGetFileInfo(directory, name.c_str(), nullptr, PlatArchiveView::kAsFile) == kPlatErrNone;
    if (!present && (name.size() > kPlatMaxName || PlatDataNameToDisk(name).size() > kPlatMaxName)) {
      PlatCloseDirRef(directory);
      TellRefused(Refused::kSave, kPlatErrNameTooLong);
      return nullptr;
    }
    if (present) {
      const std::string text = "\"" + DiskPathOf(directory, name) + "\" already exists.\nDo you want to replace it?";
      if (!AskYesNoWarningUtf8(text, "Save")) {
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
  const PlatError error = PlatChooseFileToOpen(prompt.c_str(), PlatChooseKind::kFile, fileType, &directory, chosen);
  if (error != kPlatErrNone) {
    if (error != kPlatErrCancelled) TellRefused(Refused::kOpen, error);
    return nullptr;
  }
  if (chosen[0] == '\0') {
    PlatCloseDirRef(directory);
    return nullptr;
  }
  return std::make_unique<DataStream>(directory, std::string(chosen), DirectoryOwnership::kTake);
}
