// Start-up refusals of the render chain: each driver shortcoming ends the
// process with its own box (text, caption, icon) and exit code. Two run on the
// real driver with extensions removed through Mesa; the rest stand in for the
// driver through the extension-string and lookup seam.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "test_render_support.h"

namespace {

// Everything the chain requires, under the names a typical driver uses; the
// cases below take one name away at a time.
#define ALL_NEEDED                                                                            \
    "GL_ARB_multitexture GL_ARB_vertex_buffer_object GL_EXT_framebuffer_object "             \
    "GL_ARB_fragment_shader GL_ARB_fragment_program GL_ARB_shading_language_100 "            \
    "GL_ARB_vertex_shader GL_ARB_shader_objects GL_ARB_shadow GL_ARB_depth_texture"

struct FakeDriver {
    const char* extensions = nullptr;  // null: the real string
    const char* nullName = nullptr;    // the lookup answers null for this one name
    GLenum status = 0;                 // non-zero: what the framebuffer status says
};
FakeDriver s_fake;

const char* fakeExtensions() { return s_fake.extensions; }
GLenum APIENTRY fakeStatus(GLenum) { return s_fake.status; }
void* fakeLookup(const char* name) {
    if (s_fake.nullName && std::strcmp(name, s_fake.nullName) == 0) return nullptr;
    if (s_fake.status && std::strcmp(name, "glCheckFramebufferStatusEXT") == 0) {
        return reinterpret_cast<void*>(&fakeStatus);
    }
    return glxDriverGetProcAddress(name);
}

void installFake(const FakeDriver& fake) {
    s_fake = fake;
    GlDriverHooks hooks;
    if (fake.extensions) hooks.extensionString = fakeExtensions;
    hooks.getProcAddress = fakeLookup;
    glxSetDriverHooks(hooks);
}

// Boxes are written where the parent of a death test can read them.
void printBox(const PlatformBoxRecord& box) {
    std::fprintf(stderr, "box caption=[%s] style=0x%x text=[%s]\n", box.caption.c_str(),
                 box.style, box.text.c_str());
}

struct Refusal {
    const char* what;
    const char* mesaOverride;  // null: the seam stands in for the driver
    FakeDriver fake;
    int exitCode;
    const char* expected;  // what stderr must hold
};

[[noreturn]] void startUnder(const Refusal& refusal) {
    if (refusal.mesaOverride) setenv("MESA_EXTENSION_OVERRIDE", refusal.mesaOverride, 1);
    rtest::openWindow(320, 240);
    platformSetBoxObserver(printBox);
    if (!refusal.mesaOverride) installFake(refusal.fake);
    g_renderTargets.init();
    std::fprintf(stderr, "init returned\n");
    std::exit(42);
}

const Refusal kRefusals[] = {
    {"no buffer objects (real driver)", "-GL_ARB_vertex_buffer_object", {}, 255,
     "box caption=[ERROR] style=0x40030 text=[Your graphics card doesn't support the needed "
     "extensions.\n(GL_ARB_vertex_buffer_object extension was not found)]"},
    {"no shadow extension (real driver)", "-GL_ARB_shadow", {}, 0,
     "box caption=[Error!] style=0x40010 text=[Your graphics card doesn't support the needed "
     "extensions.\nNo required OpenGL extensions available. \n[GL_ARB_*]]"},
    {"no framebuffer objects", nullptr,
     {"GL_ARB_vertex_buffer_object GL_ARB_fragment_shader", nullptr, 0}, 255,
     "box caption=[ERROR] style=0x40030 text=[Your hraphics card didn't support "
     "framebufferobjects.\nTry updating your video card drivers \n(EXT_framebuffer_object "
     "extension was not found)]"},
    // The last of the 17: all must be fetched before the null test.
    {"one framebuffer function missing", nullptr, {ALL_NEEDED, "glGenerateMipmapEXT", 0}, 255,
     "box caption=[ERROR] style=0x40030 text=[Could not get FBO working.\nOne or more "
     "EXT_framebuffer_object functions were not found.]"},
    {"framebuffers unsupported", nullptr, {ALL_NEEDED, nullptr, GL_FRAMEBUFFER_UNSUPPORTED_EXT},
     0, "box caption=[ERROR] style=0x40030 text=[GL_FRAMEBUFFER_UNSUPPORTED_EXT!]"},
    // No box for an unknown status, but never a silent end.
    {"unknown framebuffer status", nullptr, {ALL_NEEDED, nullptr, 0x8CD8}, 0,
     "RenderTargets::init: framebuffer status 0x8CD8 is not usable, stopping\n"},
    // Two names missing: still one box, and it does not say which.
    {"two shader extensions missing", nullptr,
     {"GL_ARB_vertex_buffer_object GL_EXT_framebuffer_object GL_ARB_fragment_shader "
      "GL_ARB_fragment_program GL_ARB_shading_language_100 GL_ARB_vertex_shader "
      "GL_ARB_shader_objects",
      nullptr, 0},
     0,
     "box caption=[Error!] style=0x40010 text=[Your graphics card doesn't support the needed "
     "extensions.\nNo required OpenGL extensions available. \n[GL_ARB_*]]"},
    {"multitexture missing", nullptr, {ALL_NEEDED, "glMultiTexCoord2fARB", 0}, 255,
     "box caption=[ERROR] style=0x40030 text=[Your graphics card doesn't support the needed "
     "extensions.\n(glMultiTexCoord2fARB function was not found)]"},
    {"2.0 shader name missing", nullptr, {ALL_NEEDED, "glIsShader", 0}, 255,
     "box caption=[ERROR] style=0x40030 text=[Your graphics card doesn't support the needed "
     "extensions.\n(glIsShader function was not found)]"},
};

TEST(RenderStartupDeathTest, EachShortcomingEndsWithItsBoxAndCode) {
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.what);
        EXPECT_EXIT(startUnder(refusal), ::testing::ExitedWithCode(refusal.exitCode),
                    ::testing::AllOf(::testing::HasSubstr(refusal.expected),
                                     ::testing::Not(::testing::HasSubstr("init returned"))));
    }
}

TEST(RenderStartupDeathTest, UnknownStatusShowsNoBox) {
    const Refusal& unknown = kRefusals[5];
    EXPECT_EXIT(startUnder(unknown), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr("box ")));
}

// Substring tests: the standard framebuffer name carries the searched one,
// and a longer name that begins with "GL_ARB_shadow" counts as that name.
class RenderStartup : public rtest::GlTest {};

TEST_F(RenderStartup, SubstringMatchesPassAndFillTheTable) {
    rtest::openWindow(320, 240);
    installFake({"GL_ARB_vertex_buffer_object GL_EXT_framebuffer_object GL_ARB_fragment_shader "
                 "GL_ARB_fragment_program GL_ARB_shading_language_100 GL_ARB_vertex_shader "
                 "GL_ARB_shader_objects GL_ARB_shadow_ambient GL_ARB_depth_texture",
                 nullptr, 0});
    rtest::LogCapture log;
    g_renderTargets.init();
    EXPECT_TRUE(g_renderTargets.initialised);
    EXPECT_NE(glx.glActiveTextureARB, nullptr);
    EXPECT_NE(glx.glBufferDataARB, nullptr);
    EXPECT_NE(glx.glGenerateMipmapEXT, nullptr);
    EXPECT_NE(glx.glUniform2fARB, nullptr);
    EXPECT_NE(glx.glGetShaderInfoLog, nullptr);
    EXPECT_NE(glx.glUniformMatrix4fv, nullptr);
    EXPECT_NE(glx.glVertexAttribPointer, nullptr);
    // Back on the window, nothing complained.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, static_cast<GLint>(orbGetWindowFramebuffer()));
    EXPECT_EQ(log.all(), "");
}

}  // namespace
