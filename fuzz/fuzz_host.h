#pragma once
// The host as every fuzz target and corpus replay has it (set up once when the
// program starts, by fuzz_host.cpp): message boxes get their default answers
// (OK, Yes, or No for a warning), choosers are cancelled and web addresses
// open nowhere, all answered in the program itself; starting any program
// outside it stops the run, so the input that tried is kept as a crash.

namespace fuzzhost {

// Forgets the boxes and choosers asked so far, so that a long run of a target
// whose inputs ask does not grow with them; the answers stay as set up.
void ForgetAsked();

}  // namespace fuzzhost
