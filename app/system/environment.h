// This process's environment, the same way on every system; children started
// after a change see it.
#pragma once

// Sets `name` to `value` unless it is set already (the user's choice wins).
void setEnvironmentDefault(const char* name, const char* value);
