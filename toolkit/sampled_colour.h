// Colours sampled from random pixels of a photograph, shared by the scenes
// that colour tubes, strands and ribbons from "texture_11_orig.jpg".
#pragma once

#include "engine/orbisane_classes.h"

// Draws one raw integer from the show's generator, takes the pixel at
// (draw mod pixel count) in memory order (so only the first 32768 pixels can be
// chosen), and returns its red, green, blue bytes times 0.006666667 (each byte
// over 150). A colour shorter than 0.7 is scaled to unit length in its own hue.
// A pure black pixel has no hue; it gives unit grey (0.57735, 0.57735, 0.57735),
// so no scene ever sees a non-finite colour.
VELMORA_ORBISANE::Vector sampledColour(const VELMORA_ORBISANE::Texture& photo);
