// Helpers for tests that run the built program: start it with arguments,
// collect its exit code and output, and compare pictures.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProgramResult {
    int exitCode = -1;  // 128 + signal when killed
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A scratch folder under the build tree, emptied first.
inline std::string scratchDir(const std::string& name) {
    const std::string dir = std::string(LUMIVARRE_BINARY_DIR) + "/test-scratch/" + name;
    const std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) return "";
    return dir;
}

// Runs a helper tool (ffprobe) and returns its stdout; empty on failure.
inline std::string capture(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

// How long a run of the program may take before a test stops it: every case
// ends in seconds (a whole render of a few seconds in a minute under the
// sanitizers), well inside ctest's timeout.
constexpr std::chrono::seconds kProgramLimit{240};

// The program under test, started without a shell; stdout and stderr go to files.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& outDir,
          const std::vector<std::string>& extraEnv = {}) {
        outPath_ = outDir + "/stdout.txt";
        errPath_ = outDir + "/stderr.txt";
        std::vector<std::string> all = {LUMIVARRE_BIN};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) envStrings.push_back(*e);
        for (const std::string& e : extraEnv) {
            const std::string key = e.substr(0, e.find('=') + 1);
            for (auto it = envStrings.begin(); it != envStrings.end();) {
                it = it->compare(0, key.size(), key) == 0 ? envStrings.erase(it) : it + 1;
            }
            envStrings.push_back(e);
        }
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, LUMIVARRE_BIN, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    // Waits for the program to end, for `limit` at most: one still running
    // then is killed with its children (one stuck before its exec would outlive it), and their
    // threads' stacks (when gdb is installed) are added to its stderr, so that
    // a hang says where it hung instead of running into ctest's timeout.
    ProgramResult wait(std::chrono::seconds limit = kProgramLimit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (pid_ > 0) {
            const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
            if (ended == pid_ || (ended < 0 && errno != EINTR)) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                const auto stacksOf = [](const std::string& pid) {
                    return capture("gdb -p " + pid + " -batch -ex 'thread apply all bt' 2>&1");
                };
                std::string stacks = stacksOf(std::to_string(pid_));
                std::istringstream children(capture("pgrep -P " + std::to_string(pid_)));
                for (std::string child; children >> child;) {
                    stacks += "\n[child " + child + "]\n" + stacksOf(child);
                    ::kill(std::stoi(child), SIGKILL);
                }
                ::kill(pid_, SIGKILL);
                ProgramResult r = reap();
                r.err += "\n[still running after " + std::to_string(limit.count()) + " s; killed]\n" + stacks;
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return finish(status);
    }

private:
    ProgramResult reap() {
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        return finish(status);
    }
    // The result of a program that has ended with `status` (none when it had
    // not started or was waited for already).
    ProgramResult finish(int status) {
        ProgramResult r;
        if (pid_ > 0) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        r.out = readFile(outPath_);
        r.err = readFile(errPath_);
        return r;
    }

    pid_t pid_ = -1;
    std::string outPath_, errPath_;
};

inline ProgramResult runProgram(const std::vector<std::string>& args, const std::string& outDir,
                                const std::vector<std::string>& extraEnv = {}) {
    Child child(args, outDir, extraEnv);
    return child.wait();
}

}  // namespace testsupport
