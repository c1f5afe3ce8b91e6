// Swept meshes under one fixed light, drawn with a colour per vertex that each
// frame works out: the geometry of the tube and strand scenes. Positions and
// corner lists go to buffer objects at the scene's init (StaticArray); each
// vertex's lit share is worked out once, as the light is fixed to the
// geometry; one RGBA array, as large as the largest mesh, is rewritten mesh by
// mesh. Uses sweep_arrays.h, and GL only through it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/sweep_arrays.h"
#include "toolkit/sweep_mesh.h"

// normal . (1, 0, 1) of each of the mesh's vertices. The light is not
// normalised: faces turned to it reach 1.41.
std::vector<float> sweepFacing(const SweepMesh& mesh);

// Writes the RGBA of `count` vertices from rgba on: colour * max(lit share,
// floor) * factor, and alpha. Returns where the next vertex's RGBA goes.
float* shadeVertices(float* rgba, const float* facing, int count, const VELMORA_ORBISANE::Vector& colour,
                     float floor, float factor, float alpha);

// What one mesh shows in a frame: its first `vertices` vertices, coloured,
// under its first `triangles` triangles.
struct MeshShown {
    int vertices = 0;
    int triangles = 0;
};

class LitMeshes {
public:
    // Adds mesh count(). GL reads its positions from `positions`, which must
    // stay where it is until upload() frees it; `facing` holds one lit share
    // per vertex; `corners` are its own triangles (see sweepCornerIndices).
    void add(std::vector<VELMORA_ORBISANE::Vector>& positions, std::vector<float> facing,
             std::vector<uint32_t> corners);
    // The same for a mesh drawn through the one corner list that all such
    // meshes share (shareCorners).
    void add(std::vector<VELMORA_ORBISANE::Vector>& positions, std::vector<float> facing);
    void shareCorners(std::vector<uint32_t> corners);

    // At the scene's init: mesh by mesh its positions, and its own corners,
    // into buffer objects, then the shared corners; each client copy is freed
    // once GL keeps it.
    void upload();

    int count() const { return static_cast<int>(facings.size()); }
    const float* facing(int k) const { return facings[k].data(); }

    // Draws the meshes in order: shade(k, rgba) writes the RGBA of the
    // vertices mesh k shows into rgba and returns what it shows; a mesh
    // showing no triangle is skipped. With flushEach, each mesh drawn is
    // handed to the driver at once (see flushEvery).
    template <typename Shade>
    void draw(Shade shade, bool flushEach) {
        const SweepArrays arrays;
        for (int k = 0; k < count(); ++k) {
            const MeshShown shown = shade(k, colours.data());
            if (shown.triangles <= 0) continue;
            arrays.draw(positionArrays[k], colours.data(), shown.vertices, cornerArrays[sharedCorners ? 0 : k],
                        shown.triangles);
            if (flushEach) flushEvery(k + 1, 1);
        }
    }

private:
    void addPositions(std::vector<VELMORA_ORBISANE::Vector>& positions, std::vector<float> facing);

    std::vector<std::vector<VELMORA_ORBISANE::Vector>*> clientPositions;  // per mesh, until upload
    std::vector<std::vector<uint32_t>> corners;  // per mesh, or the one shared list
    bool sharedCorners = false;
    std::vector<std::vector<float>> facings;  // per mesh and vertex
    std::vector<float> colours;               // RGBA per vertex of one mesh, rewritten per mesh
    std::vector<StaticArray> positionArrays, cornerArrays;
};
