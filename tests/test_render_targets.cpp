// The off-screen targets: what init creates, what each bind attaches (and that
// the chain's own binds attach nothing), how the status check answers each
// framebuffer status, and release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/platform.h"
#include "test_render_support.h"

namespace {

// Fixture with a 320x240 headless window and initialised targets; shaders are not initialised
// here.
class RenderTargetsTest : public rtest::GlTest {
protected:
    void SetUp() override {
        rtest::openWindow(320, 240);
        g_renderTargets.init();
    }
    // Every test works on the single global instance, which TearDown releases through closeWindow.
    RenderTargets& t = g_renderTargets;
};

// Binds the texture in order to query it, so the current GL_TEXTURE_2D binding changes as a side
// effect.
GLint texParameter(GLuint texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// A size×size texture with no data and four-component internal format; the chain did not create
// it, so it stands for a caller's own texture.
GLuint makeTexture(GLsizei size) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, size, size, 0, GL_RGB, GL_FLOAT, nullptr);
    return texture;
}

// Reads from whichever framebuffer is bound now, so it reports what the most recent bind attached.
GLint attachment(GLenum point) {
    GLint name = 0;
    glx.glGetFramebufferAttachmentParameterivEXT(
        GL_FRAMEBUFFER_EXT, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    return name;
}

TEST_F(RenderTargetsTest, CreatesSixClampedLinearTexturesAndFourDepthBuffers) {
    const struct {
        GLuint texture;
        GLint size;
    } textures[] = {{t.capture1024, 1024}, {t.work512a, 512}, {t.work512b, 512},
                    {t.work256, 256},      {t.work128a, 128}, {t.work128b, 128}};
    for (const auto& expected : textures) {
        SCOPED_TRACE(expected.size);
        ASSERT_TRUE(glIsTexture(expected.texture));
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, expected.texture);
        // Only level 0 is checked; a size of 1024 means both width and height are 1024.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, expected.size);
        EXPECT_EQ(height, expected.size);
        EXPECT_EQ(texParameter(expected.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(expected.texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        // Plain clamp: at the very edge the filter reaches the (black) border.
        EXPECT_EQ(texParameter(expected.texture, GL_TEXTURE_WRAP_S), GL_CLAMP);
        EXPECT_EQ(texParameter(expected.texture, GL_TEXTURE_WRAP_T), GL_CLAMP);
    }
    const struct {
        GLuint renderbuffer;
        GLint size;
    } depths[] = {{t.depth1024.id, 1024}, {t.depth512.id, 512}, {t.depth256.id, 256}, {t.depth128.id, 128}};
    for (const auto& expected : depths) {
        SCOPED_TRACE(expected.size);
        glx.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, expected.renderbuffer);
        GLint width = 0, format = 0, depthBits = 0;
        glx.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &width);
        glx.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &format);
        glx.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_DEPTH_SIZE_EXT, &depthBits);
        EXPECT_EQ(width, expected.size);
        EXPECT_EQ(format, GL_DEPTH_COMPONENT24);
        // GE rather than EQ, because the driver may provide more depth bits than the 24-bit format
        // requests.
        EXPECT_GE(depthBits, 24);
    }
}

TEST_F(RenderTargetsTest, BindAttachesTextureAndDepthAndSetsViewport) {
    rtest::LogCapture log;
    const struct {
        // A pointer to member lets a single loop drive all four bind methods.
        void (RenderTargets::*bind)(GLuint);
        GLuint fbo, depth, texture;
        GLint size;
    } binds[] = {
        {&RenderTargets::bindTextureFBO1024, t.fbo1024.id, t.depth1024.id, t.capture1024, 1024},
        {&RenderTargets::bindTextureFBO512, t.fbo512.id, t.depth512.id, t.work512a, 512},
        {&RenderTargets::bindTextureFBO512, t.fbo512b.id, t.depth512.id, t.work512b, 512},
        {&RenderTargets::bindTextureFBO256, t.fbo256.id, t.depth256.id, t.work256, 256},
        {&RenderTargets::bindTextureFBO128, t.fbo128.id, t.depth128.id, t.work128a, 128},
        {&RenderTargets::bindTextureFBO128, t.fbo128b.id, t.depth128.id, t.work128b, 128},
    };
    // The chosen framebuffer depends on the texture passed: work512a goes to fbo512 and work512b
    // to fbo512b, likewise at 128; each bind also sets the viewport to the full target size.
    for (const auto& bind : binds) {
        SCOPED_TRACE(bind.size);
        (t.*bind.bind)(bind.texture);
        GLint framebuffer = 0, viewport[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(framebuffer, static_cast<GLint>(bind.fbo));
        EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0_EXT), static_cast<GLint>(bind.texture));
        EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT_EXT), static_cast<GLint>(bind.depth));
        EXPECT_THAT(viewport, ::testing::ElementsAre(0, 0, bind.size, bind.size));
    }

    // Binding a size with another texture draws into that texture.
    t.bindTextureFBO512(t.work512a);
    // After work512a, binding work512b switches to fbo512b, so the attachment is work512b.
    t.bindTextureFBO512(t.work512b);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0_EXT), static_cast<GLint>(t.work512b));
    // So does a texture of the caller's own, which takes the size's first
    // framebuffer until the usual texture is bound again.
    const GLuint own = makeTexture(512);
    // A texture the chain does not know goes onto the size's first framebuffer, fbo512, with the
    // shared depth512.
    t.bindTextureFBO512(own);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0_EXT), static_cast<GLint>(own));
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT_EXT), static_cast<GLint>(t.depth512.id));
    // Binding work512a again re-attaches it to fbo512, replacing own.
    t.bindTextureFBO512(t.work512a);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0_EXT), static_cast<GLint>(t.work512a));
    // own is deleted only after work512a is back, so fbo512 no longer refers to it.
    glDeleteTextures(1, &own);

    // unbindFBO goes back to the window's framebuffer, which here has a non-zero name, and
    // restores the 320x240 viewport.
    t.unbindFBO();
    GLint framebuffer = -1, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(framebuffer, static_cast<GLint>(orbGetWindowFramebuffer())) << "the window is the picture's framebuffer";
    EXPECT_NE(framebuffer, 0);
    EXPECT_THAT(viewport, ::testing::ElementsAre(0, 0, 320, 240));
    // An incomplete framebuffer at any bind would have logged a line.
    EXPECT_EQ(log.all(), "");  // every bind was complete
}

// Fake status check: it returns whatever s_status holds, whatever the target.
GLenum s_status = 0;
GLenum APIENTRY fakeStatus(GLenum) { return s_status; }

// Counters for the wrappers below, which forward to the saved driver functions and count attaches
// and status checks.
int s_attaches = 0, s_checks = 0;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC s_realAttach = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC s_realCheck = nullptr;
void APIENTRY countingAttach(GLenum target, GLenum point, GLenum textarget, GLuint texture, GLint level) {
    ++s_attaches;
    s_realAttach(target, point, textarget, texture, level);
}
GLenum APIENTRY countingCheck(GLenum target) {
    ++s_checks;
    return s_realCheck(target);
}

TEST_F(RenderTargetsTest, TheChainsOwnBindsNeitherAttachNorCheck) {
    s_realAttach = glx.glFramebufferTexture2DEXT;
    s_realCheck = glx.glCheckFramebufferStatusEXT;
    glx.glFramebufferTexture2DEXT = countingAttach;
    glx.glCheckFramebufferStatusEXT = countingCheck;
    // The counters are reset after the swap, so only the binds below are counted.
    s_attaches = s_checks = 0;
    // Every bind a frame with an edge and a glow pass makes.
    t.bindTextureFBO1024(t.capture1024);
    // 1 + 4 + 1 + 12 = 18 binds in all; each texture is already attached to its own framebuffer,
    // so none of them attaches or checks.
    for (int i = 0; i < 2; ++i) {
        t.bindTextureFBO512(t.work512a);
        t.bindTextureFBO512(t.work512b);
    }
    t.bindTextureFBO256(t.work256);
    for (int i = 0; i < 6; ++i) {
        t.bindTextureFBO128(t.work128b);
        t.bindTextureFBO128(t.work128a);
    }
    t.unbindFBO();
    EXPECT_EQ(s_attaches, 0);
    EXPECT_EQ(s_checks, 0);

    // A texture of the caller's own is attached and checked once, and the
    // size's usual texture once more when it comes back.
    const GLuint own = makeTexture(128);
    // The first bind of own attaches and checks (1, 1); the second finds own already attached
    // (still 1, 1); work128a replacing own on fbo128 gives (2, 2); work128b stays on fbo128b,
    // which is untouched.
    t.bindTextureFBO128(own);
    t.bindTextureFBO128(own);
    t.bindTextureFBO128(t.work128a);
    t.bindTextureFBO128(t.work128b);
    EXPECT_EQ(s_attaches, 2);
    EXPECT_EQ(s_checks, 2);
    // The real entries are restored so that TearDown's release and later tests reach the driver.
    glx.glFramebufferTexture2DEXT = s_realAttach;
    glx.glCheckFramebufferStatusEXT = s_realCheck;
    glDeleteTextures(1, &own);
}

TEST_F(RenderTargetsTest, StatusCheckLogsEachIncompleteStatusUnderTheGivenName) {
    const struct {
        GLenum status;
        bool complete;
        const char* line;
    } cases[] = {
        {GL_FRAMEBUFFER_COMPLETE_EXT, true, ""},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, false,
         "bindTextureFBO: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT - Framebuffer "
         "incomplete,incomplete attachment\n"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, false,
         "bindTextureFBO: GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT - Framebuffer "
         "incomplete,missing attachment\n"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, false,
         "bindTextureFBO: GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT - Framebuffer "
         "incomplete,attached images must have same dimensions\n"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, false,
         "bindTextureFBO: GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT - Framebuffer "
         "incomplete,attached images must have same format\n"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, false,
         "bindTextureFBO: GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT - Framebuffer "
         "incomplete,missing draw buffer\n"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, false,
         "bindTextureFBO: GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT - Framebuffer "
         "incomplete,missing read buffer\n"},
    };
    // Two textures of the test's own, bound in turn, so every bind attaches
    // and checks (the chain's own textures were checked once, at init).
    const GLuint own[2] = {makeTexture(256), makeTexture(256)};
    // The real entry is saved here and put back after the loop.
    const auto realStatus = glx.glCheckFramebufferStatusEXT;
    glx.glCheckFramebufferStatusEXT = fakeStatus;
    int turn = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        s_status = c.status;
        rtest::LogCapture log;
        // Any size logs under the same name; drawing goes on into the target.
        t.bindTextureFBO256(own[turn++ % 2]);
        // A complete status logs nothing, and each incomplete status logs one line under the name
        // bindTextureFBO, whichever size was bound.
        EXPECT_EQ(log.all(), c.line);
        // The name passed only labels the log line; here the test checks only that true is
        // returned for complete alone.
        EXPECT_EQ(t.checkFramebufferStatus("other"), c.complete);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // An incomplete status still leaves the bind in place with its 256 viewport.
        EXPECT_EQ(viewport[2], 256);
    }
    glx.glCheckFramebufferStatusEXT = realStatus;
    glDeleteTextures(2, own);
}

// Prints each box to stderr, the stream the death test's parent reads.
void printBox(const PlatformBoxRecord& box) {
    std::fprintf(stderr, "box caption=[%s] style=0x%x text=[%s]\n", box.caption.c_str(),
                 box.style, box.text.c_str());
}

// Runs in the death-test child; a fresh texture makes the bind run its status check, and reaching
// the fprintf and exit(42) would mean the bind returned.
[[noreturn]] void bindWithStatus(GLenum status) {
    rtest::openWindow(320, 240);
    g_renderTargets.init();
    platformSetBoxObserver(printBox);
    const GLuint own = makeTexture(128);
    s_status = status;
    // The fake is installed after init, so init's own checks still see the real driver.
    glx.glCheckFramebufferStatusEXT = fakeStatus;
    g_renderTargets.bindTextureFBO128(own);
    std::fprintf(stderr, "bind returned\n");
    std::exit(42);
}

TEST(RenderTargetsDeathTest, UnusableStatusAtBindEndsTheShow) {
    // An unsupported status shows its box and then ends the process with exit code 0.
    EXPECT_EXIT(bindWithStatus(GL_FRAMEBUFFER_UNSUPPORTED_EXT), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr(
                    "box caption=[ERROR] style=0x40030 text=[GL_FRAMEBUFFER_UNSUPPORTED_EXT!]"));
    // The code between missing-attachment and dimensions is no status at all.
    EXPECT_EXIT(bindWithStatus(0x8CD8), ::testing::ExitedWithCode(0),
                ::testing::AllOf(
                    ::testing::HasSubstr("bindTextureFBO: framebuffer status 0x8CD8"),
                    ::testing::Not(::testing::HasSubstr("box ")),
                    ::testing::Not(::testing::HasSubstr("bind returned"))));
}

TEST_F(RenderTargetsTest, ReleaseDeletesEverythingOnlyAfterInit) {
    // A framebuffer name becomes an object at its first bind.
    t.bindTextureFBO1024(t.capture1024);
    // Binding makes the framebuffer names into objects, so glIsFramebufferEXT can tell later
    // whether release deleted them.
    t.bindTextureFBO512(t.work512a);
    t.bindTextureFBO256(t.work256);
    t.bindTextureFBO128(t.work128a);
    t.unbindFBO();

    // A holder that never ran init leaves alone whatever names it holds.
    RenderTargets fresh;
    // fresh holds copies of live names, and since it never ran init, its release must leave them
    // alive.
    fresh.capture1024 = t.capture1024;
    fresh.fbo1024 = t.fbo1024;
    fresh.release();
    // A true result shows that fresh's release did not delete the shared texture or framebuffer.
    EXPECT_TRUE(glIsTexture(t.capture1024));
    EXPECT_TRUE(glx.glIsFramebufferEXT(t.fbo1024.id));

    // The names are copied first so they can still be checked after release.
    const RenderTargets before = t;
    t.release();
    for (GLuint texture : {before.capture1024, before.work512a, before.work512b, before.work256,
                           before.work128a, before.work128b}) {
        EXPECT_FALSE(glIsTexture(texture)) << texture;
    }
    for (GxFramebuffer fbo : {before.fbo1024, before.fbo512, before.fbo256, before.fbo128, before.fbo512b, before.fbo128b}) {
        EXPECT_FALSE(glx.glIsFramebufferEXT(fbo.id)) << fbo.id;
    }
    // Release also deletes the depth renderbuffers, including the two shared ones.
    for (GxRenderbuffer depth : {before.depth1024, before.depth512, before.depth256, before.depth128}) {
        EXPECT_FALSE(glx.glIsRenderbufferEXT(depth.id)) << depth.id;
    }
}

}  // namespace
