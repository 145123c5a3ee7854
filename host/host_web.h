#pragma once
// Opening a web address in the desktop's browser: "xdg-open" started with an
// argument vector (never through a shell), for http and https addresses only.
#include <string>
#include <vector>

#include "host/host_types.h"

namespace host {

// kBadArgument for an address that does not begin with "http://" or
// "https://" (or holds a control character); kFailed when the opener cannot
// be started. The browser's own result is not awaited.
Status OpenWebAddress(const std::string& address);

// The argument vector OpenWebAddress starts.
std::vector<std::string> WebOpenArguments(const std::string& address);

// Tests replace the starting of the opener; null puts the real one back.
using WebLauncher = Status (*)(const std::vector<std::string>& arguments);
void SetWebLauncher(WebLauncher launcher);

}  // namespace host
