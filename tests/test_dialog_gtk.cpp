// The setup dialog's GTK view and runner on a real X server (a private Xvfb):
// the description's widgets and texts, user actions through the widgets, the
// keyboard, the modal runner, the program icon, and the start without display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/dialog/dialog_gtk.h"
#include "app/dialog/dialog_logic.h"
#include "app/dialog/setup_dialog.h"
#include "app/dialog/show_settings.h"

namespace {

// One Xvfb per test process, started on first use and ended when the process
// ends (GTK keeps its connection to the display until then), however it ends.
pid_t g_xvfb = 0;

// Registered with atexit once the server's pid is known. It ends the server and reaps it, then
// clears g_xvfb so a second call does nothing.
void stopXvfb() {
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
        g_xvfb = 0;
    }
}

// Forks Xvfb with -displayfd pointing at the pipe's write end. Xvfb picks a free display number
// and writes it there, ending with a newline. The function returns an empty string on success and
// sets DISPLAY; on failure it returns a message saying what went wrong.
std::string startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server left behind by a crashed test
        // The child keeps only the write end; the read end belongs to the parent.
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the test process's atexit handlers and
        // destructors, which must not run in the child.
        _exit(127);
    }
    // The parent must drop its copy of the write end. Otherwise the read below would block forever
    // when Xvfb exits without writing, instead of seeing end of file.
    close(fds[1]);
    if (pid < 0) return "fork failed";
    g_xvfb = pid;
    std::atexit(stopXvfb);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Nothing was written: exec failed or the server quit, so the pipe closed before any digit
    // arrived.
    if (number.empty()) return "Xvfb did not start (is it installed?)";
    // Overwrites any inherited DISPLAY, so GTK connects to the private server and not to the
    // user's.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return std::string();
}

// GTK on the private server; fails the test when there is none.
bool openTestDisplay() {
    // A function-local static initialised by a lambda runs once per process. Every later call
    // reuses the stored result: no second server is started, and a failed start fails each test
    // that asks, not only the first.
    static const std::string error = [] {
        setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus on a test server
        std::string startError = startXvfb();
        // GTK is asked to open the display only after Xvfb reported its number; a refusal becomes
        // the error text.
        if (startError.empty() && !dialogOpenDisplay()) startError = "GTK cannot open the Xvfb display";
        return startError;
    }();
    // Records the reason in the test's output; the return value lets callers ASSERT and stop.
    EXPECT_EQ(error, "");
    return error.empty();
}

// Handles only what is already queued and never blocks. It returns as soon as the queue is empty,
// even if a timeout is due shortly.
void pumpEvents() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Runs the main loop until `done` holds or a second has passed (a button
// pressed by key shows itself pressed for a moment before it clicks).
template <typename Done>
void pumpUntil(Done done) {
    // A one-second deadline on the monotonic clock. Each pass does one non-blocking iteration and
    // then sleeps a millisecond, so the loop neither blocks on an empty queue nor spins. It
    // returns quietly on timeout, and the caller checks the condition itself.
    const gint64 end = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) gtk_main_iteration_do(FALSE), g_usleep(1000);
}

// Delivers a key press to `window` as if it came from the server.
void pressKey(GtkWidget* window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event holds its own reference to the GdkWindow, and gdk_event_free drops it, so one
    // reference is taken here.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Looks up a hardware keycode and group for the keyval on the display's keymap, so handlers
    // that read them see values matching the key. Without an entry they stay zero.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(window)),
                                          keyval, &keys, &count) && count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    // Attributes the event to the seat's keyboard device, as an event from the server would be.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                    gtk_widget_get_display(window))));
    // Dispatches the event directly through GTK's normal handling, so key bindings, mnemonics and
    // the focused widget see it.
    gtk_main_do_event(event);
    gdk_event_free(event);
    // Runs anything the handler queued, such as focus changes or redraws, before the caller
    // inspects the window.
    pumpEvents();
}

// Walks from the focused widget up through its parents and returns the first buildable name that
// parses as a positive number. Focus on an inner part of a combo box is therefore reported as the
// combo's id. Non-numeric names give 0 from atoi and are skipped; no focus or no numbered ancestor
// gives 0.
int focusedControl(GtkWidget* window) {
    for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(window)); w; w = gtk_widget_get_parent(w)) {
        const char* id = gtk_buildable_get_name(GTK_BUILDABLE(w));
        if (id && std::atoi(id) > 0) return std::atoi(id);
    }
    return 0;
}

// Scans every toplevel and returns the last one whose title matches, or null. Only the list nodes
// are freed; the windows themselves are not released.
GtkWidget* findToplevel(const char* title) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = windows; l; l = l->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t && std::strcmp(t, title) == 0) found = GTK_WIDGET(l->data);
    }
    g_list_free(windows);
    return found;
}

// In/out record for findChild: the name to look for and the widget found, which stays null when
// nothing matches.
struct FoundChild {
    const char* id;
    GtkWidget* widget;
};

// A GtkCallback for gtk_container_forall, which also visits internal children. It descends
// depth-first and stops descending once something is found. forall cannot be stopped, so sibling
// visits still happen after a match. The container passed to forall is never tested itself.
void findChild(GtkWidget* widget, void* data) {
    auto* found = static_cast<FoundChild*>(data);
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget));
    if (name && std::strcmp(name, found->id) == 0) found->widget = widget;
    if (!found->widget && GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), findChild, data);
}

// A freshly opened dialog on freshly reset settings.
class DialogViewTest : public ::testing::Test {
protected:
    // The order matters: the display first, then the view over the logic, then show. Pumping
    // afterwards lets the window map and take its initial focus before the test body runs. Any
    // ASSERT failure here skips the test body.
    void SetUp() override {
        ASSERT_TRUE(openTestDisplay());
        std::string error;
        view = DialogView::create(logic, &error);
        ASSERT_TRUE(view) << error;
        view->show();
        pumpEvents();
    }

    // Members are built in declaration order, so settings exists before logic. view, created in
    // SetUp and destroyed first, refers to logic.
    ShowSettings settings;
    DialogLogic logic;
    std::unique_ptr<DialogView> view;
    // A reference to the static values, so each read sees the live state rather than a copy.
    const ShowSettingsValues& v = ShowSettings::values;
};

TEST_F(DialogViewTest, ShowsTheDescriptionWithTheLogicsState) {
    GtkWidget* window = view->window();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), kDialogCaption);

    struct Text {
        int id;
        const char* label;
    };
    for (const Text& t : {Text{kDialogShow, "Show"}, Text{kDialogNoShow, "No Show"},
                          Text{kDialogFullscreen, "Fullscreen"}, Text{kDialogSound, "Sound"},
                          Text{kDialogAlwaysOnTop, "Always on top"}}) {
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(view->control(t.id))), t.label);
    }
    for (int list : {kDialogResolutionList, kDialogAspectList, kDialogFsaaList}) {
        GtkComboBox* combo = GTK_COMBO_BOX(view->control(list));
        GtkTreeModel* model = gtk_combo_box_get_model(combo);
        std::vector<std::string> shown;
        GtkTreeIter it;
        // Reads column 0 of each row. gtk_tree_model_get returns a copy of the string, which is
        // copied into the vector and then freed.
        for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok; ok = gtk_tree_model_iter_next(model, &it)) {
            gchar* text = nullptr;
            gtk_tree_model_get(model, &it, 0, &text, -1);
            shown.push_back(text);
            g_free(text);
        }
        EXPECT_EQ(shown, DialogLogic::entries(list)) << list;
        EXPECT_EQ(gtk_combo_box_get_active(combo), logic.selected(list)) << list;
    }
    for (int box : {kDialogFullscreen, kDialogSound, kDialogAlwaysOnTop}) {
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(view->control(box)))) << box;
    }
    // Disabled because Fullscreen starts checked.
    EXPECT_FALSE(gtk_widget_get_sensitive(view->control(kDialogAlwaysOnTop)));
    // Show is the default widget, which is what lets Return on other controls activate it in the
    // ending tests.
    EXPECT_TRUE(gtk_widget_has_default(view->control(kDialogShow)));
    EXPECT_EQ(focusedControl(window), kDialogShow);

    FoundChild banner{"banner", nullptr};
    // Searches only the children of the banner control, for a widget named "banner".
    gtk_container_forall(GTK_CONTAINER(view->control(kDialogBanner)), findChild, &banner);
    ASSERT_TRUE(banner.widget && GTK_IS_IMAGE(banner.widget));
    GdkPixbuf* picture = gtk_image_get_pixbuf(GTK_IMAGE(banner.widget));
    ASSERT_TRUE(picture) << "banner 103 did not load";
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 315);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), 100);
    EXPECT_FALSE(gdk_pixbuf_get_has_alpha(picture)) << "24-bit picture";

    // Expects two icons, 32 pixels wide first and 16 second. Only the list nodes are freed; the
    // pixbufs stay with the window.
    GList* icons = gtk_window_get_icon_list(GTK_WINDOW(window));
    ASSERT_EQ(g_list_length(icons), 2u);
    EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)), 32);
    EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->next->data)), 16);
    g_list_free(icons);

    // Centred on the 1024x768 screen (no window manager moves it).
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window), &w, &h);
    // Both halves truncate separately. With a 345x257 window: x = 512 - 172 = 340 and y = 384 -
    // 128 = 256.
    EXPECT_EQ(x, 512 - w / 2);
    EXPECT_EQ(y, 384 - h / 2);

    EXPECT_EQ(v.width, 1024) << "the logic's init ran";
    EXPECT_FALSE(v.showConfirmed);
}

// Setting a toggle or combo emits its signal at once. The view forwards it to the logic
// synchronously, so no event pumping is needed between steps.
TEST_F(DialogViewTest, WidgetActionsReachTheSettings) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view->control(kDialogFullscreen)), FALSE);
    EXPECT_TRUE(gtk_widget_get_sensitive(view->control(kDialogAlwaysOnTop)));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view->control(kDialogFullscreen)), TRUE);
    EXPECT_FALSE(gtk_widget_get_sensitive(view->control(kDialogAlwaysOnTop)));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view->control(kDialogFullscreen)), FALSE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view->control(kDialogSound)), FALSE);

    // Index 3 of the FSAA list shows "6", and the value written is the number shown, not the
    // index.
    gtk_combo_box_set_active(GTK_COMBO_BOX(view->control(kDialogFsaaList)), 3);
    EXPECT_EQ(v.fsaaSamples, 6) << "lists write at once";
    gtk_combo_box_set_active(GTK_COMBO_BOX(view->control(kDialogResolutionList)), 0);
    EXPECT_EQ(v.width, 1280);
    EXPECT_EQ(v.height, 1024);
    gtk_combo_box_set_active(GTK_COMBO_BOX(view->control(kDialogAspectList)), 2);
    EXPECT_EQ(v.aspectRatio, 2);
    EXPECT_FALSE(v.fullscreen || v.sound || v.alwaysOnTop);

    // After Show, Fullscreen and Sound are off as set above. Always on top is on because its box
    // kept its check mark through the Fullscreen changes, and secondWindowFlag follows that box.
    gtk_button_clicked(GTK_BUTTON(view->control(kDialogShow)));
    EXPECT_TRUE(logic.ended());
    EXPECT_TRUE(v.showConfirmed);
    EXPECT_FALSE(v.fullscreen);
    EXPECT_FALSE(v.sound);
    EXPECT_TRUE(v.alwaysOnTop);
    EXPECT_TRUE(v.secondWindowFlag);
}

TEST_F(DialogViewTest, TabFollowsTheDialogOrder) {
    GtkWidget* window = view->window();
    std::vector<int> visited;
    // Seven presses from Show visit every enabled control and wrap back to Show. Always on top is
    // absent because Fullscreen keeps it disabled.
    for (int i = 0; i < 7; ++i) {
        pressKey(window, GDK_KEY_Tab);
        visited.push_back(focusedControl(window));
    }
    EXPECT_EQ(visited, (std::vector<int>{kDialogNoShow, kDialogResolutionList, kDialogAspectList,
                                         kDialogFsaaList, kDialogFullscreen, kDialogSound, kDialogShow}));
    // Shift+Tab reaches GTK as the ISO_Left_Tab keyval with the shift state, the way X reports it.
    pressKey(window, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(focusedControl(window), kDialogSound);
}

// How the dialog ends: by the keyboard from a given control, or by the title bar.
struct Ending {
    // Becomes the test's name suffix and its printed form, so it must be a valid identifier.
    const char* name;
    int focus;    // control holding the focus, 0 for the window's close button
    guint key;
    // Expected for both showConfirmed and fullscreen. Show copies the still-checked Fullscreen
    // box, while declining leaves it false.
    bool confirmed;
};

// Found by gtest through argument-dependent lookup, so parameters print by name instead of as raw
// bytes.
void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class DialogEndingTest : public DialogViewTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(DialogEndingTest, EndsWithTheExpectedChoice) {
    const Ending& e = GetParam();
    GtkWidget* window = view->window();
    if (e.focus == 0) {
        // Requests a close the way the title bar's button does.
        gtk_window_close(GTK_WINDOW(window));
        pumpEvents();
    } else {
        // The key goes to the window, which passes it to the focused control, so each case ends
        // from its own control.
        gtk_widget_grab_focus(view->control(e.focus));
        pressKey(window, e.key);
    }
    // Waits at most a second; if the dialog never ends, the next check reports it.
    pumpUntil([&] { return logic.ended(); });
    EXPECT_TRUE(logic.ended());
    EXPECT_EQ(v.showConfirmed, e.confirmed);
    EXPECT_EQ(v.fullscreen, e.confirmed);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogEndingTest,
    ::testing::Values(Ending{"ReturnOnShow", kDialogShow, GDK_KEY_Return, true},
                      Ending{"ReturnOnACheckBoxPressesShow", kDialogSound, GDK_KEY_Return, true},
                      Ending{"ReturnOnAListPressesShow", kDialogFsaaList, GDK_KEY_KP_Enter, true},
                      Ending{"ReturnOnNoShowPressesNoShow", kDialogNoShow, GDK_KEY_Return, false},
                      Ending{"EscapeIsNoShow", kDialogResolutionList, GDK_KEY_Escape, false},
                      Ending{"TitleBarClose", 0, 0, false}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// runSetupDialogHere blocks in its own modal loop, so the click has to come from a timeout that
// fires inside that loop. The callback captures nothing, so it can convert to a function pointer;
// its state goes through the data pointer, and seen outlives the source because the runner returns
// only after the click.
TEST(DialogRunner, ShowsTheDialogModallyAndRemovesItAfterwards) {
    ASSERT_TRUE(openTestDisplay());
    ShowSettings settings;
    struct Seen {
        bool dialogFound = false;
    } seen;
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            GtkWidget* window = findToplevel(kDialogCaption);
            // Keeps polling every 50 ms until the dialog exists and is mapped.
            if (!window || !gtk_widget_get_mapped(window)) return G_SOURCE_CONTINUE;
            static_cast<Seen*>(data)->dialogFound = true;
            // Looks for the widget named "1"; its click must confirm the show for the expectations
            // below to hold.
            FoundChild show{"1", nullptr};
            gtk_container_forall(GTK_CONTAINER(window), findChild, &show);
            if (show.widget) gtk_button_clicked(GTK_BUTTON(show.widget));
            return G_SOURCE_REMOVE;
        },
        &seen);
    EXPECT_TRUE(runSetupDialogHere());
    EXPECT_TRUE(seen.dialogFound);
    EXPECT_EQ(findToplevel(kDialogCaption), nullptr) << "the dialog is gone when the show starts";
    EXPECT_TRUE(ShowSettings::values.showConfirmed);
    EXPECT_EQ(ShowSettings::values.width, 1024);
    EXPECT_TRUE(ShowSettings::values.alwaysOnTop);
}

TEST(DialogRunner, WithoutADisplayTheShowIsNotConfirmedAndStderrSaysWhatToDo) {
    // The child unsets both display variables so GTK finds nothing to open. It exits with 0 only
    // if the runner returned false and the width was never moved off 640. The pattern requires
    // stderr to mention --render, --screenshot and --no-dialog in that order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: GTK never opened
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            ShowSettings settings;
            const bool confirmed = runSetupDialogHere();
            std::exit(confirmed || ShowSettings::values.width != 640 ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "--render.*--screenshot.*--no-dialog");
}

TEST(ProgramIcon, IsA32PixelPng) {
    const std::string png = programIconPng();
    // The PNG signature is eight bytes, followed by the IHDR chunk's length and type. Width and
    // height are big-endian at offsets 16 and 20, so 24 bytes are needed before be32 can read
    // them.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Each char is cast through uint8_t first, so bytes of 0x80 and above do not sign-extend into
    // the higher bits.
    auto be32 = [&](size_t at) {
        return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
               (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 32u) << "width";
    EXPECT_EQ(be32(20), 32u) << "height";
}

}  // namespace
