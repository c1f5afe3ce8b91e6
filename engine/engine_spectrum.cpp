// The music spectrum the scenes read: magnitudes of an FFT (FFTW) of the song's
// own samples in a window that ends at the current music position, so a live
// show and a headless render see the same values at the same position.
//
// Bands: `count` bands from a 2 × count point transform of the mono mix
// (L + R) / 2 under a Hann window; band k is centred on k × 48000 / (2 × count)
// Hz (23.4 Hz apart for 1024 bands, 46.9 Hz for 512), band 0 is DC.
// Scale: peak-to-peak heights. A sine of amplitude A centred on a band reads
// 2A there (and A on its two neighbours, the Hann window's spread). On the
// show's song that puts the sum of the 512 bands at about 2..5 on its loud
// parts (3..7 at the loudest moments, under 1 only in the fade at the end) and
// the peak of the first 100 of 1024 bands at about 0.3..0.6: heights and
// loudness the scenes' formulas were written for.
// Silence, and any window before the song's first or after its last sample,
// reads all zeros.
#include <fftw3.h>

#include <cmath>

#include "engine/engine_state.h"

namespace orbisane_detail {

namespace {

constexpr float kSpectrumGain = 2.0f;  // amplitude to peak-to-peak

}  // namespace

void SpectrumTransform::create(int points) {
    size = points;
    input = fftwf_alloc_real(points);
    stereo = fftwf_alloc_real(2 * points);
    output = fftwf_alloc_complex(points / 2 + 1);
    window = fftwf_alloc_real(points);
    double sum = 0.0;
    for (int i = 0; i < points; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / points);
        window[i] = static_cast<float>(w);
        sum += w;
    }
    // A centred sine of amplitude A gives |X| = A * sum / 2 before the gain.
    for (int i = 0; i < points; ++i) window[i] = static_cast<float>(window[i] * 2.0 / sum * kSpectrumGain);
    // FFTW_ESTIMATE: no timing runs, so the same plan (and the same bits) every start.
    plan = fftwf_plan_dft_r2c_1d(points, input, output, FFTW_ESTIMATE);
}

void SpectrumTransform::destroy() {
    if (plan) fftwf_destroy_plan(plan);
    fftwf_free(input);
    fftwf_free(output);
    fftwf_free(window);
    fftwf_free(stereo);
    *this = SpectrumTransform{};
}

void spectrumInit() {
    EngineState& e = engine();
    if (!e.spectrum.bands512.plan) e.spectrum.bands512.create(1024);
    if (!e.spectrum.bands1024.plan) e.spectrum.bands1024.create(2048);
}

void spectrumRelease() {
    engine().spectrum.bands512.destroy();
    engine().spectrum.bands1024.destroy();
}

}  // namespace orbisane_detail

using namespace orbisane_detail;

void orbGetSpectrum(float* buffer, int count) {
    if (!buffer) throwText("orbGetSpectrum: no buffer given");
    if (count != 512 && count != 1024) throwText("orbGetSpectrum: %d bands asked; 512 or 1024 are offered", count);
    EngineState& e = engine();
    SpectrumTransform& t = count == 512 ? e.spectrum.bands512 : e.spectrum.bands1024;
    if (!t.plan || !e.spectrumSong) {
        for (int i = 0; i < count; ++i) buffer[i] = 0.0f;
        return;
    }
    const int64_t end = static_cast<int64_t>(orbGetModulePosition()) * (kOrbSampleRate / 1000);
    const int64_t first = end - t.size;
    const bool same = t.held && t.heldSong == e.spectrumSong.get() && t.heldEnd == end;
    bool silent = true;
    if (same) {
        silent = t.heldSilent;
    } else {
        // Silence outside the song comes back as zeros, which the window keeps zero.
        e.spectrumSong->read(first, t.size, t.stereo);
        musicReportProblem(*e.spectrumSong);
        const float* pcm = t.stereo;
        for (int i = 0; i < t.size; ++i) {
            const float v = (pcm[2 * i] + pcm[2 * i + 1]) * 0.5f * t.window[i];
            t.input[i] = v;
            silent = silent && v == 0.0f;
        }
        if (!silent) fftwf_execute(t.plan);
        t.held = true;
        t.heldSilent = silent;
        t.heldSong = e.spectrumSong.get();
        t.heldEnd = end;
    }
    if (silent) {  // exact zeros, not the transform's rounding noise
        for (int i = 0; i < count; ++i) buffer[i] = 0.0f;
        return;
    }
    for (int k = 0; k < count; ++k) {
        const float re = t.output[k][0], im = t.output[k][1];
        buffer[k] = std::sqrt(re * re + im * im);
    }
}
