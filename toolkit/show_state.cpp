// The current show: the one pointer through which the toolkit and the scenes
// reach the state of the show that runs.
#include "toolkit/show_state.h"

#include <cassert>

namespace {
ShowState* g_currentShow = nullptr;  // newest ShowState alive; null outside a show
const char* const kErrNoShow = "no show is running: scenes are built and drawn only inside one";
}  // namespace

ShowState::ShowState() : previous(g_currentShow) { g_currentShow = this; }

ShowState::~ShowState() {
    assert(g_currentShow == this && "shows end in the reverse order of their start");
    if (g_currentShow == this) g_currentShow = previous;
}

ShowState& currentShow() {
    if (g_currentShow == nullptr) throw kErrNoShow;
    return *g_currentShow;
}

bool showIsRunning() { return g_currentShow != nullptr; }
