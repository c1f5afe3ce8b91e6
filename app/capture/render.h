// `--render`: the show's frames on the grid of --fps into a video or a folder
// of PNG frames, the whole range or one piece of it (--segment), or in pieces
// side by side (--jobs). A mode on the headless run (app/capture/headless_run.h).
#pragma once

#include <string>

#include "app/command_line.h"

int runRender(const LaunchOptions& options, const std::string& archive);

// --check: the options a headless run was given, checked as far as they
// alone decide (not the files or programs of this machine, since job runners
// run it elsewhere), and one line on stdout saying what the run would do.
int runCheck(const LaunchOptions& options);
