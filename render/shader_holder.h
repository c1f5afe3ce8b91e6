// The show's GLSL programs: thirteen named programs compiled once at start-up
// from sources built into the program, held by one process-wide ShaderHolder
// and deleted at shut-down. The passes make a program current, set uniforms
// by name and make none current again. The locations of the uniforms a
// program's sources declare are looked up once, when it is built, so a frame's
// few dozen setter calls never ask the driver for them.
// Depends on: the drawing layer's programs (gl/programs.h; the desktop needs
// RenderTargets::init to have run), orbMsg, and the platform's message boxes
// (compile logs).
#pragma once

#include "gl/programs.h"

class ShaderProgram {
public:
    const char* name = nullptr;  // static text; box caption and log name
    GxShader vertexShader;
    GxShader fragmentShader;
    GxProgram program;

    // Compiles both shaders, links them and leaves the program current. A
    // non-empty compile log is shown in a box captioned `name`; start-up goes
    // on whatever the driver said.
    void create(const char* name, const char* fragmentSource, const char* vertexSource);
    void release();
    void use();
    void unuse();  // no program current, whichever program it is called on

    // -1 (and a log line naming uniform and program) when the program has no
    // active uniform of that name.
    int getUniformLocation(const char* uniform);
    // Set on the current program, so make this one current first. False, and
    // nothing set, when the uniform is not found.
    bool setUniform1f(const char* uniform, float value);
    bool setUniform1i(const char* uniform, int value);

    // The declared uniforms and their locations (-1: declared but not active),
    // filled by create(). A name not found here is looked up the slow way, so
    // a wrong name is still reported on every call.
    struct UniformSlot {
        char name[32];
        int location;
    };
    static constexpr int kMaxCachedUniforms = 8;
    UniformSlot uniformSlots[kMaxCachedUniforms] = {};
    int uniformSlotCount = 0;

private:
    void cacheDeclaredUniforms(const char* source);
    // The cached location of `uniform`, or the driver's answer (logged when -1).
    int locationOf(const char* uniform);
};

class ShaderHolder {
public:
    ShaderProgram* blurx = nullptr;   // glow blur, wide weights (sum 1.2)
    ShaderProgram* blury = nullptr;
    ShaderProgram* blur2x = nullptr;  // edge blur, narrow weights (sum 1.0)
    ShaderProgram* blur2y = nullptr;
    ShaderProgram* darken = nullptr;  // bright pass: squares each channel
    ShaderProgram* glowc = nullptr;   // capture + glow_amount * glow
    ShaderProgram* lap = nullptr;     // Sobel edges, alpha 0
    ShaderProgram* displace = nullptr;
    ShaderProgram* invert = nullptr;
    ShaderProgram* blackwhite = nullptr;
    ShaderProgram* gradientfade = nullptr;
    ShaderProgram* lightpoint = nullptr;
    ShaderProgram* lightambientpoint = nullptr;
    bool initialised = false;

    // Builds all thirteen programs; needs RenderTargets::init to have run.
    void init();
    // Deletes them; nothing when init never ran.
    void deinit();
    void unuse();
};

extern ShaderHolder g_shaderHolder;
