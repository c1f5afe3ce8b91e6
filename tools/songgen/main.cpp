// songgen: writes the show's song as an XM module from the score in
// assets/music/.
//
// Usage: songgen OUTPUT.xm
#include <cstdio>
#include <exception>
#include <fstream>

#include "song.h"

// Exit status 2 is a usage error and 1 a failure while composing, building or writing; score
// errors arrive as exceptions and are printed as one line.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: songgen OUTPUT.xm\n");
        return 2;
    }
    try {
        score::Score s(song::kChannels);
        // compose must run first: it fills the score and returns the pattern row counts that build
        // needs.
        const std::vector<int> rows = song::compose(s);
        const std::vector<uint8_t> bytes = xm::write(s.build(song::kTitle, rows));
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "songgen: cannot write '%s'\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
