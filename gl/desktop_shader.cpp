// Shader compilation on the desktop back end.
// Depends on: the entry-point table of gl/desktop_gl.h.
#include "gl/desktop_shader.h"

#include "gl/desktop_gl.h"

GLhandleARB glxCompileShader(GLenum type, const char* source, const ShaderCompile& how) {
    const GLhandleARB shader = glx.glCreateShaderObjectARB(type);
    glx.glShaderSourceARB(shader, 1, &source, nullptr);
    glx.glCompileShaderARB(shader);
    // A handle that is no shader (the create failed) has no log to show.
    if (how.onLog && glx.glIsShader(shader)) {
        char buffer[1024];
        GLsizei length = 0;
        glx.glGetShaderInfoLog(shader, sizeof buffer, &length, buffer);
        if (length > 0) how.onLog(buffer, how.name);
    }
    if (!how.dropFailed) return shader;
    GLint ok = 0;
    glx.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    glx.glDeleteShader(shader);
    return 0;
}
