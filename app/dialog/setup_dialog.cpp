// The setup dialog as the program sees it: a module of its own beside the
// program or in the install's module folder (lumivarre-dialog.so: the GTK
// view of app/dialog/dialog_gtk.cpp and the dialog's logic), loaded only when
// the dialog is shown, so that no other run loads GTK. Also the program icon,
// embedded at build time (resources/resources.cmake). Depends on dlopen.
#include "app/dialog/setup_dialog.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include "app/dialog/dialog_gtk.h"
#include "app/system/files.h"

extern const unsigned char kProgramIconPng[];
extern const std::size_t kProgramIconPngSize;

namespace {

// The module's path: beside the program (a build folder), else in the module
// folder of the install the program belongs to (LUMIVARRE_MODULES_FROM_PROGRAM,
// relative to the program's folder). When neither is there, the path beside
// the program, which the message then names.
std::string modulePath() {
    std::string dir = programDir();
    if (dir.empty()) dir = ".";
    const std::string beside = dir + "/" + LUMIVARRE_DIALOG_MODULE;
    const std::string installed = dir + "/" + LUMIVARRE_MODULES_FROM_PROGRAM + "/" + LUMIVARRE_DIALOG_MODULE;
    return ::access(beside.c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0 ? installed : beside;
}

}  // namespace

bool runSetupDialog(int display) {
    // Once loaded the module stays: GTK cannot be unloaded once it has run.
    static void* module = nullptr;
    if (!module) module = ::dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto run = module ? reinterpret_cast<DialogModuleRun>(::dlsym(module, kDialogModuleEntry)) : nullptr;
    if (!run) {
        std::fprintf(stderr, kDialogMessageCannotBuild, ::dlerror());
        return ShowSettings::values.showConfirmed;
    }
    // The show's window opens on the chosen display; the dialog asks there too.
    PlatformRect area;
    const bool placed = display > 0 && platformDisplayBounds(display, area);
    run(placed ? &area : nullptr, &ShowSettings::values);
    return ShowSettings::values.showConfirmed;
}

std::string programIconPng() { return std::string(reinterpret_cast<const char*>(kProgramIconPng), kProgramIconPngSize); }
