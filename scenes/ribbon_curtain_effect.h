// Hit columns and ribbon curtain (192-208 s of music): four columns of light
// flash in turn on hand-placed hits and die away, drawn straight into the
// window; in front, a curtain of fifty glowing ribbons sways in depth, faster
// when the music is loud. Uses EnvelopeTrack, SpectrumHistory and the glow pass.
#pragma once

#include <memory>

#include "engine/orbisane_classes.h"
#include "toolkit/envelope.h"

class SpectrumHistory;

class RibbonCurtainEffect : public VELMORA_ORBISANE::Base {
public:
    static constexpr int kLevelCount = 25;
    static constexpr int kColumns = 4;

    RibbonCurtainEffect();
    ~RibbonCurtainEffect() override;
    RibbonCurtainEffect(const RibbonCurtainEffect&) = delete;
    RibbonCurtainEffect& operator=(const RibbonCurtainEffect&) = delete;

    bool init(unsigned long s, unsigned long e) override;
    // Hits into the column levels, the levels' fall, the sway phase steps.
    void advance() override;
    void draw() override;

    // Fade of the whole scene over its progress p: in over the first tenth,
    // out over the last tenth.
    static float strength(float p);
    // Feeds the hit level at the music position, weighted by the strength, into
    // the column level under the cursor; a new hit moves the cursor on.
    void feedHits(int position, float strength);
    // Turns progress p into phase steps of a thousandth of the scene at the
    // music's loudness s, the music's influence eased in by p. The sway is
    // the show's (ShowState::ribbonCurtain), not this object's.
    static void advancePhase(float p, float s);

    int cursor() const { return cursorIndex; }
    float level(int i) const { return levels[i]; }
    float columnX(int k) const { return columnLeft[k]; }
    const EnvelopeTrack& hits() const { return hitTrack; }

private:
    void drawColumns();
    void drawRibbons(float p, float a);

    std::unique_ptr<SpectrumHistory> spectrum;  // length 1: the current loudness
    EnvelopeTrack hitTrack;
    int cursorIndex = 0;  // the column level the current hit feeds
    float levels[kLevelCount] = {};
    // The shown slots' levels as this frame draws them: advance() lowers the
    // levels for the next frame once it has taken them.
    float shownLevels[kLevelCount] = {};
    float columnLeft[kColumns] = {};  // left x of each column place, 800 x 600 frame
    // One ribbon's strip (a point and the one beside it) and RGBA per vertex
    // as this frame shows them, rewritten per ribbon and handed to GL as arrays.
    VELMORA_ORBISANE::Vector ribbonStrip[60];
    float ribbonColours[60 * 4] = {};
};
