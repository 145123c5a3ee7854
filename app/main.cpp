// The executable: everything lives in the engine library; this only enters it.
#include "host/host_blank_window.h"

int main() { return host::RunBlankWindow(host::WindowSpec{640, 480, 1, "kq", false}); }
