// The setup dialog: asks for resolution, aspect ratio, antialiasing, full
// screen, sound and always-on-top before the show, writing ShowSettings.
#pragma once

#include <string>

#include "app/dialog/show_settings.h"
#include "platform/platform.h"

// Runs the dialog modally, centred on display `display` (SDL's numbering: 0 is
// the primary), and returns the show-confirmed flag of ShowSettings. When no
// dialog can be shown (no display, or its module missing beside the
// program), says so on stderr and returns the flag unchanged.
bool runSetupDialog(int display = 0);

// PNG bytes of the program icon (32x32), also the show window's icon; empty
// when the program carries none.
std::string programIconPng();

// The dialog module's one entry point (app/dialog/dialog_module.cpp): runs the
// dialog in `area` (desktop pixels; null: the primary monitor) with the
// settings given and leaves the dialog's choices there.
extern "C" {
typedef bool (*DialogModuleRun)(const PlatformRect* area, ShowSettingsValues* settings);
}
constexpr const char* kDialogModuleEntry = "lumivarreRunSetupDialog";
