// Where rendered frames go: a video made by an ffmpeg process (frames and
// sound piped in, no shell), or a folder of PNG frames with audio.wav. The
// sound is cut from the song rendered offline, sample-exact to the frames, so
// picture and sound cannot drift.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "engine/orbisane.h"

// The song's sound for a run of frames: 48000 Hz stereo 16-bit, starting at
// `fromMs`, with the show's opening volume ramp applied by engine time. Frame
// k of the run ends at sample round((k + 1) * 48000 / rate). The samples come
// from a song reader of its own (null: silence), which renders the song as
// the run asks for it; one thread at a time may render.
class RangeAudio {
public:
    RangeAudio(std::unique_ptr<OrbSongReader> song, int fromMs, double startTime, const FrameRate& rate);
    int64_t samplesThroughFrame(int64_t k) const;  // stereo samples from fromMs to the end of frame k
    // Interleaved samples [first, first + count) of the run into `out` (2 * count values).
    void render(int64_t first, int64_t count, int16_t* out) const;

private:
    static constexpr int64_t kPiece = 4800;  // frames read from the song at a time
    std::unique_ptr<OrbSongReader> song_;
    std::unique_ptr<float[]> piece_;  // reading renders, but changes nothing anyone sees
    int64_t fromSample_;
    double startTime_;
    FrameRate rate_;
};

// Writes a 16-bit stereo 48000 Hz WAV file.
bool writeWav(const std::string& path, const std::vector<int16_t>& interleaved, std::string& error);

enum class OutputKind { Video, Frames };

struct OutputSpec {
    std::string path;
    OutputKind kind = OutputKind::Frames;
    std::string container;  // "mp4", "mkv", "mov", "webm" for videos
    int width = 0;
    int height = 0;
    FrameRate rate;
    bool audio = true;
    // Encoder settings of videos: -1 and empty for the defaults below.
    int crf = -1;
    std::string preset;  // H.264 only
    int64_t firstFrameNumber = 0;  // frames: the number in the first file's name (a piece starts later)
    std::string comment;           // videos: the container's comment (a piece's description)
};

// The H.264 defaults: at CRF 18 the show's thin glowing lines stay clean;
// "veryfast" keeps the encoder's share of a 1280x720 render small next to the
// drawing, for files somewhat larger than "fast" or "medium" make.
constexpr int kDefaultH264Crf = 18;
constexpr const char* kDefaultH264Preset = "veryfast";
constexpr int kDefaultVp9Crf = 30;

// Decides the output kind from the path's extension (case-insensitive).
OutputSpec describeOutput(const std::string& path, int width, int height, const FrameRate& rate, bool audio);

// Everything that can be refused before any work: codec size limits, a missing
// ffmpeg, a folder or file that cannot be written. Empty when fine.
std::string checkOutput(const OutputSpec& spec);
// Only what the options decide (the codec's size limits), not the machine:
// what --check asks of a render that will run elsewhere.
std::string checkOutputOptions(const OutputSpec& spec);

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool open(std::string& error) = 0;
    // Frame `index` of the run as GL reads it back: width * height RGBA
    // pixels (alpha not used), top row first. A sink with one worker gets
    // the frames in order; one with more gets them from several threads at once.
    virtual bool writeFrame(int64_t index, const uint8_t* rgba, std::string& error) = 0;
    // How many threads may call writeFrame at the same time.
    virtual int workers() const { return 1; }
    // Finishes the output with the sound of the `frames` written, so that it
    // is complete and playable.
    virtual bool close(int64_t frames, std::string& error) = 0;
};

// `audio` (null for none) and `totalFrames` describe the whole planned run.
std::unique_ptr<FrameSink> makeFrameSink(const OutputSpec& spec, const RangeAudio* audio, int64_t totalFrames);

