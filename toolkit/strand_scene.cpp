// The strand scenes' shared frame; see strand_scene.h.
#include "toolkit/strand_scene.h"

#include "gl/draw.h"

#include <utility>
#include <vector>

#include "render/post_processor.h"

using VELMORA_ORBISANE::Texture;

// With SceneOwn the scene adds its own meshes later, so nothing is added here and meshes stays
// empty until then.
StrandScene::StrandScene(Layout layout) {
    if (layout == Layout::WholeStrands) addWholeStrands();
}

StrandScene::StrandScene(const Texture& photo, Layout layout) : bundle(photo) {
    if (layout == Layout::WholeStrands) addWholeStrands();
}

// The meshes are uploaded before Base::init runs, so they reach GL whatever the base init then
// returns.
bool StrandScene::init(unsigned long s, unsigned long e) {
    meshes.upload();
    return Base::init(s, e);
}

// Picking only when a beat begins keeps one set of lit strands for the whole beat instead of a
// fresh random set every frame.
float StrandScene::tickBeat(float p) {
    const float beat = bundle.beatClock.tick();
    if (bundle.beatClock.isNewBeat()) bundle.pickHighlights(p);
    return beat;
}

void StrandScene::drawGlowing(float p, float fade) {
    g_postProcessor.beginCapture(true);
    drawBody(p, fade);
    g_postProcessor.glowComposite(6, 0.007f, 0.007f, 0.91f, -1.0f, 1.0f);
}

void StrandScene::beginStrands(float fade) {
    gxEnable(GX_DEPTH_TEST);
    gxDisable(GX_TEXTURE_2D);
    gxDisable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxColor4f(1.0f, 1.0f, 1.0f, 0.2f * fade);
    gxEnable(GX_DEPTH_TEST);
}

// The corner list is read from strand 0, and each strand's facing from its normals, before
// sweepDropFaces frees them, so the order of these steps matters; bundle.strands must not be
// empty.
void StrandScene::addWholeStrands() {
    // Every strand has the same ring size and count, hence the same corner list.
    meshes.shareCorners(sweepCornerIndices(bundle.strands[0]));
    for (SweepMesh& strand : bundle.strands) {
        std::vector<float> facing = sweepFacing(strand);
        sweepDropFaces(strand);
        meshes.add(strand.positions, std::move(facing));
    }
}
