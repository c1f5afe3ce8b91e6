// Lit meshes in buffer objects; see lit_meshes.h.
#include "toolkit/lit_meshes.h"

#include "gl/draw.h"

#include <cassert>
#include <utility>

using VELMORA_ORBISANE::Vector;

std::vector<float> sweepFacing(const SweepMesh& mesh) {
    const Vector light(1.0f, 0.0f, 1.0f);
    std::vector<float> facing(mesh.normals.size());
    // One dot product per normal, so the result has exactly as many entries as the mesh has
    // normals.
    for (size_t v = 0; v < facing.size(); ++v) facing[v] = mesh.normals[v].dotProduct(light);
    return facing;
}

float* shadeVertices(float* rgba, const float* facing, int count, const Vector& colour, float floor, float factor,
                     float alpha) {
    for (int i = 0; i < count; ++i, rgba += 4) {
        float d = facing[i];
        // A share below floor is raised to it, so faces turned away still get colour * floor *
        // factor and do not go negative.
        if (d < floor) d = floor;
        const Vector c = colour * d * factor;
        rgba[0] = c.x;
        rgba[1] = c.y;
        rgba[2] = c.z;
        rgba[3] = alpha;
    }
    // Points just past the last vertex written, so several ranges can be shaded back to back into
    // one array.
    return rgba;
}

void LitMeshes::addPositions(std::vector<Vector>& positions, std::vector<float> facing) {
    // Grows the one RGBA array to 4 floats per vertex of the largest mesh so far; it never
    // shrinks.
    if (colours.size() < positions.size() * 4) colours.resize(positions.size() * 4);
    // Only the address is kept: upload() releases the caller's vector through it, so that vector
    // must outlive this call and must not reallocate.
    clientPositions.push_back(&positions);
    // The array reads the caller's memory directly; its byte size is the vertex count times
    // sizeof(Vector).
    positionArrays.emplace_back(positions.data(), positions.size() * sizeof(Vector));
    facings.push_back(std::move(facing));
}

void LitMeshes::add(std::vector<Vector>& positions, std::vector<float> facing, std::vector<uint32_t> own) {
    assert(!sharedCorners && "a mesh has its own corners or shares them, all alike");
    addPositions(positions, std::move(facing));
    corners.push_back(std::move(own));
    // Moving the list into place keeps its memory where the array reads it.
    cornerArrays.emplace_back(corners.back().data(), corners.back().size() * sizeof(uint32_t));
}

void LitMeshes::add(std::vector<Vector>& positions, std::vector<float> facing) {
    // Allowed only while no mesh has its own corners; shareCorners may come before or after, as
    // neither touches this check.
    assert((sharedCorners || corners.empty()) && "a mesh has its own corners or shares them, all alike");
    sharedCorners = true;
    addPositions(positions, std::move(facing));
}

void LitMeshes::shareCorners(std::vector<uint32_t> shared) {
    assert(cornerArrays.empty() && "one shared corner list");
    sharedCorners = true;
    corners.push_back(std::move(shared));
    // corners[0] is the shared list: the asserts ensure that no mesh has put its own corners in
    // front of it.
    cornerArrays.emplace_back(corners[0].data(), corners[0].size() * sizeof(uint32_t));
}

void LitMeshes::upload() {
    for (int k = 0; k < count(); ++k) {
        positionArrays[k].upload(GxBufferKind::vertices);
        if (!sharedCorners) cornerArrays[k].upload(GxBufferKind::indices);
        // After this, mesh k draws from its buffer object only, through the pointer kept at add().
        releaseUploaded(positionArrays[k], *clientPositions[k]);
        if (!sharedCorners) releaseUploaded(cornerArrays[k], corners[k]);
    }
    // The shared list is uploaded once, after all meshes; if shareCorners was never called, there
    // is nothing to upload.
    if (sharedCorners && !cornerArrays.empty()) {
        cornerArrays[0].upload(GxBufferKind::indices);
        releaseUploaded(cornerArrays[0], corners[0]);
    }
}
