// Circling dashed strands (208 s to the end of the show).
#include "scenes/circling_strands_effect.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "engine/orbisane.h"
#include "render/post_processor.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

CirclingStrandsEffect::CirclingStrandsEffect() = default;

CirclingStrandsEffect::CirclingStrandsEffect(const Texture& photo) : bundle(photo) {}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void CirclingStrandsEffect::draw() {
    const float p = (time - static_cast<float>(start)) / (static_cast<float>(end) - static_cast<float>(start));
    float fade = 1.0f;
    if (p >= 0.0f && p <= 0.1f) fade = 10.0f * p;
    if (p >= 0.8f && p <= 0.9f) fade = (1.0f - (p - 0.8f) * 10.000004f) * fade;
    if (p > 0.9f) fade = 0.0f;  // black under the end screen's last seconds
    g_postProcessor.beginCapture(true);
    drawBody(p, fade);
    g_postProcessor.glowComposite(6, 0.007f, 0.007f, 0.91f, -1.0f, 1.0f);
}

void CirclingStrandsEffect::drawBody(float p, float fade) {
    float beat = bundle.beatClock.tick();
    if (orbGetModulePosition() > 224000) beat = 1.0f;  // dashes stop pulsing at the very end

    const Vector eye = Vector(0.0f, 0.0f, -11.0f) + Vector(std::cos(4.0f * p), std::sin(4.0f * p), 0.0f) * 6.0f;
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

    if (bundle.beatClock.isNewBeat()) bundle.pickHighlights(p);

    glRotatef(10.0f * p + 31.0f, 0.4f, 0.7f, -1.0f);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 0.2f * fade);
    glEnable(GL_DEPTH_TEST);
    drawStrands(p, fade, beat);
}

void CirclingStrandsEffect::drawStrands(float p, float fade, float beat) {
    const Vector light(1.0f, 0.0f, 1.0f);
    const float alpha = 0.9f * fade;
    const float shadeFloor = (p + 1.0f) * 0.15f;
    const float dash = 2.0f * beat * fade;
    const float dim = 0.02f * fade;  // unlit segments keep a faint trace of their colour
    for (int k = 0; k < bundle.strandCount; ++k) {
        const SweepMesh& strand = bundle.strands[k];
        const bool lit = bundle.highlighted[k] == 1;
        const int segments = visibleSegments(p, strand.phase, strand.ringCount);
        const int perSegment = 2 * strand.ringSize;
        const Vector* pos = strand.positions.data();
        const Vector* nrm = strand.normals.data();
        glBegin(GL_TRIANGLES);
        for (int s = 0; s < segments; ++s) {
            const float c = lit && s % 3 == 0 ? dash : dim;
            for (int t = s * perSegment; t < (s + 1) * perSegment; ++t) {
                const SweepTriangle& tri = strand.triangles[t];
                for (const int corner : {tri.a, tri.b, tri.c}) {
                    float d = nrm[corner].dotProduct(light);
                    if (d < shadeFloor) d = shadeFloor;
                    const Vector colour = strand.colour * d * c;
                    glColor4f(colour.x, colour.y, colour.z, alpha);
                    glVertex3fv(&pos[corner].x);
                }
            }
        }
        glEnd();
    }
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int CirclingStrandsEffect::visibleSegments(float p, float phase, int ringCount) {
    const float sway = 9.0f * p;
    int n = static_cast<int>((std::sin(sway + phase) * 0.5f + 0.55f) * static_cast<float>(ringCount));
    if (n > ringCount - 1) n = ringCount - 1;
    return n;
}
