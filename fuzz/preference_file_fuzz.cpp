// Reads the input as the player's preference file of a scenario. A file that
// reads must write back into one that reads to as many keys and, written
// again, to the same bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/data/preference_file.h"
#include "platform/files/plat_files.h"

namespace {

constexpr const char* kTitle = "Fuzzed Quest";

// A configuration folder of this process's own, removed at exit. It is kept
// in memory that is never freed, as the exit handler runs after the static
// objects are gone.
const std::string& ConfigHome() {
  static const std::string* home = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* path = new std::string(std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kq-prefs-fuzz-XXXXXX");
    if (::mkdtemp(path->data()) == nullptr) std::abort();
    setenv("XDG_CONFIG_HOME", path->c_str(), 1);
    std::atexit([] {
      const std::string folder = ConfigHome() + "/kq/";
      std::remove((folder + PreferenceFileName(kTitle)).c_str());
      std::remove((folder + PreferenceFileName(kTitle) + ".tmp").c_str());
      ::rmdir(folder.c_str());
      ::rmdir(ConfigHome().c_str());
    });
    return path;
  }();
  return *home;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = PlatInitFiles() == 0;
  if (!started || size > (size_t{1} << 20)) return 0;
  const std::string folder = ConfigHome() + "/kq/";
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + PreferenceFileName(kTitle);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  PreferenceFile first(kTitle);
  first.Read();
  if (!first.Write()) std::abort();
  const std::string written = FileBytes(path);
  PreferenceFile second(kTitle);
  second.Read();
  if (second.GetKeyCount() != first.GetKeyCount()) std::abort();
  if (!second.Write() || FileBytes(path) != written) std::abort();
  return 0;
}
