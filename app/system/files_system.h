// What files.cpp needs from the system: files_posix.cpp or files_win32.cpp
// defines these. Internal to app/system.
#pragma once

#include <string>

// The characters that end a folder's name in a path.
extern const char* const kPathSeparators;
// How much of `path` names the root it starts from ("/", "C:\"; 0 for a relative path).
size_t rootLength(const std::string& path);
// One folder, its parent existing; false with errno set.
bool makeOneDir(const std::string& path);
bool isWritable(const std::string& path);
