// Child processes: what every system shares, on top of the system's own
// start, wait and stop (child_process_posix.cpp, child_process_win32.cpp).
#include "app/system/child_process.h"

#include <chrono>
#include <thread>

#include "platform/platform.h"

std::vector<ChildEnd> waitForChildren(std::vector<ChildProcess>& children) {
    std::vector<ChildEnd> ends(children.size());
    std::vector<bool> done(children.size(), false);
    size_t running = children.size();
    bool passedOn = false;
    while (running > 0) {
        for (size_t i = 0; i < children.size(); ++i) {
            if (!done[i] && children[i].ended(ends[i])) {
                done[i] = true;
                --running;
            }
        }
        if (platformInterrupted() && !passedOn) {
            for (size_t i = 0; i < children.size(); ++i) {
                if (!done[i]) children[i].stop();
            }
            passedOn = true;
        }
        if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ends;
}

namespace {

std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // ... and the closing quote follows the last ones.
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += ' ';
        // The program's name ends at the next quote or blank: no escapes there.
        line += i == 0 ? "\"" + args[0] + "\"" : quoted(args[i]);
    }
    return line;
}
