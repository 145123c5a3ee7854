// The leak checker of sanitised builds reads this: fontconfig keeps its parsed
// configuration for the process's life on purpose, which is no leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
