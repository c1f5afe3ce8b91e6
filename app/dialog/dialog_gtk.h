// The setup dialog on GTK 3. The view loads dialog 101 from the dialog's
// resources (resources/dialog.ui), forwards the user's actions to DialogLogic
// and mirrors its check marks, selections and enabled states. The runner shows
// it modally; the program reaches it through the dialog module
// (runSetupDialog, app/dialog/setup_dialog.h).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkBuilder GtkBuilder;
typedef struct _GtkCssProvider GtkCssProvider;
typedef struct _GMainLoop GMainLoop;
class DialogLogic;

// ---------------------------------------------------------------------------
// >>messages: what the runner writes to stderr
// ---------------------------------------------------------------------------

constexpr const char* kDialogMessageNoDisplay =
    "lumivarre: no display for the setup dialog. Without a display, render the show "
    "headless with --render FILE or --screenshot MS --output FILE.png; to skip the "
    "dialog, start it with --no-dialog.\n";
// %s: what went wrong.
constexpr const char* kDialogMessageCannotBuild = "lumivarre: the setup dialog cannot be built: %s\n";

// Resource paths inside the program.
constexpr const char* kDialogResourceUi = "/lumivarre/dialog.ui";
constexpr const char* kDialogResourceCss = "/lumivarre/dialog.css";
constexpr const char* kDialogResourceBanner = "/lumivarre/banner103.png";
constexpr const char* kDialogResourceIcon32 = "/lumivarre/icon113_32.png";
constexpr const char* kDialogResourceIcon16 = "/lumivarre/icon113_16.png";

// Connects GTK to the display once per process (later calls give the first
// answer); false when there is none. Keeps the C locale: the rest of the
// program formats and parses numbers with a decimal point.
bool dialogOpenDisplay();

// Shows the dialog modally in this process, centred on the monitor that holds
// the centre of `area` (null: the primary monitor), and returns the
// show-confirmed flag of ShowSettings; without a display, or when the dialog
// cannot be built, says so on stderr and returns the flag unchanged.
bool runSetupDialogHere(const PlatformRect* area = nullptr);

class DialogView {
public:
    // Builds the dialog for `logic` and runs the logic's init, mirroring its
    // state into the widgets. Needs dialogOpenDisplay(). Returns null and sets
    // `error` when the dialog description or its artwork is unusable; the logic
    // and ShowSettings are then untouched.
    static std::unique_ptr<DialogView> create(DialogLogic& logic, std::string* error);
    ~DialogView();
    DialogView(const DialogView&) = delete;
    DialogView& operator=(const DialogView&) = delete;

    // Centres the dialog on the monitor that holds the centre of `area`
    // (desktop pixels; null: the primary monitor), keeps it above other
    // windows, shows it and gives "Show" the keyboard focus.
    void show(const PlatformRect* area = nullptr);
    // Returns once the logic has ended the dialog; the window is gone then.
    void runModal();

    GtkWidget* window() const { return window_; }
    GtkWidget* control(int controlId) const;  // null for ids the dialog lacks

private:
    DialogView(DialogLogic& logic, GtkBuilder* builder, GtkWidget* window);
    void connectSignals();
    void mirror();
    void afterEvent();
    void destroyWindow();

    static void onClicked(GtkWidget* button, void* self);
    static void onToggled(GtkWidget* checkBox, void* self);
    static void onChanged(GtkWidget* list, void* self);
    static int onDelete(GtkWidget* window, void* event, void* self);
    static int onKeyPress(GtkWidget* window, void* event, void* self);
    static void onDestroy(GtkWidget* window, void* self);

    DialogLogic& logic_;
    GtkBuilder* builder_;
    GtkWidget* window_;
    GtkCssProvider* css_ = nullptr;
    GMainLoop* loop_ = nullptr;
    bool mirroring_ = false;  // our own widget updates are not user events
};
