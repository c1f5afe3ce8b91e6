// Renders in pieces: frames cut on frame numbers, pieces that describe
// themselves, the checks before a join, the frame grid a join must keep, and
// end to end: pieces into one folder are the unsplit render byte for byte,
// video pieces join into every frame with the sound of the whole range, at
// the unsplit render's frame times for any piece count and frame rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/capture/render_pieces.h"
#include "test_app_support.h"

using testsupport::ProgramResult;
using testsupport::runProgram;

namespace {

PieceInfo piece(int k, int n, int64_t frames) {
    PieceInfo p;
    p.path = "part-" + std::to_string(k) + ".mkv";
    p.k = k;
    p.n = n;
    p.frames = frames;
    const PieceRange r = pieceRange(frames, k, n);
    p.first = r.first;
    p.count = r.count;
    p.packets = r.count;
    p.fps = "30";
    p.toMs = 3000;
    p.width = 64;
    p.height = 48;
    p.aspect = 2;
    p.fsaa = 2;
    p.archive = "0123456789abcdef";
    p.version = "1.0.0";
    p.codec = "h264";
    return p;
}

std::string lines(const std::string& command) { return testsupport::capture(command + " 2>&1"); }

}  // namespace

// For each frame total and piece count, the pieces must tile frames 0 to the total: each piece
// starts where the one before it ended, counts differ by at most one, and the last piece ends
// exactly at the total. The totals mix even and uneven splits; 7 frames in 7 pieces gives one
// frame each.
TEST(Pieces, CutOnFrameNumbersWithoutGapOrOverlap) {
    for (int64_t frames : {90, 91, 13650, 6825, 7}) {
        for (int n : {1, 2, 3, 7}) {
            int64_t next = 0;
            for (int k = 1; k <= n; ++k) {
                const PieceRange r = pieceRange(frames, k, n);
                EXPECT_EQ(r.first, next) << frames << " frames, piece " << k << "/" << n;
                EXPECT_GE(r.count, frames / n);
                EXPECT_LE(r.count, frames / n + 1);
                next = r.first + r.count;
            }
            EXPECT_EQ(next, frames) << frames << " frames in " << n;
        }
    }
    // One exact cut: 90 frames in 3 pieces puts piece 2 at frames 30..59.
    EXPECT_EQ(pieceRange(90, 2, 3).first, 30);
    EXPECT_EQ(pieceRange(90, 2, 3).count, 30);
}

// A description from describePiece must parse back into a piece that describes itself the same
// way, even with a fractional frame rate and sound off. Empty text, foreign metadata, a header
// with only k and n, and a full line naming piece 4 of 3 must all be refused.
TEST(Pieces, DescriptionsReadBackAndOthersAreRefused) {
    PieceInfo p = piece(2, 3, 90);
    p.fps = "60000/1001";
    p.sound = false;
    PieceInfo back;
    // Streaming the description means a failed parse shows the text that was refused.
    ASSERT_TRUE(parsePiece(describePiece(p), back)) << describePiece(p);
    EXPECT_EQ(describePiece(back), describePiece(p));
    for (const char* text : {"", "encoded by x264", "lumivarre-piece k=2 n=3",
                             "lumivarre-piece k=4 n=3 first=0 count=1 frames=3 fps=30 from=0 to=100 size=2x2 "
                             "aspect=0 fsaa=0 sound=1 archive=a version=1"}) {
        EXPECT_FALSE(parsePiece(text, back)) << text;
    }
}

// checkPieces sorts the pieces by k in place. It returns an empty string when they are all n
// pieces of one render, and otherwise a message naming the first mismatch. Only a substring of
// that message is compared here.
TEST(Pieces, JoinOnlyTheCompleteConsecutivePiecesOfOneRender) {
    struct Case {
        const char* what;
        std::vector<PieceInfo> pieces;
        const char* says;  // empty: joinable
    };
    // with copies a piece, applies one change and returns the copy, so a case differs from piece()
    // in exactly one field. In "an unfinished piece", piece 2 of 2 of 90 frames has a count of 45,
    // so 12 packets give "holds 12 of its 45 frames".
    auto with = [](PieceInfo p, void (*change)(PieceInfo&)) {
        change(p);
        return p;
    };
    const Case cases[] = {
        {"given out of order", {piece(3, 3, 90), piece(1, 3, 90), piece(2, 3, 90)}, ""},
        {"a gap", {piece(1, 3, 90), piece(3, 3, 90)}, "piece 2 of 3 missing"},
        {"two gaps", {piece(2, 4, 90)}, "pieces 1, 3, 4 of 4 missing"},
        {"an overlap", {piece(1, 2, 90), piece(2, 2, 90), piece(2, 2, 90)}, "are both piece 2 of 2"},
        {"pieces of another cut", {piece(1, 2, 90), piece(2, 3, 90)}, "piece count of 3, part-1.mkv with 2"},
        {"another frame rate", {piece(1, 2, 90), with(piece(2, 2, 90), [](PieceInfo& p) { p.fps = "60"; })},
         "frame rate of 60"},
        {"another size", {piece(1, 2, 90), with(piece(2, 2, 90), [](PieceInfo& p) { p.width = 640; })},
         "size of 640x48"},
        {"another archive", {piece(1, 2, 90), with(piece(2, 2, 90), [](PieceInfo& p) { p.archive = "ff"; })},
         "data archive ff"},
        {"another codec", {piece(1, 2, 90), with(piece(2, 2, 90), [](PieceInfo& p) { p.codec = "vp9"; })},
         "video codec vp9"},
        {"an unfinished piece", {piece(1, 2, 90), with(piece(2, 2, 90), [](PieceInfo& p) { p.packets = 12; })},
         "holds 12 of its 45 frames"},
        {"frames not its own", {piece(1, 2, 90), with(piece(2, 2, 90), [](PieceInfo& p) { p.first = 40; })},
         "holds frames 40..84"},
    };
    for (const Case& c : cases) {
        // The cases are copied because checkPieces reorders the vector it is given.
        std::vector<PieceInfo> pieces = c.pieces;
        const std::string problem = checkPieces(pieces);
        // A joinable case must also come back with k=1 first, which shows that the out-of-order
        // case was sorted in place.
        if (*c.says == '\0') {
            EXPECT_EQ(problem, "") << c.what;
            EXPECT_EQ(pieces[0].k, 1) << c.what << ": sorted";
        } else {
            EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
        }
    }
}

// The same range is rendered once unsplit and once as three pieces into one folder of PNG frames,
// and the two folders must not differ at all.
TEST(Pieces, ThreeIntoOneFolderAreTheUnsplitRenderByteForByte) {
    const std::string dir = testsupport::scratchDir("pieces_folder");
    const std::vector<std::string> range = {"--data", LUMIVARRE_TEST_DATA, "--resolution", "64x48", "--fps", "30",
                                            "--from", "0", "--to", "3000"};
    // The shared range goes first, so each call adds only its output and how it splits.
    auto render = [&](std::vector<std::string> args) {
        args.insert(args.begin(), range.begin(), range.end());
        const ProgramResult r = runProgram(args, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    };
    render({"--render", dir + "/whole"});
    // --jobs 3: three processes render --segment 1/3, 2/3 and 3/3 into one folder.
    render({"--render", dir + "/pieces", "--jobs", "3"});
    // 0 to 3000 ms at 30 fps is 90 frames, and audio.wav makes 91 entries.
    EXPECT_EQ(lines("ls '" + dir + "/whole' | wc -l"), "91\n") << "90 frames and audio.wav";
    // echo runs only when diff exits 0, so any differing or missing file leaves "same" out of the
    // output.
    EXPECT_EQ(lines("diff -r '" + dir + "/whole' '" + dir + "/pieces' && echo same"), "same\n");
}

// Three pieces rendered by separate --segment runs are joined. Their per-frame picture hashes must
// follow each other in order, and the sound must hash the same as the unsplit render's.
TEST(Pieces, ThreeVideosJoinIntoEveryFrameWithTheSoundOfTheWholeRange) {
    if (testsupport::capture("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    const std::string dir = testsupport::scratchDir("pieces_video");
    const std::vector<std::string> range = {"--data", LUMIVARRE_TEST_DATA, "--resolution", "64x48", "--fps", "30",
                                            "--from", "0", "--to", "3000"};
    // The join and refusal runs pass false, because --join is given only --data and not the render
    // range; env adds variables to the child's environment.
    auto run = [&](std::vector<std::string> args, bool withRange = true, const std::vector<std::string>& env = {}) {
        if (withRange) args.insert(args.begin(), range.begin(), range.end());
        return runProgram(args, dir, env);
    };
    ASSERT_EQ(run({"--render", dir + "/whole.mkv"}).exitCode, 0);
    for (const char* k : {"1", "2", "3"}) {
        const ProgramResult r = run({"--render", dir + "/part-" + k + ".mkv", "--segment", std::string(k) + "/3"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::string p1 = dir + "/part-1.mkv", p2 = dir + "/part-2.mkv", p3 = dir + "/part-3.mkv";
    // The join needs only the song: with no GL driver to be found (so no
    // window could open), it joins all the same.
    const ProgramResult join = run({"--data", LUMIVARRE_TEST_DATA, "--join", dir + "/joined.mkv", p3, p1, p2}, false,
                                   {"LIBGL_DRIVERS_PATH=/nonexistent", "SDL_VIDEODRIVER=nonexistent"});
    ASSERT_EQ(join.exitCode, 0) << join.err;
    // No mention of EGL on stderr: the join made no attempt to reach graphics.
    EXPECT_EQ(join.err.find("EGL"), std::string::npos) << join.err;

    // Every frame: the pieces' own pictures, in order, not encoded again.
    auto decoded = [](const std::string& file) {
        // grep drops framemd5's header lines and field 6 keeps only each frame's hash, so pictures
        // and their order are compared but timestamps are not.
        return lines("ffmpeg -v error -i '" + file + "' -map 0:v -f framemd5 - | grep -v '^#' | cut -d, -f6");
    };
    const std::string joined = decoded(dir + "/joined.mkv");
    EXPECT_EQ(joined, decoded(p1) + decoded(p2) + decoded(p3));
    // The joined hash list has one line per frame: 90 frames for 0 to 3000 ms at 30 fps.
    EXPECT_EQ(lines("printf '%s' '" + joined + "' | wc -l"), "90\n");
    // The sound of the whole range: what the unsplit render carries.
    auto sound = [](const std::string& file) { return lines("ffmpeg -v error -i '" + file + "' -map 0:a -f md5 -"); };
    EXPECT_EQ(sound(dir + "/joined.mkv"), sound(dir + "/whole.mkv"));
    // This checks that md5 output was actually produced, so the equality above cannot pass on two
    // identical error messages.
    EXPECT_NE(sound(dir + "/whole.mkv").find("MD5="), std::string::npos);

    // A gap, and a piece whose render did not finish, are refused.
    ASSERT_EQ(std::system(("head -c 1000 '" + p2 + "' > '" + dir + "/cut.mkv'").c_str()), 0);
    // Each refusal pairs a piece list with a substring its error must contain. cut.mkv is the
    // first 1000 bytes of piece 2, and whole.mkv carries no piece description.
    struct Refusal {
        std::vector<std::string> pieces;
        const char* says;
    };
    const Refusal refusals[] = {
        {{p1, p3}, "piece 2 of 3 missing"},
        {{p1, dir + "/cut.mkv", p3}, "cut.mkv"},
        {{p1, p2, p3, dir + "/whole.mkv"}, "is not a piece"},
    };
    // A refused join leaves what was at its output as it was.
    ASSERT_EQ(std::system(("printf before > '" + dir + "/kept.mkv'").c_str()), 0);
    // Every refused join must exit 1, name the problem, leave kept.mkv holding "before", and leave
    // no file in the folder whose name contains "joining".
    for (const Refusal& r : refusals) {
        std::vector<std::string> args = {"--data", LUMIVARRE_TEST_DATA, "--join", dir + "/kept.mkv"};
        args.insert(args.end(), r.pieces.begin(), r.pieces.end());
        const ProgramResult result = run(args, false);
        EXPECT_EQ(result.exitCode, 1) << r.says;
        EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
        EXPECT_EQ(lines("cat '" + dir + "/kept.mkv'"), "before") << r.says;
        // grep -c prints the number of matching names, so "0" means no leftover working file.
        EXPECT_EQ(lines("ls '" + dir + "' | grep -c joining"), "0\n") << r.says;
    }
}

// gridTimestamp gives frame k's start in units of 1/timebase seconds, rounded, with the third
// argument at 1 throughout.
TEST(Pieces, JoinedFramesMustSitOnTheUnsplitRendersGrid) {
    FrameRate ntsc{60000, 1001}, sixty{60, 1};
    // As ffmpeg rounds: frame 30 at 59.94 fps begins 500.5 ms in.
    EXPECT_EQ(gridTimestamp(30, ntsc, 1, 1000), 501);
    // 23 frames at 60 fps is 383.33 ms, giving 383. At 15360 units a second it is exactly 5888,
    // and 7 frames of 1001/60000 s at 60000 units are 7007.
    EXPECT_EQ(gridTimestamp(23, sixty, 1, 1000), 383);
    EXPECT_EQ(gridTimestamp(23, sixty, 1, 15360), 5888);
    EXPECT_EQ(gridTimestamp(7, ntsc, 1, 60000), 7007);

    // The reference grid is 48 frames at 60 fps in milliseconds, the same rounding checkOnGrid
    // expects.
    std::vector<int64_t> grid;
    for (int64_t k = 0; k < 48; ++k) grid.push_back(gridTimestamp(k, sixty, 1, 1000));
    struct Case {
        const char* what;
        void (*change)(std::vector<int64_t>&);
        const char* says;  // empty: on the grid
    };
    // Order does not matter and neither does one constant shift of every frame. A single frame off
    // by 1 ms is refused, as is a wrong count or a repeated time. Frame 9 is at 9000/60 = 150 ms
    // and frame 10 at 166.67 ms, which rounds to 167.
    const Case cases[] = {
        {"the grid", [](std::vector<int64_t>&) {}, ""},
        {"in decoding order", [](std::vector<int64_t>& p) { std::swap(p[3], p[5]); }, ""},
        {"all a sound encoder's delay late", [](std::vector<int64_t>& p) { for (int64_t& t : p) t += 21; }, ""},
        // What a concat list of bare file names made of pieces of 22 and 23
        // frames: each piece after the one before it rounded to whole ms.
        {"a frame a millisecond late", [](std::vector<int64_t>& p) { p[23] += 1; }, "frame 23 at 384 instead of 383"},
        {"a frame missing", [](std::vector<int64_t>& p) { p.pop_back(); }, "holds 47 frames instead of 48"},
        {"a frame twice", [](std::vector<int64_t>& p) { p[10] = p[9]; }, "frame 10 at 150 instead of 167"},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> pts = grid;
        c.change(pts);
        const std::string problem = checkOnGrid(pts, 48, sixty, 1, 1000);
        if (*c.says == '\0') {
            EXPECT_EQ(problem, "") << c.what;
        } else {
            EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
        }
    }
}

// A render cut into pieces whose lengths are no whole number of milliseconds
// (a Matroska file's unit), joined by --jobs: every frame where the unsplit
// render has it, the same pictures (lossless), the same length and sound.
struct ExactJoinCase {
    // The rate as --fps text, which also picks the instantiation's name suffix.
    const char* fps;
    int pieces;
};

// Failing instances are reported as "16 pieces at 60 fps" instead of as raw bytes.
void PrintTo(const ExactJoinCase& c, std::ostream* os) { *os << c.pieces << " pieces at " << c.fps << " fps"; }

class ExactJoin : public testing::TestWithParam<ExactJoinCase> {};

TEST_P(ExactJoin, FramesTimesAndSoundAreTheUnsplitRenders) {
    if (testsupport::capture("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    const ExactJoinCase c = GetParam();
    // The folder is named by piece count alone, so the instantiations must each use a different
    // count.
    const std::string dir = testsupport::scratchDir("exact_join_" + std::to_string(c.pieces));
    // Frames from 30000 to 31000 ms at crf 0, so pictures can be compared hash for hash.
    const std::vector<std::string> range = {"--data", LUMIVARRE_TEST_DATA, "--resolution", "32x18", "--fps", c.fps,
                                            "--from", "30000", "--to", "31000", "--crf", "0"};
    auto render = [&](const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args = range;
        args.insert(args.end(), {"--render", dir + "/" + out});
        args.insert(args.end(), more.begin(), more.end());
        const ProgramResult r = runProgram(args, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    };
    render("whole.mkv", {});
    render("joined.mkv", {"--jobs", std::to_string(c.pieces)});
    auto probe = [&](const std::string& file, const std::string& what) {
        return lines("ffprobe -v error -select_streams v:0 " + what + " -of csv=p=0 '" + dir + "/" + file + "'");
    };
    // Packet times are sorted numerically so that decode order does not count, only the set of
    // times.
    auto timestamps = [&](const std::string& file) {
        return lines("ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 '" + dir + "/" +
                     file + "' | sort -n");
    };
    auto pictures = [&](const std::string& file) {
        return lines("ffmpeg -v error -i '" + dir + "/" + file + "' -map 0:v -f framemd5 - | grep -v '^#' | cut -d, -f6");
    };
    auto sound = [&](const std::string& file) {
        return lines("ffmpeg -v error -i '" + dir + "/" + file + "' -map 0:a -f md5 -");
    };
    const std::string whole = timestamps("whole.mkv");
    // One second at these rates is 60 packets.
    EXPECT_EQ(lines("printf '%s' '" + whole + "' | wc -l"), "60\n");
    EXPECT_EQ(timestamps("joined.mkv"), whole) << c.pieces << " pieces at " << c.fps << " fps";
    EXPECT_EQ(pictures("joined.mkv"), pictures("whole.mkv"));
    EXPECT_EQ(probe("joined.mkv", "-show_entries format=duration"), probe("whole.mkv", "-show_entries format=duration"));
    EXPECT_EQ(sound("joined.mkv"), sound("whole.mkv"));
}

// At 60 fps, 16 pieces hold 3 or 4 frames (50 or 66.67 ms) and 48 pieces hold 1 or 2 (16.67 or
// 33.33 ms). At 59.94 fps every piece length misses whole milliseconds.
INSTANTIATE_TEST_SUITE_P(Pieces, ExactJoin,
                         testing::Values(ExactJoinCase{"60", 16}, ExactJoinCase{"60", 48},
                                         ExactJoinCase{"60000/1001", 7}),
                         [](const testing::TestParamInfo<ExactJoinCase>& info) {
                             // Index 2 of "60" is its terminator, giving 16At60 and 48At60, while
                             // "60000/1001" gives 7At59_94. Test names allow only letters, digits
                             // and underscores.
                             return std::to_string(info.param.pieces) + "At" +
                                    (info.param.fps[2] == '\0' ? "60" : "59_94");
                         });

// --check, as the recipes run it before they make a folder or submit a job:
// the piece's frames on stdout, nothing made; a bad option refused.
TEST(Pieces, CheckSaysWhatAPieceWouldRenderAndMakesNothing) {
    const std::string dir = testsupport::scratchDir("pieces_check");
    // The output sits in a folder that does not exist, so any folder --check created would show up
    // in fileExists.
    const std::string out = dir + "/not-made/part-2.mkv";
    const ProgramResult ok = runProgram({"--check", "--render", out, "--segment", "2/3", "--fps", "30", "--to", "3000",
                                         "--resolution", "64x48"},
                                        dir);
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    // 90 frames in 3 pieces: piece 2 is frames 30..59, inclusive.
    EXPECT_NE(ok.out.find("piece 2 of 3: frames 30..59"), std::string::npos) << ok.out;
    EXPECT_FALSE(testsupport::fileExists(dir + "/not-made"));
    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    // Option errors exit 2, unlike a refused join's 1. 91 pieces cannot be cut from 90 frames, 65
    // is an odd width, and --check alone has nothing to check.
    const Refusal refusals[] = {
        {{"--check", "--render", out, "--segment", "4/3"}, "is not K/N"},
        {{"--check", "--render", out, "--segment", "91/91", "--fps", "30", "--to", "3000"}, "90 frames cannot make 91"},
        {{"--check", "--render", out, "--resolution", "65x48"}, "even width and height"},
        {{"--check"}, "--check only works with"},
    };
    for (const Refusal& r : refusals) {
        const ProgramResult result = runProgram(r.args, dir);
        EXPECT_EQ(result.exitCode, 2) << r.says;
        EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
        EXPECT_FALSE(testsupport::fileExists(dir + "/not-made")) << r.says;
    }
}
