// Orbisane's math, curve, texture and effect classes. No GL or SDL in here,
// so the toolkit and its tests use them without a context.
// Angles are radians; a Matrix is a 3x3 rotation.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace VELMORA_ORBISANE {

class Matrix;

// Three contiguous floats: a Vector's address goes to glVertex3fv / glColor3fv.
class Vector {
public:
    float x, y, z;

    Vector() : x(0), y(0), z(0) {}
    Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vector(const Vector&) = default;
    Vector& operator=(const Vector&) = default;

    Vector operator+(const Vector& v) const { return Vector(x + v.x, y + v.y, z + v.z); }
    Vector operator-(const Vector& v) const { return Vector(x - v.x, y - v.y, z - v.z); }
    Vector operator*(float f) const { return Vector(x * f, y * f, z * f); }
    Vector operator/(float f) const { return Vector(x / f, y / f, z / f); }
    Vector operator*(const Matrix& m) const;  // this vector rotated by m
    Vector operator+=(const Vector& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector operator*=(float f) { x *= f; y *= f; z *= f; return *this; }

    float length() const;
    // Scales this vector to length 1 and returns a copy. A zero vector stays
    // zero, so no NaN ever leaves here.
    Vector normalize();
    float dotProduct(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector crossProduct(const Vector& v) const {  // this x v
        return Vector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
};
static_assert(sizeof(Vector) == 3 * sizeof(float), "Vector must be three packed floats");

class Matrix {
public:
    float m[3][3];  // m[row][column]; a vector v rotates as v' = M v

    Matrix();  // identity
    Matrix& operator=(const Matrix&) = default;
    // Rotation about x by ax, then y by ay, then z by az (M = Rz Ry Rx).
    Matrix makeRotation(float ax, float ay, float az);
};

// Smooth curve through its keys in order (Catmull-Rom, ends clamped):
// t = 0 at the first key, 1 at the last.
class Spline {
public:
    Spline();
    ~Spline();
    void addpoint(const Vector& v);
    Vector getValue(float t) const;
    int getPointCount() const { return static_cast<int>(keys.size()); }

private:
    std::vector<Vector> keys;
};

class CubicBezierCurve {
public:
    CubicBezierCurve();
    ~CubicBezierCurve();
    void set(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3);
    Vector getValue(float t) const;

private:
    Vector p[4];
};

// An archive image uploaded as a GL texture (linear filtering, repeat wrap).
// The GL texture is what draws; the CPU copy of its pixels serves the few
// readers of getImgData (scenes that pick colours while they are built), so
// the engine lets it go once the show is built and fetches it again
// through `reload` should anyone ask later.
class Texture {
public:
    Texture(unsigned id, int width, int height, std::vector<uint32_t> pixels,
            std::function<std::vector<uint32_t>()> reload = nullptr)
        : id(id), width(width), height(height), pixels(std::move(pixels)), reload(std::move(reload)) {}
    unsigned getID() const { return id; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // width x height words, top row first; red in bits 16-23, green 8-15, blue 0-7,
    // alpha 24-31.
    const uint32_t* getImgData() const {
        if (pixels.empty() && reload) pixels = reload();
        return pixels.data();
    }
    // Frees the CPU copy when it can be fetched again.
    void releaseImgData() {
        if (reload) std::vector<uint32_t>().swap(pixels);
    }

private:
    unsigned id;
    int width, height;
    mutable std::vector<uint32_t> pixels;  // empty while released
    std::function<std::vector<uint32_t>()> reload;
};

// A timed effect object on the music timeline. time is the music position in
// ms at the last update; progress p = (time - start) / (end - start).
class Base {
public:
    Base() = default;
    virtual ~Base() = default;
    virtual bool init(unsigned long s, unsigned long e) {
        start = static_cast<uint32_t>(s);
        end = static_cast<uint32_t>(e);
        return true;
    }
    virtual void update(float t) { time = t; }
    // Moves the effect on to this frame: everything the next frame builds on
    // (accumulators, histories, beat clocks, envelope triggers, random picks)
    // changes here and nowhere else. Makes no GL call, so a run that begins
    // late catches up by advancing alone. Once per frame, after update.
    virtual void advance() {}
    // Draws the frame from what advance() left; changes nothing a later
    // frame reads.
    virtual void draw() = 0;
    virtual void release() {}

    float time = 0.0f;
    uint32_t start = 0;
    uint32_t end = 0;
};

}  // namespace VELMORA_ORBISANE
