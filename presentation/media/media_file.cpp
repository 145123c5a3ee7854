#include "presentation/media/media_file.h"

#include "platform/files/plat_files.h"

std::string ResolveMediaFile(const std::string& path) {
  if (path.empty()) return {};
  PlatFileInfo info{};
  if (PlatGetFileInfo(kPlatDirProgram, path.c_str(), &info, PlatArchiveView::kAsFile) != kPlatErrNone ||
      info.folder != 0) {
    return {};
  }
  PlatDirRef ref = 0;
  if (PlatOpenDirRef(kPlatDirProgram, path.c_str(), &ref) != kPlatErrNone) return {};
  std::string resolved(kPlatMaxPath + 1, '\0');
  const PlatError err = PlatGetFullPath(ref, nullptr, resolved.data(), resolved.size());
  PlatCloseDirRef(ref);
  if (err != kPlatErrNone) return {};
  resolved.resize(resolved.find('\0'));
  return resolved;
}
