/*
 * Checks an address, builds the opener's argument vector and hands it to the current launcher, a
 * process-wide pointer that tests can swap. The check comes first, so a replacement launcher is
 * also given only addresses that passed it.
 */
#include "host/host_web.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "host/host_outside_programs.h"

extern char** environ;

namespace host {

namespace {

bool IsWebAddress(const std::string& address) {
  const bool scheme = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
  if (!scheme) return false;
  // As signed values, UTF-8 bytes from 0x80 up would be below 0x20 and be refused as control
  // characters.
  for (unsigned char c : address) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

Status SpawnOpener(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // posix_spawnp finds the end of the vector by this null; the other pointers borrow the strings
  // in arguments, which outlive the call.
  argv.push_back(nullptr);
  CheckMayStartProgram(argv[0]);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return Status::kFailed;
  // The opener is reaped aside so that the game never waits for the browser.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return Status::kOk;
}

WebLauncher gLauncher = SpawnOpener;

}  // namespace

std::vector<std::string> WebOpenArguments(const std::string& address) { return {"xdg-open", address}; }

Status OpenWebAddress(const std::string& address) {
  if (!IsWebAddress(address)) return Status::kBadArgument;
  return gLauncher(WebOpenArguments(address));
}

void SetWebLauncher(WebLauncher launcher) { gLauncher = launcher != nullptr ? launcher : SpawnOpener; }

}  // namespace host
