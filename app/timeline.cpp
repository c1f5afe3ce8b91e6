// The show's timeline: thirteen scenes, each constructed immediately before
// its own registration, so construction order (and with it the order of the
// random draws) equals registration order. A lower layer is drawn later, on top.
#include "app/timeline.h"

#include "engine/orbisane.h"
// Scenes join the timeline as their units land.
#if __has_include("scenes/spectrum_waterfall_effect.h")
#include "scenes/spectrum_waterfall_effect.h"
// Each HAVE_ macro is defined only when its scene's header is found, so registerTimeline compiles
// a call only for the scenes present. A missing scene leaves its time span without that scene
// instead of breaking the build, and the scenes that remain keep their relative order.
#define HAVE_SPECTRUMWATERFALLEFFECT 1
#endif
#if __has_include("scenes/edge_waterfall_effect.h")
#include "scenes/edge_waterfall_effect.h"
#define HAVE_EDGEWATERFALLEFFECT 1
#endif
#if __has_include("scenes/growing_ribbons_effect.h")
#include "scenes/growing_ribbons_effect.h"
#define HAVE_GROWINGRIBBONSEFFECT 1
#endif
#if __has_include("scenes/curve_tubes_effect.h")
#include "scenes/curve_tubes_effect.h"
#define HAVE_CURVETUBESEFFECT 1
#endif
#if __has_include("scenes/ribbon_ladder_effect.h")
#include "scenes/ribbon_ladder_effect.h"
#define HAVE_RIBBONLADDEREFFECT 1
#endif
#if __has_include("scenes/tube_bundle_effect.h")
#include "scenes/tube_bundle_effect.h"
#define HAVE_TUBEBUNDLEEFFECT 1
#endif
#if __has_include("scenes/rain_overlay_effect.h")
#include "scenes/rain_overlay_effect.h"
#define HAVE_RAINOVERLAYEFFECT 1
#endif
#if __has_include("scenes/ribbon_outlines_effect.h")
#include "scenes/ribbon_outlines_effect.h"
#define HAVE_RIBBONOUTLINESEFFECT 1
#endif
#if __has_include("scenes/flashing_strands_effect.h")
#include "scenes/flashing_strands_effect.h"
#define HAVE_FLASHINGSTRANDSEFFECT 1
#endif
#if __has_include("scenes/ribbon_curtain_effect.h")
#include "scenes/ribbon_curtain_effect.h"
#define HAVE_RIBBONCURTAINEFFECT 1
#endif
#if __has_include("scenes/circling_strands_effect.h")
#include "scenes/circling_strands_effect.h"
#define HAVE_CIRCLINGSTRANDSEFFECT 1
#endif
#if __has_include("scenes/end_screen_effect.h")
#include "scenes/end_screen_effect.h"
#define HAVE_ENDSCREENEFFECT 1
#endif
#if __has_include("scenes/letterbox_effect.h")
#include "scenes/letterbox_effect.h"
#define HAVE_LETTERBOXEFFECT 1
#endif

// Each scene is allocated right in its own call and handed to orbAddEffect, so the order of the
// calls below is also the construction order. Moving a call changes which random draws each scene
// receives.
void registerTimeline() {
#ifdef HAVE_SPECTRUMWATERFALLEFFECT
    orbAddEffect(0, 16000, 10, "equ", new SpectrumWaterfallEffect());
#endif
#ifdef HAVE_EDGEWATERFALLEFFECT
    // Ends at 32000, but the next scene starts at 31700, so the two play together for 300 units.
    orbAddEffect(16000, 32000, 10000, "equ", new EdgeWaterfallEffect());
#endif
#ifdef HAVE_GROWINGRIBBONSEFFECT
    orbAddEffect(31700, 64000, 1000, "equ", new GrowingRibbonsEffect());
#endif
#ifdef HAVE_CURVETUBESEFFECT
    // Unlike the scenes around it, this one starts exactly where the previous one ends and ends
    // exactly where the next one starts, with no overlap.
    orbAddEffect(64000, 80000, 100, "diskopallo", new CurveTubesEffect());
#endif
#ifdef HAVE_RIBBONLADDEREFFECT
    orbAddEffect(80000, 96000, 100, "hmap", new RibbonLadderEffect());
#endif
#ifdef HAVE_TUBEBUNDLEEFFECT
    orbAddEffect(96000, 128000, 100, "hmap", new TubeBundleEffect());
#endif
#ifdef HAVE_RAINOVERLAYEFFECT
    // This call runs before the one on the next line although it starts later; the order matters
    // for construction, not for time. It runs 1000 units past the next scene's end.
    orbAddEffect(128000, 161000, 7, "sade", new RainOverlayEffect());
#endif
#ifdef HAVE_RIBBONOUTLINESEFFECT
    // Starts 300 units before the rain above, and the rain outlasts it until 161000.
    orbAddEffect(127700, 160000, 10, "nauha", new RibbonOutlinesEffect());
#endif
#ifdef HAVE_FLASHINGSTRANDSEFFECT
    orbAddEffect(160000, 192000, 10, "neon", new FlashingStrandsEffect());
#endif
#ifdef HAVE_RIBBONCURTAINEFFECT
    orbAddEffect(192000, 208000, 110, "jazz", new RibbonCurtainEffect());
#endif
#ifdef HAVE_CIRCLINGSTRANDSEFFECT
    // Shares its whole span, 208000 to 227500, with the end screen registered next; the two differ
    // in the third argument (10 against 110) and are constructed in this order.
    orbAddEffect(208000, 227500, 10, "jazz", new CirclingStrandsEffect());
#endif
#ifdef HAVE_ENDSCREENEFFECT
    orbAddEffect(208000, 227500, 110, "jazz", new EndScreenEffect());
#endif
#ifdef HAVE_LETTERBOXEFFECT
    // Spans the whole show, from 0 to the last scene's end at 227500, with the smallest third
    // argument of all.
    orbAddEffect(0, 227500, 0, "reunus", new LetterboxEffect());
#endif
}
