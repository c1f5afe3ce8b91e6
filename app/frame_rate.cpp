// The frame grid's arithmetic, in integers where a float would let two
// machines disagree about a millisecond.
#include "app/frame_rate.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <numeric>

bool parseWholeNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]));
}

// ---------------------------------------------------------------------------
// >>frame rate
// ---------------------------------------------------------------------------

int64_t FrameRate::frameOffsetMs(int64_t k) const {
    // round(k * 1000 * den / num), halves away from zero, in integers so that
    // 60000/1001 lands on the same millisecond on every machine.
    const int64_t n = k * 1000 * den;
    return (2 * n + num) / (2 * num);
}

int64_t FrameRate::framesFor(int64_t durationMs) const {
    if (durationMs <= 0) return 0;
    const int64_t n = durationMs * num;
    const int64_t d = 1000 * den;
    return (n + d - 1) / d;
}

std::string FrameRate::text() const {
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

bool parseFrameRate(const std::string& text, FrameRate& rate, std::string& error) {
    error = "--fps: '" + text + "' is not a frame rate between 1 and 1000 (for example 30, 60 or 60000/1001)";
    long long num = 0, den = 1;
    const auto slash = text.find('/');
    const auto dot = text.find('.');
    if (slash != std::string::npos) {
        if (!parseWholeNumber(text.substr(0, slash), num) || !parseWholeNumber(text.substr(slash + 1), den)) return false;
    } else if (dot != std::string::npos) {
        const std::string whole = text.substr(0, dot), frac = text.substr(dot + 1);
        if (frac.empty() || frac.size() > 6 || frac.find_first_not_of("0123456789") != std::string::npos) return false;
        // Above 1000 it is out of range anyway, and the digits below must not overflow.
        if (!parseWholeNumber(whole.empty() ? "0" : whole, num) || num > 1000) return false;
        for (size_t i = 0; i < frac.size(); ++i) {
            num = num * 10 + (frac[i] - '0');
            den *= 10;
        }
    } else if (!parseWholeNumber(text, num)) {
        return false;
    }
    if (num <= 0 || den <= 0 || num > 1000000000LL || den > 1000000000LL) return false;
    if (num > 1000 * den || num < den) return false;  // 1..1000 fps
    const long long g = std::gcd(num, den);
    rate.num = num / g;
    rate.den = den / g;
    error.clear();
    return true;
}

