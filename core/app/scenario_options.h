#pragma once
// The scenario's options file "Config", version 6, read once at start-up
// before the window exists. It fixes the title and identity, opens the
// player's preferences, sets the plugin, character creation, screen and menu
// settings and hands the embedded records (interface layouts, global
// variable declarations, the global hot keys, the custom menus) to their
// readers.
//
// Stored form (big-endian; "s0"/"s1": a length byte and bytes stored with
// byte i from 1 plus i / minus i, read back the other way):
//   i16 version 6; s0 "Title::Id"; i32 and string (unused); u8 plugins
//   enabled (1 = yes); u8 skip plugin choice (1 = yes); 15 plugin kind bytes;
//   interface layouts; global variable declarations; global hot key list;
//   s1 (unused); i16 ask name, ask race, ask class, show character creation,
//   fades, screen mode, width, height, menu bar; i16 custom menu count and
//   the lists (Help, File, Game); s0 default player picture; i16 colour depth
//   code (1: 16, 2: 32, else 8); s1 money item name.
#include <cstdint>
#include <string_view>

class DataStream;

inline constexpr int32_t kConfigVersion = 6;
// The interface layout whose picture is the lists' scroll bar.
inline constexpr int32_t kScrollBarLayout = 21;
// Screen sizes the options may ask for: each side 1..16384, at most 64 Mpixels.
inline constexpr int32_t kMaxScreenSide = 16384;
inline constexpr int64_t kMaxScreenPixels = int64_t{64} * 1024 * 1024;

// Sets the scenario's data (mounting the archive when isArchive) and reads
// its "Config", then takes the scroll bar picture from its layout. False when the file cannot be opened, its version is not 6
// or its screen size is out of range: the game then cannot start.
bool ReadOptions(std::string_view dataPath, bool isArchive);

// Reads the options from a stream positioned at the version; the same result
// as ReadOptions. The stream is not closed.
bool ReadOptionsFrom(DataStream& stream);

// Releases what the options made: the global hot keys, the custom menus, the
// global variables, the interface layouts and the preferences.
void FreeOptions();
