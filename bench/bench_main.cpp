// The benchmark program's main. Like the tests, it answers its message boxes
// in the program and may start no outside program: a box a benchmark raises
// (a scenario's missing picture, say) would otherwise start the desktop's
// dialog program and time that instead.
#include <benchmark/benchmark.h>

#include "host/host_message_box.h"
#include "host/host_outside_programs.h"

int main(int argc, char** argv) {
  host::SetOutsidePrograms(host::OutsidePrograms::kForbidden);
  host::SetScriptedMessageBoxAnswers({});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
