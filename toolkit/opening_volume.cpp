// The opening volume ramp; see opening_volume.h.
#include "toolkit/opening_volume.h"

#include "toolkit/easing.h"

float openingVolume(float t) {
    const float ramp = linearRamp(t, 0.0f, 9.0f);
    return ramp * ramp;
}
