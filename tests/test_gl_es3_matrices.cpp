// The ES 3 back end's CPU halves: the matrix stacks against desktop GL's own
// matrices (Mesa and GLU in a headless compatibility context) and against
// values worked out by hand, and the batcher's triangles, cuts and lines
// against the vertex orders GL draws. No ES context needed.
// Depends on: gl/es3_matrices.h, gl/es3_batch.h, SDL and desktop GL/GLU.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "gl/es3_batch.h"
#include "gl/es3_matrices.h"

using namespace gx_es3;

namespace {

// ---------------------------------------------------------------------------
// >>matrices
// ---------------------------------------------------------------------------

// One step applied to both: the CPU stacks and desktop GL.
struct Step {
    const char* name;
    std::function<void(Matrices&)> cpu;
    std::function<void()> desktop;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {"perspective", [](Matrices& m) { m.perspective(45.0, 1280.0 / 720.0, 0.1, 1000.0); },
         [] { gluPerspective(45.0, 1280.0 / 720.0, 0.1, 1000.0); }},
        {"look at", [](Matrices& m) { m.lookAt(3.5, -2.25, 7.0, 0.5, 0.25, -1.0, 0.1, 1.0, 0.2); },
         [] { gluLookAt(3.5, -2.25, 7.0, 0.5, 0.25, -1.0, 0.1, 1.0, 0.2); }},
        {"rotate about an axis", [](Matrices& m) { m.rotate(37.5f, 0.3f, -0.8f, 0.5f); },
         [] { glRotatef(37.5f, 0.3f, -0.8f, 0.5f); }},
        {"rotate about -z", [](Matrices& m) { m.rotate(-123.0f, 0.0f, 0.0f, -2.0f); },
         [] { glRotatef(-123.0f, 0.0f, 0.0f, -2.0f); }},
        {"rotate about y", [](Matrices& m) { m.rotate(71.0f, 0.0f, 3.0f, 0.0f); },
         [] { glRotatef(71.0f, 0.0f, 3.0f, 0.0f); }},
        {"rotate about x", [](Matrices& m) { m.rotate(12.0f, -1.0f, 0.0f, 0.0f); },
         [] { glRotatef(12.0f, -1.0f, 0.0f, 0.0f); }},
        {"translate", [](Matrices& m) { m.translate(1.25f, -3.5f, 9.0f); },
         [] { glTranslatef(1.25f, -3.5f, 9.0f); }},
        {"scale", [](Matrices& m) { m.scale(0.5f, 2.0f, -1.5f); }, [] { glScalef(0.5f, 2.0f, -1.5f); }},
        {"ortho", [](Matrices& m) { m.ortho(0, 1280, 720, 0, -1, 1); }, [] { glOrtho(0, 1280, 720, 0, -1, 1); }},
        {"zero axis", [](Matrices& m) { m.rotate(30.0f, 0.0f, 0.0f, 0.0f); },
         [] { glRotatef(30.0f, 0.0f, 0.0f, 0.0f); }},
    };
    return table;
}

void expectSame(const float* want, const Mat4& got, const char* what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i], want[i], 1e-6f * std::max(1.0f, std::fabs(want[i])))
            << what << ", element " << i;
}

// A headless desktop GL context, for GL's own matrices.
class DesktopContext {
public:
    DesktopContext() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window_ = SDL_CreateWindow("matrices", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
    }
    ~DesktopContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return context_ != nullptr; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

}  // namespace

// Every step, alone and after all the steps before it, on the model-view and
// on the projection: the CPU stacks give desktop GL's matrices.
TEST(Es3Matrices, MatchDesktopGl) {
    DesktopContext context;
    if (!context.ok()) GTEST_SKIP() << "no desktop GL context: " << SDL_GetError();
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
        Matrices cpu;
        cpu.reset();
        cpu.mode(mode == GL_PROJECTION ? GX_PROJECTION : GX_MODELVIEW);
        glMatrixMode(mode);
        glLoadIdentity();
        for (const Step& step : steps()) {
            // Alone.
            glPushMatrix();
            cpu.push();
            glLoadIdentity();
            cpu.loadIdentity();
            step.desktop();
            step.cpu(cpu);
            float want[16];
            glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, want);
            const Mat4 alone = mode == GL_PROJECTION ? cpu.projection() : cpu.modelView();
            expectSame(want, alone, step.name);
            glPopMatrix();
            cpu.pop();
            // After the ones before it.
            step.desktop();
            step.cpu(cpu);
            glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, want);
            expectSame(want, mode == GL_PROJECTION ? cpu.projection() : cpu.modelView(), step.name);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Values worked out by hand, so the arithmetic is pinned without a driver.
TEST(Es3Matrices, KnownValues) {
    struct Case {
        const char* name;
        std::function<void(Matrices&)> apply;
        float want[16];
    };
    const Case cases[] = {
        // gluPerspective(90, 2, 1, 3): cot 45 = 1; -(f+n)/(f-n) = -2; -2fn/(f-n) = -3.
        {"perspective", [](Matrices& m) { m.perspective(90.0, 2.0, 1.0, 3.0); },
         {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
        // Looking down -z from (0, 0, 5): no rotation, a move of -5.
        {"look at", [](Matrices& m) { m.lookAt(0, 0, 5, 0, 0, 0, 0, 1, 0); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}},
        // Looking down -x from the origin: x' = -z, z' = x.
        {"look at sideways", [](Matrices& m) { m.lookAt(0, 0, 0, -1, 0, 0, 0, 1, 0); },
         {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        // A rotation about y by 180: x and z turn round.
        {"rotate", [](Matrices& m) { m.rotate(180.0f, 0, 1, 0); },
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        {"ortho", [](Matrices& m) { m.ortho(0, 4, 0, 2, -1, 1); },
         {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}},
        // Boxes and views that would divide by zero leave the matrix alone.
        {"empty ortho", [](Matrices& m) { m.ortho(1, 1, 0, 2, -1, 1); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"flat perspective", [](Matrices& m) { m.perspective(60.0, 1.0, 2.0, 2.0); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"no axis", [](Matrices& m) { m.rotate(45.0f, 0, 0, 0); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"NaN axis", [](Matrices& m) { m.rotate(45.0f, NAN, 1, 1); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Matrices m;
        m.reset();
        c.apply(m);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.modelView().m[i], c.want[i], 1e-6f) << c.name << " " << i;
    }
    // Eye on its centre, or up along the view: GLU's zeros, never NaN.
    Matrices m;
    m.reset();
    m.lookAt(1, 2, 3, 1, 2, 3, 0, 1, 0);
    m.lookAt(0, 0, 0, 0, 1, 0, 0, 1, 0);
    for (float v : m.modelView().m) EXPECT_FALSE(std::isnan(v));
}

// Depth 32 per stack; GL refuses the 33rd push and a pop of the last matrix.
TEST(Es3Matrices, StackDepth) {
    Matrices m;
    m.reset();
    m.translate(1, 2, 3);
    for (int i = 1; i < MatrixStack::kDepth; ++i) m.push();
    EXPECT_EQ(m.stack(GX_MODELVIEW).depth(), 32);
    EXPECT_EQ(m.faults(), 0);
    m.push();
    EXPECT_EQ(m.faults(), 1);
    m.mode(GX_PROJECTION);
    m.pop();
    EXPECT_EQ(m.faults(), 2);
    EXPECT_EQ(m.stack(GX_PROJECTION).depth(), 1);
    m.mode(GX_MODELVIEW);
    m.loadIdentity();
    for (int i = 1; i < MatrixStack::kDepth; ++i) m.pop();
    EXPECT_EQ(m.modelView().m[12], 1.0f) << "the bottom matrix is the one pushed from";
    EXPECT_EQ(m.modelView().m[14], 3.0f);
}

// ---------------------------------------------------------------------------
// >>batcher
// ---------------------------------------------------------------------------

namespace {

// What the sink saw: each triangle or line as the x coordinates of its
// corners, in order (a vertex's x is its number in the test), and the storage
// each batch came from.
struct Seen {
    std::vector<std::vector<float>> primitives;
    std::vector<BatchView> batches;
    std::vector<const Vertex*> storage;
    std::vector<Vertex> deviceVertices;
};

void record(void* context, const BatchView& batch) {
    Seen& seen = *static_cast<Seen*>(context);
    seen.batches.push_back(batch);
    seen.storage.push_back(batch.vertices);
    const uint32_t corners = batch.kind == BatchKind::lines ? 2 : 3;
    for (uint32_t i = 0; i + corners <= batch.indexCount; i += corners) {
        std::vector<float> p;
        for (uint32_t c = 0; c < corners; ++c) {
            EXPECT_LT(batch.indices[i + c], batch.vertexCount);
            p.push_back(batch.vertices[batch.indices[i + c]].x);
        }
        seen.primitives.push_back(p);
    }
    if (batch.space == BatchSpace::device)
        seen.deviceVertices.insert(seen.deviceVertices.end(), batch.vertices, batch.vertices + batch.vertexCount);
}

Vertex numbered(int n) { return Vertex{static_cast<float>(n), 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}; }

std::vector<std::vector<float>> draw(GxEnum mode, int vertices, uint32_t capacity, Seen* out = nullptr) {
    Seen seen;
    Batcher batcher;
    batcher.init(capacity, record, &seen);
    batcher.begin(mode, LineSetup{});
    for (int i = 0; i < vertices; ++i) batcher.vertex(numbered(i));
    batcher.end();
    batcher.flush();
    if (out) *out = seen;
    return seen.primitives;
}

using Prims = std::vector<std::vector<float>>;

}  // namespace

// The triangles GL draws for each primitive, in its vertex order: quads split
// along the 0-2 diagonal and quad strips quad by quad as Mesa's desktop GL
// does (measured: the colour at a quad's centre follows that diagonal), strips
// keeping the first triangle's winding, unfinished primitives dropped.
TEST(Es3Batcher, PrimitiveOrder) {
    struct Case {
        const char* name;
        GxEnum mode;
        int vertices;
        Prims want;
    };
    const Case cases[] = {
        {"quads", GX_QUADS, 9, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}},
        {"quad strip", GX_QUAD_STRIP, 7, {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}},
        {"triangle strip", GX_TRIANGLE_STRIP, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
        {"triangles", GX_TRIANGLES, 7, {{0, 1, 2}, {3, 4, 5}}},
        {"lines", GX_LINES, 5, {{0, 1}, {2, 3}}},
        {"line strip", GX_LINE_STRIP, 3, {{0, 1}, {1, 2}}},
        {"too short", GX_QUADS, 3, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(draw(c.mode, c.vertices, 1024), c.want) << c.name;
}

// A primitive longer than a batch is cut into several, each carrying the
// vertices the next triangle needs: the same triangles as an uncut draw, from
// the storage made at init (nothing allocated, nothing outgrown).
TEST(Es3Batcher, OverflowFlushesAndCarries) {
    for (GxEnum mode : {GX_QUADS, GX_QUAD_STRIP, GX_TRIANGLE_STRIP, GX_TRIANGLES, GX_LINE_STRIP, GX_LINES}) {
        const Prims whole = draw(mode, 101, 4096);
        for (uint32_t capacity : {8u, 9u, 10u, 13u}) {
            Seen seen;
            EXPECT_EQ(draw(mode, 101, capacity, &seen), whole) << "mode " << mode << ", capacity " << capacity;
            EXPECT_GT(seen.batches.size(), 5u) << "the draw was cut";
            for (size_t i = 0; i < seen.batches.size(); ++i) {
                EXPECT_EQ(seen.storage[i], seen.storage[0]) << "batch " << i << " moved";
                EXPECT_LE(seen.batches[i].vertexCount, capacity);
                EXPECT_LE(seen.batches[i].indexCount, 3 * capacity);
            }
        }
    }
}

// Indexed arrays: kept indexed when they fit, written out triangle by
// triangle when they do not; a corner past the last vertex drops its triangle.
TEST(Es3Batcher, ArrayTriangles) {
    std::vector<float> xyz;
    for (int i = 0; i < 12; ++i) xyz.insert(xyz.end(), {static_cast<float>(i), 0, 0});
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3, 11, 10, 9, 4, 12, 5, 7, 8};
    const Prims want = {{0, 1, 2}, {2, 1, 3}, {11, 10, 9}};
    for (uint32_t capacity : {64u, 8u}) {
        Seen seen;
        Batcher batcher;
        batcher.init(capacity, record, &seen);
        ArraySource source;
        source.xyz = xyz.data();
        batcher.triangles(source, 12, indices, 14);
        batcher.flush();
        EXPECT_EQ(seen.primitives, want) << "capacity " << capacity;
        EXPECT_EQ(batcher.droppedTriangles(), 1u);
    }
}

// Wide and smooth lines become triangles in device coordinates: a 3-pixel
// smoothed line across a 200x100 viewport has a 2-pixel core at full alpha
// and a feather out to 2 pixels each side at alpha 0; an unsmoothed one is 3
// pixels along the minor axis; a point and a line behind the eye draw
// nothing; a line through the near plane is cut there, without NaN.
TEST(Es3Batcher, WideLines) {
    LineSetup setup;
    setup.viewportWidth = 200;
    setup.viewportHeight = 100;
    setup.width = 3.0f;
    auto run = [&](LineSetup lines, std::vector<Vertex> vertices) {
        Seen seen;
        Batcher batcher;
        batcher.init(64, record, &seen);
        batcher.begin(GX_LINES, lines);
        for (const Vertex& v : vertices) batcher.vertex(v);
        batcher.end();
        batcher.flush();
        return seen.deviceVertices;
    };
    const Vertex a{-0.5f, 0, 0, 1, 1, 1, 0.8f, 0, 0, 0, 0};
    const Vertex b{0.5f, 0, 0, 1, 1, 1, 0.8f, 0, 0, 0, 0};
    // Pixels across to device units: 2 / 100 vertically.
    const float pixel = 2.0f / 100.0f;

    setup.smooth = true;
    std::vector<Vertex> smooth = run(setup, {a, b});
    ASSERT_EQ(smooth.size(), 8u);
    const float across[4] = {-2, -1, 1, 2};
    const float alpha[4] = {0, 0.8f, 0.8f, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(std::fabs(smooth[i].y), std::fabs(across[i % 4]) * pixel, 1e-6f) << i;
        EXPECT_FLOAT_EQ(smooth[i].a, alpha[i % 4]) << i;
        EXPECT_FLOAT_EQ(smooth[i].x, i < 4 ? -0.5f : 0.5f);
    }

    setup.smooth = false;
    std::vector<Vertex> plain = run(setup, {a, b});
    ASSERT_EQ(plain.size(), 4u);
    for (const Vertex& v : plain) {
        EXPECT_NEAR(std::fabs(v.y), 1.5f * pixel, 1e-6f);
        EXPECT_FLOAT_EQ(v.a, 0.8f);
    }

    EXPECT_TRUE(run(setup, {a, a}).empty()) << "a point";

    // Through a perspective: one end in front of the eye, one behind.
    Matrices m;
    m.reset();
    m.perspective(60.0, 2.0, 1.0, 10.0);
    setup.modelViewProjection = m.modelView();
    setup.smooth = true;
    const Vertex near{0, 0, -5, 1, 1, 1, 1, 0, 0, 0, 0};
    const Vertex behind{0.5f, 0.5f, 5, 1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_TRUE(run(setup, {behind, Vertex{0, 0, 3, 1, 1, 1, 1, 0, 0, 0, 0}}).empty()) << "behind the eye";
    const std::vector<Vertex> cut = run(setup, {near, behind});
    ASSERT_EQ(cut.size(), 8u);
    for (const Vertex& v : cut) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_GE(v.z, -1.0f - 1e-5f) << "cut at the near plane";
    }
}
