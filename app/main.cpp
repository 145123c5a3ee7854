// The executable: everything lives in the engine library; this only enters it.
#include "host/host_blank_window.h"
#include "platform/runtime/plat_runtime.h"

int main() {
  if (PlatInitRuntime() != kPlatErrNone) return 1;
  const int code = host::RunBlankWindow(host::WindowSpec{640, 480, 1, "kq", false});
  PlatShutdownRuntime();
  return code;
}
