// A frame rate as an exact fraction, and the frame grid it puts on show time:
// music positions in ms and engine times in s of frame k. Pure arithmetic, no
// dependencies; the command line, the headless modes and the tests share it.
#pragma once

#include <cstdint>
#include <string>

// A frame rate as an exact fraction ("60", "60000/1001", "29.97").
struct FrameRate {
    int64_t num = 60;
    int64_t den = 1;

    double value() const { return static_cast<double>(num) / static_cast<double>(den); }
    // Music position offset of frame k in ms: round(k * 1000 / rate), exact.
    int64_t frameOffsetMs(int64_t k) const;
    // Engine time of frame k in seconds: k / rate.
    double frameTime(int64_t k) const { return static_cast<double>(k) * den / num; }
    // Frames needed so that frame positions cover [0, durationMs): ceil(d * rate / 1000).
    int64_t framesFor(int64_t durationMs) const;
    std::string text() const;  // "60" or "60000/1001"
};

// Parses "60", "60000/1001" or "29.97"; false (and `error`) when it is not a
// positive rate of at most 1000 fps.
bool parseFrameRate(const std::string& text, FrameRate& rate, std::string& error);

// A whole number as the command line takes it: decimal digits with an
// optional sign, nothing before or after; false for anything else.
bool parseWholeNumber(const std::string& text, long long& value);
