// The program in a browser: the page (web/page/lumivarre-page.js) fetches data.pak
// into the module's file system and calls in here with a command line of the
// desktop program's options, built from its form or its URL. A live show runs
// on the browser's frame callback instead of a loop of its own; a screenshot
// draws its moments at once, as the desktop's --screenshot does, into files
// the page reads back. Everything else is the desktop's code: start-up, the
// frame body, the fade, the timeline, the scenes, the song and the spectrum.
// Depends on: app/ (command line, live loop, screenshots), Emscripten.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/screenshots.h"
#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/live/live_show.h"
#include "app/show/show_start.h"
#include "engine/orbisane.h"

namespace {

// Where the page puts the archive.
constexpr const char* kArchive = "/data.pak";

struct WebShow {
    MainLoopState state;
    MainLoopIo io;
    bool running = false;
    int64_t frames = 0;  // frames presented since the show started
};

WebShow& show() {
    static WebShow s;
    return s;
}

// The page's command line: one option or value per line.
bool parseLines(const char* lines, RunMode expected, LaunchOptions& options) {
    std::vector<std::string> words{"lumivarre"};
    std::istringstream in(lines ? lines : "");
    for (std::string word; std::getline(in, word);)
        if (!word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    const CommandLineResult parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
    if (!parsed.run) {
        if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return false;
    }
    options.gl = GxBackEnd::es3;  // WebGL 2 is all a browser has
    if (options.mode != expected) {
        std::fprintf(stderr, "lumivarre: the page asked for another kind of run than it called\n");
        return false;
    }
    return true;
}

void tellPageTheShowEnded(bool failed) {
    EM_ASM({ Module.lumivarreShowEnded($0 !== 0); }, failed ? 1 : 0);
}

void endShow(bool failed) {
    emscripten_cancel_main_loop();
    WebShow& s = show();
    s.running = false;
    shutDownShow();
    tellPageTheShowEnded(failed);
}

// One browser frame: passes until one of them has drawn a frame (a pass that
// takes a message draws nothing), or the show ends.
void browserFrame() {
    WebShow& s = show();
    const int64_t before = s.frames;
    try {
        while (!s.state.quit && s.frames == before) mainLoopPass(s.state, s.io);
    } catch (...) {
        logShowFailure();
        endShow(true);
        return;
    }
    if (s.state.quit) endShow(false);
}

}  // namespace

extern "C" {

// Starts the live show; the page hears of its end through
// Module.lumivarreShowEnded. Returns the exit code a failed start would have
// given the desktop program, or 0 once the show runs.
EMSCRIPTEN_KEEPALIVE int lumivarre_show(const char* lines) {
    WebShow& s = show();
    if (s.running) return kExitFailure;
    LaunchOptions options;
    if (!parseLines(lines, RunMode::Show, options)) return kExitBadCommandLine;
    try {
        const ShowConfig config = showConfig(options, kArchive);
        startShow(config);
        s.state = MainLoopState{};
        s.state.sound = config.settings.sound;
    } catch (...) {
        logShowFailure();
        shutDownShow();
        return kExitFailure;
    }
    s.frames = 0;
    s.io = MainLoopIo::platform();
    const auto present = s.io.swapBuffers;
    s.io.swapBuffers = [present] {
        present();
        ++show().frames;
    };
    s.running = true;
    emscripten_set_main_loop(browserFrame, 0, 0);
    return kExitDone;
}

// Draws the moments of --screenshot into --output, as the desktop program
// does, and returns its exit code.
EMSCRIPTEN_KEEPALIVE int lumivarre_screenshot(const char* lines) {
    if (show().running) return kExitFailure;
    LaunchOptions options;
    if (!parseLines(lines, RunMode::Screenshot, options)) return kExitBadCommandLine;
    return runScreenshot(options, kArchive);
}

// The music position of the running show in ms, or -1 when none runs.
EMSCRIPTEN_KEEPALIVE double lumivarre_position() { return show().running ? orbGetModulePosition() : -1; }

EMSCRIPTEN_KEEPALIVE double lumivarre_frames() { return static_cast<double>(show().frames); }

}  // extern "C"

// The page calls in when it has the archive; main only lets it know the
// module is ready.
int main() {
    EM_ASM({ if (Module.lumivarreReady) Module.lumivarreReady(); });
    return 0;
}
