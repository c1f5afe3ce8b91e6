// The Windows program is a GUI program, so that Explorer opens no console for
// it. Started from a console (cmd, PowerShell), it joins that console before
// main runs, so that --help, messages and progress appear there as on Linux;
// streams the caller redirected to a file or a pipe stay where they go.
// Linked into the program only. Depends on kernel32.
#include <windows.h>

#include <cstdio>
#include <io.h>

namespace {

// A stream the C runtime has no handle for (-2) or none the system gives.
bool unconnected(FILE* stream, DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return _fileno(stream) < 0 || handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

struct ParentConsole {
    ParentConsole() {
        const bool out = unconnected(stdout, STD_OUTPUT_HANDLE);
        const bool err = unconnected(stderr, STD_ERROR_HANDLE);
        const bool in = unconnected(stdin, STD_INPUT_HANDLE);
        if (!(out || err || in) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
        if (out) std::freopen("CONOUT$", "w", stdout);
        if (err) std::freopen("CONOUT$", "w", stderr);
        if (in) std::freopen("CONIN$", "r", stdin);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
};

const ParentConsole attached;

}  // namespace
