// Writing rendered frames beside the drawing: the main thread reads each frame
// back into a free buffer of a small ring and goes on with the next one, while
// worker threads hand the buffers to the sink (one worker, in order, for a
// video pipe; one per core for PNG frames, which are independent files).
// Only CPU memory crosses threads; every GL call stays on the main thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/video_writer.h"

class FrameWriter {
public:
    // Buffers of `frameBytes` each, all allocated here, once; the workers the
    // sink asks for. The sink must be open and outlive this writer.
    FrameWriter(FrameSink& sink, size_t frameBytes);
    ~FrameWriter();  // finish() if not yet called
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // The buffer for the next frame; waits while every buffer is in flight.
    // Null once a write has failed: stop drawing and call finish().
    uint8_t* next();
    // Hands the buffer from next() to the workers as the next frame.
    void submit();
    // Frames written, counted from the first up to the first not yet written.
    int64_t written() const;
    // Waits until every frame handed over is written, then stops the workers.
    // False, with the first write error, when a write failed (the frames
    // handed over after it are dropped).
    bool finish(std::string& error);

private:
    struct Slot {
        std::unique_ptr<uint8_t[]> pixels;
        int64_t frame = -1;    // the frame it holds; -1 while free
        bool claimed = false;  // a worker is writing it
    };

    void work();
    void settle(Slot& slot, bool ok);  // under the lock

    FrameSink& sink_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Slot* filling_ = nullptr;
    int64_t submitted_ = 0;
    int64_t written_ = 0;
    // Frames written ahead of one still being written; at most one per slot,
    // so the capacity reserved at start-up is never exceeded.
    std::vector<int64_t> ahead_;
    bool failed_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    std::string error_;
};
