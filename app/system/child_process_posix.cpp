// Child processes on POSIX: posix_spawn and waitpid.
#include "app/system/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The environment handed explicitly to posix_spawn and posix_spawnp, so each child sees this
// process's current variables.
extern char** environ;

namespace {

// A normal exit gives exited true with its status (exit(3) gives {true, 3}); an end by a signal
// gives exited false with code 0.
ChildEnd endOf(int status) {
    ChildEnd end;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : 0;
    return end;
}

}  // namespace

int ChildProcess::start(const std::vector<std::string>& args, const ChildSetup& setup) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so a later descriptors entry for 0 replaces this
    // /dev/null.
    if (setup.stdinFromNull) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child's descriptor d.first becomes a copy of our d.second; dup2 copies do not keep
    // close-on-exec.
    for (const auto& d : setup.descriptors) posix_spawn_file_actions_adddup2(&actions, d.second, d.first);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (setup.ownGroup) {
        // Group 0 makes the child's own pid its group id.
        posix_spawnattr_setpgroup(&attr, 0);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // Without these flags the group and signal defaults set above are ignored.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    }
    // argv needs writable char pointers; the copy outlives the spawn call that reads them.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Both calls return an error number rather than setting errno; start passes it on unchanged.
    const int rc = setup.searchPath ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                                    : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // -1 on failure keeps started() false and makes stop() do nothing.
    id_ = rc == 0 ? pid : -1;
    return rc;
}

std::string ChildProcess::errorText(int error) { return std::strerror(error); }

ChildEnd ChildProcess::wait() {
    int status = 0;
    // A signal arriving during the wait only restarts it.
    while (::waitpid(static_cast<pid_t>(id_), &status, 0) < 0 && errno == EINTR) {
    }
    // Once the child has been waited for, its pid is no longer ours, so stop() must not signal it.
    id_ = -1;
    return endOf(status);
}

bool ChildProcess::ended(ChildEnd& end) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    if (::waitpid(static_cast<pid_t>(id_), &status, WNOHANG) != static_cast<pid_t>(id_)) return false;
    id_ = -1;
    end = endOf(status);
    return true;
}

void* ChildProcess::endSignal() const { return nullptr; }

void ChildProcess::stop() {
    if (id_ > 0) ::kill(static_cast<pid_t>(id_), SIGTERM);
}

int runTool(const std::vector<std::string>& args, std::string& output) {
    output.clear();
    int pipeFds[2];
    // Close-on-exec keeps both ends out of the child except for the dup2 copies on 1 and 2.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    ChildSetup setup;
    setup.searchPath = true;
    setup.stdinFromNull = true;
    setup.descriptors = {{1, pipeFds[1]}, {2, pipeFds[1]}};
    ChildProcess tool;
    // Our write end is closed next, so read sees the end of input once the tool's copies close.
    const int rc = tool.start(args, setup);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    // Reads until end of input (0); EINTR retries, any other error stops reading.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
        if (n > 0) output.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(pipeFds[0]);
    // Waiting only after the pipe is drained keeps the tool from blocking on a full pipe.
    const ChildEnd end = tool.wait();
    return end.exited ? end.code : -1;
}
