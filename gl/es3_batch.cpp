// The ES 3 back end's batcher: primitives turned into indices as their
// vertices arrive, a primitive cut by a full batch carried over with the
// vertices it still needs, and lines wider than a pixel or smoothed turned
// into strips of triangles in device coordinates.
// Depends on: gl/es3_batch.h, <cmath>.
#include "gl/es3_batch.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace gx_es3 {

constexpr uint32_t Batcher::kQuadCorners[6];

Vertex ArraySource::at(uint32_t i) const {
    const float* p = xyz + 3 * static_cast<size_t>(i);
    const float* c = rgba ? rgba + 4 * static_cast<size_t>(i) : colour;
    return Vertex{p[0], p[1], p[2], c[0], c[1], c[2], c[3], s0, t0, s1, t1};
}

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

void Batcher::init(uint32_t vertexCapacity, BatchSink sink, void* context) {
    // Room for a whole quad and the up to three vertices a cut primitive carries.
    assert(vertexCapacity >= 8 && "a batch holds at least two quads");
    vertexCapacity_ = vertexCapacity;
    indexCapacity_ = 3 * vertexCapacity;
    vertices_.reset(new Vertex[vertexCapacity_]);
    indices_.reset(new uint32_t[indexCapacity_]);
    sink_ = sink;
    context_ = context;
    vertexCount_ = indexCount_ = 0;
    flushes_ = dropped_ = 0;
    mode_ = kNoMode;
}

void Batcher::release() {
    vertices_.reset();
    indices_.reset();
    vertexCapacity_ = indexCapacity_ = 0;
    vertexCount_ = indexCount_ = 0;
    mode_ = kNoMode;
}

// ---------------------------------------------------------------------------
// >>flush
// ---------------------------------------------------------------------------

void Batcher::drain() {
    if (indexCount_ > 0 && sink_) {
        sink_(context_, BatchView{vertices_.get(), vertexCount_, indices_.get(), indexCount_, kind_, space_});
        ++flushes_;
    }
    vertexCount_ = indexCount_ = 0;
}

void Batcher::flush() {
    if (!ready()) return;
    if (inPrimitive() && !expandLines_)
        carryAndFlush();
    else
        drain();
}

void Batcher::room(BatchKind kind, BatchSpace space, uint32_t vertices, uint32_t indices) {
    if ((kind != kind_ || space != space_) && vertexCount_ > 0) drain();
    kind_ = kind;
    space_ = space;
    if (vertexCount_ + vertices > vertexCapacity_ || indexCount_ + indices > indexCapacity_) drain();
}

void Batcher::carryAndFlush() {
    // The vertices a primitive cut here still needs: those of an unfinished
    // triangle, quad or line, or the last of a strip.
    uint32_t keep = 0;
    switch (mode_) {
        case GX_TRIANGLES: keep = total_ % 3; break;
        case GX_QUADS: keep = total_ % 4; break;
        case GX_LINES: keep = total_ % 2; break;
        case GX_LINE_STRIP: keep = std::min(total_, 1u); break;
        case GX_TRIANGLE_STRIP: keep = std::min(total_, 2u); break;
        case GX_QUAD_STRIP: keep = std::min(total_, total_ % 2 == 0 ? 2u : 3u); break;
        default: break;
    }
    keep = std::min(keep, vertexCount_);
    Vertex carried[3];
    std::copy(vertices_.get() + vertexCount_ - keep, vertices_.get() + vertexCount_, carried);
    drain();
    std::copy(carried, carried + keep, vertices_.get());
    vertexCount_ = keep;
    primitiveBase_ = 0;
    primitiveFirst_ = total_ - keep;
}

// ---------------------------------------------------------------------------
// >>begin/end
// ---------------------------------------------------------------------------

void Batcher::begin(GxEnum mode, const LineSetup& lines) {
    if (!ready()) return;
    const bool isLine = mode == GX_LINES || mode == GX_LINE_STRIP;
    const bool known = isLine || mode == GX_TRIANGLES || mode == GX_QUADS || mode == GX_TRIANGLE_STRIP ||
                       mode == GX_QUAD_STRIP;
    if (!known) return;
    mode_ = mode;
    total_ = 0;
    expandLines_ = isLine && (lines.smooth || lines.width > 1.0f);
    lines_ = lines;
    if (expandLines_) return;  // each segment makes its own room
    room(isLine ? BatchKind::lines : BatchKind::triangles, BatchSpace::model, 0, 0);
    primitiveBase_ = vertexCount_;
    primitiveFirst_ = 0;
}

void Batcher::end() { mode_ = kNoMode; }

void Batcher::vertex(const Vertex& v) {
    if (!inPrimitive()) return;
    if (expandLines_) {
        const bool joins = mode_ == GX_LINE_STRIP ? total_ >= 1 : total_ % 2 == 1;
        if (joins) segment(previous_, v);
        previous_ = v;
        ++total_;
        return;
    }
    // A quad or a quad strip's pair writes six indices at its last vertex.
    if (vertexCount_ == vertexCapacity_ || indexCount_ + 6 > indexCapacity_) carryAndFlush();
    vertices_[vertexCount_++] = v;
    const uint32_t k = total_++;
    switch (mode_) {
        case GX_TRIANGLES:
            if (k % 3 == 2) {
                index(k - 2);
                index(k - 1);
                index(k);
            }
            break;
        case GX_QUADS:
            if (k % 4 == 3)
                for (uint32_t corner : kQuadCorners) index(k - 3 + corner);
            break;
        case GX_TRIANGLE_STRIP:
            // GL's strip order: every second triangle swaps its first two
            // corners, so all keep the winding of the first.
            if (k >= 2) {
                index(k % 2 == 0 ? k - 2 : k - 1);
                index(k % 2 == 0 ? k - 1 : k - 2);
                index(k);
            }
            break;
        case GX_QUAD_STRIP:
            // Each pair closes the quad (k-3, k-2, k, k-1), split as a quad
            // is: Mesa's desktop split, whose diagonal joins the pair's first
            // vertex to the next pair's second (not the triangle strip's),
            // and the colours across a quad follow that diagonal.
            if (k >= 3 && k % 2 == 1) {
                const uint32_t quad[4] = {k - 3, k - 2, k, k - 1};
                for (uint32_t corner : kQuadCorners) index(quad[corner]);
            }
            break;
        case GX_LINES:
            if (k % 2 == 1) {
                index(k - 1);
                index(k);
            }
            break;
        case GX_LINE_STRIP:
            if (k >= 1) {
                index(k - 1);
                index(k);
            }
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// >>arrays
// ---------------------------------------------------------------------------

void Batcher::triangles(const ArraySource& source, uint32_t vertexCount, const uint32_t* indices,
                        uint32_t indexCount) {
    if (!ready() || inPrimitive() || vertexCount == 0) return;
    indexCount -= indexCount % 3;
    if (vertexCount <= vertexCapacity_ && indexCount <= indexCapacity_) {
        room(BatchKind::triangles, BatchSpace::model, vertexCount, indexCount);
        const uint32_t base = vertexCount_;
        for (uint32_t i = 0; i < vertexCount; ++i) vertices_[vertexCount_++] = source.at(i);
        for (uint32_t t = 0; t < indexCount; t += 3) {
            const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
                ++dropped_;
                continue;
            }
            indices_[indexCount_++] = base + a;
            indices_[indexCount_++] = base + b;
            indices_[indexCount_++] = base + c;
        }
        return;
    }
    // Too many vertices for one batch: each triangle brings its own corners.
    for (uint32_t t = 0; t < indexCount; t += 3) {
        const uint32_t corners[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount) {
            ++dropped_;
            continue;
        }
        room(BatchKind::triangles, BatchSpace::model, 3, 3);
        for (uint32_t corner : corners) {
            indices_[indexCount_++] = vertexCount_;
            vertices_[vertexCount_++] = source.at(corner);
        }
    }
}

// ---------------------------------------------------------------------------
// >>lines as triangles
// ---------------------------------------------------------------------------

namespace {

struct Clip {
    float x, y, z, w;
};

Clip transform(const Mat4& m, const Vertex& v) {
    const float* a = m.m;
    return Clip{a[0] * v.x + a[4] * v.y + a[8] * v.z + a[12], a[1] * v.x + a[5] * v.y + a[9] * v.z + a[13],
                a[2] * v.x + a[6] * v.y + a[10] * v.z + a[14], a[3] * v.x + a[7] * v.y + a[11] * v.z + a[15]};
}

Vertex mix(const Vertex& a, const Vertex& b, float t) {
    auto l = [t](float p, float q) { return p + (q - p) * t; };
    return Vertex{l(a.x, b.x),   l(a.y, b.y),   l(a.z, b.z),   l(a.r, b.r),   l(a.g, b.g), l(a.b, b.b),
                  l(a.a, b.a),   l(a.s0, b.s0), l(a.t0, b.t0), l(a.s1, b.s1), l(a.t1, b.t1)};
}

Clip mix(const Clip& a, const Clip& b, float t) {
    return Clip{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Below this w a point is at or behind the eye: such ends are cut away.
constexpr float kMinW = 1.0e-6f;

}  // namespace

void Batcher::segment(const Vertex& a0, const Vertex& b0) {
    Vertex a = a0, b = b0;
    Clip ca = transform(lines_.modelViewProjection, a);
    Clip cb = transform(lines_.modelViewProjection, b);
    // Cut the segment at the near plane (z = -w), as GL clips, so that no end
    // is divided by a w at or behind the eye.
    const float da = ca.z + ca.w, db = cb.z + cb.w;
    if (!(da >= 0 || db >= 0)) return;  // wholly in front of the near plane (or NaN)
    if (da < 0) {
        const float t = da / (da - db);
        ca = mix(ca, cb, t);
        a = mix(a, b, t);
    } else if (db < 0) {
        const float t = db / (db - da);
        cb = mix(cb, ca, t);
        b = mix(b, a, t);
    }
    if (!(ca.w > kMinW && cb.w > kMinW)) return;
    const float ax = ca.x / ca.w, ay = ca.y / ca.w, az = ca.z / ca.w;
    const float bx = cb.x / cb.w, by = cb.y / cb.w, bz = cb.z / cb.w;
    // Direction in pixels of the target.
    const float halfW = 0.5f * static_cast<float>(std::max(lines_.viewportWidth, 1));
    const float halfH = 0.5f * static_cast<float>(std::max(lines_.viewportHeight, 1));
    const float dx = (bx - ax) * halfW, dy = (by - ay) * halfH;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 1.0e-6f)) return;  // a point: GL draws nothing for it either

    // Smoothed lines: a core at full alpha and a one-pixel feather each side
    // whose alpha falls to 0, across the perpendicular, so the coverage summed
    // across the line is its width. Unsmoothed wide lines: GL's own shape, the
    // width taken along the minor axis.
    float nx, ny, inner, outer;
    const float w = lines_.width > 0 ? lines_.width : 1.0f;
    float coreAlpha = 1.0f;
    if (lines_.smooth) {
        nx = -dy / length;
        ny = dx / length;
        inner = std::max(0.5f * w - 0.5f, 0.0f);
        outer = 0.5f * w + 0.5f;
        if (w < 1.0f) coreAlpha = w;
    } else {
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        nx = xMajor ? 0.0f : 1.0f;
        ny = xMajor ? 1.0f : 0.0f;
        inner = outer = 0.5f * w;
    }
    // Pixels across to device units.
    const float ux = nx / halfW, uy = ny / halfH;

    const bool feathered = outer > inner;
    const uint32_t across = feathered ? 4 : 2;
    room(BatchKind::triangles, BatchSpace::device, 2 * across, 6 * (across - 1));
    const float offsets[4] = {-outer, -inner, inner, outer};
    const float* offset = feathered ? offsets : offsets + 1;
    const uint32_t base = vertexCount_;
    const Vertex* ends[2] = {&a, &b};
    const float px[2] = {ax, bx}, py[2] = {ay, by}, pz[2] = {az, bz};
    for (int e = 0; e < 2; ++e) {
        for (uint32_t i = 0; i < across; ++i) {
            Vertex v = *ends[e];
            v.x = px[e] + offset[i] * ux;
            v.y = py[e] + offset[i] * uy;
            v.z = pz[e];
            const bool edge = feathered && (i == 0 || i == across - 1);
            v.a *= edge ? 0.0f : coreAlpha;
            vertices_[vertexCount_++] = v;
        }
    }
    // Band i joins across-points i and i+1 of both ends.
    for (uint32_t i = 0; i + 1 < across; ++i) {
        const uint32_t quad[4] = {base + i, base + i + 1, base + across + i + 1, base + across + i};
        for (uint32_t corner : kQuadCorners) indices_[indexCount_++] = quad[corner];
    }
}

}  // namespace gx_es3
