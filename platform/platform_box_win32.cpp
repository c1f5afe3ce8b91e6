// A modal box as Windows draws it: MessageBoxW with the style as given, owned
// by the show's window when there is one. An interrupt closes it as its close
// button would: WM_CLOSE to the box, a dialog window of the thread that shows it.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <windows.h>

#include <string>

#include "platform/platform_state.h"
#include "platform/platform_wide_text.h"

void platformShowBox(void* owner, const char* text, const char* caption, unsigned style) {
    HWND window = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(owner), &info)) window = info.info.win.window;
    MessageBoxW(window, widen(text).c_str(), widen(caption).c_str(), style);
}

unsigned long platformBoxThread() { return GetCurrentThreadId(); }

namespace {

BOOL CALLBACK closeIfBox(HWND window, LPARAM) {
    wchar_t className[16] = {};
    // "#32770" is the class of dialog windows, message boxes among them.
    if (GetClassNameW(window, className, 16) && std::wstring(className) == L"#32770") PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

void platformCloseBox(unsigned long thread) { EnumThreadWindows(static_cast<DWORD>(thread), closeIfBox, 0); }
