// The ES 3 back end's batcher: GL 1.x's begin/vertex/end turned into indexed
// triangles (quads, quad strips, triangle strips) or lines in a CPU array sized
// once (quads and quad strips split as the desktop splits them), handed to a sink (the GL upload in gl/draw_es3.cpp, or a test) when it
// is full or when the back end's state changes. Wide and smooth lines become
// triangles here, in the target's pixels. No GL here: the tests use it bare.
// Depends on: gl/draw.h, gl/es3_matrices.h.
#pragma once

#include <cstdint>
#include <memory>

#include "gl/draw.h"
#include "gl/es3_matrices.h"

namespace gx_es3 {

// One vertex as the programs read it: position, colour, a texture coordinate
// for unit 0 and one for unit 1.
struct Vertex {
    float x, y, z;
    float r, g, b, a;
    float s0, t0;
    float s1, t1;
};

// What one flush draws.
enum class BatchKind {
    triangles,  // indexed GL_TRIANGLES
    lines,      // indexed GL_LINES (thin, unsmoothed lines)
};
enum class BatchSpace {
    model,   // positions go through the model-view and projection
    device,  // positions are already normalised device coordinates (expanded lines)
};

struct BatchView {
    const Vertex* vertices;
    uint32_t vertexCount;
    const uint32_t* indices;
    uint32_t indexCount;
    BatchKind kind;
    BatchSpace space;
};

// Vertices of an array draw: positions (3 floats each) and colours (4 floats
// each, or null for one colour for all), texture coordinates from the current
// state.
struct ArraySource {
    const float* xyz = nullptr;
    const float* rgba = nullptr;
    float colour[4] = {1, 1, 1, 1};
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    Vertex at(uint32_t i) const;
};

// Where full or finished batches go; called with at least one index.
using BatchSink = void (*)(void* context, const BatchView& batch);

// How lines are drawn while a begin/end of lines is open: the width in pixels
// of the target, smoothing, and the transform and viewport that place them.
struct LineSetup {
    float width = 1.0f;
    bool smooth = false;
    Mat4 modelViewProjection = identityMatrix();
    int viewportWidth = 1;
    int viewportHeight = 1;
};

class Batcher {
public:
    // Quad split: GL's quads become these two triangles, vertex for vertex,
    // with the diagonal Mesa's desktop GL draws (it shows in the colours).
    static constexpr uint32_t kQuadCorners[6] = {0, 1, 2, 0, 2, 3};

    // Sizes the arrays, once: the only allocation the batcher makes. Indices
    // get three per vertex, so a batch fills on vertices first.
    void init(uint32_t vertexCapacity, BatchSink sink, void* context);
    void release();
    bool ready() const { return vertices_ != nullptr; }
    uint32_t vertexCapacity() const { return vertexCapacity_; }
    // Batches handed to the sink since init.
    uint32_t flushes() const { return flushes_; }

    // GL 1.x's begin/end. A mode the batcher does not know draws nothing;
    // an unfinished primitive at end() is dropped, as GL drops it.
    void begin(GxEnum mode, const LineSetup& lines);
    void vertex(const Vertex& v);
    void end();
    bool inPrimitive() const { return mode_ != kNoMode; }

    // Indexed triangles from memory: vertices 0..vertexCount-1 and indexCount
    // indices into them. Kept indexed when they fit in one batch, otherwise
    // written out triangle by triangle across as many batches as it takes.
    // A triangle with a corner past the last vertex is dropped and counted.
    void triangles(const ArraySource& source, uint32_t vertexCount, const uint32_t* indices, uint32_t indexCount);
    uint32_t droppedTriangles() const { return dropped_; }

    // Hands what is queued to the sink.
    void flush();

private:
    static constexpr GxEnum kNoMode = 0xFFFFFFFFu;

    void drain();
    void room(BatchKind kind, BatchSpace space, uint32_t vertices, uint32_t indices);
    void carryAndFlush();
    uint32_t local(uint32_t global) const { return primitiveBase_ + (global - primitiveFirst_); }
    void index(uint32_t global) { indices_[indexCount_++] = local(global); }
    void segment(const Vertex& a, const Vertex& b);

    std::unique_ptr<Vertex[]> vertices_;
    std::unique_ptr<uint32_t[]> indices_;
    uint32_t vertexCapacity_ = 0;
    uint32_t indexCapacity_ = 0;
    uint32_t vertexCount_ = 0;
    uint32_t indexCount_ = 0;
    BatchKind kind_ = BatchKind::triangles;
    BatchSpace space_ = BatchSpace::model;
    BatchSink sink_ = nullptr;
    void* context_ = nullptr;
    uint32_t flushes_ = 0;
    uint32_t dropped_ = 0;

    // The open primitive: its mode, how many vertices it has had, and where
    // the batch holds them (global vertex primitiveFirst_ is at primitiveBase_).
    GxEnum mode_ = kNoMode;
    uint32_t total_ = 0;
    uint32_t primitiveFirst_ = 0;
    uint32_t primitiveBase_ = 0;
    // Lines drawn as triangles: the setup and the previous vertex.
    bool expandLines_ = false;
    LineSetup lines_;
    Vertex previous_{};
};

}  // namespace gx_es3
