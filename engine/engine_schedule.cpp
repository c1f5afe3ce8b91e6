// The effect schedule and the engine clocks. Effects are kept in registration
// order; the draw order (highest layer first, equal layers in registration
// order) is fixed when an effect is registered, so orbAdvance and orbRun only
// walk a list.
// An effect is active while start <= music position <= end, both ends
// included: the show's last frame at 227500 ms still has its letterbox.
#include <algorithm>

#include "engine/engine_state.h"

using VELMORA_ORBISANE::Base;

namespace orbisane_detail {

void effectsClear() {
    EngineState& e = engine();
    // Detach first: an effect's destructor must not find itself still scheduled.
    std::vector<std::unique_ptr<EffectEntry>> entries;
    entries.swap(e.effects);
    e.drawOrder.clear();
    for (auto& entry : entries) {
        entry->info.effect->release();
        entry->owned.reset();
    }
}

}  // namespace orbisane_detail

using namespace orbisane_detail;

// ---------------------------------------------------------------------------
// >>schedule
// ---------------------------------------------------------------------------

void orbAddEffect(unsigned long start, unsigned long end, int layer, const char* label, Base* effect) {
    if (!effect) throwText("orbAddEffect: effect \"%s\" is null", label ? label : "");
    if (end < start)
        throwText("orbAddEffect: effect \"%s\" ends at %lu ms, before it starts at %lu ms", label ? label : "", end, start);
    EngineState& e = engine();
    for (const auto& existing : e.effects)
        if (existing->info.effect == effect)
            throwText("orbAddEffect: effect \"%s\" is registered twice", label ? label : "");
    auto entry = std::make_unique<EffectEntry>();
    entry->owned.reset(effect);
    entry->label = label ? label : "";
    entry->info = OrbEffectInfo{start, end, layer, entry->label.c_str(), effect};
    entry->index = static_cast<int>(e.effects.size());
    EffectEntry* raw = entry.get();
    e.effects.push_back(std::move(entry));
    auto at = e.drawOrder.begin();
    while (at != e.drawOrder.end() && (*at)->info.layer >= layer) ++at;
    e.drawOrder.insert(at, raw);
}

void orbInitEffects() {
    for (auto& entry : engine().effects) {
        if (entry->initialised || entry->failed) continue;
        if (entry->info.effect->init(entry->info.start, entry->info.end)) {
            entry->initialised = true;
        } else {
            entry->failed = true;
            orbMsg("Orbisane: effect \"%s\" (%lu..%lu ms) failed to initialise and is left out\n",
                   entry->label.c_str(), entry->info.start, entry->info.end);
        }
    }
}

namespace {

// Calls step(entry, position) for each effect active at the music position,
// in draw order. An effect whose init never ran is left out for good: its
// fields would be unset.
template <typename Step>
void eachActiveEffect(Step step) {
    const int position = orbGetModulePosition();
    const unsigned long at = static_cast<unsigned long>(position);
    for (EffectEntry* entry : engine().drawOrder) {
        const OrbEffectInfo& info = entry->info;
        if (at < info.start || at > info.end || entry->failed) continue;
        if (!entry->initialised) {
            orbMsg("Orbisane: effect \"%s\" scheduled without orbInitEffects, left out\n", entry->label.c_str());
            entry->failed = true;
            continue;
        }
        step(*entry, position);
    }
}

}  // namespace

void orbAdvance() {
    eachActiveEffect([](EffectEntry& entry, int position) {
        entry.info.effect->update(static_cast<float>(position));
        entry.info.effect->advance();
    });
}

void orbRun() {
    const OrbDrawObserver observer = engine().drawObserver;
    eachActiveEffect([observer](EffectEntry& entry, int) {
        if (observer) observer(entry.index, true);
        entry.info.effect->draw();
        if (observer) observer(entry.index, false);
    });
}

void orbSetDrawObserver(OrbDrawObserver observer) { engine().drawObserver = observer; }

void orbClearEffects() { effectsClear(); }

int orbGetEffectCount() { return static_cast<int>(engine().effects.size()); }

const OrbEffectInfo& orbGetEffectInfo(int index) {
    const auto& effects = engine().effects;
    if (index < 0 || index >= static_cast<int>(effects.size()))
        throwText("orbGetEffectInfo: no effect %d (%d registered)", index, static_cast<int>(effects.size()));
    return effects[index]->info;
}

// ---------------------------------------------------------------------------
// >>clock: engine time in seconds on a monotonic clock, or the manual clock;
// read once per frame by orbUpdateTimer
// ---------------------------------------------------------------------------

void orbInitTimer() {
    EngineState& e = engine();
    // Engine time and music start together, so a show that starts late is
    // as far into engine time as a run from the start is there: its opening
    // volume ramp and fade-ins are over, as they are in that run.
    const uint64_t startNs = static_cast<uint64_t>(std::max(0, e.options.startMs)) * 1000000ull;
    e.timerStarted = true;
    e.timerOriginNs = monotonicNs() - startNs;
    e.time = static_cast<float>(static_cast<double>(startNs) * 1e-9);
    e.deltaTime = 0.0f;
}

void orbUpdateTimer() {
    EngineState& e = engine();
    if (e.manualClock) return;
    // One reading per frame: engine time, frame time and music position all
    // come from this instant, and every getter returns them until the next frame.
    const uint64_t now = monotonicNs();
    if (e.timerStarted) {
        const float seconds = static_cast<float>(static_cast<double>(now - e.timerOriginNs) * 1e-9);
        e.deltaTime = seconds - e.time;
        e.time = seconds;
    }
    musicClockUpdate(now);
}

float orbGetTime() {
    const EngineState& e = engine();
    return e.manualClock ? e.manualTime : e.time;
}

float orbGetDeltaTime() {
    const EngineState& e = engine();
    return e.manualClock ? e.manualDelta : e.deltaTime;
}

void orbSetManualClock(int positionMs, float timeS, float deltaS) {
    EngineState& e = engine();
    e.manualClock = true;
    e.manualPositionMs = positionMs < 0 ? 0 : positionMs;
    e.manualTime = timeS;
    e.manualDelta = deltaS;
}

void orbEndManualClock() {
    EngineState& e = engine();
    if (!e.options.headless) e.manualClock = false;
}
