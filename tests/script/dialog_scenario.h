#pragma once
// A scenario for events that show their dialogs through the real start-up:
// the event dialog's and the question's layouts with their pictures, and a
// Help menu entry that runs the named event.
#include <string>

#include "tests/fixtures/engine_harness.h"

namespace kqtest {

HarnessScenario DialogScenario(const std::string& helpEvent);

}  // namespace kqtest
