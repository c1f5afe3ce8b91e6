// Float raster toolkit: masks, RGBA images, FreeType text, blurs and noise.
#include "raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Returns v limited to the range 0 to 1; the converters and blends below rely on it to keep
// channel values inside that range before scaling.
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Hermite ease between edges a and b, and a may exceed b to get a falling edge (as in the bokeh
// disc). For a=0, b=1, x=0.25: t=0.25, so the result is 0.0625 × 2.5 = 0.15625.
float smoothstep(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

Colour mix(Colour a, Colour b, float t) { return a * (1 - t) + b * t; }

// Hue wraps to [0,1) and is split into six sectors. For h=0.25: k=1.5, i=1 and f=0.5, which gives
// {v(1-s/2), v, v(1-s)}. The modulo keeps i at 0 if rounding makes h reach 1.
Colour hsv(float h, float s, float v) {
    h = h - std::floor(h);
    const float k = h * 6.0f;
    const int i = static_cast<int>(k) % 6;
    const float f = k - std::floor(k);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

// Stores premultiplied values, so an alpha of 0 zeroes the colour channels too.
void Image::fill(Colour c, float alpha) {
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r * alpha;
        px[i + 1] = c.g * alpha;
        px[i + 2] = c.b * alpha;
        px[i + 3] = alpha;
    }
}

// Adds the mask's colour without clamping, so callers clamp afterwards. alphaGain scales only the
// alpha added; with 0, an opaque background stays at alpha 1.
void Image::addMask(const Mask& m, Colour c, float alphaGain, int ox, int oy) {
    for (int y = 0; y < m.h; ++y) {
        const int ty = y + oy;
        if (ty < 0 || ty >= h) continue;
        for (int x = 0; x < m.w; ++x) {
            const int tx = x + ox;
            if (tx < 0 || tx >= w) continue;
            const float k = m.at(x, y);
            if (k == 0) continue;
            float* p = at(tx, ty);
            p[0] += c.r * k;
            p[1] += c.g * k;
            p[2] += c.b * k;
            p[3] += k * alphaGain;
        }
    }
}

// Swaps pixels pairwise up to w/2; with an odd width the middle column stays put.
void Image::flipHorizontal() {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c) std::swap(at(x, y)[c], at(w - 1 - x, y)[c]);
}

namespace {

// 4x4 Bayer matrix, centred on zero, in units of one 8-bit step.
float dither(int x, int y) {
    // Offsets run from -0.46875 to 0.46875 step 1/16 and average zero, so dithering does not shift
    // mean brightness.
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (kBayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
}

// Rounds with an offset, then clamps again, because d can push the sum past 0 or 255. v=0.5, d=0
// gives 128; with d=-0.46875 it gives 127.
uint8_t to8(float v, float d) {
    const float s = std::floor(clamp01(v) * 255.0f + 0.5f + d);
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, s)));
}

}  // namespace

// Writes the premultiplied channels directly and drops alpha, so it suits opaque images. Rows go
// top first, three bytes a pixel.
std::vector<uint8_t> toRgb8(const Image& img) {
    std::vector<uint8_t> out(static_cast<size_t>(img.w) * img.h * 3);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float* p = img.at(x, y);
            const float d = dither(x, y);
            uint8_t* o = &out[(static_cast<size_t>(y) * img.w + x) * 3];
            for (int c = 0; c < 3; ++c) o[c] = to8(p[c], d);
        }
    return out;
}

// Un-premultiplies colour before quantising (0.25 at alpha 0.5 becomes 128). Only alpha is
// dithered. Near-zero alpha writes black colour.
std::vector<uint8_t> toRgba8(const Image& img) {
    std::vector<uint8_t> out(static_cast<size_t>(img.w) * img.h * 4);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float* p = img.at(x, y);
            const float a = clamp01(p[3]);
            const float d = dither(x, y);
            uint8_t* o = &out[(static_cast<size_t>(y) * img.w + x) * 4];
            for (int c = 0; c < 3; ++c) o[c] = to8(a > 1e-4f ? p[c] / a : 0.0f, 0);
            o[3] = to8(a, d);
        }
    return out;
}

// Each Font owns its own FreeType library and face, both released in the destructor. If the face
// fails to load, the library is freed before throwing.
Font::Font(const std::string& path) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("cannot start FreeType");
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        throw std::runtime_error("cannot load font '" + path + "'");
    }
    library_ = lib;
    face_ = face;
}

Font::~Font() {
    FT_Done_Face(static_cast<FT_Face>(face_));
    FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Sums advances and kerning, which FreeType gives in 26.6 fixed point (hence /64). Tracking goes
// only between characters. The same steps as draw keep drawCentred's width matching what is drawn.
float Font::measure(const std::string& text, int px, float tracking) const {
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Set_Pixel_Sizes(face, 0, px);
    float x = 0;
    FT_UInt prev = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
        if (prev && glyph && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, glyph, FT_KERNING_DEFAULT, &k);
            x += k.x / 64.0f;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT)) continue;
        x += face->glyph->advance.x / 64.0f;
        if (i + 1 < text.size()) x += tracking;
        prev = glyph;
    }
    return x;
}

// Takes the top bearing of 'H' as cap height, or 0.7 × px when that glyph cannot be loaded.
float Font::capHeight(int px) const {
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Set_Pixel_Sizes(face, 0, px);
    if (FT_Load_Char(face, 'H', FT_LOAD_DEFAULT)) return px * 0.7f;
    return face->glyph->metrics.horiBearingY / 64.0f;
}

// x is the pen's left position and y the baseline. A glyph that fails to load adds no advance and
// does not become the kerning predecessor.
void Font::draw(Mask& m, const std::string& text, int px, float x, float y, float tracking) const {
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Set_Pixel_Sizes(face, 0, px);
    FT_UInt prev = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
        if (prev && glyph && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, glyph, FT_KERNING_DEFAULT, &k);
            x += k.x / 64.0f;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT)) continue;
        // Subpixel placement: shift the outline by the fractional position.
        const float fx = x - std::floor(x);
        // The fraction of x moves into the outline in 1/64 units, so the bitmap is placed at
        // floor(x).
        FT_Vector delta{static_cast<FT_Pos>(fx * 64), 0};
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Translate(&face->glyph->outline, delta.x, 0);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            const int left = static_cast<int>(std::floor(x)) + face->glyph->bitmap_left;
            const int top = static_cast<int>(std::lround(y)) - face->glyph->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned c = 0; c < bm.width; ++c) {
                    const int tx = left + static_cast<int>(c), ty = top + static_cast<int>(r);
                    if (tx < 0 || ty < 0 || tx >= m.w || ty >= m.h) continue;
                    const float a = bm.buffer[r * bm.pitch + c] / 255.0f;
                    float& d = m.at(tx, ty);
                    // Union of coverages, which stays within 0 to 1: 0.5 over 0.5 gives 0.75.
                    d = d + a - d * a;
                }
        }
        x += face->glyph->advance.x / 64.0f;
        if (i + 1 < text.size()) x += tracking;
        prev = glyph;
    }
}

void Font::drawCentred(Mask& m, const std::string& text, int px, float cx, float y,
                       float tracking) const {
    draw(m, text, px, cx - measure(text, px, tracking) * 0.5f, y, tracking);
}

namespace {

// One running-sum box pass along rows (stride 1) or columns (stride w).
void boxPass(float* data, int count, int lines, int step, int lineStep, int r, bool wrap,
             std::vector<float>& tmp) {
    // Runs a box filter of width 2r+1 along each of `lines` lines, each `count` samples spaced
    // `step` apart. Edges either wrap or repeat the end sample.
    if (r <= 0) return;
    tmp.resize(count);
    const float norm = 1.0f / (2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        float* p = data + static_cast<size_t>(l) * lineStep;
        auto sample = [&](int i) -> float {
            if (wrap) {
                i %= count;
                if (i < 0) i += count;
            } else {
                i = std::max(0, std::min(count - 1, i));
            }
            return p[static_cast<size_t>(i) * step];
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += sample(i);
        for (int i = 0; i < count; ++i) {
            // Results go to tmp first, because writing in place would corrupt samples the running
            // sum still needs.
            tmp[i] = sum * norm;
            sum += sample(i + r + 1) - sample(i - r);
        }
        for (int i = 0; i < count; ++i) p[static_cast<size_t>(i) * step] = tmp[i];
    }
}

void blurPlane(float* data, int w, int h, int pixelStep, float radius, bool wrap) {
    // Three box passes of this width approach a Gaussian of sigma ~ radius / 2.
    const int r = std::max(0, static_cast<int>(std::lround(radius * 0.58f)));
    std::vector<float> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        // Blurs rows (w samples per line), then columns (h samples, stride w × pixelStep). This
        // pair repeats three times.
        boxPass(data, w, h, pixelStep, w * pixelStep, r, wrap, tmp);
        boxPass(data, h, w, w * pixelStep, pixelStep, r, wrap, tmp);
    }
}

}  // namespace

void blur(Mask& m, float radius, bool wrap) { blurPlane(m.v.data(), m.w, m.h, 1, radius, wrap); }

void blur(Image& img, float radius, bool wrap) {
    // Blurs each of the four interleaved channels, alpha included, which keeps premultiplied
    // colour consistent with alpha.
    for (int c = 0; c < 4; ++c) blurPlane(img.px.data() + c, img.w, img.h, 4, radius, wrap);
}

namespace {

uint32_t hash(int x, int y, uint32_t seed) {
    // Unsigned multiplication wraps modulo 2^32, so the hash is fully defined for negative
    // coordinates.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// With period > 0, lattice coordinates wrap so the noise tiles every `period` cells. The low 24
// bits map to [0,1].
float lattice(int x, int y, uint32_t seed, int period) {
    if (period > 0) {
        x %= period;
        y %= period;
        if (x < 0) x += period;
        if (y < 0) y += period;
    }
    return (hash(x, y, seed) & 0xffffff) / 16777215.0f;
}

}  // namespace

float valueNoise(float x, float y, uint32_t seed, int period) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // Quintic fade 6t⁵-15t⁴+10t³ gives zero slope at cell borders; at t=0.5 it is 0.5.
    fx = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
    fy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
    const float a = lattice(ix, iy, seed, period), b = lattice(ix + 1, iy, seed, period);
    const float c = lattice(ix, iy + 1, seed, period), d = lattice(ix + 1, iy + 1, seed, period);
    // Bilinear blend of the four corners, so the result stays within [0,1].
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fbm(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed. Coordinates and period double together so every octave
        // tiles on the same picture period.
        sum += amp * valueNoise(x, y, seed + o * 101u, period);
        norm += amp;
        x *= 2;
        y *= 2;
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the result in [0,1]; with three octaves norm is
    // 0.875.
    return sum / norm;
}

uint32_t Rng::next() {
    // xorshift32
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
}

// Source-over of a flat colour into a premultiplied image. k=0.5 leaves half the old value and
// adds half the colour, alpha included.
void over(Image& img, const Mask& m, Colour c, float opacity, int ox, int oy) {
    for (int y = 0; y < m.h; ++y) {
        const int ty = y + oy;
        if (ty < 0 || ty >= img.h) continue;
        for (int x = 0; x < m.w; ++x) {
            const int tx = x + ox;
            if (tx < 0 || tx >= img.w) continue;
            const float k = clamp01(m.at(x, y) * opacity);
            if (k == 0) continue;
            float* p = img.at(tx, ty);
            p[0] = c.r * k + p[0] * (1 - k);
            p[1] = c.g * k + p[1] * (1 - k);
            p[2] = c.b * k + p[2] * (1 - k);
            p[3] = k + p[3] * (1 - k);
        }
    }
}
