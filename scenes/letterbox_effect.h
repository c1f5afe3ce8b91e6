// Letterbox: black bars over the bottom and top 15 % of the window, each with a
// thin grey line on its inner edge. Drawn last (layer 0) over the whole show.
#pragma once

#include "engine/orbisane_classes.h"

class LetterboxEffect : public VELMORA_ORBISANE::Base {
public:
    LetterboxEffect() = default;
    void draw() override;
};
