// Strand bundle construction and the per-beat highlight pick.
#include "toolkit/strand_bundle.h"

#include <cmath>

#include "engine/orbisane.h"
#include "toolkit/easing.h"
#include "toolkit/sampled_colour.h"

using VELMORA_ORBISANE::Spline;
using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

StrandBundle::StrandBundle() : StrandBundle(*orbGetTexture("texture_11_orig.jpg")) {}

StrandBundle::StrandBundle(const Texture& photo)
    : strands(static_cast<size_t>(strandCount)), highlighted(static_cast<size_t>(strandCount), 0) {
    // Picked before the seed below on purpose: the first ten lit strands follow
    // whatever was drawn before this bundle was built.
    pickHighlights(0.0f);

    randomSeed(2191);
    for (SweepMesh& strand : strands) {
        Spline path;
        strand.phase = random01() * 6.283184f;
        randomVector();  // drawn and unused; later draws depend on its place in the sequence
        float theta = random01() * 6.283184f;
        float phi = random01() * 6.283184f;
        const float dTheta = (random01() - 0.5f) * 0.4f;
        const float dPhi = (random01() - 0.5f) * 0.3f;
        Vector p = randomVector() * 4.0f;
        for (int k = 0; k < 20; ++k) {
            path.addpoint(p);
            p = p + sphericalVector(0.7f, theta, phi);
            theta = theta + dTheta;
            phi = phi + dPhi;
        }
        sweepSpline(strand, 4, 50, 0.05f, 0.01f, path);
        strand.colour = sampledColour(photo);  // a pure black pixel gives unit grey
    }
}

void StrandBundle::pickHighlights(float progress) {
    if (!(progress > 0.0f)) progress = 0.0f;  // also catches NaN
    if (progress > 1.0f) progress = 1.0f;
    int lit = static_cast<int>(static_cast<float>(strandCount / 2 - 10) * progress) + 10;
    // The redraw loop below needs a free strand to exist.
    if (lit > strandCount) lit = strandCount;
    for (uint8_t& h : highlighted) h = 0;
    for (int n = 0; n < lit; ++n) {
        int r = randomInt() % strandCount;
        while (highlighted[r] == 1) r = randomInt() % strandCount;
        highlighted[r] = 1;
    }
}
