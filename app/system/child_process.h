// Child processes: other programs (ffmpeg, ffprobe) and further copies of this
// one (--jobs), started without a shell, waited for, and stopped with us. The
// interface names no system type: child_process_posix.cpp (posix_spawn) and
// child_process_win32.cpp (CreateProcessW) sit behind it; nothing here forks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ChildSetup {
    bool searchPath = false;     // args[0] is a name looked up on PATH (findOnPath), not a path
    bool stdinFromNull = false;  // the child reads nothing
    // The child's descriptors, made in order: (its number, this process's C
    // runtime descriptor). On Windows only 0, 1 and 2 (its standard handles);
    // the child inherits nothing else.
    std::vector<std::pair<int, int>> descriptors;
    // A process group of its own, with SIGPIPE, SIGINT and SIGTERM at their
    // defaults (on Windows: Ctrl-C not delivered): Ctrl-C in the terminal
    // reaches only this process, which ends the child cleanly itself.
    bool ownGroup = false;
};

// How a child ended: by itself with `code`, or stopped by a signal.
struct ChildEnd {
    bool exited = false;
    int code = 0;
};

class ChildProcess {
public:
    // Starts args[0] with `args`; 0, or the system's error number when it
    // could not start.
    int start(const std::vector<std::string>& args, const ChildSetup& setup = {});
    // The system's words for an error number start() returned.
    static std::string errorText(int error);
    bool started() const { return id_ > 0; }
    // Waits until it has ended (only once).
    ChildEnd wait();
    // Without waiting: true, with `end`, once it has ended.
    bool ended(ChildEnd& end);
    // Asks it to end as an interrupt would: SIGTERM on POSIX; on Windows the
    // event named by platformStopRequestName(its id), which a copy of this program
    // watches (another program is ended by closing its input).
    void stop();
    // Windows: the process's handle, signalled once it has ended, for a wait
    // on several things at once; null elsewhere and before it started.
    void* endSignal() const;

private:
    long long id_ = -1;
    std::shared_ptr<void> system_;  // what the system holds for the child (Windows: its handles)
};

// Waits for every child; an interrupt of this process (SIGINT, SIGTERM) is
// passed on once to those still running, so they stop as cleanly as we do.
std::vector<ChildEnd> waitForChildren(std::vector<ChildProcess>& children);

// Runs a program found on PATH, reading nothing, and collects what it prints
// on stdout and stderr. Its exit code; -1 when it could not start or did not
// end by itself.
int runTool(const std::vector<std::string>& args, std::string& output);

// A command line that the Microsoft C runtime (and CommandLineToArgvW) splits
// back into `args`: each argument quoted where it needs to be, with the
// backslashes before a quote doubled. args[0], a program's path, is only
// put in quotes.
std::string windowsCommandLine(const std::vector<std::string>& args);
