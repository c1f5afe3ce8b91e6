// What the post-processing passes cost per frame at 1280x720 on this driver:
// the glow composite at the iteration counts the scenes use, the capture
// clear in front of it, and the edge composite. glFinish closes each frame so
// the time is the driver's work, not just the queueing of commands. The CPU
// column counts every thread of the process (llvmpipe rasterises on its own
// threads), which says more than wall time on a shared machine.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "render/render_targets.h"
#include "render/shader_holder.h"

#ifndef LUMIVARRE_BINARY_DIR
#define LUMIVARRE_BINARY_DIR "/tmp"
#endif
#include "../test_engine_fixture.h"

namespace {

// One headless 1280x720 window with the chain, shared by every benchmark.
void ensureChain() {
    static bool started = false;
    if (started) return;
    started = true;
    const std::string archive = std::string("/tmp/lumivarre_bench_render_") +
                                std::to_string(getpid()) + ".pak";
    std::ofstream(archive, std::ios::binary)
        << engine_fixture::makeZip({{"song1.xm", engine_fixture::makeToneModule()}});
    OrbOptions options;
    options.headless = true;
    orbConfigure(options);
    orbInitEx(1280, 720, 32, false, false, false, false, 0, 0, archive.c_str());
    std::remove(archive.c_str());
    g_renderTargets.init();
    g_shaderHolder.init();
    // Runs before the engine's own static clean-up: shut down in the show's order.
    std::atexit([] {
        g_renderTargets.release();
        g_shaderHolder.deinit();
        orbShutDown();
    });
}

// A capture with something in it, so the passes filter real values.
void drawSomething() {
    glClearColor(0, 0, 0, 0);
    g_postProcessor.beginCapture(true);
    orbPerspective2D(1, 1);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0.5f, 0.2f);
    glVertex2f(0.1f, 0.1f);
    glVertex2f(0.9f, 0.2f);
    glVertex2f(0.5f, 0.9f);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}

void BM_GlowComposite(benchmark::State& state) {
    ensureChain();
    const int iterations = static_cast<int>(state.range(0));
    drawSomething();
    glFinish();
    for (auto _ : state) {
        g_postProcessor.beginCapture(false);  // the composite starts from the capture bound
        g_postProcessor.glowComposite(iterations, 0.007f, 0.007f, 0.91f, -1, 1);
        glFinish();
    }
}
BENCHMARK(BM_GlowComposite)->Arg(0)->Arg(3)->Arg(4)->Arg(6)->Arg(7)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_CaptureClearAndGlow6(benchmark::State& state) {
    ensureChain();
    for (auto _ : state) {
        g_postProcessor.beginCapture(true);
        g_postProcessor.glowComposite(6, 0.007f, 0.007f, 0.91f, -1, 1);
        glFinish();
    }
}
BENCHMARK(BM_CaptureClearAndGlow6)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_EdgeComposite(benchmark::State& state) {
    ensureChain();
    drawSomething();
    glFinish();
    for (auto _ : state) {
        g_postProcessor.beginCapture(false);
        g_postProcessor.edgeComposite(1, 0.002f, 0.002f, 0.75f);
        glFinish();
    }
}
BENCHMARK(BM_EdgeComposite)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
