// Builds the sample scenario into a folder: the packed archive
// "Data/Data001.dat" with the scenario's options, and the "kq.cfg" beside the
// program that names it.
#include <cstdio>
#include <string>

#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"

namespace {

kqtest::ConfigSpec SampleConfig() {
  kqtest::ConfigSpec config;
  config.title = "Sample Quest::sample-quest-1";
  config.screenMode = 1;
  config.width = 640;
  config.height = 480;
  config.menuBar = 1;
  config.globals = {"visits", "gold_found"};
  config.hotKeys = {{"h", 0, "ShowHelp"}};
  config.menus[0] = kqtest::MenuListSpec{"", {{"About the sample", "AboutSample"}}};
  config.defaultPlayerPicture = "hero";
  config.moneyItemName = "Gold";
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string archive = folder + "/Data/Data001.dat";
  const kqtest::FolderSpec root{"", {kqtest::MemberSpec{"config", kqtest::BuildConfigBytes(SampleConfig())}}};
  if (!kqtest::WriteArchive(archive, {root})) {
    std::fprintf(stderr, "cannot write %s\n", archive.c_str());
    return 1;
  }
  if (!kqtest::WriteFileBytes(folder + "/kq.cfg", kqtest::BuildStartupConfigBytes("-f -pData/Data001.dat\n"))) {
    std::fprintf(stderr, "cannot write %s/kq.cfg\n", folder.c_str());
    return 1;
  }
  return 0;
}
