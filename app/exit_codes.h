// The process's exit codes, one list for every mode (the README's table says
// when each is given). No dependencies.
#pragma once

constexpr int kExitDone = 0;            // the show ended or was declined; a headless run did all it was asked
constexpr int kExitFailure = 1;         // an error, named on stderr
constexpr int kExitBadCommandLine = 2;  // a bad command line, or a --display the desktop lacks
constexpr int kExitInterrupted = 130;   // SIGINT or SIGTERM stopped a headless run or closed an error box
// A driver refusal: the render chain ends the process with -1, which the
// system gives the parent as 255.
constexpr int kExitDriverRefusal = 255;
