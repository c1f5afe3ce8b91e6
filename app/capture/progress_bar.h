// A one-line progress bar on stderr for long headless runs: frames done, speed
// and time left, redrawn in place a few times a second.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
public:
    ProgressBar(int64_t total, bool enabled);
    void update(int64_t done);
    void finish();  // ends the bar's line so later messages start clean

private:
    void draw(int64_t done);

    int64_t total_;
    bool enabled_;
    bool drawn_ = false;
    int64_t lastDone_ = 0;
    int64_t shown_ = -1;  // the count on screen now
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};
