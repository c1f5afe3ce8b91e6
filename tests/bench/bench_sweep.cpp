// Start-up cost of the swept geometry: the builders alone, and the 162 meshes
// the show builds (4 curve tubes, 8 bundle tubes, two strand bundles of 75),
// each scene's geometry coloured from a small stand-in photograph.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "scenes/circling_strands_effect.h"
#include "scenes/curve_tubes_effect.h"
#include "scenes/flashing_strands_effect.h"
#include "scenes/tube_bundle_effect.h"
#include "toolkit/show_state.h"
#include "toolkit/strand_bundle.h"
#include "toolkit/sweep_mesh.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

namespace {

// Builds the same 64x64 picture on every run: each pixel's value is computed from its index alone,
// so the colours vary across the picture with no file to read.
Texture photo() {
    std::vector<uint32_t> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return Texture(0, 64, 64, pixels);
}

Vector knot(float t) {
    // Worked example: t = 1 gives s = 3.75 and a point at height 10 * 3.75 = 37.5.
    const float s = 3.75f * t;
    return Vector(std::sin(5.0f * s), std::cos(7.0f * s), 10.0f * s);
}

void BM_SweepCurveLargestTube(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh mesh each iteration, so every pass times a full build from empty.
        SweepMesh mesh;
        sweepCurve(mesh, 6, 1750, 0.045f, knot);
        // Uses the normals so the build cannot be optimised away.
        benchmark::DoNotOptimize(mesh.normals.data());
    }
}
BENCHMARK(BM_SweepCurveLargestTube)->Unit(benchmark::kMillisecond);

void BM_StrandBundle(benchmark::State& state) {
    // Held for the whole benchmark, outside the timed loop, as in the other benchmarks that build
    // from the picture.
    const ShowState show;
    const Texture picture = photo();
    for (auto _ : state) {
        StrandBundle bundle(picture);
        benchmark::DoNotOptimize(bundle.strands.data());
    }
}
BENCHMARK(BM_StrandBundle)->Unit(benchmark::kMillisecond);

// Everything the show sweeps at start-up: 162 meshes.
void BM_AllShowMeshes(benchmark::State& state) {
    const ShowState show;
    const Texture picture = photo();
    for (auto _ : state) {
        // All four effects are built and destroyed inside each iteration, so their tear-down is
        // timed too.
        CurveTubesEffect curveTubes(picture);
        TubeBundleEffect tubeBundle(picture);
        FlashingStrandsEffect flashing(picture);
        CirclingStrandsEffect circling(picture);
        benchmark::DoNotOptimize(curveTubes.tubes.data());
        benchmark::DoNotOptimize(tubeBundle.tubes.data());
        benchmark::DoNotOptimize(flashing.bundle.strands.data());
        benchmark::DoNotOptimize(circling.bundle.strands.data());
    }
}
BENCHMARK(BM_AllShowMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
