// The desktop entry-point table and its compile helper: the engine's picture
// fetches through the same seam as the render chain, a new context starts the
// table afresh, extension names are matched as the picture and the refusals
// each need, and a compile log or a failed shader goes where its caller asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gl/desktop_gl.h"
#include "gl/desktop_shader.h"
#include "test_render_support.h"

namespace {

TEST(GlExtensionNames, WholeWordsForThePictureSubstringsForTheRefusals) {
    const char* list = "GL_ARB_shadow_ambient GL_EXT_framebuffer_blit GL_ARB_clip_control";
    const struct {
        const char* name;
        bool word, substring;
    } cases[] = {
        {"GL_EXT_framebuffer_blit", true, true},   // in the middle
        {"GL_ARB_shadow_ambient", true, true},     // first
        {"GL_ARB_clip_control", true, true},       // last
        {"GL_ARB_shadow", false, true},            // the start of a longer name
        {"EXT_framebuffer_blit", false, true},     // the end of one
        {"GL_ARB_clip", false, true},
        {"GL_ARB_multitexture", false, false},
        {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(glxHasExtensionWord(list, c.name), c.word);
        EXPECT_EQ(glxHasExtension(list, c.name), c.substring);
    }
    EXPECT_FALSE(glxHasExtensionWord("", "GL_ARB_shadow"));
}

class GlTableTest : public rtest::GlTest {};

// A stand-in driver without blits, in place before the engine starts.
void* lookUpWithoutBlit(const char* name) {
    if (std::strcmp(name, "glBlitFramebufferEXT") == 0) return nullptr;
    return glxDriverGetProcAddress(name);
}

TEST_F(GlTableTest, ThePictureFetchesThroughTheDriverSeam) {
    GlDriverHooks hooks;
    hooks.getProcAddress = lookUpWithoutBlit;
    glxSetDriverHooks(hooks);
    rtest::LogCapture log;
    rtest::openWindow(64, 48);
    EXPECT_THAT(log.lines, ::testing::Contains("Orbisane: no framebuffer objects; drawing straight into the window\n"));
    EXPECT_EQ(orbGetWindowFramebuffer(), 0u);
    EXPECT_EQ(orbGetWindowWidth(), 64);
    EXPECT_EQ(orbGetWindowHeight(), 48);
}

TEST_F(GlTableTest, ANewContextStartsTheTableAfresh) {
    rtest::openWindow(64, 48);
    rtest::startChain();
    ASSERT_NE(glx.glActiveTextureARB, nullptr);
    ASSERT_NE(glx.glGenBuffersARB, nullptr);
    rtest::closeWindow();

    // The engine fetches what its picture needs; the render chain's names wait
    // for the chain's own start-up and its checks.
    rtest::openWindow(64, 48);
    EXPECT_NE(glx.glBlitFramebufferEXT, nullptr);
    EXPECT_NE(glx.glBindFramebufferEXT, nullptr);
    EXPECT_EQ(glx.glActiveTextureARB, nullptr);
    EXPECT_EQ(glx.glGenBuffersARB, nullptr);
    rtest::startChain();
    EXPECT_NE(glx.glActiveTextureARB, nullptr);
    EXPECT_NE(glx.glGenBuffersARB, nullptr);
}

std::vector<std::pair<std::string, std::string>> s_logs;  // (name, log)
void keepLog(const char* log, const char* name) { s_logs.emplace_back(name, log); }

TEST_F(GlTableTest, CompileLogsAndFailedShadersGoWhereTheCallerAsked) {
    rtest::openWindow(64, 48);
    glxFetchShaderFamilies();
    const char* good = "void main() { gl_FragColor = vec4(1.0); }";
    const char* bad = "void main() { gl_FragColor = undeclared; }";
    const struct {
        const char* what;
        const char* source;
        bool logs, dropFailed;
        bool kept;      // a shader comes back
        size_t logged;  // compile logs handed over
    } cases[] = {
        {"good, log shown", good, true, false, true, 0},
        {"good, failures dropped", good, false, true, true, 0},
        {"bad, log shown, kept", bad, true, false, true, 1},
        {"bad, log shown, dropped", bad, true, true, false, 1},
        {"bad, log never read, dropped", bad, false, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_logs.clear();
        ShaderCompile how;
        how.onLog = c.logs ? keepLog : nullptr;
        how.name = "probe";
        how.dropFailed = c.dropFailed;
        const GLhandleARB shader = glxCompileShader(GL_FRAGMENT_SHADER_ARB, c.source, how);
        EXPECT_EQ(shader != 0, c.kept);
        if (shader != 0) {
            EXPECT_TRUE(glx.glIsShader(shader));
            glx.glDeleteShader(shader);
        }
        ASSERT_EQ(s_logs.size(), c.logged);
        if (c.logged) {
            EXPECT_EQ(s_logs[0].first, "probe");
            EXPECT_THAT(s_logs[0].second, ::testing::HasSubstr("undeclared"));
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace
