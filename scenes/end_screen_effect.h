// End screen and title (208-227.5 s of music, visible from 224 s): the closing
// picture fills the window, slowly shrinking, with the title added over it;
// both fade to black by 227.2 s. Uses the archive images "endscreen4.png" and
// "title.png" and the full-window quads of the post-processing unit.
#pragma once

#include "engine/orbisane_classes.h"

class EndScreenEffect : public VELMORA_ORBISANE::Base {
public:
    static constexpr int kVisibleFrom = 224000;  // ms of music

    void draw() override;

    // Strength of the whole scene over its progress p: in over the first 2 %,
    // out over the last 1 %.
    static float strength(float p);
    // Brightness of both pictures at a music position: 1 until 226000 ms,
    // then down along the cosine ease to 0 at 227200 ms.
    static float fade(int position);
    // Texture-coordinate margin of the end screen: grows with p, so the
    // picture slowly shrinks.
    static float margin(float p);
};
