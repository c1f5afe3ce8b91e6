// The song's score lives in assets/music/ as source: instruments (synthesis
// recipes), harmony, parts and arrangement. It fills a Score; main writes it.
#pragma once

#include <string>
#include <vector>

#include "score.h"

namespace song {

// Fills `s` and returns the row counts of the patterns in playing order.
std::vector<int> compose(score::Score& s);

// The hand-placed accents the pictures flash on, in ms of song position.
const std::vector<double>& accentTimes();

constexpr const char* kTitle = "Lumivarre";
constexpr int kChannels = 24;

}  // namespace song
