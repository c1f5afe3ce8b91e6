// A modal box through SDL's own message box (GTK-less: SDL draws it with X11
// or asks the Wayland desktop), and how an interrupt closes it: SDL shows the
// box from a child it forks (X11) or starts (zenity), which the thread that
// asked waits for, so ending that child ends the box. Linux: the children come
// from /proc.
#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/platform_state.h"

void platformShowBox(void* owner, const char* text, const char* caption, unsigned style) {
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((style & 0xF0) == kBoxIconError) flags = SDL_MESSAGEBOX_ERROR;
    else if ((style & 0xF0) == kBoxIconWarning) flags = SDL_MESSAGEBOX_WARNING;
    SDL_ShowSimpleMessageBox(flags, caption, text, static_cast<SDL_Window*>(owner));
}

unsigned long platformBoxThread() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

void platformCloseBox(unsigned long thread) {
    // SIGKILL: the child inherited this process's handlers, which only count
    // SIGINT and SIGTERM.
    std::ifstream children("/proc/self/task/" + std::to_string(thread) + "/children");
    for (long child; children >> child;) ::kill(static_cast<pid_t>(child), SIGKILL);
}
