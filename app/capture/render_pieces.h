// Renders in pieces: which frames piece K of N holds, what a video piece says
// about itself (its container's comment), the checks and the join of pieces
// into one video (ffmpeg's concat demuxer, no re-encoding, every frame's
// timestamp put back on the whole render's grid and checked, the sound of the
// whole range added), and --jobs, which runs the pieces as local processes.
// Depends on ffmpeg and ffprobe for videos, and on the engine for the sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"

// Frames [first, first + count) of a render of `frames` frames: pieces are cut
// on frame numbers, as even as whole frames allow.
struct PieceRange {
    int64_t first = 0;
    int64_t count = 0;
};
PieceRange pieceRange(int64_t frames, int k, int n);

// What a video piece carries: the render it belongs to and its place in it.
struct PieceInfo {
    std::string path;
    int k = 0;  // piece k of n
    int n = 0;
    int64_t first = 0;   // its first frame's number in the whole render
    int64_t count = 0;   // its frames
    int64_t frames = 0;  // frames of the whole render
    std::string fps;     // FrameRate::text()
    int fromMs = 0;
    int toMs = 0;
    int width = 0;
    int height = 0;
    int aspect = 0;
    int fsaa = 0;
    bool sound = true;     // the render wants sound (not --mute)
    std::string archive;   // fingerprint of the data archive
    std::string version;   // of the program
    // Found in the file, not in its description.
    std::string codec;     // "h264", "vp9"
    std::string timeBase;  // of its video stream, "1/1000"
    int64_t packets = -1;  // video frames the file holds
};

// What the options of a piece (--segment K/N) say about it: all but its
// frames, its codec and the archive's fingerprint.
PieceInfo pieceOfOptions(const LaunchOptions& options);

// The description a piece's container carries, and back; false when `text`
// is not a piece's description.
std::string describePiece(const PieceInfo& piece);
bool parsePiece(const std::string& text, PieceInfo& piece);

// Sorts `pieces` by number. Empty when they are the complete, consecutive
// pieces of one render; else the reason, naming the files.
std::string checkPieces(std::vector<PieceInfo>& pieces);

// The timestamp of frame k of a render at `rate` in a stream whose time base
// is tbNum/tbDen seconds, rounded as ffmpeg rounds it (half away from zero):
// where the unsplit render puts that frame.
int64_t gridTimestamp(int64_t k, const FrameRate& rate, int64_t tbNum, int64_t tbDen);

// Empty when `pts` (a video's frames' timestamps, in any order) are exactly
// the grid of `frames` frames at `rate` in time base tbNum/tbDen, from the
// first frame on; else what is off, for a message.
std::string checkOnGrid(std::vector<int64_t> pts, int64_t frames, const FrameRate& rate, int64_t tbNum, int64_t tbDen);

// A short fingerprint of the data archive's bytes; empty when it cannot be read.
std::string archiveFingerprint(const std::string& path);

int runJoin(const LaunchOptions& options, const std::string& archive);

// --render OUT --jobs N: N pieces as processes of this program side by side,
// into OUT when it is a folder, else into a folder beside it and joined.
int runRenderJobs(const LaunchOptions& options, const std::string& archive, const std::string& program);
