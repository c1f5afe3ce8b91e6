// Files and folders the program reads and writes: where the program itself
// lies, whether an output can be written, folders made on demand, programs
// found on PATH and temporary files. Paths are UTF-8 on every system; the
// system's own calls sit in files_posix.cpp and files_win32.cpp.
#pragma once

#include <string>

// This program's file (empty when the system does not say) and its folder
// (empty then, too).
std::string programPath();
std::string programDir();

// The folder a path lies in: "." for a bare name, "/" for a name at the root
// (on Windows also "C:\" for a name at a drive's root).
std::string parentDir(const std::string& path);
bool isDir(const std::string& path);
bool pathExists(const std::string& path);
// `path` from the root, for a program that runs elsewhere (unchanged when it
// already is, or when the current folder is unknown).
std::string absolutePath(const std::string& path);

// mkdir -p; false with errno set on failure (ENOTDIR: a file is in the way).
bool makeDirs(const std::string& path);

// Whether a file can be written at `path` (its folder exists and is writable,
// it is not a folder). Empty when fine, else a message starting with `option`.
std::string checkWritableFile(const std::string& path, const std::string& option);

// A folder for pictures at `path`, made if missing (with its parents). Empty
// when it can be written, else a message starting with `option` (and `hint`
// when the path is a file).
std::string prepareFolder(const std::string& path, const std::string& option, const std::string& hint = "");

// The program `name` in the first folder of PATH that holds it as an
// executable file; empty when none does. On Windows ".exe" is added to a name
// without one, and the program's own folder is searched first.
std::string findOnPath(const std::string& name);
// Where findOnPath looks and how a user gets ffmpeg there, for messages.
extern const char* const kProgramsFrom;    // "on PATH"
extern const char* const kFfmpegInstall;   // "install the ffmpeg package"

// A new empty file lumivarre-<what>-XXXXXX in the temporary folder; its path,
// or empty.
std::string temporaryFile(const char* what);
// A new empty folder `prefix` + a unique ending; its path, or empty with errno set.
std::string temporaryFolder(const std::string& prefix);

// Sets an environment variable for this process and the children it starts,
// unless it is set already (the user's choice wins).
void setEnvironmentDefault(const char* name, const std::string& value);
