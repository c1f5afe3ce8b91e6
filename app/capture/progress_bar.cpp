// The progress bar.
#include "app/capture/progress_bar.h"

#include <cstdio>

// A total of zero or less becomes 1, so the divisions in draw() never divide by zero.
ProgressBar::ProgressBar(int64_t total, bool enabled)
    : total_(total > 0 ? total : 1), enabled_(enabled), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void ProgressBar::update(int64_t done) {
    lastDone_ = done;
    // lastDone_ is kept even when the bar is off or the count has not changed, so finish() can
    // still show a count that the throttle skipped.
    if (!enabled_ || done == shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // After the first draw, redraws come at most every 200 ms, except a count at or past the
    // total, which always shows at once.
    if (drawn_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    draw(done);
}

void ProgressBar::draw(int64_t done) {
    constexpr int kWidth = 30;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double speed = elapsed > 0 ? done / elapsed : 0.0;
    const double left = speed > 0 ? (total_ - done) / speed : 0.0;
    // Integer arithmetic: 50 of 200 frames fills 30*50/200 = 7 cells.
    const int filled = static_cast<int>(kWidth * done / total_);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    // Seconds left are rounded to the nearest whole second, so 125.6 prints as 2:06.
    const long long eta = static_cast<long long>(left + 0.5);
    std::fprintf(stderr, "\r[%s] %3d%%  %lld/%lld frames  %6.1f fps  ETA %lld:%02lld ", bar,
                 static_cast<int>(100 * done / total_), static_cast<long long>(done),
                 static_cast<long long>(total_), speed, eta / 60, eta % 60);
    std::fflush(stderr);
    drawn_ = true;
    shown_ = done;
}

void ProgressBar::finish() {
    if (!enabled_) return;
    // Draws the last count that update() skipped.
    if (lastDone_ > 0 && lastDone_ != shown_) draw(lastDone_);
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}
