// The start-up option text ("kq.cfg"): every option the engine looks up, on
// any bytes up to the first zero byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app/startup_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  for (const std::string_view letters : {"p", "f", "w", "a", "b", "j", "pa"}) {
    std::string value;
    if (FindOption(value, text, letters) && value.size() > text.size()) __builtin_trap();
  }
  return 0;
}
