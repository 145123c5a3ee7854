#pragma once
// Path texts of scenario data: normalisation to '/' separators and the
// folder/file split that every path builder and the archive use.
#include <string>
#include <string_view>

// Turns a leading drive letter "X:" (on a path of at least 3 characters) into
// "/X" and every '\' and ':' after it into '/'. True when a drive was found.
bool NormalizePath(std::string& path);
// Normalises a non-empty path and appends '/' when it holds no '.' and does
// not end with '/'. Returns NormalizePath's result; false for an empty path.
bool AddFolderSlash(std::string& path);
// Splits at the last '\', else the last '/', else the last ':'. The folder
// keeps its separator; a separator at the end leaves the file empty.
void SplitFolderAndFile(std::string& folder, std::string& file, std::string_view path);
// The part after the separator found as SplitFolderAndFile finds it; the whole
// path when there is none or it is the last character.
std::string GetFileNameOfPath(std::string_view path);
