// The song as a stream: a worker renders it with libopenmpt from its first
// frame, in the same 4096-frame requests every time (libopenmpt's output
// depends on how it is asked, not on when), into a ring of a few seconds that
// keeps just ahead of its one reader. The live sound, the spectrum and a
// render's sound each read a stream of their own, so none holds the whole
// song in memory and all hear the same samples. Internal to engine/.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace openmpt {
class module;
}

namespace orbisane_detail {

class SongStream {
public:
    // The module file, decoded afresh whenever the stream starts over.
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    // Starts the worker. `first` (optional) is the module already decoded
    // from `bytes`, so a broken file is reported by whoever opens the stream.
    // Rendering stops at `limitFrames` at the latest.
    SongStream(Bytes bytes, int64_t limitFrames, std::unique_ptr<openmpt::module> first = nullptr);
    ~SongStream();
    SongStream(const SongStream&) = delete;
    SongStream& operator=(const SongStream&) = delete;

    // Frames [first, first + count) into `stereo` (interleaved): silence
    // before the song's first frame and from its end on. Waits for frames
    // not rendered yet; frames the ring has dropped are rendered again from
    // the song's start (a reader that goes back in time pays for it). With
    // `stereo` null it only waits, and the reader is then at `first`.
    void read(int64_t first, int64_t count, float* stereo);
    // The same without ever waiting (an audio callback): whatever is not in
    // the ring reads as silence. Tells the worker it may drop what lies before.
    void readNow(int64_t first, int64_t count, float* stereo);
    // The next read will start at `first`: the worker may render up to it now.
    void expect(int64_t first);
    // The song's length in frames; waits for the worker to reach the end.
    int64_t length();
    // What went wrong while rendering (empty if nothing), once.
    std::string takeProblem();

    // Frames the ring holds: about 2.7 s, the most a reader may look back
    // (and how far the worker runs ahead of it).
    static constexpr int64_t kRingFrames = int64_t(1) << 17;
    static constexpr int64_t kChunkFrames = 4096;

private:
    void work(std::unique_ptr<openmpt::module> module);
    // Under the lock: the frames of [first, first + count) the ring holds.
    void copyHeld(int64_t first, int64_t count, float* stereo) const;
    bool held(int64_t first, int64_t count) const;  // under the lock

    Bytes bytes_;
    const int64_t limit_;
    std::unique_ptr<float[]> ring_;      // kRingFrames stereo frames; frame f at f % kRingFrames
    std::unique_ptr<float[]> chunk_;     // the worker's render buffer
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int64_t head_ = 0;       // frames [0, head_) rendered; the ring holds the last kRingFrames of them
    int64_t reader_ = 0;     // the reader's lowest frame still needed: the worker stays within a ring of it
    int64_t end_ = -1;       // the song's length once rendered to its end
    bool restart_ = false;   // a reader went back past the ring
    bool stop_ = false;
    std::string problem_;
    std::thread worker_;
};

}  // namespace orbisane_detail
