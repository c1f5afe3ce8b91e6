// Swept meshes drawn from vertex arrays: geometry kept by GL in buffer objects
// draws the same bytes as the same arrays in client memory, and a draw leaves
// no buffer bound behind it for the client-memory pointers of other drawers.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gl/desktop_gl.h"
#include "toolkit/sweep_arrays.h"
#include "toolkit/sweep_mesh.h"

using VELMORA_ORBISANE::Vector;

namespace {

// The coil reaches 2 in x and y and runs from z = -2 to 2, so it sits inside the orthographic box
// set up below.
Vector coil(float t) { return Vector(std::cos(9.0f * t) * 2.0f, std::sin(7.0f * t) * 2.0f, 4.0f * t - 2.0f); }

// Each test gets a hidden 64×64 window with its own GL context, a tube with 5 vertices per ring
// and 40 rings swept along the coil, its corner indices, and one RGBA colour per vertex.
class SweepArraysGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("sweep", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        // Fetched after the context is created and before any StaticArray upload below uses buffer
        // objects.
        glxFetchBufferObjects();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A depth range of -20 to 20 keeps the whole coil from being clipped.
        glOrtho(-4, 4, -4, 4, -20, 20);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        sweepCurve(mesh, 5, 40, 0.3f, coil);
        corners = sweepCornerIndices(mesh);
        // Maps each normal's x and y from -1..1 to 0..1, with blue fixed at 0.7 and alpha 1, so
        // the picture shows the normals. For example, normal (1, 0, 0) gives (1, 0.5, 0.7, 1).
        for (const Vector& n : mesh.normals) rgba.insert(rgba.end(), {n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, 0.7f, 1.0f});
    }
    void TearDown() override {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // glFinish makes sure every draw has completed before the 64×64 RGBA pixels are read.
    static std::vector<unsigned char> readBack() {
        std::vector<unsigned char> pixels(64 * 64 * 4);
        glFinish();
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static void clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Starts at -1 so that a query which writes nothing cannot pass for "no buffer bound", which
    // is 0.
    static GLint integer(GLenum name) {
        GLint v = -1;
        glGetIntegerv(name, &v);
        return v;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SweepMesh mesh;
    std::vector<uint32_t> corners;
    std::vector<float> rgba;
};

}  // namespace

TEST_F(SweepArraysGl, KeptGeometryDrawsTheClientBytesAndLeavesNoBufferBound) {
    const int vertices = static_cast<int>(mesh.positions.size());
    // Part of the tube, as the scenes draw a growing one, and all of it.
    for (const int segments : {7, mesh.ringCount - 1}) {
        const int triangles = segments * 2 * mesh.ringSize;
        clear();
        {
            // The reference picture, drawn from plain client pointers. The drawer is scoped so
            // that it is gone before the read-back, as in the kept case below.
            const SweepArrays arrays;
            arrays.draw(mesh.positions.data(), rgba.data(), vertices, corners.data(), triangles);
        }
        const std::vector<unsigned char> client = readBack();
        long lit = 0;
        for (unsigned char c : client) lit += c;
        ASSERT_GT(lit, 0) << "the tube must show for the comparison to mean anything";

        // With upload false, the StaticArrays only wrap client memory. With true, both are put in
        // buffer objects. Either way the picture must match the reference.
        for (const bool upload : {false, true}) {  // never uploaded: client memory behind the same calls
            StaticArray positions(mesh.positions.data(), mesh.positions.size() * sizeof(Vector));
            StaticArray kept(corners.data(), corners.size() * sizeof(uint32_t));
            if (upload) {
                positions.upload(GxBufferKind::vertices);
                kept.upload(GxBufferKind::indices);
                const unsigned int name = positions.buffer();
                EXPECT_NE(name, 0u);
                // Uploading again must keep the same buffer name.
                positions.upload(GxBufferKind::vertices);
                EXPECT_EQ(positions.buffer(), name) << "a second upload must not make another buffer";
            }
            clear();
            {
                const SweepArrays arrays;
                arrays.draw(positions, rgba.data(), vertices, kept, triangles);
                // Checked while the drawer still exists, right after draw. Any buffer still bound
                // would break the client pointers other drawers use.
                EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING_ARB), 0) << "upload " << upload;
                EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0) << "upload " << upload;
            }
            EXPECT_TRUE(readBack() == client) << "segments " << segments << " upload " << upload;
            // Once the drawer is gone, neither client array may remain enabled.
            EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
            EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        }
    }
    // Catches a GL error raised by any draw or upload above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
