// UTF-8 to and from UTF-16 with the system's own converters. Depends on kernel32.
#include "platform/platform_wide_text.h"

#include <windows.h>

// Sizing pass first: with a null buffer the call returns the UTF-16 unit count, the string is made
// that long, then the second call fills it.
std::wstring widen(const std::string& utf8) {
    // An empty input returns at once, since a zero length makes the converter fail instead of
    // counting.
    if (utf8.empty()) return L"";
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) return "";
    const int size = static_cast<int>(utf16.size());
    // The same two passes as widen, counting UTF-8 bytes, with the explicit length so no
    // terminator is read or written.
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, &out[0], n, nullptr, nullptr);
    return out;
}
