// The executable: everything lives in the engine library; this only enters it.
#include "core/app/game_entry.h"
#include "platform/runtime/plat_runtime.h"

int main() {
  // A termination signal only asks for a quit; the main loop ends normally.
  PlatInstallQuitSignals();
  return RunGame(GameStart{});
}
