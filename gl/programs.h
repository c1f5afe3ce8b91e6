// Shader programs of the drawing layer: a program built from a vertex and a
// fragment text, made current, its uniforms found by name and set, deleted.
// The render chain's passes are written against these; the texts are the
// back end's own dialect (GLSL 1.10 on the desktop). A compile or link log
// is handed to the caller's function, which decides what the user sees.
// Depends on: gl/draw.h (the back end).
#pragma once

#include "gl/draw.h"

// Typed names, so a shader can never be made current nor a program attached.
struct GxShader {
    unsigned int id = 0;
};
struct GxProgram {
    unsigned int id = 0;  // 0: no program, the fixed-function drawing
};

// What one gxMakeProgram built: both shaders are kept with the program until
// gxDeleteProgram, as the driver may still report on them.
struct GxBuiltProgram {
    GxShader vertex;
    GxShader fragment;
    GxProgram program;
};

// Where the logs go; null: not read. `name` is handed on with each log.
struct GxProgramLogs {
    void (*onCompileLog)(const char* log, const char* name) = nullptr;  // per shader, when not empty
    void (*onLinkLog)(const char* log, const char* name) = nullptr;     // when not empty
    const char* name = nullptr;
};

// Compiles both texts and links them; whatever the driver says, everything
// made is answered (a failed build draws nothing, and its logs said why).
GxBuiltProgram gxMakeProgram(const char* vertexText, const char* fragmentText, const GxProgramLogs& logs);
// Deletes the shaders, then the program.
void gxDeleteProgram(const GxBuiltProgram& built);
// Makes `program` current; GxProgram{} makes none current.
void gxUseProgram(GxProgram program);
// -1 when the program has no active uniform of that name.
int gxUniformLocation(GxProgram program, const char* uniform);
// Set on the current program; location -1 is ignored, as GL ignores it.
void gxUniform1f(int location, float x);
void gxUniform1i(int location, int x);
