// The setup dialog: asks for resolution, aspect ratio, antialiasing, full
// screen, sound and always-on-top before the show, writing ShowSettings.
#pragma once

#include <string>

// Runs the dialog modally, centred on display `display` (SDL's numbering: 0 is
// the primary), and returns the show-confirmed flag of ShowSettings. When no
// dialog can be shown (no display), returns the flag unchanged.
bool runSetupDialog(int display = 0);

// PNG bytes of the program icon (32x32), also the show window's icon; empty
// when the program carries none.
std::string programIconPng();
