// The show's opening volume, in one place for the live loop (which sets it
// once per frame; the audio callback glides between the values) and for the
// sound of a rendered video (which applies it sample by sample).
// Depends on the easing functions.
#pragma once

// The live loop sets the volume until this engine time (s) and then leaves it
// to the fade-out.
constexpr float kOpeningVolumeUntilS = 10.0f;

// (t/9)^2 over the first 9 s of engine time `t` (s), 0 before, 1 after.
float openingVolume(float t);
