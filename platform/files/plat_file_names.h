#pragma once
// Name helpers of the file layer: the sort order of listings, ASCII case
// folding, Windows-1252 names against UTF-8 disk names, and file types.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/plat_files.h"

// Listing order: names compared ignoring ASCII case, then byte by byte.
bool PlatNameLess(const std::string& a, const std::string& b);
std::string PlatFoldAscii(const std::string& name);
bool PlatIsValidUtf8(const std::string& name);
// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void PlatAppendUtf8(std::string* out, uint32_t codePoint);
// Decodes the UTF-8 character at *i (below the text's size) and moves *i
// past it; false, *i unmoved, for a byte that starts no well-formed one (an
// overlong form, a surrogate or a character past U+10FFFF is none).
bool PlatDecodeUtf8(std::string_view text, size_t* i, uint32_t* codePoint);
// Every byte 128-255 becomes the UTF-8 form of its Windows-1252 character.
std::string PlatWindows1252ToUtf8(const std::string& name);
// A UTF-8 disk name whose characters all exist in Windows-1252 comes back in
// that single-byte form; any other name comes back as it is.
std::string PlatDiskNameToData(const std::string& name);
// The name a new file of this data name gets on disk: a UTF-8 name as it
// is, any other as the UTF-8 form of its Windows-1252 characters.
std::string PlatDataNameToDisk(const std::string& name);
// The type and creator codes of a file by its name's extension, else by its
// type, else the default ????/???? (the file type table).
void PlatFileTypeOfName(const char* name, PlatFourCharCode type, PlatFourCharCode* outType,
                        PlatFourCharCode* outCreator);
