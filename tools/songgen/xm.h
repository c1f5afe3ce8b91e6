// The Extended Module (XM) format as this generator writes it: 16-bit
// samples, one sample per instrument, linear frequency table, packed patterns.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

struct Envelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, level 0..64), at most 12
    int sustain = -1;                                   // point index, -1 for none
    int loopStart = -1, loopEnd = -1;
};

struct Sample {
    std::vector<int16_t> data;
    uint32_t loopStart = 0, loopLength = 0;  // in sample frames; length 0: no loop
    uint8_t volume = 64;
    int8_t finetune = 0;       // 1/128 semitone
    int8_t relativeNote = 0;   // semitones
    uint8_t panning = 128;
};

struct Instrument {
    std::string name;
    Sample sample;
    Envelope volume;           // empty: no envelope
    uint16_t fadeout = 0;      // volume fall per tick after key-off, of 32768
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct Cell {
    uint8_t note = 0;          // 1..96 (C-0..B-7), 97 key-off, 0 empty
    uint8_t instrument = 0;    // 1-based, 0 empty
    uint8_t volume = 0;        // volume column byte, 0 empty
    uint8_t effect = 0, param = 0;
    bool empty() const { return !note && !instrument && !volume && !effect && !param; }
};

struct Pattern {
    int rows = 0;
    std::vector<Cell> cells;   // rows x channels, row-major
};

struct Module {
    std::string name;
    int channels = 0;
    int speed = 6, bpm = 125;  // initial ticks per row and tempo
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<uint8_t> order;
};

constexpr uint8_t kKeyOff = 97;
constexpr uint8_t kEffectExtended = 0x0E;  // E; EDx is the note delay

// Serialises the module. Throws std::runtime_error naming the first limit the
// module breaks (channel count, rows, envelope points, order length...).
std::vector<uint8_t> write(const Module& m);

}  // namespace xm
