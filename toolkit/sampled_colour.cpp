// Sampled photograph colours.
#include "toolkit/sampled_colour.h"

#include "toolkit/easing.h"

using VELMORA_ORBISANE::Vector;

Vector sampledColour(const VELMORA_ORBISANE::Texture& photo) {
    const int count = photo.getWidth() * photo.getHeight();
    const int draw = randomInt();  // drawn even for an empty picture, so the sequence stays put
    if (count <= 0) return Vector(0.57735f, 0.57735f, 0.57735f);
    const uint32_t w = photo.getImgData()[draw % count];
    // A byte of 150 maps to about 1.0 and a byte of 255 to 1.7.
    Vector c(static_cast<float>((w >> 16) & 0xFF) * 0.006666667f,
             static_cast<float>((w >> 8) & 0xFF) * 0.006666667f,
             static_cast<float>(w & 0xFF) * 0.006666667f);
    const float length = c.length();
    if (length == 0.0f) return Vector(0.57735f, 0.57735f, 0.57735f);
    // Example: (0.3, 0.3, 0.3) has length 0.52 and becomes unit grey; a colour of length 0.7 or
    // more stays as sampled.
    if (length < 0.7f) c = c * (1.0f / length);
    return c;
}
