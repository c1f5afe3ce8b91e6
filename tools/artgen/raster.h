// A small float raster toolkit for the picture generator: single-channel
// masks, RGBA images, FreeType text, blurs and deterministic noise.
// Coordinates: x grows to the right, y grows downwards (row 0 is the top row,
// as in the files written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask() = default;
    Mask(int w, int h) : w(w), h(h), v(static_cast<size_t>(w) * h, 0.0f) {}
    float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
};

struct Colour {
    float r = 0, g = 0, b = 0;
};
inline Colour operator*(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour mix(Colour a, Colour b, float t);
Colour hsv(float h, float s, float v);  // h in turns (0..1 wraps)

// Premultiplied RGBA in floats.
struct Image {
    int w = 0, h = 0;
    std::vector<float> px;  // r, g, b, a per pixel
    Image() = default;
    Image(int w, int h) : w(w), h(h), px(static_cast<size_t>(w) * h * 4, 0.0f) {}
    float* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
    const float* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
    void fill(Colour c, float alpha = 1.0f);
    // Adds `c` weighted by the mask, placed with its top-left at (ox, oy).
    void addMask(const Mask& m, Colour c, float alphaGain, int ox = 0, int oy = 0);
    void flipHorizontal();
};

// 8-bit output with a fixed ordered dither that hides banding in gradients.
std::vector<uint8_t> toRgb8(const Image& img);
std::vector<uint8_t> toRgba8(const Image& img);  // un-premultiplied

class Font {
public:
    explicit Font(const std::string& path);  // throws std::runtime_error
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    // Width in pixels of `text` at `px` pixels per em with extra `tracking`
    // pixels between letters.
    float measure(const std::string& text, int px, float tracking = 0) const;
    // Draws `text` into `m` with its baseline at y and its left edge at x.
    void draw(Mask& m, const std::string& text, int px, float x, float y, float tracking = 0) const;
    void drawCentred(Mask& m, const std::string& text, int px, float cx, float y,
                     float tracking = 0) const;
    // Ascender height above the baseline for a given size.
    float capHeight(int px) const;

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
};

// Gaussian-like blur by three box passes; `wrap` makes it seamless.
void blur(Mask& m, float radius, bool wrap = false);
void blur(Image& img, float radius, bool wrap = false);

// Smooth value noise in 0..1; with period > 0 it tiles with that period.
float valueNoise(float x, float y, uint32_t seed, int period = 0);
float fbm(float x, float y, uint32_t seed, int octaves, int period = 0);

// Deterministic generator so pictures are the same on every build.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 0x9e3779b9u) { if (s_ == 0) s_ = 1; }
    uint32_t next();
    float uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
    float range(float a, float b) { return a + (b - a) * uniform(); }

private:
    uint32_t s_;
};

float clamp01(float v);
float smoothstep(float a, float b, float x);

// Composites a mask of colour `c` at `opacity` over the image (premultiplied
// "over"), placed with its top-left at (ox, oy).
void over(Image& img, const Mask& m, Colour c, float opacity, int ox = 0, int oy = 0);
