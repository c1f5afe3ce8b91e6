// The program's whole run: command line, then the live show or a headless mode.
#pragma once

// Returns the process exit code.
int lumivarreMain(int argc, char** argv);
