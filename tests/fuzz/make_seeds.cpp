// Writes the fuzzers' first inputs: small archives (stored and deflated), a
// small song and pictures of every kind the checks know, and option values.
// Usage: make_seeds DIR (makes DIR/archive, DIR/entries, DIR/command_line).
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "test_engine_fixture.h"

using namespace engine_fixture;

namespace {

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// An Extended Module 1.04 with one pattern and one instrument of one short sample.
std::string makeSmallXm() {
    std::string m = "Extended Module: ";
    m += std::string(20, '\0') + '\x1A' + std::string(20, '\0');
    put16(m, 0x0104);
    put32(m, 276);  // header size, counted from here
    for (uint32_t v : {1u, 0u, 2u, 1u, 1u, 1u, 6u, 125u}) put16(m, v);  // length .. tempo
    m += std::string(256, '\0');                                      // order table
    std::string rows = "\x83\x31\x01\x80";                              // row 0: a note on channel 1
    for (int i = 1; i < 16; ++i) rows += "\x80\x80";
    put32(m, 9);
    m += '\0';
    put16(m, 16);
    put16(m, static_cast<uint32_t>(rows.size()));
    m += rows;
    put32(m, 263);  // instrument header
    m += std::string(22, '\0') + '\0';
    put16(m, 1);
    put32(m, 40);
    m += std::string(263 - 33, '\0');
    put32(m, 32);  // sample: 32 bytes, no loop, full volume
    put32(m, 0);
    put32(m, 0);
    m += '\x40';
    m += std::string(2, '\0') + '\x80' + std::string(24, '\0');  // finetune, type, panning, note, name
    for (int i = 0; i < 32; ++i) m += static_cast<char>(i < 16 ? 8 : -8);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const char* sub : {"", "/archive", "/entries", "/command_line"}) ::mkdir((dir + sub).c_str(), 0755);

    const std::string xm = makeSmallXm();
    const std::string png = encode(makeSurface(3, 2, [](int x, int y) { return 0x102030u * (x + y); }), false);
    const std::string jpg = encode(makeSurface(8, 8, [](int x, int) { return 0x204060u * x; }), true);
    const std::string pcx = makePcx(3, 2, [](int x, int y) { return static_cast<uint8_t>(x + 3 * y); });

    write(dir + "/entries/song.xm", xm);
    write(dir + "/entries/song.mod", makeToneModule());
    write(dir + "/entries/picture.png", png);
    write(dir + "/entries/picture.jpg", jpg);
    write(dir + "/entries/picture.pcx", pcx);

    // The writer deflates what gets smaller (the song, the PCX) and stores the rest.
    write(dir + "/archive/mixed.zip", makeZip({{"song1.xm", xm}, {"a.png", png}, {"folder/", ""}}));
    write(dir + "/archive/deflated.zip", makeZip({{"fontti.pcx", pcx}}));

    // The first byte picks the option (its order in the fuzzer's table).
    const std::pair<char, const char*> values[] = {{0, "60000/1001"}, {0, "29.97"}, {1, "1280x720"},
                                                   {2, "227500"}};
    int n = 0;
    for (const auto& [option, value] : values)
        write(dir + "/command_line/" + std::to_string(n++), option + std::string(value));
    return 0;
}
