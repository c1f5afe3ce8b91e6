// What the program says on stderr when it stops short: one line, named after
// the program. Every mode reports its errors through here.
#pragma once

#include <string>

// "lumivarre: <message>" and a line break, on stderr.
void printError(const std::string& message);

// Whether stderr goes to a terminal (a console window on Windows), where a
// progress bar may redraw its line.
bool stderrIsTerminal();
