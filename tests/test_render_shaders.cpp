// The shader library: all thirteen programs build cleanly on this driver,
// uniforms are found (or reported) by name, declared ones looked up only once,
// compile logs reach a box captioned with the program's name, and release
// deletes what was built.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_render_support.h"

namespace {

// Fixture for the shader tests: each test starts with a 320x240 headless window and initialised
// render targets, and GlTest's TearDown later clears the hooks, releases both the targets and the
// shader holder, and shuts the engine down.
class ShaderLibraryTest : public rtest::GlTest {
protected:
    void SetUp() override {
        rtest::openWindow(320, 240);
        g_renderTargets.init();
        // Boxes are recorded here rather than shown, so tests can check caption, style and text;
        // the lambda captures this, so closeWindow must clear the observer before the fixture is
        // destroyed.
        platformSetBoxObserver([this](const PlatformBoxRecord& box) { boxes.push_back(box); });
    }
    std::vector<PlatformBoxRecord> boxes;
};

// Starts at -1 so that a query which writes nothing cannot pass as 0, the state with no program in
// use.
GLint currentProgram() {
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

TEST_F(ShaderLibraryTest, InitBuildsThirteenLinkedProgramsWithOwnShaders) {
    rtest::LogCapture log;
    // The log must hold exactly these two lines, so any compile or link message printed in between
    // fails the test.
    g_shaderHolder.init();
    EXPECT_THAT(log.lines, ::testing::ElementsAre("ShaderHolder::init() : Initializing shaders\n",
                                                  "ShaderHolder::init() : Shaders created\n"));
    // The streamed message is evaluated only when the expectation fails, which is when boxes is
    // non-empty, so front() never reads an empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front().caption << ": " << boxes.front().text;
    EXPECT_TRUE(g_shaderHolder.initialised);
    // init must leave no program in use; later drawing depends on fixed-function state until a
    // pass calls use().
    EXPECT_EQ(currentProgram(), 0);

    const ShaderHolder& h = g_shaderHolder;
    // Each program the holder builds, paired with the name it must report.
    const std::pair<const ShaderProgram*, const char*> programs[] = {
        {h.blurx, "blurx"},       {h.blury, "blury"},           {h.blur2x, "blur2x"},
        {h.blur2y, "blur2y"},     {h.darken, "darken"},         {h.glowc, "glowc"},
        {h.lap, "lap"},           {h.displace, "displace"},     {h.invert, "invert"},
        {h.blackwhite, "blackwhite"}, {h.gradientfade, "gradientfade"},
        {h.lightpoint, "lightpoint"}, {h.lightambientpoint, "lightambientpoint"}};
    std::set<GLhandleARB> shaders;
    for (const auto& [program, name] : programs) {
        ASSERT_NE(program, nullptr) << name;
        EXPECT_STREQ(program->name, name);
        GLint linked = 0;
        // A non-zero link status from the ARB object query means the driver linked the program.
        glx.glGetObjectParameterivARB(program->program.id, GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_TRUE(linked) << name;
        // With 13 programs and two shaders each, 26 distinct ids means no shader object is shared.
        shaders.insert(program->vertexShader.id);
        shaders.insert(program->fragmentShader.id);
    }
    // Shared source texts still give every program shader objects of its own.
    EXPECT_EQ(shaders.size(), 26u);
}

TEST_F(ShaderLibraryTest, UniformsAreSetByNameOrReported) {
    g_shaderHolder.init();
    ShaderProgram& blurx = *g_shaderHolder.blurx;
    // Capture begins after init, so init's own two log lines are not part of the checks below.
    rtest::LogCapture log;

    // Uniform setters act on the program in use, so use() must come before them.
    blurx.use();
    EXPECT_TRUE(blurx.setUniform1f("alpha", 0.91f));
    EXPECT_TRUE(blurx.setUniform1i("tex", 3));
    GLfloat alpha = 0;
    GLint tex = 0;
    // The read-back goes through getUniformLocation, so it also checks that the cached locations
    // point at the values just set.
    glx.glGetUniformfvARB(blurx.program.id, blurx.getUniformLocation("alpha"), &alpha);
    glx.glGetUniformivARB(blurx.program.id, blurx.getUniformLocation("tex"), &tex);
    EXPECT_FLOAT_EQ(alpha, 0.91f);
    EXPECT_EQ(tex, 3);
    EXPECT_EQ(log.all(), "");

    // lap has no alpha: reported once per call, with uniform and program named.
    ShaderProgram& lap = *g_shaderHolder.lap;
    lap.use();
    EXPECT_FALSE(lap.setUniform1f("alpha", 1));
    // The float and int setters fail in the same way, and each failing call logs its own line;
    // repeated misses are not suppressed.
    EXPECT_FALSE(lap.setUniform1i("alpha", 1));
    EXPECT_THAT(log.lines, ::testing::ElementsAre("Error: can't find uniform variable alpha from lap\n",
                                                  "Error: can't find uniform variable alpha from lap\n"));
    // unuse() returns to program 0, which currentProgram() confirms.
    lap.unuse();
    EXPECT_EQ(currentProgram(), 0);
}

// Call counter for the wrapper below, which sits in glx's lookup slot, counts each call and
// forwards it to the saved driver function.
int s_lookups = 0;
PFNGLGETUNIFORMLOCATIONARBPROC s_realLookup = nullptr;
GLint APIENTRY countingLookup(GLhandleARB program, const GLcharARB* name) {
    ++s_lookups;
    return s_realLookup(program, name);
}

TEST_F(ShaderLibraryTest, DeclaredUniformsAreLookedUpOnceWhenTheProgramIsBuilt) {
    g_shaderHolder.init();
    const ShaderHolder& h = g_shaderHolder;
    // Every uniform each program declares, in the order of its sources.
    const std::pair<const ShaderProgram*, std::vector<std::string>> programs[] = {
        {h.blurx, {"xoff", "tex", "alpha"}},
        {h.blury, {"yoff", "tex", "alpha"}},
        {h.blur2x, {"xoff", "tex", "alpha"}},
        {h.blur2y, {"yoff", "tex", "alpha"}},
        {h.darken, {"tex", "alpha"}},
        {h.glowc, {"texunit0", "texunit1", "glow_amount"}},
        {h.lap, {"tex"}},
        {h.displace, {"texunit0", "texunit1", "displace_amount", "alpha"}},
        {h.invert, {"texunit0", "invert_amount", "alpha"}},
        {h.blackwhite, {"tex", "threshold"}},
        {h.gradientfade, {"tex", "gradient", "value", "value2"}},
        {h.lightpoint, {"tex"}},
        {h.lightambientpoint, {}},
    };
    for (const auto& [program, names] : programs) {
        std::vector<std::string> cached;
        // uniformSlots holds uniformSlotCount entries filled while the program is built; each
        // cached location must equal a fresh lookup by the driver.
        for (int i = 0; i < program->uniformSlotCount; ++i) {
            cached.push_back(program->uniformSlots[i].name);
            EXPECT_EQ(program->uniformSlots[i].location,
                      glx.glGetUniformLocationARB(program->program.id, program->uniformSlots[i].name))
                << program->name << "." << program->uniformSlots[i].name;
        }
        // Comparing whole vectors also checks order and catches extra or missing slots;
        // lightambientpoint must end up with zero slots.
        EXPECT_EQ(cached, names) << program->name;
    }

    // A glow pass's setters then never ask the driver; a wrong name still does
    // (and is still reported every time).
    s_realLookup = glx.glGetUniformLocationARB;
    // The glx table entry is replaced, and it is put back before the test ends so later code calls
    // the driver directly.
    glx.glGetUniformLocationARB = countingLookup;
    s_lookups = 0;
    rtest::LogCapture log;
    h.blurx->use();
    // Six rounds of three setters make 18 calls, all on names blurx declares.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(h.blurx->setUniform1i("tex", 0));
        EXPECT_TRUE(h.blurx->setUniform1f("xoff", 0.007f));
        EXPECT_TRUE(h.blurx->setUniform1f("alpha", 0.91f));
    }
    // All 18 calls were answered from the cached slots.
    EXPECT_EQ(s_lookups, 0);
    // yoff is declared by blury, not blurx, so it has no slot; the single fallback lookup fails
    // and is logged.
    EXPECT_FALSE(h.blurx->setUniform1f("yoff", 0.007f));
    EXPECT_EQ(s_lookups, 1);
    EXPECT_EQ(log.all(), "Error: can't find uniform variable yoff from blurx\n");
    glx.glGetUniformLocationARB = s_realLookup;
    h.blurx->unuse();
}

TEST_F(ShaderLibraryTest, CompileLogGoesToABoxCaptionedWithTheProgramName) {
    rtest::LogCapture log;
    // This program belongs to the test rather than to g_shaderHolder; in create, the first source
    // is the fragment shader and the second the vertex shader.
    ShaderProgram broken;
    broken.create("broken", "void main() { gl_FragColor = undefinedThing; }",
                  "void main() { gl_Position = ftransform(); }");
    // Only the fragment source uses an undefined name, so exactly one compile box appears.
    ASSERT_EQ(boxes.size(), 1u);  // the fragment shader only
    EXPECT_EQ(boxes[0].caption, "broken");
    EXPECT_EQ(boxes[0].style, kBoxOk | kBoxTopmost);
    EXPECT_THAT(boxes[0].text, ::testing::HasSubstr("undefinedThing"));
    // The failed link is not boxed, but does not pass unnoticed either.
    EXPECT_THAT(log.all(), ::testing::StartsWith("broken: link log:\n"));
    // The test built this program, so the test must release it.
    broken.release();
}

TEST_F(ShaderLibraryTest, DeinitReleasesOnlyAfterInit) {
    rtest::LogCapture log;
    // This holder never ran init, so its deinit must neither log nor delete anything.
    ShaderHolder fresh;
    fresh.deinit();
    EXPECT_EQ(log.all(), "");

    g_shaderHolder.init();
    // The copy keeps the shader and program ids available after deinit has nulled the holder's
    // pointer.
    const ShaderProgram glowc = *g_shaderHolder.glowc;
    log.lines.clear();
    g_shaderHolder.deinit();
    EXPECT_EQ(log.all(), "ShaderHolder::deinit() : Shaders released\n");
    // glIsShader returning false shows the shader objects were deleted, not merely detached.
    EXPECT_FALSE(glx.glIsShader(glowc.vertexShader.id));
    EXPECT_FALSE(glx.glIsShader(glowc.fragmentShader.id));
    EXPECT_FALSE(glx.glIsProgram(glowc.program.id));
    // deinit also clears the holder's pointers, which is why the ids were copied first.
    EXPECT_EQ(g_shaderHolder.glowc, nullptr);
    g_shaderHolder.deinit();  // a second call frees nothing twice
}

}  // namespace
