// The setup dialog's behaviour without a window: what each user action leaves
// in ShowSettings, and the enabled state of "Always on top".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialog/dialog_logic.h"
#include "app/dialog/show_settings.h"

namespace {

// A dialog just opened on freshly reset settings, as the process entry runs it.
class DialogLogicTest : public ::testing::Test {
protected:
    // Opens the dialog fresh before each test: lists filled, default entries selected and boxes
    // checked.
    void SetUp() override { dialog.init(); }

    // A real check box changes its state before notifying, so the flip comes first and then the
    // Clicked notification.
    void toggle(int checkBox) {
        dialog.setChecked(checkBox, !dialog.checked(checkBox));
        dialog.command(checkBox, DialogNotification::Clicked);
    }
    // Same order for lists: the selection is set first, then SelectionChange is sent.
    void choose(int list, int index) {
        dialog.setSelected(list, index);
        dialog.command(list, DialogNotification::SelectionChange);
    }
    void press(int button) { dialog.command(button, DialogNotification::Clicked); }

    // Declared before dialog, so the values are reset before the fixture's dialog is built and
    // SetUp calls init.
    ShowSettings settings;  // resets the process-wide values
    DialogLogic dialog;
    const ShowSettingsValues& v = ShowSettings::values;
};

TEST_F(DialogLogicTest, ShowUntouchedGivesTheDefaults) {
    press(kDialogShow);
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(v.width, 1024);
    EXPECT_EQ(v.height, 768);
    EXPECT_EQ(v.bitsPerPixel, 32);
    EXPECT_EQ(v.aspectRatio, 0);
    EXPECT_EQ(v.fsaaSamples, 2);
    EXPECT_TRUE(v.fullscreen);
    EXPECT_TRUE(v.sound);
    EXPECT_TRUE(v.alwaysOnTop);
    EXPECT_TRUE(v.secondWindowFlag);
    EXPECT_TRUE(v.showConfirmed);
}

TEST_F(DialogLogicTest, OpensWithListsWrittenAndBoxesCheckedButNotYetRead) {
    EXPECT_EQ(DialogLogic::entries(kDialogResolutionList),
              (std::vector<std::string>{"1280x1024", "1024x768", "800x600", "640x480"}));
    EXPECT_EQ(DialogLogic::entries(kDialogAspectList), (std::vector<std::string>{"4:3", "16:10", "16:9"}));
    EXPECT_EQ(DialogLogic::entries(kDialogFsaaList), (std::vector<std::string>{"0", "2", "4", "6"}));
    // Indices 1, 0 and 1 are 1024x768, 4:3 and "2", matching the defaults the Show test expects.
    EXPECT_EQ(dialog.selected(kDialogResolutionList), 1);
    EXPECT_EQ(dialog.selected(kDialogAspectList), 0);
    EXPECT_EQ(dialog.selected(kDialogFsaaList), 1);
    for (int box : {kDialogFullscreen, kDialogSound, kDialogAlwaysOnTop}) EXPECT_TRUE(dialog.checked(box)) << box;
    EXPECT_FALSE(dialog.enabled(kDialogAlwaysOnTop)) << "checked but disabled while Fullscreen is checked";

    // The lists' defaults are in ShowSettings from the start; check marks only on "Show".
    EXPECT_EQ(v.width, 1024);
    EXPECT_EQ(v.height, 768);
    EXPECT_FALSE(v.fullscreen);
    EXPECT_FALSE(v.sound);
    EXPECT_FALSE(v.alwaysOnTop);
    EXPECT_FALSE(v.showConfirmed);
    EXPECT_FALSE(dialog.ended());
}

TEST_F(DialogLogicTest, ListChangesWriteSettingsAtOnce) {
    struct Case {
        int list;
        int index;
        int width, height, aspect, fsaa;  // expected after the change
    };
    const Case cases[] = {
        {kDialogResolutionList, 0, 1280, 1024, 0, 2},
        {kDialogResolutionList, 2, 800, 600, 0, 2},
        {kDialogResolutionList, 3, 640, 480, 0, 2},
        {kDialogAspectList, 1, 1024, 768, 1, 2},
        {kDialogAspectList, 2, 1024, 768, 2, 2},
        {kDialogFsaaList, 3, 1024, 768, 0, 6},  // the number shown, not the index
        {kDialogFsaaList, 0, 1024, 768, 0, 0},
        {kDialogFsaaList, 2, 1024, 768, 0, 4},
        // Nothing selected, or an index past the entries, changes nothing.
        {kDialogResolutionList, 4, 1024, 768, 0, 2},
        {kDialogResolutionList, -1, 1024, 768, 0, 2},
        {kDialogAspectList, -1, 1024, 768, 0, 2},
        {kDialogAspectList, 3, 1024, 768, 0, 2},
        {kDialogFsaaList, 4, 1024, 768, 0, 2},
    };
    // Each case resets the values and re-inits the same dialog, so no case sees another's changes.
    for (const Case& c : cases) {
        SCOPED_TRACE("list " + std::to_string(c.list) + " index " + std::to_string(c.index));
        ShowSettings reset;
        dialog.init();
        // Out-of-range or negative indices leave this at 16; only a real resolution change writes
        // 32.
        ShowSettings::values.bitsPerPixel = 16;  // a resolution change restores 32
        choose(c.list, c.index);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.aspectRatio, c.aspect);
        EXPECT_EQ(v.fsaaSamples, c.fsaa);
        // Only indices 0 to 3 of the resolution list count. For example, 4 and -1 leave 16.
        const bool resolutionChanged = c.list == kDialogResolutionList && c.index >= 0 && c.index < 4;
        EXPECT_EQ(v.bitsPerPixel, resolutionChanged ? 32 : 16);
        press(kDialogShow);
        EXPECT_EQ(v.fsaaSamples, c.fsaa) << "Show passes the chosen samples on";
        EXPECT_TRUE(v.showConfirmed);
    }
}

TEST_F(DialogLogicTest, ListNotificationsOtherThanSelectionChangeAreIgnored) {
    // The selection alone is only pending. An Other notification leaves the samples at 2, and
    // SelectionChange then writes 6.
    dialog.setSelected(kDialogFsaaList, 3);
    dialog.command(kDialogFsaaList, DialogNotification::Other);
    EXPECT_EQ(v.fsaaSamples, 2);
    dialog.command(kDialogFsaaList, DialogNotification::SelectionChange);
    EXPECT_EQ(v.fsaaSamples, 6);
}

TEST_F(DialogLogicTest, FullscreenDecidesWhetherAlwaysOnTopIsEnabled) {
    toggle(kDialogFullscreen);
    EXPECT_TRUE(dialog.enabled(kDialogAlwaysOnTop)) << "enabled as soon as Fullscreen is unchecked";
    EXPECT_TRUE(dialog.checked(kDialogAlwaysOnTop));
    toggle(kDialogFullscreen);
    EXPECT_FALSE(dialog.enabled(kDialogAlwaysOnTop));
    EXPECT_TRUE(dialog.checked(kDialogAlwaysOnTop)) << "disabling keeps the check mark";

    // Re-evaluated on every command, whichever control sent it.
    dialog.setChecked(kDialogFullscreen, false);
    EXPECT_FALSE(dialog.enabled(kDialogAlwaysOnTop));
    choose(kDialogAspectList, 2);
    EXPECT_TRUE(dialog.enabled(kDialogAlwaysOnTop));
}

TEST_F(DialogLogicTest, ShowReadsOnlyTheCheckMarks) {
    struct Case {
        bool fullscreen, sound, alwaysOnTop;
    };
    const Case cases[] = {
        {false, true, true}, {true, false, true}, {true, true, false}, {false, false, false},
    };
    for (const Case& c : cases) {
        ShowSettings reset;
        dialog.init();
        if (!c.fullscreen) toggle(kDialogFullscreen);
        if (!c.sound) toggle(kDialogSound);
        // In the {true, true, false} case the box is unchecked while it is disabled, and Show
        // still reads its check mark.
        if (!c.alwaysOnTop) toggle(kDialogAlwaysOnTop);
        EXPECT_FALSE(v.fullscreen || v.sound || v.alwaysOnTop) << "boxes are read only on Show";
        press(kDialogShow);
        EXPECT_EQ(v.fullscreen, c.fullscreen);
        EXPECT_EQ(v.sound, c.sound);
        EXPECT_EQ(v.alwaysOnTop, c.alwaysOnTop);
        EXPECT_EQ(v.secondWindowFlag, c.alwaysOnTop) << "follows the same box";
        EXPECT_TRUE(v.showConfirmed);
    }
}

TEST_F(DialogLogicTest, NoShowAndCloseLeaveTheShowUnconfirmed) {
    // The list choice is already written (1280x1024), but declining never copies the check marks.
    choose(kDialogResolutionList, 0);
    press(kDialogNoShow);
    EXPECT_TRUE(dialog.ended());
    EXPECT_FALSE(v.showConfirmed);
    EXPECT_FALSE(v.fullscreen) << "check marks are not read when declining";

    ShowSettings reset;
    dialog.init();
    dialog.close();
    EXPECT_TRUE(dialog.ended());
    EXPECT_FALSE(v.showConfirmed);

    // An ended dialog takes no further commands.
    press(kDialogShow);
    EXPECT_FALSE(v.showConfirmed);
}

// The forward order is Show, No Show, the three lists, Fullscreen, Sound, Always on top, then back
// to Show. Disabled controls are skipped, and 0 starts at the first.
TEST_F(DialogLogicTest, TabWalksTheDialogOrderSkippingDisabledControls) {
    EXPECT_EQ(dialog.nextTabStop(kDialogShow, true), kDialogNoShow);
    EXPECT_EQ(dialog.nextTabStop(kDialogNoShow, true), kDialogResolutionList);
    EXPECT_EQ(dialog.nextTabStop(kDialogFsaaList, true), kDialogFullscreen);
    EXPECT_EQ(dialog.nextTabStop(kDialogSound, true), kDialogShow) << "disabled Always on top is skipped";
    EXPECT_EQ(dialog.nextTabStop(kDialogShow, false), kDialogSound);
    EXPECT_EQ(dialog.nextTabStop(0, true), kDialogShow) << "from outside the order: the first";
    toggle(kDialogFullscreen);
    EXPECT_EQ(dialog.nextTabStop(kDialogSound, true), kDialogAlwaysOnTop);
    EXPECT_EQ(dialog.nextTabStop(kDialogAlwaysOnTop, true), kDialogShow);
    EXPECT_EQ(dialog.nextTabStop(kDialogShow, false), kDialogAlwaysOnTop);
}

// The result is left plus half the screen width minus half the dialog width, each half truncated,
// clamped at left and top. 512 - 172 = 340, not (1024 - 345) / 2 = 339. A 300x200 screen gives 150
// - 172 = -22, clamped to 0.
TEST(DialogPlacement, CentresWithTruncatedHalvesAndStaysOnScreen) {
    struct Case {
        int left, top, width, height, dialogWidth, dialogHeight, x, y;
    };
    const Case cases[] = {
        {0, 0, 1024, 768, 345, 257, 340, 256},   // 512 - 172, 384 - 128
        {0, 0, 1921, 1081, 351, 281, 785, 400},  // 960 - 175, 540 - 140
        {1920, 0, 1280, 1024, 345, 257, 2388, 384},
        {0, 0, 300, 200, 345, 257, 0, 0},  // screen smaller than the dialog
    };
    for (const Case& c : cases) {
        const DialogPoint at =
            DialogLogic::centredPosition(c.left, c.top, c.width, c.height, c.dialogWidth, c.dialogHeight);
        EXPECT_EQ(at.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(at.y, c.y) << c.width << "x" << c.height;
    }
}

}  // namespace
