// The program's error line, and whether stderr is a terminal.
#include "app/console.h"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

void printError(const std::string& message) { std::fprintf(stderr, "lumivarre: %s\n", message.c_str()); }

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}
