// The OpenGL ES 3 back end of gl/programs.h: one function for each of its gx
// functions, with the same meaning. gl/programs_desktop.cpp hands every call
// here when es3 is selected; the texts it is given are GLSL ES 3.00.
// Depends on: gl/programs.h.
#pragma once

#include "gl/programs.h"

namespace gx_es3 {

GxBuiltProgram makeProgram(const char* vertexText, const char* fragmentText, const GxProgramLogs& logs);
void deleteProgram(const GxBuiltProgram& built);
void useProgram(GxProgram program);
int uniformLocation(GxProgram program, const char* uniform);
void uniform1f(int location, float x);
void uniform1i(int location, int x);

}  // namespace gx_es3
