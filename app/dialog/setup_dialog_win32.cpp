// The setup dialog on Windows: dialog 101 from the program's own resources
// (resources/windows/lumivarre.rc), a native modal dialog whose procedure
// forwards the user's actions to DialogLogic and mirrors its check marks,
// selections and enabled states, as the GTK view does on Linux. Escape
// presses "No Show" (IDCANCEL is its id). Depends on user32 and comctl32.
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "app/dialog/dialog_gtk.h"
#include "app/dialog/dialog_logic.h"
#include "app/dialog/setup_dialog.h"
#include "platform/platform_wide_text.h"

// PNG bytes and their size, embedded at build time; programIconPng copies them.
extern const unsigned char kProgramIconPng[];
extern const std::size_t kProgramIconPngSize;

namespace {

// Must run straight after the failing call, before anything else resets the thread's last error.
// If the system has no text for the code, it falls back to "error N".
std::string lastErrorText() {
    const DWORD code = ::GetLastError();
    char text[256] = {};
    if (!::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                          sizeof text, nullptr))
        std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(code));
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The ids the procedure routes to setChecked or setSelected. mirror and the list filling iterate
// over them.
constexpr int kCheckBoxes[] = {kDialogFullscreen, kDialogSound, kDialogAlwaysOnTop};
constexpr int kLists[] = {kDialogResolutionList, kDialogAspectList, kDialogFsaaList};

// Handed to the dialog through DialogBoxParamW; it lives on runSetupDialog's stack for the whole
// modal loop.
struct Win32Dialog {
    DialogLogic logic;
    const PlatformRect* area = nullptr;  // the monitor to centre on; null: the desktop
};

bool isCheckBox(int id) {
    for (int c : kCheckBoxes)
        if (c == id) return true;
    return false;
}

bool isList(int id) {
    for (int l : kLists)
        if (l == id) return true;
    return false;
}

// The controls show what the logic holds.
void mirror(HWND dialog, const DialogLogic& logic) {
    // Re-applied after every event, so unchecking Fullscreen enables "Always on top" at once.
    for (int id : kCheckBoxes) {
        ::CheckDlgButton(dialog, id, logic.checked(id) ? BST_CHECKED : BST_UNCHECKED);
        ::EnableWindow(::GetDlgItem(dialog, id), logic.enabled(id));
    }
    // A selection of -1 turns into the all-ones WPARAM, which CB_SETCURSEL takes as clearing the
    // selection.
    for (int id : kLists) ::SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(logic.selected(id)), 0);
}

// With no area, the whole desktop window is used; if its rectangle cannot be read, the dialog
// keeps its template position. SWP_NOSIZE keeps the size, so the 0, 0 size arguments are ignored,
// and HWND_TOPMOST keeps the dialog above other windows.
void place(HWND dialog, const PlatformRect* area) {
    RECT desktop{}, own{};
    if (area) {
        desktop = {area->x, area->y, area->x + area->width, area->y + area->height};
    } else {
        const HWND whole = ::GetDesktopWindow();
        if (!whole || !::GetWindowRect(whole, &desktop)) return;
    }
    ::GetWindowRect(dialog, &own);
    const DialogPoint at = DialogLogic::centredPosition(desktop.left, desktop.top, desktop.right - desktop.left,
                                                        desktop.bottom - desktop.top, own.right - own.left,
                                                        own.bottom - own.top);
    ::SetWindowPos(dialog, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // DWLP_USER is still zero for messages before WM_INITDIALOG, which is why later cases check
    // self for null.
    auto* self = reinterpret_cast<Win32Dialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            // lParam here is the last argument of DialogBoxParamW, that is, the Win32Dialog.
            self = reinterpret_cast<Win32Dialog*>(lParam);
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            // The logic is set up first, the lists are filled next, and mirroring comes last,
            // because CB_SETCURSEL can only select an entry that is already in the list.
            self->logic.init();
            for (int id : kLists)
                for (const std::string& entry : DialogLogic::entries(id))
                    ::SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(widen(entry).c_str()));
            // Placed before the window is shown, so it does not appear first at the template
            // position.
            place(dialog, self->area);
            mirror(dialog, self->logic);
            ::ShowWindow(dialog, SW_SHOW);
            ::SetActiveWindow(dialog);
            ::SetForegroundWindow(dialog);
            ::SetFocus(::GetDlgItem(dialog, kDialogShow));
            // Resource 113 of the program; without it, the dialog keeps the default icon.
            const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialogIconId));
            if (icon) ::SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            // Returning FALSE stops the dialog manager from moving the focus away from Show.
            return FALSE;  // the focus is set
        }
        case WM_COMMAND: {
            if (!self) return FALSE;
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (isCheckBox(id)) {
                // The new mark is read from the control and stored before command, which expects
                // the state to be written already.
                if (code == BN_CLICKED) self->logic.setChecked(id, ::IsDlgButtonChecked(dialog, id) == BST_CHECKED);
                self->logic.command(id, code == BN_CLICKED ? DialogNotification::Clicked : DialogNotification::Other);
            } else if (isList(id)) {
                if (code == CBN_SELCHANGE) {
                    const LRESULT at = ::SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
                    // CB_ERR, meaning nothing is selected, becomes -1.
                    self->logic.setSelected(id, at == CB_ERR ? -1 : static_cast<int>(at));
                }
                self->logic.command(id, code == CBN_SELCHANGE ? DialogNotification::SelectionChange
                                                              : DialogNotification::Other);
            } else if (id == kDialogShow || id == kDialogNoShow) {
                // IDOK and IDCANCEL are 1 and 2, the same as these ids, so Enter and Escape arrive
                // here too.
                self->logic.command(id, DialogNotification::Clicked);
            } else {
                // Ids outside the dialog's controls get the default handling.
                return FALSE;
            }
            mirror(dialog, self->logic);
            // Ends the modal loop once Show or No Show has ended the logic; the choice travels
            // through ShowSettings, not through the result code.
            if (self->logic.ended()) ::EndDialog(dialog, 0);
            return FALSE;
        }
        // The title bar's close button ends the dialog without changing showConfirmed.
        case WM_CLOSE:
            if (self) self->logic.close();
            ::EndDialog(dialog, 0);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

bool runSetupDialog(int display) {
    // Registers the common control classes before the dialog template creates its controls.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    Win32Dialog dialog;
    PlatformRect area;
    // Display 0, or bounds that cannot be read, leave area null, so the dialog centres on the
    // whole desktop.
    if (display > 0 && platformDisplayBounds(display, area)) dialog.area = &area;
    const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialogTemplateId),
                                             nullptr, dialogProc, reinterpret_cast<LPARAM>(&dialog));
    // -1 means the dialog could not be created; the error is reported and the flag is returned
    // unchanged.
    if (result == -1) std::fprintf(stderr, kDialogMessageCannotBuild, lastErrorText().c_str());
    return ShowSettings::values.showConfirmed;
}

// Copies the embedded bytes, including any zero bytes, by their explicit size.
std::string programIconPng() { return std::string(reinterpret_cast<const char*>(kProgramIconPng), kProgramIconPngSize); }
