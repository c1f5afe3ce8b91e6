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
// Whether a file can be made in the folder `dir`, found by making one (a
// hidden name of this process's own) and removing it: permission bits, access
// lists, a read-only mount and the rights root or an administrator has all
// answer as they would for the output itself. Empty when it can, else the
// system's reason.
std::string tryCreatingIn(const std::string& dir);
// Whether the existing file `path` opens for writing (it is not truncated).
// Empty when it does, else the system's reason.
std::string tryOpeningForWriting(const std::string& path);
