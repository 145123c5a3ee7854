/*
 * Holds a process-wide, atomic permission to start outside programs, and aborts when a start is
 * announced without it.
 */
#include "host/host_outside_programs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

std::atomic<OutsidePrograms> gUse{OutsidePrograms::kAllowed};

}  // namespace

void SetOutsidePrograms(OutsidePrograms use) { gUse.store(use); }

OutsidePrograms GetOutsidePrograms() { return gUse.load(); }

void CheckMayStartProgram(const char* what) {
  if (gUse.load() == OutsidePrograms::kAllowed) return;
  std::fprintf(stderr, "outside program started where none may be: %s\n", what != nullptr ? what : "?");
  // Flushed first, since abort need not write out buffered text.
  std::fflush(stderr);
  std::abort();
}

}  // namespace host
