// What the two strand scenes share around their StrandBundle: the bundle, its
// strands handed to GL as lit meshes at init, and the bundle's beat that picks
// the lit strands. Each scene draws the meshes its own way. Uses StrandBundle
// and LitMeshes.
#pragma once

#include "engine/orbisane_classes.h"
#include "toolkit/lit_meshes.h"
#include "toolkit/strand_bundle.h"

class StrandScene : public VELMORA_ORBISANE::Base {
public:
    bool init(unsigned long start, unsigned long end) override;  // GL takes the meshes' geometry

    // Its strands lose their triangles and normals once the meshes are made,
    // and whatever positions the meshes read once GL keeps them.
    StrandBundle bundle;

protected:
    // How the strands go to GL: each whole, as the bundle built it, or in a
    // layout the scene makes itself (adding its own meshes).
    enum class Layout { WholeStrands, SceneOwn };

    explicit StrandScene(Layout layout);  // colours from "texture_11_orig.jpg" (the engine's)
    StrandScene(const VELMORA_ORBISANE::Texture& photo, Layout layout);

    // Ticks the bundle's clock and, when a beat has begun, picks the strands
    // lit for progress p. Returns the beat phase (1 at a beat).
    float tickBeat(float p);
    // The frame at progress p and strength `fade`: drawBody into the capture,
    // glowed onto the window.
    void drawGlowing(float p, float fade);
    virtual void drawBody(float p, float fade) = 0;
    // The GL state the strands are drawn in: depth test on, no texturing, no
    // blending (its function left additive), current colour white at 0.2 fade.
    static void beginStrands(float fade);

    LitMeshes meshes;

private:
    void addWholeStrands();
};
