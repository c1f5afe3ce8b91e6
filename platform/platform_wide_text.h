// UTF-8 (the program's own strings) to and from UTF-16 (the Windows "W"
// calls), for every layer of the Windows program. Windows only; defined in
// platform_wide_text_win32.cpp.
#pragma once

#include <string>

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
