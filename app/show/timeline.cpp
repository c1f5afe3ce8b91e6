// The show's timeline: thirteen scenes, each constructed immediately before
// its own registration, so construction order (and with it the order of the
// random draws) equals registration order. A lower layer is drawn later, on top.
#include "app/show/timeline.h"

#include "engine/orbisane.h"
#include "scenes/spectrum_waterfall_effect.h"
#include "scenes/edge_waterfall_effect.h"
#include "scenes/growing_ribbons_effect.h"
#include "scenes/curve_tubes_effect.h"
#include "scenes/ribbon_ladder_effect.h"
#include "scenes/tube_bundle_effect.h"
#include "scenes/rain_overlay_effect.h"
#include "scenes/ribbon_outlines_effect.h"
#include "scenes/flashing_strands_effect.h"
#include "scenes/ribbon_curtain_effect.h"
#include "scenes/circling_strands_effect.h"
#include "scenes/end_screen_effect.h"
#include "scenes/letterbox_effect.h"

namespace {

// The pictures the scenes draw with. Most are looked up only when their scene
// draws: a missing one is refused at start-up, not minutes into the show.
constexpr const char* kScenePictures[] = {"zarnequist.png",      "name.png",       "texture_11.jpg",
                                          "texture_11_orig.jpg", "texture_03.jpg", "rain_tex.png",
                                          "endscreen4.png",      "title.png"};

}  // namespace

void requireScenePictures() {
    for (const char* name : kScenePictures) orbGetTexture(name);
}

void registerTimeline() {
    orbAddEffect(0, 16000, 10, "equ", new SpectrumWaterfallEffect());
    orbAddEffect(16000, 32000, 10000, "equ", new EdgeWaterfallEffect());
    orbAddEffect(31700, 64000, 1000, "equ", new GrowingRibbonsEffect());
    orbAddEffect(64000, 80000, 100, "diskopallo", new CurveTubesEffect());
    orbAddEffect(80000, 96000, 100, "hmap", new RibbonLadderEffect());
    orbAddEffect(96000, 128000, 100, "hmap", new TubeBundleEffect());
    orbAddEffect(128000, 161000, 7, "sade", new RainOverlayEffect());
    orbAddEffect(127700, 160000, 10, "nauha", new RibbonOutlinesEffect());
    orbAddEffect(160000, 192000, 10, "neon", new FlashingStrandsEffect());
    orbAddEffect(192000, 208000, 110, "jazz", new RibbonCurtainEffect());
    orbAddEffect(208000, 227500, 10, "jazz", new CirclingStrandsEffect());
    orbAddEffect(208000, 227500, 110, "jazz", new EndScreenEffect());
    orbAddEffect(0, 227500, 0, "reunus", new LetterboxEffect());
}
