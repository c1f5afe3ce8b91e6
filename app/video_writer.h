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

// The song's sound for a run of frames: 48000 Hz stereo 16-bit, frame k's
// share ending at round((k + 1) * 48000 / rate) samples after `fromMs`, with
// the show's opening volume ramp applied by engine time.
class RangeAudio {
public:
    RangeAudio(const float* songPcm, int64_t songFrames, int fromMs, double startTime, const FrameRate& rate);
    // Interleaved samples for video frame k (appended to `out`, which is cleared first).
    void samplesForFrame(int64_t k, std::vector<int16_t>& out) const;
    int64_t sampleIndexAfterFrame(int64_t k) const;  // stereo frames from fromMs to the end of frame k

private:
    void appendRange(int64_t first, int64_t last, std::vector<int16_t>& out) const;

    const float* song_;
    int64_t songFrames_;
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
};

// Decides the output kind from the path's extension (case-insensitive).
OutputSpec describeOutput(const std::string& path, int width, int height, const FrameRate& rate, bool audio);

// Everything that can be refused before any work: codec size limits, a missing
// ffmpeg, a folder or file that cannot be written. Empty when fine.
std::string checkOutput(const OutputSpec& spec);

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool open(std::string& error) = 0;
    // `rgb`: width * height * 3 bytes, top row first; `sound`: this frame's samples.
    virtual bool writeFrame(const uint8_t* rgb, const std::vector<int16_t>& sound, std::string& error) = 0;
    // Finishes the output so that what was written is complete and playable.
    virtual bool close(std::string& error) = 0;
};

std::unique_ptr<FrameSink> makeFrameSink(const OutputSpec& spec);

// The program to run for videos, looked up on PATH; empty when missing.
std::string findFfmpeg();
