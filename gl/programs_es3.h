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
void uniform2f(int location, float x, float y);
void uniform3f(int location, float x, float y, float z);
void uniform4f(int location, float x, float y, float z, float w);

}  // namespace gx_es3
