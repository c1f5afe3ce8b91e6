// The program's error line.
#include "app/console.h"

#include <cstdio>

void printError(const std::string& message) { std::fprintf(stderr, "lumivarre: %s\n", message.c_str()); }
