// The desktop back end of gl/programs.h: the ARB shader-object names the
// render chain's start-up checks for, each gx call the GL call it stands for.
// Depends on: gl/programs.h, gl/programs_es3.h, gl/desktop_gl.h (the shader
// families, fetched by the render chain's start-up), gl/desktop_shader.h.
#include "gl/programs.h"

#include "gl/desktop_gl.h"
#include "gl/desktop_shader.h"
#include "gl/programs_es3.h"

namespace {

inline bool es3() { return !kGxDesktopBuilt || gxSelected() == GxBackEnd::es3; }

}  // namespace

GxBuiltProgram gxMakeProgram(const char* vertexText, const char* fragmentText, const GxProgramLogs& logs) {
    if (es3()) return gx_es3::makeProgram(vertexText, fragmentText, logs);
    ShaderCompile how;
    how.onLog = logs.onCompileLog;
    how.name = logs.name;
    GxBuiltProgram built;
    built.vertex.id = glxCompileShader(GL_VERTEX_SHADER_ARB, vertexText, how);
    built.fragment.id = glxCompileShader(GL_FRAGMENT_SHADER_ARB, fragmentText, how);
    const GLhandleARB program = glx.glCreateProgramObjectARB();
    glx.glAttachObjectARB(program, built.vertex.id);
    glx.glAttachObjectARB(program, built.fragment.id);
    glx.glLinkProgramARB(program);
    built.program.id = program;
    if (logs.onLinkLog) {
        char buffer[1024];
        GLsizei length = 0;
        glx.glGetProgramInfoLog(program, sizeof buffer, &length, buffer);
        if (length > 0) logs.onLinkLog(buffer, logs.name);
    }
    return built;
}

void gxDeleteProgram(const GxBuiltProgram& built) {
    if (es3()) return gx_es3::deleteProgram(built);
    glx.glDeleteShader(built.vertex.id);
    glx.glDeleteShader(built.fragment.id);
    glx.glDeleteProgram(built.program.id);
}

void gxUseProgram(GxProgram program) {
    if (es3()) return gx_es3::useProgram(program);
    glx.glUseProgramObjectARB(program.id);
}

int gxUniformLocation(GxProgram program, const char* uniform) {
    if (es3()) return gx_es3::uniformLocation(program, uniform);
    return glx.glGetUniformLocationARB(program.id, uniform);
}

void gxUniform1f(int location, float x) {
    if (es3()) return gx_es3::uniform1f(location, x);
    glx.glUniform1fARB(location, x);
}

void gxUniform1i(int location, int x) {
    if (es3()) return gx_es3::uniform1i(location, x);
    glx.glUniform1iARB(location, x);
}

