// A private X server (Xvfb) for tests that need a real window: one screen of
// the given size, stopped when the object goes. Xvfb picks a free display
// number; LUMIVARRE_XVFB_DISPLAY (":42") names one instead.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace testsupport {

class Xvfb {
public:
    // Resets: the server resets whenever its last client leaves, as a bare X
    // server does. NoReset (-noreset) keeps it from that, for tests that close
    // a window and open the next at once and would find no server meanwhile.
    enum Reset { NoReset, Resets };
    Xvfb(int width, int height, Reset reset = NoReset) {
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // setpriv (util-linux): the server ends with the test process, even
        // when a crash keeps this object from stopping it.
        std::vector<std::string> args = {"setpriv", "--pdeathsig", "TERM", "--",
                                         "Xvfb", "-screen", "0", screen, "-nolisten", "tcp"};
        if (reset == NoReset) args.push_back("-noreset");
        int fds[2] = {-1, -1};
        if (const char* chosen = std::getenv("LUMIVARRE_XVFB_DISPLAY")) {
            display_ = chosen;
            args.insert(args.begin() + 5, chosen);
        } else {
            if (::pipe(fds) != 0) return;
            args.insert(args.end(), {"-displayfd", std::to_string(fds[1])});
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (fds[0] >= 0) posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawnp(&pid_, "setpriv", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (fds[0] >= 0) {
            ::close(fds[1]);
            char number[32] = {};
            size_t got = 0;
            ssize_t n;
            while (got + 1 < sizeof number && (n = ::read(fds[0], number + got, 1)) == 1 && number[got] != '\n') ++got;
            ::close(fds[0]);
            if (got > 0) display_ = std::string(":") + std::string(number, got);
        }
        // Xvfb names its display before a busy machine has let it take
        // clients; a test that connects at once would find no X server.
        for (int i = 0; i < 100 && !display_.empty() && !platformHasDisplayAt(display_); ++i) ::usleep(50000);
    }
    ~Xvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }
    // The whole screen as RGB bytes, top row first (ffmpeg's x11grab); empty on failure.
    std::string grab(int width, int height) const {
        std::string out;
        const std::string command = "ffmpeg -nostdin -v error -f x11grab -video_size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " -i " + display_ +
                                    " -frames:v 1 -f rawvideo -pix_fmt rgb24 -";
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return out;
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
        return out;
    }

private:
    static bool platformHasDisplayAt(const std::string& display) {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        return platformHasDisplay();
    }
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testsupport
