// This process's environment: setenv on POSIX, _putenv_s on Windows (which
// also keeps the C runtime's copy, read by getenv, in step).
#include "app/system/environment.h"

#include <cstdlib>

void setEnvironmentDefault(const char* name, const char* value) {
    if (std::getenv(name) != nullptr) return;
#ifdef _WIN32
    _putenv_s(name, value);
#else
    ::setenv(name, value, 0);
#endif
}
