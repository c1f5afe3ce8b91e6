// The pictures of the show, drawn from code so that every pixel can be
// rebuilt and changed. Each function gives a premultiplied float image; the
// caller encodes it. Palette shared by the colour pictures: violet, magenta,
// cyan, warm orange and pale blue.
#include "pictures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

const Colour kViolet{0.56f, 0.26f, 0.98f};
const Colour kMagenta{0.95f, 0.24f, 0.78f};
const Colour kCyan{0.18f, 0.86f, 0.96f};
const Colour kOrange{1.0f, 0.58f, 0.18f};
const Colour kPaleBlue{0.62f, 0.76f, 1.0f};
const Colour kWhite{1.0f, 0.96f, 1.0f};

// The palette as a loop: t in turns walks violet, magenta, orange, pale blue,
// cyan and back to violet.
Colour paletteLoop(float t) {
    static const Colour stops[5] = {kViolet, kMagenta, kOrange, kPaleBlue, kCyan};
    t = (t - std::floor(t)) * 5.0f;
    const int i = static_cast<int>(t) % 5;
    const float f = smoothstep(0, 1, t - std::floor(t));
    return mix(stops[i], stops[(i + 1) % 5], f);
}

float gauss(float d, float sigma) { return std::exp(-0.5f * d * d / (sigma * sigma)); }

// Gently curving parallel stripes of light, brightest towards the right.
// Coordinates are in pixels of the target; the curve is the same for every
// stripe, shifted by `gap`.
struct Stripes {
    int count = 9;
    float centreY = 50;  // of the middle stripe at the left edge
    float gap = 9;
    float amplitude = 16;
    float width = 1.3f;  // core sigma in pixels
    float halo = 0.35f;
    float rampPower = 2.0f;
    float minLight = 0.06f;
    float x0 = 0, x1 = 315;  // the span over which the brightness ramps up

    float curve(float xn) const {
        return amplitude * (std::sin(xn * kPi * 1.15f + 0.5f) - std::sin(0.5f)) +
               amplitude * 0.35f * std::sin(xn * kPi * 2.7f + 1.3f);
    }
    float slope(float xn, float span) const {
        const float e = 1e-3f;
        return (curve(xn + e) - curve(xn - e)) / (2 * e) / span;
    }
    // Returns the light at (x, y) and the share of white in its colour.
    float light(float x, float y, float* core) const {
        const float span = x1 - x0;
        const float xn = (x - x0) / span;
        const float c = curve(xn);
        const float cosFactor = 1.0f / std::sqrt(1.0f + slope(xn, span) * slope(xn, span));
        const float ramp = minLight + (1 - minLight) * std::pow(clamp01(xn), rampPower);
        float sum = 0, peak = 0;
        for (int k = 0; k < count; ++k) {
            // Stripes fan out slightly towards the right.
            const float spread = 1.0f + 0.25f * xn;
            const float yk = centreY + (k - (count - 1) * 0.5f) * gap * spread + c;
            const float d = (y - yk) * cosFactor;
            const float g = gauss(d, width);
            sum += g + halo * gauss(d, width * 4.0f);
            peak = std::max(peak, g);
        }
        if (core) *core = peak * ramp * ramp;
        return sum * ramp;
    }
};

Colour stripeColour(float light, float core) {
    return kViolet * (light * 1.1f) + Colour{0.55f, 0.45f, 0.35f} * (core * 0.9f);
}

}  // namespace

Image makersLogo(const Fonts& f) {
    const int w = 1024, h = 768;
    Font bold(f.bold), light(f.extraLight);
    Mask text(w, h);
    // The scene shows a little beyond the picture's edges, where it repeats:
    // the letters keep clear of them.
    bold.drawCentred(text, "Velmora + Quillfen", 72, w * 0.5f, 372, 2);
    light.drawCentred(text, "present", 38, w * 0.5f, 444, 12);
    Mask glow = text;
    blur(glow, 22);
    Mask wide = text;
    blur(wide, 60);
    Image img(w, h);
    // Transparent pixels keep the light colour so linear filtering shows no
    // dark fringe at the letters' edges.
    img.fill(kViolet, 0.0f);
    over(img, wide, kViolet, 0.5f);
    over(img, glow, Colour{0.78f, 0.6f, 1.0f}, 0.9f);
    over(img, text, kWhite, 1.0f);
    return img;
}

Image nameLogo(const Fonts& f) {
    const int w = 1024, h = 768;
    Font light(f.extraLight);
    Mask text(w, h);
    light.drawCentred(text, "Lumivarre", 146, w * 0.5f, 420, 6);
    // A thin rule under the name, fading at its ends.
    Mask rule(w, h);
    for (int x = 232; x < 792; ++x) {
        const float xn = (x - 232) / 560.0f;
        const float k = std::sin(xn * kPi);
        for (int y = 451; y <= 453; ++y) rule.at(x, y) = k * (y == 452 ? 1.0f : 0.35f);
    }
    Mask all = text;
    for (size_t i = 0; i < all.v.size(); ++i) all.v[i] = std::max(all.v[i], rule.v[i]);
    Mask glow = all;
    blur(glow, 18);
    Mask wide = all;
    blur(wide, 70);
    Image img(w, h);
    img.fill(kCyan, 0.0f);
    over(img, wide, Colour{0.45f, 0.35f, 1.0f}, 0.6f);
    over(img, glow, Colour{0.6f, 0.85f, 1.0f}, 0.9f);
    over(img, all, kWhite, 1.0f);
    return img;
}

Image photograph() {
    // Out-of-focus city lights at dusk: a warped colour field with soft bokeh
    // discs and film grain. Bright and saturated everywhere, the top rows
    // included (scenes sample their colours there).
    const int w = 512, h = 512;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = x / 128.0f, v = y / 128.0f;
            const float wx = fbm(u * 0.7f, v * 0.7f, 11, 4) * 2.0f;
            const float wy = fbm(u * 0.7f + 5.2f, v * 0.7f + 1.3f, 12, 4) * 2.0f;
            const float t = fbm(u * 0.6f + wx, v * 0.6f + wy, 13, 5) * 2.2f + u * 0.12f;
            const float bright = 0.62f + 0.38f * fbm(u * 1.3f + wy, v * 1.3f, 14, 4);
            Colour c = paletteLoop(t) * bright;
            float* p = img.at(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 1;
        }
    Rng rng(4711);
    for (int i = 0; i < 90; ++i) {
        const float cx = rng.range(-20, w + 20), cy = rng.range(-20, h + 20);
        const float r = rng.range(6, 38);
        const Colour c = paletteLoop(rng.uniform());
        const float gain = rng.range(0.18f, 0.45f);
        for (int y = std::max(0, int(cy - r - 3)); y < std::min(h, int(cy + r + 3)); ++y)
            for (int x = std::max(0, int(cx - r - 3)); x < std::min(w, int(cx + r + 3)); ++x) {
                const float d = std::hypot(x - cx, y - cy);
                // A disc with a brighter rim, as lens bokeh looks.
                const float disc = smoothstep(r + 1.5f, r - 1.5f, d);
                const float rim = gauss(d - r + 1.5f, 1.2f) * 0.5f;
                const float k = (disc * 0.7f + rim) * gain;
                float* p = img.at(x, y);
                p[0] += (c.r - p[0] * 0.3f) * k;
                p[1] += (c.g - p[1] * 0.3f) * k;
                p[2] += (c.b - p[2] * 0.3f) * k;
            }
    }
    Rng grain(99);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = img.at(x, y);
            const float n = (grain.uniform() - 0.5f) * 0.04f;
            // Keep every pixel clearly away from black.
            const float m = std::max(p[0], std::max(p[1], p[2]));
            const float lift = m < 0.45f ? 0.45f / std::max(m, 1e-3f) : 1.0f;
            for (int c = 0; c < 3; ++c) p[c] = clamp01(p[c] * lift + n);
        }
    return img;
}

Image softTexture(const Image& photo) {
    // The photograph swirled and softened.
    const int w = photo.w, h = photo.h;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = x - w * 0.5f, dy = y - h * 0.5f;
            const float r = std::hypot(dx, dy) / (w * 0.5f);
            const float a = 1.4f * (1 - clamp01(r)) * (1 - clamp01(r));
            const float sx = w * 0.5f + dx * std::cos(a) - dy * std::sin(a);
            const float sy = h * 0.5f + dx * std::sin(a) + dy * std::cos(a);
            const int ix = ((static_cast<int>(sx) % w) + w) % w, iy = ((static_cast<int>(sy) % h) + h) % h;
            const float* s = photo.at(ix, iy);
            float* p = img.at(x, y);
            for (int c = 0; c < 4; ++c) p[c] = s[c];
        }
    blur(img, 7, true);
    return img;
}

Image fibreTexture() {
    // Long fibres of light in the photograph's colours, tiling both ways.
    const int w = 256, h = 256;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = x / 64.0f, v = y / 64.0f;
            const float warp = fbm(u, v, 31, 3, 4) * 2.0f;
            const float fibre = fbm(u * 0.5f, v * 6.0f + warp, 32, 4, 2);
            const float t = fbm(u * 0.25f, v * 0.25f, 33, 2, 1) + fibre * 0.6f;
            const Colour c = paletteLoop(t) * (0.55f + 0.45f * smoothstep(0.35f, 0.75f, fibre));
            float* p = img.at(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 1;
        }
    return img;
}

Image rainStreaks() {
    // Thin streaks on black, wrapped at both edges so the picture tiles.
    // The window shows this picture upside down (its first row at the
    // bottom), so each drop's bright head is drawn at the streak's top here
    // and ends up leading the fall on screen.
    const int w = 512, h = 512;
    Image img(w, h);
    img.fill({0, 0, 0}, 1.0f);
    Rng rng(2024);
    for (int i = 0; i < 150; ++i) {
        const float x = rng.range(0, w);
        const float y0 = rng.range(0, h);
        const float len = rng.range(24, 120);
        const float bright = rng.range(0.35f, 1.0f);
        const int xi = static_cast<int>(std::floor(x));
        const float fx = x - xi;
        for (int k = 0; k < static_cast<int>(len); ++k) {
            const float s = k / len;  // 0 at the head
            const float head = 1.0f - smoothstep(0.0f, 1.0f, s);
            const float k2 = bright * (0.15f + 0.85f * head) * smoothstep(0.0f, 0.04f, s + 0.02f);
            const int y = (static_cast<int>(y0) + k) % h;
            for (int dx = 0; dx < 2; ++dx) {
                const float cov = dx == 0 ? 1 - fx : fx;
                float* p = img.at((xi + dx) % w, y);
                p[0] += 0.80f * k2 * cov;
                p[1] += 0.88f * k2 * cov;
                p[2] += 1.00f * k2 * cov;
            }
        }
    }
    for (size_t i = 0; i < img.px.size(); i += 4)
        for (int c = 0; c < 3; ++c) img.px[i + c] = clamp01(img.px[i + c]);
    return img;
}

Image endScreen() {
    // A planet's rim of violet light under a field of stars, the stripes
    // rising from it towards the right; dark towards every edge so that the
    // repeats the end scene shows around it read as a margin.
    const int w = 1024, h = 768;
    Image img(w, h);
    img.fill({0.0f, 0.0f, 0.0f}, 1.0f);
    Stripes s;
    s.count = 7;
    s.centreY = 500;
    s.gap = 14;
    s.amplitude = -70;
    s.width = 1.8f;
    s.x0 = 150;
    s.x1 = 874;
    s.minLight = 0.0f;
    s.rampPower = 1.6f;
    Rng stars(77);
    std::vector<float> starMap(static_cast<size_t>(w) * h, 0.0f);
    for (int i = 0; i < 260; ++i) {
        const int x = static_cast<int>(stars.range(0, w)), y = static_cast<int>(stars.range(0, h * 0.7f));
        starMap[static_cast<size_t>(y) * w + x] = stars.range(0.2f, 1.0f);
    }
    const float planetX = 512, planetY = 1420, planetR = 880;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float xn = x / float(w), yn = y / float(h);
            const float edge = smoothstep(0.0f, 0.16f, xn) * smoothstep(1.0f, 0.84f, xn) *
                               smoothstep(0.0f, 0.12f, yn) * smoothstep(1.0f, 0.88f, yn);
            Colour c = Colour{0.05f, 0.02f, 0.10f} * (1.0f - yn * 0.5f);
            // Planet: a dark disc with a glowing rim, brighter to the right.
            const float d = std::hypot(x - planetX, y - planetY) - planetR;
            // Brighter towards the stripes, gone before the sides, where the
            // end scene shows the picture's repeats.
            const float side = (0.35f + 0.65f * smoothstep(0.1f, 0.9f, xn)) *
                               smoothstep(0.06f, 0.3f, xn) * smoothstep(0.94f, 0.7f, xn);
            const float rim = (gauss(d, 2.5f) * 1.2f + gauss(d, 18.0f) * 0.45f + gauss(d, 70.0f) * 0.2f) * side;
            if (d < 0) c = c * smoothstep(-40.0f, 0.0f, d);
            c = c + mix(kMagenta, kWhite, gauss(d, 2.5f) * side) * rim;
            float core = 0;
            const float l = s.light(float(x), float(y), &core);
            // The stripes rise from the rim and fade out before either side.
            const float span = smoothstep(0.13f, 0.3f, xn) * smoothstep(0.9f, 0.78f, xn);
            c = c + stripeColour(std::min(l * 0.9f, 1.6f), core) * (span * (d < 0 ? 0.25f : 1.0f));
            const float st = starMap[static_cast<size_t>(y) * w + x];
            if (st > 0 && d > 0) c = c + kPaleBlue * st;
            c = Colour{clamp01(c.r), clamp01(c.g), clamp01(c.b)} * edge;
            float* p = img.at(x, y);
            p[0] = clamp01(c.r);
            p[1] = clamp01(c.g);
            p[2] = clamp01(c.b);
            p[3] = 1;
        }
    // Stars get a small soft halo.
    Image halo = img;
    blur(halo, 3);
    for (size_t i = 0; i < img.px.size(); i += 4)
        for (int c = 0; c < 3; ++c) img.px[i + c] = clamp01(img.px[i + c] + halo.px[i + c] * 0.6f);
    // The end scene draws this picture mirrored left to right: store it
    // mirrored so that it reads the right way round on screen.
    img.flipHorizontal();
    return img;
}

Image titleCard(const Fonts& f) {
    const int w = 1024, h = 768;
    Font light(f.extraLight), regular(f.regular), bold(f.bold);
    Mask name(w, h), credits(w, h);
    light.drawCentred(name, "Lumivarre", 140, w * 0.5f, 330, 6);
    regular.drawCentred(credits, "music, code and graphics", 30, w * 0.5f, 402, 3);
    bold.drawCentred(credits, "Velmora + Quillfen", 44, w * 0.5f, 456, 2);
    Mask glow = name;
    blur(glow, 20);
    Image img(w, h);
    img.fill({0, 0, 0}, 1.0f);
    img.addMask(glow, kViolet * 0.9f, 0);
    img.addMask(name, kWhite, 0);
    img.addMask(credits, Colour{0.82f, 0.80f, 0.95f}, 0);
    for (size_t i = 0; i < img.px.size(); i += 4)
        for (int c = 0; c < 3; ++c) img.px[i + c] = clamp01(img.px[i + c]);
    return img;
}

Mask fontSheet(const Fonts& f) {
    // Printable ASCII from 32 (space) to 127, sixteen to a row, each in a
    // 32 x 32 cell with its baseline 24 pixels from the cell's top.
    Font bold(f.bold);
    Mask sheet(16 * 32, 6 * 32);
    for (int ch = 32; ch < 128; ++ch) {
        const int cell = ch - 32;
        const int cx = (cell % 16) * 32, cy = (cell / 16) * 32;
        if (ch == 127) continue;
        const std::string s(1, static_cast<char>(ch));
        Mask glyph(32, 32);
        bold.drawCentred(glyph, s, 24, 16, 24);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) sheet.at(cx + x, cy + y) = glyph.at(x, y);
    }
    return sheet;
}

Image banner() {
    const int w = 315, h = 100;
    Image img(w, h);
    Stripes s;  // the defaults are drawn for this size
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float xn = x / float(w), yn = y / float(h);
            Colour c = mix(Colour{0.02f, 0.01f, 0.05f}, Colour{0.07f, 0.02f, 0.12f}, xn * (1 - yn * 0.5f));
            float core = 0;
            const float l = s.light(x + 0.5f, y + 0.5f, &core);
            c = c + stripeColour(l, core);
            float* p = img.at(x, y);
            p[0] = clamp01(c.r);
            p[1] = clamp01(c.g);
            p[2] = clamp01(c.b);
            p[3] = 1;
        }
    return img;
}

Image icon(int size) {
    // Rounded dark square with the banner's stripes; drawn four times larger
    // and averaged down so the corners are smooth.
    const int ss = 4, big = size * ss;
    Stripes s;
    s.count = size >= 32 ? 4 : 3;
    s.centreY = big * 0.55f;
    s.gap = big * (size >= 32 ? 0.16f : 0.22f);
    s.amplitude = big * 0.12f;
    s.width = big * 0.035f;
    s.halo = 0.25f;
    s.x0 = 0;
    s.x1 = static_cast<float>(big);
    s.minLight = 0.2f;
    s.rampPower = 1.5f;
    const float radius = big * 0.2f;
    Image img(size, size);
    for (int y = 0; y < big; ++y)
        for (int x = 0; x < big; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float qx = std::max(std::max(radius - px, px - (big - radius)), 0.0f);
            const float qy = std::max(std::max(radius - py, py - (big - radius)), 0.0f);
            const float inside = std::hypot(qx, qy) <= radius ? 1.0f : 0.0f;
            if (inside == 0) continue;
            Colour c = mix(Colour{0.03f, 0.01f, 0.07f}, Colour{0.09f, 0.03f, 0.15f}, px / big);
            float core = 0;
            const float l = s.light(px, py, &core);
            c = c + stripeColour(l, core);
            float* p = img.at(x / ss, y / ss);
            const float k = 1.0f / (ss * ss);
            p[0] += clamp01(c.r) * k;
            p[1] += clamp01(c.g) * k;
            p[2] += clamp01(c.b) * k;
            p[3] += k;
        }
    return img;
}
