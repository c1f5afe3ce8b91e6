// The ring of frame buffers between the drawing thread and the sink's workers.
#include "app/capture/frame_writer.h"

#include <algorithm>
#include <cassert>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>

namespace {

// The workers leave Ctrl-C and SIGTERM to the main thread, which stops the
// run cleanly; an interrupted write() would only look like a failure. (On
// Windows the console's events come on a thread of their own anyway.)
class InterruptsLeftToMainThread {
public:
    InterruptsLeftToMainThread() {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~InterruptsLeftToMainThread() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

}  // namespace
#else
struct InterruptsLeftToMainThread {
    InterruptsLeftToMainThread() {}
};
#endif

// ---------------------------------------------------------------------------
// >>start and stop
// ---------------------------------------------------------------------------

FrameWriter::FrameWriter(FrameSink& sink, size_t frameBytes) : sink_(sink) {
    const int workers = std::max(1, sink.workers());
    // One buffer being drawn into, one per worker being written, and one
    // waiting, so that neither side waits on the other's every frame.
    slots_.resize(static_cast<size_t>(workers) + 2);
    for (Slot& slot : slots_) slot.pixels.reset(new uint8_t[frameBytes]);
    ahead_.reserve(slots_.size());

    const InterruptsLeftToMainThread whileStarting;
    for (int i = 0; i < workers; ++i) workers_.emplace_back(&FrameWriter::work, this);
}

FrameWriter::~FrameWriter() {
    std::string ignored;
    finish(ignored);
}

bool FrameWriter::finish(std::string& error) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!finished_) {
            // Every frame handed over is written (or dropped after a failure)
            // before the workers are told to stop.
            changed_.wait(lock, [&] {
                return std::all_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.frame < 0; });
            });
            stopping_ = true;
        }
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    if (failed_) error = error_;
    return !failed_;
}

// ---------------------------------------------------------------------------
// >>drawing side
// ---------------------------------------------------------------------------

uint8_t* FrameWriter::next() {
    assert(filling_ == nullptr && "submit() the last buffer before asking for another");
    std::unique_lock<std::mutex> lock(mutex_);
    Slot* free = nullptr;
    changed_.wait(lock, [&] {
        if (failed_ || finished_) return true;
        for (Slot& s : slots_) {
            if (s.frame < 0) {
                free = &s;
                return true;
            }
        }
        return false;
    });
    if (failed_ || finished_) return nullptr;
    filling_ = free;
    return free->pixels.get();
}

void FrameWriter::submit() {
    assert(filling_ != nullptr && "submit() without next()");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        filling_->frame = submitted_++;
        filling_ = nullptr;
    }
    changed_.notify_all();
}

int64_t FrameWriter::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

// ---------------------------------------------------------------------------
// >>workers
// ---------------------------------------------------------------------------

void FrameWriter::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The oldest frame nobody is writing yet: an ordered sink with its one
        // worker thus sees the frames in order.
        Slot* job = nullptr;
        changed_.wait(lock, [&] {
            job = nullptr;
            for (Slot& s : slots_) {
                if (s.frame >= 0 && !s.claimed && (!job || s.frame < job->frame)) job = &s;
            }
            return job != nullptr || stopping_;
        });
        if (!job) return;
        job->claimed = true;
        if (failed_) {
            settle(*job, false);
            continue;
        }
        std::string error;
        lock.unlock();
        const bool ok = sink_.writeFrame(job->frame, job->pixels.get(), error);
        lock.lock();
        if (!ok && !failed_) {
            failed_ = true;
            error_ = error;
        }
        settle(*job, ok);
    }
}

void FrameWriter::settle(Slot& slot, bool ok) {
    if (ok) {
        if (slot.frame == written_) {
            ++written_;
            // Frames finished earlier by another worker now follow on.
            for (bool moved = true; moved;) {
                moved = false;
                auto at = std::find(ahead_.begin(), ahead_.end(), written_);
                if (at != ahead_.end()) {
                    ahead_.erase(at);
                    ++written_;
                    moved = true;
                }
            }
        } else {
            ahead_.push_back(slot.frame);
        }
    }
    slot.frame = -1;
    slot.claimed = false;
    changed_.notify_all();
}
