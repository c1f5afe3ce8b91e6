// The pipes to ffmpeg on POSIX: two pipes written without blocking and
// polled, the sound as descriptor 3, the log an unlinked temporary file;
// ffmpeg starts with the interrupting signals held back (see open()).
#include "app/capture/ffmpeg_pipes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

struct FfmpegPipes::System {
    int fds[2] = {-1, -1};       // our ends: video, sound
    int childEnds[2] = {-1, -1};  // ffmpeg's, until it has started
    const char* offered[2] = {nullptr, nullptr};
    size_t offeredSize[2] = {0, 0};
    int log = -1;
    sigset_t maskBefore;
    bool maskHeld = false;  // this thread's signal mask holds ffmpeg's back until it has started
};

FfmpegPipes::FfmpegPipes() : system_(new System) {}

FfmpegPipes::~FfmpegPipes() {
    close(kVideo);
    close(kSound);
    childStarted(nullptr);
    if (system_->log >= 0) ::close(system_->log);
}

bool FfmpegPipes::open(bool withSound, ChildSetup& setup, std::string& soundInput, std::string& error) {
    System& s = *system_;
    // ffmpeg's own messages go to an unlinked file, shown only when it fails,
    // so they never tear the progress bar.
    char logName[] = "/tmp/lumivarre-ffmpeg-XXXXXX";
    s.log = ::mkstemp(logName);
    if (s.log < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    ::unlink(logName);
    int videoPipe[2], soundPipe[2] = {-1, -1};
    if (::pipe2(videoPipe, O_CLOEXEC) != 0 || (withSound && ::pipe2(soundPipe, O_CLOEXEC) != 0)) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    s.childEnds[kVideo] = videoPipe[0];
    s.childEnds[kSound] = soundPipe[0];
    s.fds[kVideo] = videoPipe[1];
    s.fds[kSound] = soundPipe[1];
    setup.descriptors = {{0, videoPipe[0]}};
    if (withSound) setup.descriptors.push_back({3, soundPipe[0]});
    setup.descriptors.insert(setup.descriptors.end(), {{1, s.log}, {2, s.log}});
    soundInput = "pipe:3";
    ::fcntl(s.fds[kVideo], F_SETFL, O_NONBLOCK);
    // A frame in a few large writes instead of sixty of the default 64 KiB,
    // each of which wakes ffmpeg; 1 MiB is what any user may ask for.
    ::fcntl(s.fds[kVideo], F_SETPIPE_SZ, 1 << 20);
    if (withSound) ::fcntl(s.fds[kSound], F_SETFL, O_NONBLOCK);
    // A dead ffmpeg must show up as a write error, not kill us.
    ::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM stay blocked in ffmpeg (a spawned child keeps the
    // mask of the thread that spawned it): a signal sent to the whole process
    // tree, as job runners and `kill -- -PID` send it, must not end ffmpeg
    // under the render. The render stops at the frame it is on and closes
    // the pipes, and ffmpeg finishes the file then; if this process dies
    // instead, ffmpeg ends with the end of its input.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    s.maskHeld = ::pthread_sigmask(SIG_BLOCK, &held, &s.maskBefore) == 0;
    return true;
}

// poll() learns of ffmpeg's end from the pipes themselves.
void FfmpegPipes::childStarted(const ChildProcess*) {
    // A signal that came meanwhile is delivered to this process now.
    if (system_->maskHeld) ::pthread_sigmask(SIG_SETMASK, &system_->maskBefore, nullptr);
    system_->maskHeld = false;
    for (int& fd : system_->childEnds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool FfmpegPipes::isOpen(Channel c) const { return system_->fds[c] >= 0; }

bool FfmpegPipes::busy(Channel c) const { return system_->offered[c] != nullptr; }

void FfmpegPipes::offer(Channel c, const char* bytes, size_t size) {
    system_->offered[c] = bytes;
    system_->offeredSize[c] = size;
}

bool FfmpegPipes::wait(size_t taken[2]) {
    System& s = *system_;
    taken[kVideo] = taken[kSound] = 0;
    pollfd fds[2];
    Channel channel[2];
    nfds_t n = 0;
    for (Channel c : {kVideo, kSound}) {
        if (s.offered[c] && s.fds[c] >= 0) {
            fds[n] = {s.fds[c], POLLOUT, 0};
            channel[n++] = c;
        }
    }
    if (n == 0) return true;
    if (::poll(fds, n, -1) < 0) return errno == EINTR;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (!(fds[i].revents & POLLOUT)) continue;
        const Channel c = channel[i];
        const ssize_t w = ::write(s.fds[c], s.offered[c], s.offeredSize[c]);
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (w > 0) {
            taken[c] = static_cast<size_t>(w);
            s.offered[c] = nullptr;
        }
    }
    return true;
}

void FfmpegPipes::close(Channel c) {
    System& s = *system_;
    if (s.fds[c] >= 0) ::close(s.fds[c]);
    s.fds[c] = -1;
    s.offered[c] = nullptr;
}

std::string FfmpegPipes::log() const {
    std::string text;
    if (system_->log < 0) return text;
    char buffer[4096];
    ::lseek(system_->log, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(system_->log, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}
