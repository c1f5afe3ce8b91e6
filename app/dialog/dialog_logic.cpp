// The setup dialog's behaviour: list changes write ShowSettings at once, the
// check boxes are read only when the show is confirmed.
#include "app/dialog/dialog_logic.h"

#include <cstdlib>

#include "app/dialog/show_settings.h"

namespace {

// The pixel size that one entry of the resolution list stands for.
struct Resolution {
    int width;
    int height;
};

// Entries in list order; the resolution list's index picks from kResolutions.
const std::vector<std::string> kResolutionEntries = {"1280x1024", "1024x768", "800x600", "640x480"};
// Must stay parallel to kResolutionEntries: validIndex checks an index against the entries' size,
// and writeResolution then uses that same index here, so both lists need the same length and
// order.
constexpr Resolution kResolutions[] = {{1280, 1024}, {1024, 768}, {800, 600}, {640, 480}};
const std::vector<std::string> kAspectEntries = {"4:3", "16:10", "16:9"};
const std::vector<std::string> kFsaaEntries = {"0", "2", "4", "6"};
// Returned for an unknown slot, so that entriesOfSlot can always hand out a reference; validIndex
// fails for every index against it.
const std::vector<std::string> kNoEntries;

// List slots index selected_; they must stay within 0..2 to fit its three elements.
constexpr int kResolutionSlot = 0;
constexpr int kAspectSlot = 1;
constexpr int kFsaaSlot = 2;

// Check box slots index checked_, which also has three elements.
constexpr int kFullscreenSlot = 0;
constexpr int kSoundSlot = 1;
constexpr int kAlwaysOnTopSlot = 2;

// These defaults are positions in the lists, not the values they show.
constexpr int kDefaultResolution = 1;  // "1024x768"
constexpr int kDefaultAspect = 0;      // "4:3"
constexpr int kDefaultFsaa = 1;        // "2"

// A slot of -1, which listSlot gives for an id that is not a list, falls to the default case and
// yields the empty list.
const std::vector<std::string>& entriesOfSlot(int slot) {
    switch (slot) {
        case kResolutionSlot: return kResolutionEntries;
        case kAspectSlot: return kAspectEntries;
        case kFsaaSlot: return kFsaaEntries;
        default: return kNoEntries;
    }
}

// For example, the FSAA list has 4 entries, so 0..3 pass while 4 and -1 fail; on the empty list
// every index fails.
bool validIndex(int slot, int index) {
    return index >= 0 && index < static_cast<int>(entriesOfSlot(slot).size());
}

// Index 2 gives 800x600. Every valid index also sets 32 bits per pixel; an invalid one leaves all
// three fields as they were.
void writeResolution(int index) {
    if (!validIndex(kResolutionSlot, index)) return;
    ShowSettings::values.width = kResolutions[index].width;
    ShowSettings::values.height = kResolutions[index].height;
    ShowSettings::values.bitsPerPixel = 32;
}

// An index outside the list (nothing selected) would otherwise become an
// aspect ratio the engine does not know; it changes nothing instead.
void writeAspect(int index) {
    if (!validIndex(kAspectSlot, index)) return;
    ShowSettings::values.aspectRatio = index;
}

// The sample count is the number the entry shows, not its index.
void writeFsaa(int index) {
    if (!validIndex(kFsaaSlot, index)) return;
    // Index 2 shows "4", so 4 samples are written rather than 2.
    ShowSettings::values.fsaaSamples = std::atoi(kFsaaEntries[index].c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// >>events
// ---------------------------------------------------------------------------

void DialogLogic::init() {
    // Cleared so that init can start the same logic object over.
    ended_ = false;

    // Each default is stored as the selection and also written to ShowSettings at once, so the
    // settings hold the defaults even when the user never touches a list.
    selected_[kAspectSlot] = kDefaultAspect;
    writeAspect(kDefaultAspect);
    selected_[kResolutionSlot] = kDefaultResolution;
    writeResolution(kDefaultResolution);
    selected_[kFsaaSlot] = kDefaultFsaa;
    writeFsaa(kDefaultFsaa);

    // With Fullscreen checked, the following update leaves "Always on top" disabled.
    checked_[kSoundSlot] = true;
    checked_[kAlwaysOnTopSlot] = true;
    checked_[kFullscreenSlot] = true;
    updateEnabledStates();
}

void DialogLogic::command(int controlId, DialogNotification notification) {
    // After Show or a close, any further event is ignored, so a late notification cannot rewrite
    // ShowSettings.
    if (ended_) return;
    // The view has already stored the new check mark, so a Fullscreen toggle is reflected in the
    // enabled states before the view mirrors them.
    updateEnabledStates();

    switch (controlId) {
        case kDialogShow: {
            // Only a check mark sets a field; an unchecked box leaves the reset
            // value. A disabled "Always on top" still counts by its mark.
            ShowSettingsValues& v = ShowSettings::values;
            if (checked_[kFullscreenSlot]) v.fullscreen = true;
            if (checked_[kSoundSlot]) v.sound = true;
            if (checked_[kAlwaysOnTopSlot]) {
                v.alwaysOnTop = true;
                v.secondWindowFlag = true;
            }
            // The view polls ended() after each event and closes the window once it is true.
            v.showConfirmed = true;
            ended_ = true;
            break;
        }
        case kDialogNoShow:
            // No Show clears the flag explicitly, unlike a close from the title bar, which leaves
            // it as it was.
            ShowSettings::values.showConfirmed = false;
            close();
            break;
        case kDialogAspectList:
            // Other notifications change nothing. A selection of -1 (nothing selected) is dropped
            // by the write function, so the setting keeps its last value.
            if (notification == DialogNotification::SelectionChange) writeAspect(selected_[kAspectSlot]);
            break;
        case kDialogResolutionList:
            if (notification == DialogNotification::SelectionChange) writeResolution(selected_[kResolutionSlot]);
            break;
        case kDialogFsaaList:
            if (notification == DialogNotification::SelectionChange) writeFsaa(selected_[kFsaaSlot]);
            break;
        default:
            break;
    }
}

// Only ends the dialog; showConfirmed is left untouched.
void DialogLogic::close() { ended_ = true; }

// ---------------------------------------------------------------------------
// >>controls
// ---------------------------------------------------------------------------

void DialogLogic::setChecked(int checkBoxId, bool checked) {
    const int slot = checkBoxSlot(checkBoxId);
    // Ids that are not check boxes are ignored.
    if (slot >= 0) checked_[slot] = checked;
}

void DialogLogic::setSelected(int listId, int index) {
    const int slot = listSlot(listId);
    // An index outside the list is stored as -1, the same as nothing selected.
    if (slot >= 0) selected_[slot] = validIndex(slot, index) ? index : -1;
}

bool DialogLogic::checked(int checkBoxId) const {
    const int slot = checkBoxSlot(checkBoxId);
    return slot >= 0 && checked_[slot];
}

bool DialogLogic::enabled(int controlId) const {
    // Only "Always on top" can be disabled; every other id, including unknown ones, reports
    // enabled.
    return controlId == kDialogAlwaysOnTop ? alwaysOnTopEnabled_ : true;
}

int DialogLogic::selected(int listId) const {
    const int slot = listSlot(listId);
    return slot >= 0 ? selected_[slot] : -1;
}

// Trace: the order is Show, No Show, resolution, aspect, FSAA, Fullscreen, Sound, Always on top.
// Going forward from Sound (6) while Always on top (7) is disabled skips 7 and wraps to 0, Show.
// Going backward from Show, step 1 gives 7 (disabled), then 6, Sound.
int DialogLogic::nextTabStop(int controlId, bool forward) const {
    const int count = static_cast<int>(kDialogTabOrder.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (kDialogTabOrder[i] == controlId) at = i;
    }
    // For an unknown control, the start is set one before the first element (forward) or one after
    // the last (backward), so that step 1 lands on the first or the last element.
    if (at < 0) at = forward ? count - 1 : 0;
    for (int step = 1; step <= count; ++step) {
        // The second modulo lifts a negative remainder into 0..count-1; C++ % keeps the sign, so
        // at 0 with step 1 gives -1 % 8 = -1, which becomes 7.
        const int i = ((forward ? at + step : at - step) % count + count) % count;
        if (enabled(kDialogTabOrder[i])) return kDialogTabOrder[i];
    }
    // This is reached only when no control in the order is enabled; focus then stays where it is.
    return controlId;
}

const std::vector<std::string>& DialogLogic::entries(int listId) {
    // An id that is not a list maps to slot -1 and so gets the empty list.
    return entriesOfSlot(listSlot(listId));
}

// Example: a desktop at left 1920 that is 1920x1080 wide and a 400x300 dialog give x = 960 - 200 =
// 760 and y = 540 - 150 = 390, so the corner is (2680, 390). A dialog 2000 wide gives x = -40,
// which is clamped to 0, so it sits at the desktop's left edge.
DialogPoint DialogLogic::centredPosition(int desktopLeft, int desktopTop, int desktopWidth,
                                         int desktopHeight, int dialogWidth, int dialogHeight) {
    int x = desktopWidth / 2 - dialogWidth / 2;
    int y = desktopHeight / 2 - dialogHeight / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return {desktopLeft + x, desktopTop + y};
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int DialogLogic::checkBoxSlot(int checkBoxId) {
    // Maps a control id to its index in checked_.
    switch (checkBoxId) {
        case kDialogFullscreen: return kFullscreenSlot;
        case kDialogSound: return kSoundSlot;
        case kDialogAlwaysOnTop: return kAlwaysOnTopSlot;
        default: return -1;
    }
}

// Maps a control id to its index in selected_ and to its list of entries.
int DialogLogic::listSlot(int listId) {
    switch (listId) {
        case kDialogResolutionList: return kResolutionSlot;
        case kDialogAspectList: return kAspectSlot;
        case kDialogFsaaList: return kFsaaSlot;
        default: return -1;
    }
}

// "Always on top" only matters for a window; a full-screen show covers everything.
void DialogLogic::updateEnabledStates() { alwaysOnTopEnabled_ = !checked_[kFullscreenSlot]; }
