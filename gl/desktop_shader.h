// The one way the desktop back end compiles a shader, for the render chain's
// programs and the engine's readout alike: one null-terminated source through
// the ARB shader-object names (those the render chain's start-up checks for).
// What a caller does with the compile log, and with a shader that did not
// compile, is its own choice.
// Depends on: gl/desktop_gl.h (the shader families must have been fetched).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct ShaderCompile {
    // Handed a non-empty compile log and `name`; null: the log is never read.
    void (*onLog)(const char* log, const char* name) = nullptr;
    const char* name = nullptr;
    // A shader the driver did not compile is deleted and 0 answered; without
    // it the shader is kept whatever the driver said.
    bool dropFailed = false;
};

GLhandleARB glxCompileShader(GLenum type, const char* source, const ShaderCompile& how);
