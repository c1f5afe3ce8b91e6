// The song stream: one libopenmpt module per stream, rendered by a worker into
// a ring that stays within kRingFrames of the reader, and read under a lock
// held only for copies.
#include "engine/engine_song_stream.h"

#include <algorithm>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "engine/orbisane.h"

namespace orbisane_detail {

namespace {

std::unique_ptr<openmpt::module> decode(const std::vector<uint8_t>& bytes) {
    std::ostringstream quiet;  // libopenmpt's chatter stays out of the show's log
    auto module = std::make_unique<openmpt::module>(bytes, quiet);
    module->set_repeat_count(0);
    return module;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>start and stop
// ---------------------------------------------------------------------------

SongStream::SongStream(Bytes bytes, int64_t limitFrames, std::unique_ptr<openmpt::module> first)
    : bytes_(std::move(bytes)), limit_(limitFrames), ring_(new float[kRingFrames * 2]),
      chunk_(new float[kChunkFrames * 2]) {
    worker_ = std::thread(&SongStream::work, this, std::move(first));
}

SongStream::~SongStream() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

// ---------------------------------------------------------------------------
// >>worker
// ---------------------------------------------------------------------------

void SongStream::work(std::unique_ptr<openmpt::module> module) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Room: the next request must not overwrite a frame the reader still needs.
        changed_.wait(lock, [&] {
            return stop_ || restart_ || (end_ < 0 && head_ + kChunkFrames <= reader_ + kRingFrames);
        });
        if (stop_) return;
        if (restart_ || !module) {
            restart_ = false;
            head_ = 0;
            end_ = -1;
            lock.unlock();
            std::string problem;
            try {
                module = decode(*bytes_);
            } catch (const std::exception& error) {
                module.reset();
                problem = std::string("does not decode: ") + error.what();
            }
            lock.lock();
            if (!module) {
                problem_ = problem;
                end_ = 0;
                changed_.notify_all();
            }
            continue;
        }

        // The same requests as every other stream of this song: whole chunks
        // from the first frame, the last one cut at the limit.
        const int64_t want = std::min(kChunkFrames, limit_ - head_);
        const int64_t at = head_;
        lock.unlock();
        size_t got = 0;
        std::string problem;
        try {
            got = want > 0 ? module->read_interleaved_stereo(kOrbSampleRate, static_cast<size_t>(want), chunk_.get())
                           : 0;
            float probe[2];
            if (want > 0 && at + static_cast<int64_t>(got) >= limit_ &&
                module->read_interleaved_stereo(kOrbSampleRate, 1, probe) != 0) {
                problem = "runs longer than its stated length; cut there";
            }
        } catch (const std::exception& error) {
            got = 0;
            problem = std::string("stopped rendering: ") + error.what();
        }
        lock.lock();
        if (restart_ || stop_) continue;  // a reader went back meanwhile: this chunk is stale
        for (size_t i = 0; i < got; ++i) {
            const int64_t slot = (at + static_cast<int64_t>(i)) % kRingFrames;
            ring_[2 * slot] = chunk_[2 * i];
            ring_[2 * slot + 1] = chunk_[2 * i + 1];
        }
        head_ = at + static_cast<int64_t>(got);
        if (got == 0 || head_ >= limit_ || !problem.empty()) {
            end_ = head_;
            if (!problem.empty()) problem_ = problem;
        }
        changed_.notify_all();
    }
}

// ---------------------------------------------------------------------------
// >>readers
// ---------------------------------------------------------------------------

bool SongStream::held(int64_t first, int64_t count) const {
    // Only frames inside the song need to be there; the rest is silence.
    const int64_t from = std::max<int64_t>(first, 0);
    int64_t to = first + count;
    if (end_ >= 0) to = std::min(to, end_);
    if (from >= to) return true;
    return from >= head_ - kRingFrames && to <= head_;
}

void SongStream::copyHeld(int64_t first, int64_t count, float* stereo) const {
    const int64_t oldest = head_ - kRingFrames;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t f = first + i;
        const bool there = f >= 0 && f >= oldest && f < head_ && (end_ < 0 || f < end_);
        if (there) {
            const int64_t slot = f % kRingFrames;
            stereo[2 * i] = ring_[2 * slot];
            stereo[2 * i + 1] = ring_[2 * slot + 1];
        } else {
            stereo[2 * i] = stereo[2 * i + 1] = 0.0f;
        }
    }
}

void SongStream::read(int64_t first, int64_t count, float* stereo) {
    // In pieces the ring holds whole, each waited for and copied in turn.
    constexpr int64_t kPiece = kRingFrames / 2;
    while (count > 0) {
        const int64_t n = std::min(count, kPiece);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            reader_ = first;
            const int64_t from = std::max<int64_t>(first, 0);
            const bool inSong = end_ < 0 || from < end_;
            if (inSong && from < first + n && from < head_ - kRingFrames) restart_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return stop_ || (!restart_ && (end_ >= 0 || held(first, n))); });
            if (stereo) copyHeld(first, n, stereo);
        }
        first += n;
        count -= n;
        if (stereo) stereo += 2 * n;
    }
}

void SongStream::readNow(int64_t first, int64_t count, float* stereo) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reader_ = std::max(reader_, first);
        copyHeld(first, count, stereo);
    }
    changed_.notify_all();
}

void SongStream::expect(int64_t first) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reader_ = first;
    }
    changed_.notify_all();
}

int64_t SongStream::length() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Nothing before the end is kept for this: the worker may run freely.
    reader_ = limit_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stop_ || (!restart_ && end_ >= 0); });
    return std::max<int64_t>(end_, 0);
}

std::string SongStream::takeProblem() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string problem;
    problem.swap(problem_);
    return problem;
}

}  // namespace orbisane_detail
