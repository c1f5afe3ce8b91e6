// Child processes on Windows: CreateProcessW without a shell, the standard
// handles given through STARTUPINFO and a handle list, so that the child
// inherits nothing else (a stray copy of a pipe's end would keep ffmpeg
// from ever seeing the end of its input). Depends on kernel32.
#include <windows.h>

#include <io.h>

#include <algorithm>

#include "app/system/child_process.h"
#include "app/system/files.h"
#include "platform/platform.h"
#include "platform/platform_wide_text.h"

namespace {

// The process and the event that asks it to stop, closed with the last copy
// of the ChildProcess.
struct ChildHandles {
    HANDLE process = nullptr;
    HANDLE stopRequest = nullptr;
    ~ChildHandles() {
        if (process) CloseHandle(process);
        if (stopRequest) CloseHandle(stopRequest);
    }
};

ChildHandles* handlesOf(const std::shared_ptr<void>& system) { return static_cast<ChildHandles*>(system.get()); }

// The standard handles the child gets, as inheritable copies made for it
// alone; those it does not get stay null (a program started from Explorer
// has none of its own to pass on).
struct StandardHandles {
    HANDLE handles[3] = {nullptr, nullptr, nullptr};
    std::vector<HANDLE> copies;

    ~StandardHandles() {
        for (HANDLE h : copies) CloseHandle(h);
    }

    bool give(int which, HANDLE source) {
        // None: null, or what the C runtime says for a stream it has no handle for (-1, -2).
        if (source == nullptr || reinterpret_cast<intptr_t>(source) < 0) return true;
        HANDLE copy = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
            return false;
        }
        copies.push_back(copy);
        handles[which] = copy;
        return true;
    }
};

int prepareHandles(const ChildSetup& setup, StandardHandles& child) {
    // Ours as the C runtime has them (a console joined after start-up is
    // there, not in the process's standard handles).
    HANDLE chosen[3];
    for (int i = 0; i < 3; ++i) chosen[i] = reinterpret_cast<HANDLE>(_get_osfhandle(i));
    HANDLE nul = INVALID_HANDLE_VALUE;
    if (setup.stdinFromNull) {
        nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        chosen[0] = nul;
    }
    for (const auto& d : setup.descriptors) {
        if (d.first < 0 || d.first > 2) return ERROR_NOT_SUPPORTED;
        chosen[d.first] = reinterpret_cast<HANDLE>(_get_osfhandle(d.second));
    }
    int rc = 0;
    for (int i = 0; i < 3 && rc == 0; ++i) {
        if (!child.give(i, chosen[i])) rc = static_cast<int>(GetLastError());
    }
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    return rc;
}

// Starts the child suspended, with only `child`'s handles to inherit.
int createSuspended(const std::wstring& program, std::wstring& commandLine, const ChildSetup& setup,
                    StandardHandles& child, PROCESS_INFORMATION& pi) {
    STARTUPINFOEXW info = {};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = child.handles[0];
    info.StartupInfo.hStdOutput = child.handles[1];
    info.StartupInfo.hStdError = child.handles[2];
    std::vector<HANDLE> list = child.copies;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size)) return static_cast<int>(GetLastError());
    if (!list.empty() && !UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                    list.data(), list.size() * sizeof(HANDLE), nullptr, nullptr)) {
        DeleteProcThreadAttributeList(info.lpAttributeList);
        return static_cast<int>(GetLastError());
    }
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    if (setup.ownGroup) flags |= CREATE_NEW_PROCESS_GROUP;
    // A console program started by one that has no console (from a shortcut)
    // would open a console window of its own.
    if (!GetConsoleWindow()) flags |= CREATE_NO_WINDOW;
    const BOOL ok = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, !list.empty(), flags, nullptr,
                                   nullptr, &info.StartupInfo, &pi);
    const int rc = ok ? 0 : static_cast<int>(GetLastError());
    DeleteProcThreadAttributeList(info.lpAttributeList);
    return rc;
}

ChildEnd endOf(HANDLE process) {
    DWORD code = 0;
    ChildEnd end;
    end.exited = GetExitCodeProcess(process, &code) != 0;
    end.code = static_cast<int>(code);
    return end;
}

}  // namespace

int ChildProcess::start(const std::vector<std::string>& args, const ChildSetup& setup) {
    id_ = -1;
    system_.reset();
    if (args.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> line = args;
    // A name with a folder in it is a path, as posix_spawnp takes it.
    if (setup.searchPath && args[0].find_first_of("/\\") == std::string::npos) {
        line[0] = findOnPath(args[0]);
        if (line[0].empty()) return ERROR_FILE_NOT_FOUND;
    }
    StandardHandles child;
    int rc = prepareHandles(setup, child);
    if (rc != 0) return rc;
    const std::wstring program = widen(line[0]);
    std::wstring commandLine = widen(windowsCommandLine(line));
    PROCESS_INFORMATION pi = {};
    rc = createSuspended(program, commandLine, setup, child, pi);
    if (rc != 0) return rc;
    // The stop request exists before the child runs, so that a stop asked
    // for at once is not lost.
    auto handles = std::make_shared<ChildHandles>();
    handles->process = pi.hProcess;
    handles->stopRequest = CreateEventW(nullptr, TRUE, FALSE, widen(platformStopRequestName(pi.dwProcessId)).c_str());
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    system_ = handles;
    id_ = pi.dwProcessId;
    return 0;
}

std::string ChildProcess::errorText(int error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? narrow(text) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) out.pop_back();
    return out;
}

ChildEnd ChildProcess::wait() {
    ChildHandles* h = handlesOf(system_);
    if (!h) return ChildEnd{};
    WaitForSingleObject(h->process, INFINITE);
    const ChildEnd end = endOf(h->process);
    id_ = -1;
    system_.reset();
    return end;
}

bool ChildProcess::ended(ChildEnd& end) {
    ChildHandles* h = handlesOf(system_);
    if (!h || WaitForSingleObject(h->process, 0) != WAIT_OBJECT_0) return false;
    end = endOf(h->process);
    id_ = -1;
    system_.reset();
    return true;
}

void* ChildProcess::endSignal() const {
    const ChildHandles* h = handlesOf(system_);
    return h ? h->process : nullptr;
}

void ChildProcess::stop() {
    ChildHandles* h = handlesOf(system_);
    if (h && h->stopRequest) SetEvent(h->stopRequest);
}

int runTool(const std::vector<std::string>& args, std::string& output) {
    output.clear();
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), 0);
    if (fd < 0) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return -1;
    }
    ChildSetup setup;
    setup.searchPath = true;
    setup.stdinFromNull = true;
    setup.descriptors = {{1, fd}, {2, fd}};
    ChildProcess tool;
    const int rc = tool.start(args, setup);
    _close(fd);  // the child holds its own copy; its end is the pipe's end
    if (rc != 0) {
        CloseHandle(readEnd);
        return -1;
    }
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) output.append(buffer, n);
    CloseHandle(readEnd);
    // ffprobe and friends end their lines as Windows does; the callers read them as on Linux.
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    const ChildEnd end = tool.wait();
    return end.exited ? end.code : -1;
}
