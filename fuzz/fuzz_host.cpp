/*
 * Sets up the host for a fuzzing process. libFuzzer calls LLVMFuzzerInitialize once before the
 * first input, and it shares ForgetAsked with the targets, which passes empty lists of scripted
 * answers.
 */
#include "fuzz/fuzz_host.h"

#include <string>
#include <vector>

#include "host/host_file_chooser.h"
#include "host/host_message_box.h"
#include "host/host_outside_programs.h"
#include "host/host_web.h"

namespace {

// Reports success without looking at its arguments.
host::Status OpenNowhere(const std::vector<std::string>&) { return host::Status::kOk; }

}  // namespace

namespace fuzzhost {

void ForgetAsked() {
  host::SetScriptedMessageBoxAnswers({});
  host::SetScriptedChooserAnswers({});
}

}  // namespace fuzzhost

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  host::SetOutsidePrograms(host::OutsidePrograms::kForbidden);
  host::SetWebLauncher(OpenNowhere);
  fuzzhost::ForgetAsked();
  return 0;
}
