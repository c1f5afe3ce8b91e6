// Placeholder of the OpenGL ES 3 back end's programs: the back end refuses to
// start (gl/draw_es3.cpp), so nothing here is reached.
// Depends on: gl/programs_es3.h.
#include "gl/programs_es3.h"

namespace gx_es3 {

GxBuiltProgram makeProgram(const char*, const char*, const GxProgramLogs&) { return {}; }
void deleteProgram(const GxBuiltProgram&) {}
void useProgram(GxProgram) {}
int uniformLocation(GxProgram, const char*) { return -1; }
void uniform1f(int, float) {}
void uniform1i(int, int) {}
void uniform2f(int, float, float) {}
void uniform3f(int, float, float, float) {}
void uniform4f(int, float, float, float, float) {}

}  // namespace gx_es3
