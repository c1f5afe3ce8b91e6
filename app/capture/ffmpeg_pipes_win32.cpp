// The pipes to ffmpeg on Windows: two named pipes \\.\pipe\lumivarre-<pid>-<n>
// whose server ends we write with overlapped I/O, each with an event, so that
// neither waits on the other. ffmpeg's stdin is the frames' pipe (we open its
// client end for it); the sound's pipe it opens itself by name, as its second
// input. The log is a temporary file that goes when the last handle does.
// Depends on kernel32 and the C runtime's descriptors.
#include "app/capture/ffmpeg_pipes.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>

#include "app/system/files.h"
#include "platform/platform_wide_text.h"

namespace {

std::atomic<unsigned> g_pipeNames{0};

// 1 MiB, as the frames' pipe on Linux: a frame in a few large writes.
constexpr DWORD kPipeBuffer = 1 << 20;

std::string errorText(DWORD code) { return ChildProcess::errorText(static_cast<int>(code)); }

// One pipe's server end and the write (or, until ffmpeg opens it, the wait
// for ffmpeg) in flight on it.
struct Pipe {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped = {};
    bool connected = false;
    bool connecting = false;
    bool writing = false;
    bool failed = false;
    const char* offered = nullptr;  // the offer, waiting for the connection or being written
    size_t offeredSize = 0;

    bool create(const std::wstring& name, std::string& error) {
        handle = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer, 0, 0, nullptr);
        event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE || !event) {
            error = "cannot create a pipe: " + errorText(GetLastError());
            return false;
        }
        return true;
    }

    // Waits for ffmpeg to open it, without blocking.
    void listen() {
        overlapped = {};
        overlapped.hEvent = event;
        ResetEvent(event);
        if (ConnectNamedPipe(handle, &overlapped)) {
            connected = true;
            return;
        }
        const DWORD e = GetLastError();
        if (e == ERROR_PIPE_CONNECTED) connected = true;
        else if (e == ERROR_IO_PENDING) connecting = true;
        else failed = true;
    }

    void startWrite() {
        overlapped = {};
        overlapped.hEvent = event;
        ResetEvent(event);
        const DWORD size = static_cast<DWORD>(std::min<size_t>(offeredSize, 1u << 30));
        if (!WriteFile(handle, offered, size, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
            failed = true;
            return;
        }
        writing = true;
    }

    // What finished since the last look: the connection (then the offer
    // starts) or the write (its bytes go to `taken`).
    void collect(size_t& taken) {
        if (!(connecting || writing) || !HasOverlappedIoCompleted(&overlapped)) return;
        DWORD n = 0;
        const BOOL ok = GetOverlappedResult(handle, &overlapped, &n, FALSE);
        if (connecting) {
            connecting = false;
            connected = ok || GetLastError() == ERROR_PIPE_CONNECTED;
            failed = !connected;
            if (connected && offered) startWrite();
            return;
        }
        writing = false;
        if (!ok) {
            failed = true;
            return;
        }
        taken = n;
        offered = nullptr;
    }

    void close() {
        if (writing || connecting) {
            CancelIoEx(handle, &overlapped);
            DWORD n = 0;
            GetOverlappedResult(handle, &overlapped, &n, TRUE);
        }
        writing = connecting = false;
        offered = nullptr;
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (event) CloseHandle(event);
        handle = INVALID_HANDLE_VALUE;
        event = nullptr;
    }
};

}  // namespace

struct FfmpegPipes::System {
    Pipe pipes[2];
    int childStdin = -1;  // the frames' client end, as a C runtime descriptor
    HANDLE ffmpegEnd = nullptr;  // ffmpeg's process: a pipe it never opened reports nothing when it ends
    int log = -1;
};

FfmpegPipes::FfmpegPipes() : system_(new System) {}

FfmpegPipes::~FfmpegPipes() {
    close(kVideo);
    close(kSound);
    childStarted(nullptr);
    if (system_->log >= 0) _close(system_->log);
}

namespace {

std::wstring pipeName() {
    return widen("\\\\.\\pipe\\lumivarre-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(g_pipeNames.fetch_add(1)));
}

// A file ffmpeg writes its messages into and we read them from; Windows
// deletes it when the last handle, ours or ffmpeg's, is closed.
int openLog(std::string& error) {
    const std::string path = temporaryFile("ffmpeg");
    const HANDLE h = path.empty() ? INVALID_HANDLE_VALUE
                                  : CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                                nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot create a temporary file: " + errorText(GetLastError());
        if (!path.empty()) DeleteFileW(widen(path).c_str());
        return -1;
    }
    return _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
}

}  // namespace

bool FfmpegPipes::open(bool withSound, ChildSetup& setup, std::string& soundInput, std::string& error) {
    System& s = *system_;
    s.log = openLog(error);
    if (s.log < 0) return false;
    const std::wstring videoName = pipeName();
    if (!s.pipes[kVideo].create(videoName, error)) return false;
    // ffmpeg reads its stdin the plain way: the client end is not overlapped.
    const HANDLE client = CreateFileW(videoName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        error = "cannot open a pipe: " + errorText(GetLastError());
        return false;
    }
    s.childStdin = _open_osfhandle(reinterpret_cast<intptr_t>(client), _O_RDONLY | _O_BINARY);
    s.pipes[kVideo].listen();
    if (withSound) {
        const std::wstring soundName = pipeName();
        if (!s.pipes[kSound].create(soundName, error)) return false;
        s.pipes[kSound].listen();
        soundInput = narrow(soundName);
    }
    setup.descriptors = {{0, s.childStdin}, {1, s.log}, {2, s.log}};
    return true;
}

void FfmpegPipes::childStarted(const ChildProcess* ffmpeg) {
    if (ffmpeg && ffmpeg->endSignal()) system_->ffmpegEnd = static_cast<HANDLE>(ffmpeg->endSignal());
    if (system_->childStdin >= 0) _close(system_->childStdin);
    system_->childStdin = -1;
}

bool FfmpegPipes::isOpen(Channel c) const { return system_->pipes[c].handle != INVALID_HANDLE_VALUE; }

bool FfmpegPipes::busy(Channel c) const { return system_->pipes[c].offered != nullptr; }

void FfmpegPipes::offer(Channel c, const char* bytes, size_t size) {
    Pipe& p = system_->pipes[c];
    p.offered = bytes;
    p.offeredSize = size;
    if (p.connected) p.startWrite();
}

bool FfmpegPipes::wait(size_t taken[2]) {
    taken[kVideo] = taken[kSound] = 0;
    HANDLE events[3];
    DWORD n = 0;
    for (Pipe& p : system_->pipes) {
        if (p.failed) return false;
        if (p.writing || (p.connecting && p.offered)) events[n++] = p.event;
    }
    if (n == 0) return true;
    const DWORD pipesWaitedFor = n;
    if (system_->ffmpegEnd) events[n++] = system_->ffmpegEnd;
    const DWORD woke = WaitForMultipleObjects(n, events, FALSE, INFINITE);
    if (woke == WAIT_FAILED) return false;
    // ffmpeg ended with nothing of ours done: a write would have failed by
    // itself, a connection it never made would be waited for for ever.
    if (woke == WAIT_OBJECT_0 + pipesWaitedFor) return false;
    for (Channel c : {kVideo, kSound}) {
        Pipe& p = system_->pipes[c];
        p.collect(taken[c]);
        // A connection that came first: the write it let start is waited for next time.
        if (p.failed) return false;
    }
    return true;
}

void FfmpegPipes::close(Channel c) { system_->pipes[c].close(); }

std::string FfmpegPipes::log() const {
    std::string text;
    if (system_->log < 0) return text;
    char buffer[4096];
    _lseek(system_->log, 0, SEEK_SET);
    int n;
    while ((n = _read(system_->log, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}
