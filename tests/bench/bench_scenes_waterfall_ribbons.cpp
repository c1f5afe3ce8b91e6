// Frame cost of the two spectrum waterfalls, the growing ribbons and the
// ribbon outlines at 1280x720 with the show's archive: each benchmark steps
// its scene through its window at 60 fps of show time, one draw (capture,
// geometry, composites) per iteration, closed by glFinish so the driver's
// work is counted. BM_*Geometry runs the same frames with rasterisation
// discarded: what the geometry costs the CPU alone.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>

#include "engine/orbisane.h"
#include "render/render_targets.h"
#include "render/shader_holder.h"
#include "scenes/edge_waterfall_effect.h"
#include "scenes/growing_ribbons_effect.h"
#include "scenes/ribbon_outlines_effect.h"
#include "scenes/spectrum_waterfall_effect.h"
#include "toolkit/show_state.h"

namespace {

// The show's archive in a headless 1280x720 window. Another benchmark of this
// binary may have started the engine on its own small archive first, without
// the pictures; then these report why instead of measuring.
const char* ensureShow() {
    static const char* problem = nullptr;
    static bool tried = false;
    if (tried) return problem;
    tried = true;
    try {
        if (orbGetWindowWidth() == 0) {
            OrbOptions options;
            options.headless = true;
            orbConfigure(options);
            orbInitEx(1280, 720, 32, false, false, false, false, 0, 2, LUMIVARRE_TEST_DATA);
            orbUploadTextures();
            g_renderTargets.init();
            g_shaderHolder.init();
            std::atexit([] {
                g_renderTargets.release();
                g_shaderHolder.deinit();
                orbShutDown();
            });
        }
        orbGetTexture("texture_11_orig.jpg");
    } catch (const char* text) {
        problem = "needs the show's archive: run with --benchmark_filter=Waterfall|Ribbons";
    }
    return problem;
}

template <class Scene>
void runScene(benchmark::State& state, unsigned long start, unsigned long end, bool visible) {
    if (const char* problem = ensureShow()) {
        state.SkipWithError(problem);
        return;
    }
    const ShowState show;
    std::unique_ptr<Scene> scene(new Scene());
    scene->init(start, end);
    if (!visible) glEnable(GL_RASTERIZER_DISCARD);
    long frame = 0;
    for (auto _ : state) {
        const int position = static_cast<int>(start + (frame * 1000 / 60) % (end - start));
        orbSetManualClock(position, static_cast<float>(frame) / 60.0f, 1.0f / 60.0f);
        scene->update(static_cast<float>(position));
        scene->advance();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene->draw();
        glFinish();
        ++frame;
    }
    glDisable(GL_RASTERIZER_DISCARD);
}

void BM_SpectrumWaterfall(benchmark::State& s) { runScene<SpectrumWaterfallEffect>(s, 0, 16000, true); }
void BM_EdgeWaterfall(benchmark::State& s) { runScene<EdgeWaterfallEffect>(s, 16000, 32000, true); }
void BM_GrowingRibbons(benchmark::State& s) { runScene<GrowingRibbonsEffect>(s, 31700, 64000, true); }
void BM_RibbonOutlines(benchmark::State& s) { runScene<RibbonOutlinesEffect>(s, 127700, 160000, true); }
void BM_GrowingRibbonsGeometry(benchmark::State& s) { runScene<GrowingRibbonsEffect>(s, 31700, 64000, false); }
void BM_RibbonOutlinesGeometry(benchmark::State& s) { runScene<RibbonOutlinesEffect>(s, 127700, 160000, false); }

BENCHMARK(BM_SpectrumWaterfall)->Unit(benchmark::kMillisecond)->Iterations(960);
BENCHMARK(BM_EdgeWaterfall)->Unit(benchmark::kMillisecond)->Iterations(960);
BENCHMARK(BM_GrowingRibbons)->Unit(benchmark::kMillisecond)->Iterations(1938);
BENCHMARK(BM_RibbonOutlines)->Unit(benchmark::kMillisecond)->Iterations(1938);
BENCHMARK(BM_GrowingRibbonsGeometry)->Unit(benchmark::kMillisecond)->Iterations(1938);
BENCHMARK(BM_RibbonOutlinesGeometry)->Unit(benchmark::kMillisecond)->Iterations(1938);

}  // namespace
