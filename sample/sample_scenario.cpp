// Builds the sample scenario into a folder: the packed archive
// "Data/Data001.dat" with the scenario's options and records, its plugin in
// "Plugins/", and the "kq.cfg" beside the program that names it.
#include <cstdio>

#include "tests/fixtures/sample_scenario.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (!kqtest::WriteSampleScenario(argv[1])) {
    std::fprintf(stderr, "cannot write the sample scenario into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
