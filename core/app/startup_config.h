#pragma once
// The start-up options ("kq.cfg" beside the program, or the built-in text) and
// the first stage of start-up, which makes the objects every later stage expects.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kStartupConfigName = "kq.cfg";
inline constexpr const char* kBuiltInStartupOptions = "-f -pData/Data001.dat";
// The longest option text (64 KiB; a real one is a line). The file is read no
// further than this, so its size alone claims no memory; a text that runs on
// past it is refused whole, leaving no data path.
inline constexpr uint32_t kMaxStartupOptionBytes = uint32_t{64} << 10;

// ReadStartupConfig's result when the data path is missing or does not exist.
inline constexpr int32_t kStartupNoDataPath = 10;

extern std::string gDataPath;
extern uint8_t gDataPathIsArchive;
extern int8_t gMapAttackKey;
extern int8_t gMapBlockKey;

// What the option text asked for besides the data path.
struct StartupOptions {
  bool windowedLocked = false;
  int8_t attackKey = 'x';
  int8_t blockKey = 'z';
  int8_t journalKey = 'j';
};
extern StartupOptions gStartupOptions;

// Finds the option of the given letters in an option text and copies its value;
// false (value unchanged) when it is not there.
bool FindOption(std::string& value, std::string_view text, std::string_view letters);

// The option text of "kq.cfg" in the folder (ending with '/'; empty for the
// program folder), up to its first zero byte; the built-in text when it cannot
// be read.
std::string ReadStartupOptionText(const std::string& folder);

// 0, or kStartupNoDataPath. The option text comes from "kq.cfg" in folder.
int32_t ReadStartupConfig(const std::string& folder);

const std::string& GetDataPath();
