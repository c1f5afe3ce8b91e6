// The dialog module's entry point (lumivarre-dialog.so): the one symbol the
// module shows. The module keeps a settings record of its own, which the
// dialog's logic writes; it is filled from the program's before the dialog
// and handed back after it.
#include "app/dialog/dialog_gtk.h"
#include "app/dialog/setup_dialog.h"
#include "app/dialog/show_settings.h"

extern "C" __attribute__((visibility("default"))) bool lumivarreRunSetupDialog(const PlatformRect* area,
                                                                                ShowSettingsValues* settings) {
    ShowSettings::values = *settings;
    const bool confirmed = runSetupDialogHere(area);
    *settings = ShowSettings::values;
    return confirmed;
}
