// Stand-in until the GTK dialog lands: confirms the show with the dialog's
// defaults, so a start without arguments behaves like --no-dialog.
#include "app/setup_dialog.h"

#include "app/show_settings.h"

bool runSetupDialog() {
    ShowSettings::values.width = 1024;
    ShowSettings::values.height = 768;
    ShowSettings::values.fsaaSamples = 2;
    ShowSettings::values.fullscreen = true;
    ShowSettings::values.sound = true;
    ShowSettings::values.alwaysOnTop = true;
    ShowSettings::values.secondWindowFlag = true;
    ShowSettings::values.showConfirmed = true;
    return ShowSettings::values.showConfirmed;
}

std::string programIconPng() { return std::string(); }
