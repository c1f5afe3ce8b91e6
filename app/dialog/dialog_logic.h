// The setup dialog's behaviour, free of any toolkit: it keeps the state of the
// dialog's controls (check marks, list selections, enabled states), takes the
// init, command and close events the view forwards, and writes ShowSettings.
// The GTK view (app/dialog/dialog_gtk.cpp) only forwards events and mirrors
// this state.
#pragma once

#include <array>
#include <string>
#include <vector>

// Control ids of dialog 101; the widgets of the UI description carry them as ids.
enum DialogControlId : int {
    kDialogShow = 1,          // push button, the default button
    kDialogNoShow = 2,        // push button, also what Escape presses
    kDialogBanner = 103,      // static picture of bitmap 103
    kDialogFullscreen = 1005, // check box
    kDialogSound = 1006,      // check box
    kDialogAlwaysOnTop = 1007,// check box, enabled only while Fullscreen is unchecked
    kDialogAspectList = 1022,
    kDialogResolutionList = 1023,
    kDialogFsaaList = 1024,
};

constexpr int kDialogTemplateId = 101;
constexpr int kDialogIconId = 113;

// The caption, with its trailing blank.
constexpr const char* kDialogCaption = "Lumivarre by Velmora + Quillfen ";

// Keyboard order of the controls (template order).
constexpr std::array<int, 8> kDialogTabOrder = {
    kDialogShow,       kDialogNoShow, kDialogResolutionList, kDialogAspectList,
    kDialogFsaaList,   kDialogFullscreen, kDialogSound,      kDialogAlwaysOnTop,
};

enum class DialogNotification {
    Clicked,          // a button was pressed or a check box toggled
    SelectionChange,  // a list's selection changed
    Other,            // any other notification of a control (ignored by the lists)
};

struct DialogPoint {
    int x;
    int y;
};

class DialogLogic {
public:
    DialogLogic() = default;

    // Fills the lists, selects their defaults and writes them to ShowSettings,
    // checks the three boxes and disables "Always on top".
    void init();

    // A control reported `notification`. The view has already written the
    // control's new state (setChecked / setSelected) before forwarding it.
    void command(int controlId, DialogNotification notification);

    // The title bar's close button (and "No Show", which closes the dialog).
    void close();

    // The user's own changes to the controls, forwarded by the view.
    void setChecked(int checkBoxId, bool checked);
    void setSelected(int listId, int index);

    bool checked(int checkBoxId) const;
    bool enabled(int controlId) const;
    int selected(int listId) const;  // -1 when nothing is selected
    static const std::vector<std::string>& entries(int listId);

    // The control that Tab (forward) or Shift+Tab moves the keyboard focus to
    // from `controlId`, skipping disabled ones and wrapping around; from a
    // control outside the order, the first (or last) enabled one.
    int nextTabStop(int controlId, bool forward) const;

    // True once the dialog has ended; the choice travels only through ShowSettings.
    bool ended() const { return ended_; }

    // Top-left corner that centres a dialog of the given size on the desktop
    // rectangle, halves truncated as integers. Never left of or above the
    // desktop, so the caption stays within reach on a screen smaller than the dialog.
    static DialogPoint centredPosition(int desktopLeft, int desktopTop, int desktopWidth,
                                       int desktopHeight, int dialogWidth, int dialogHeight);

private:
    static int checkBoxSlot(int checkBoxId);  // -1 for ids that are no check box
    static int listSlot(int listId);          // -1 for ids that are no list
    void updateEnabledStates();

    std::array<bool, 3> checked_{};  // Fullscreen, Sound, Always on top
    std::array<int, 3> selected_{-1, -1, -1};  // resolution, aspect ratio, FSAA
    bool alwaysOnTopEnabled_ = true;
    bool ended_ = false;
};
