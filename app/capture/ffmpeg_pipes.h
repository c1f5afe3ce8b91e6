// The pipes between a render and its ffmpeg child: the frames on ffmpeg's
// stdin, the sound on a second input (descriptor 3 on POSIX, a named pipe on
// Windows), ffmpeg's messages into a temporary file. Writes never block one
// pipe while ffmpeg waits on the other: bytes are offered to a channel and
// wait() reports what each took. ffmpeg_pipes_posix.cpp (poll) and
// ffmpeg_pipes_win32.cpp (overlapped writes) sit behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/system/child_process.h"

class FfmpegPipes {
public:
    enum Channel { kVideo = 0, kSound = 1 };

    FfmpegPipes();
    ~FfmpegPipes();
    FfmpegPipes(const FfmpegPipes&) = delete;
    FfmpegPipes& operator=(const FfmpegPipes&) = delete;

    // Makes the pipes (the sound's only `withSound`) and the log; `setup`
    // gets ffmpeg's ends, `soundInput` what ffmpeg opens the sound as.
    bool open(bool withSound, ChildSetup& setup, std::string& soundInput, std::string& error);
    // Once ffmpeg has started (or failed to): this process lets go of its
    // ends. `ffmpeg` outlives the pipes; a wait also ends when it does.
    void childStarted(const ChildProcess* ffmpeg);

    bool isOpen(Channel c) const;
    // An offer the pipe has not reported yet.
    bool busy(Channel c) const;
    // Hands `size` bytes to the channel. They stay where they are, unchanged,
    // until wait() reports them taken.
    void offer(Channel c, const char* bytes, size_t size);
    // Waits until an offer has moved on; taken[c] gets the bytes each channel
    // took (0 for none yet). False when ffmpeg went away.
    bool wait(size_t taken[2]);
    // The end of a channel's input, as ffmpeg sees it (an offer still
    // outstanding is given up first).
    void close(Channel c);

    // What ffmpeg printed so far.
    std::string log() const;

private:
    struct System;
    std::unique_ptr<System> system_;
};
