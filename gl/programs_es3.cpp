// The OpenGL ES 3 back end's programs: the render chain's GLSL ES 3.00 texts
// compiled and linked with the back end's attribute locations, made current
// through the back end (which draws each begin/end with them), and their
// uniforms set as on the desktop.
// Depends on: gl/programs_es3.h, gl/draw_es3.h (attribute locations,
// useProgram), gl/es3_gl.h.
#include "gl/programs_es3.h"

#if !defined(_WIN32)

#include "gl/draw_es3.h"
#include "gl/es3_gl.h"

namespace gx_es3 {

namespace {

GLuint compileShader(GLenum kind, const char* text, const GxProgramLogs& logs) {
    const GLuint shader = gl.glCreateShader(kind);
    if (shader == 0) return 0;
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    if (logs.onCompileLog) {
        char buffer[1024];
        GLsizei length = 0;
        gl.glGetShaderInfoLog(shader, sizeof buffer, &length, buffer);
        if (length > 0) logs.onCompileLog(buffer, logs.name);
    }
    return shader;
}

}  // namespace

GxBuiltProgram makeProgram(const char* vertexText, const char* fragmentText, const GxProgramLogs& logs) {
    GxBuiltProgram built;
    built.vertex.id = compileShader(GL_VERTEX_SHADER, vertexText, logs);
    built.fragment.id = compileShader(GL_FRAGMENT_SHADER, fragmentText, logs);
    const GLuint program = gl.glCreateProgram();
    if (built.vertex.id) gl.glAttachShader(program, built.vertex.id);
    if (built.fragment.id) gl.glAttachShader(program, built.fragment.id);
    // Before the link: the back end's batches feed these locations.
    bindAttributeLocations(program);
    gl.glLinkProgram(program);
    built.program.id = program;
    if (logs.onLinkLog) {
        char buffer[1024];
        GLsizei length = 0;
        gl.glGetProgramInfoLog(program, sizeof buffer, &length, buffer);
        if (length > 0) logs.onLinkLog(buffer, logs.name);
    }
    return built;
}

void deleteProgram(const GxBuiltProgram& built) {
    // Not current any more: the back end goes back to its own programs first.
    useProgram(0u);
    if (built.vertex.id) gl.glDeleteShader(built.vertex.id);
    if (built.fragment.id) gl.glDeleteShader(built.fragment.id);
    if (built.program.id) gl.glDeleteProgram(built.program.id);
}

// Through the back end, which draws what is queued first and then draws with
// this program until another is made current.
void useProgram(GxProgram program) { useProgram(program.id); }

int uniformLocation(GxProgram program, const char* uniform) {
    return gl.glGetUniformLocation(program.id, uniform);
}

// A program made current through useProgram is bound in GL, and each draw
// with it is drawn at its end, so a uniform set now applies to the next draw.
void uniform1f(int location, float x) {
    if (location != -1) gl.glUniform1f(location, x);
}
void uniform1i(int location, int x) {
    if (location != -1) gl.glUniform1i(location, x);
}

}  // namespace gx_es3

#else  // _WIN32: the back end never starts there (gl/draw_es3.cpp)
namespace gx_es3 {

GxBuiltProgram makeProgram(const char*, const char*, const GxProgramLogs&) { return {}; }
void deleteProgram(const GxBuiltProgram&) {}
void useProgram(GxProgram) {}
int uniformLocation(GxProgram, const char*) { return -1; }
void uniform1f(int, float) {}
void uniform1i(int, int) {}

}  // namespace gx_es3
#endif
