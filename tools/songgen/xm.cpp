// XM serialisation. Field layout follows the format's 1.04 revision.
#include "xm.h"

#include <stdexcept>

namespace xm {
namespace {

// Collects the output bytes. Multi-byte values are stored low byte first, so u16(0x0104) appends
// 04 01. text() writes exactly n bytes, cutting s short or filling with pad.
struct Out {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { u8(v & 0xff); u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xffff); u16(v >> 16); }
    void text(const std::string& s, size_t n, char pad) {
        for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : static_cast<uint8_t>(pad));
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
};

// Thrown errors carry the message to the caller of write(), which then gets no bytes at all.
void fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace

// Module-wide limits are checked first. Each pattern and instrument is checked as it is written,
// so a later failure throws the partly built buffer away.
std::vector<uint8_t> write(const Module& m) {
    if (m.channels < 2 || m.channels > 32 || (m.channels & 1)) fail("channel count must be even, 2..32");
    if (m.order.empty() || m.order.size() > 256) fail("order list must hold 1..256 entries");
    if (m.patterns.empty() || m.patterns.size() > 256) fail("pattern count must be 1..256");
    if (m.instruments.size() > 128) fail("at most 128 instruments");
    if (m.speed < 1 || m.speed > 31 || m.bpm < 32 || m.bpm > 255) fail("speed or tempo out of range");
    // A uint8 order entry can always reach pattern 255, so this check only fails when fewer than
    // 256 patterns exist.
    for (uint8_t o : m.order)
        if (o >= m.patterns.size()) fail("order list names a missing pattern");

    Out out;
    out.text("Extended Module: ", 17, ' ');
    out.text(m.name, 20, ' ');
    out.u8(0x1a);
    // Players choose their compatibility rules from this field: this name asks
    // for the reference behaviour of the format, which is what the score is
    // written against.
    out.text("FastTracker v2.00", 20, ' ');
    out.u16(0x0104);
    out.u32(276);
    out.u16(static_cast<uint32_t>(m.order.size()));
    out.u16(0);  // restart position
    out.u16(m.channels);
    out.u16(static_cast<uint32_t>(m.patterns.size()));
    out.u16(static_cast<uint32_t>(m.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(m.speed);
    out.u16(m.bpm);
    // The order table is always written as 256 bytes, with unused entries as 0, so the header has
    // a fixed length.
    for (size_t i = 0; i < 256; ++i) out.u8(i < m.order.size() ? m.order[i] : 0);

    for (const Pattern& p : m.patterns) {
        if (p.rows < 1 || p.rows > 256) fail("pattern rows must be 1..256");
        if (p.cells.size() != static_cast<size_t>(p.rows) * m.channels) fail("pattern size does not match its rows");
        Out data;
        for (const Cell& c : p.cells) {
            if (c.note > kKeyOff) fail("note out of range");
            if (c.instrument > m.instruments.size()) fail("cell names a missing instrument");
            // Bit 0x80 marks a packed cell, and each low bit says which byte follows. For example,
            // note 49 with instrument 1 gives flags 0x83, then 49, then 1: three bytes instead of
            // five. An empty cell takes one byte, 0x80.
            uint8_t flags = 0x80;
            if (c.note) flags |= 1;
            if (c.instrument) flags |= 2;
            if (c.volume) flags |= 4;
            if (c.effect) flags |= 8;
            if (c.param) flags |= 16;
            // Five plain bytes beat six packed ones. A player can tell the plain form apart only
            // because note stays at or below 97, which is below 0x80 and is checked above.
            if (flags == 0x9f) {  // all five present: the plain form is as short
                data.u8(c.note); data.u8(c.instrument); data.u8(c.volume); data.u8(c.effect); data.u8(c.param);
                continue;
            }
            data.u8(flags);
            if (c.note) data.u8(c.note);
            if (c.instrument) data.u8(c.instrument);
            if (c.volume) data.u8(c.volume);
            if (c.effect) data.u8(c.effect);
            if (c.param) data.u8(c.param);
        }
        // The packed size has to fit the u16 written below.
        if (data.b.size() > 0xffff) fail("packed pattern larger than 64 KiB");
        // Pattern header length 9 = 4 + 1 (packing type 0) + 2 (rows) + 2 (packed size).
        out.u32(9);
        out.u8(0);
        out.u16(p.rows);
        out.u16(static_cast<uint32_t>(data.b.size()));
        out.b.insert(out.b.end(), data.b.begin(), data.b.end());
    }

    for (const Instrument& ins : m.instruments) {
        const Sample& s = ins.sample;
        if (ins.volume.points.size() > 12) fail("instrument '" + ins.name + "': more than 12 envelope points");
        if (s.data.empty()) fail("instrument '" + ins.name + "' has no sample data");
        if (s.loopLength && s.loopStart + s.loopLength > s.data.size())
            fail("instrument '" + ins.name + "': loop runs past the sample's end");
        // start lets the padding step below bring this header to exactly the 263 bytes declared
        // next.
        const size_t start = out.b.size();
        out.u32(263);
        out.text(ins.name, 22, '\0');
        out.u8(0);
        // One sample, with a 40-byte sample header: 4+4+4+1+1+1+1+1+1+22.
        out.u16(1);
        out.u32(40);
        out.zeros(96);  // every note plays sample 0
        for (size_t i = 0; i < 12; ++i) {
            out.u16(i < ins.volume.points.size() ? ins.volume.points[i].first : 0);
            out.u16(i < ins.volume.points.size() ? ins.volume.points[i].second : 0);
        }
        out.zeros(48);  // panning envelope
        const Envelope& e = ins.volume;
        out.u8(static_cast<uint32_t>(e.points.size()));
        out.u8(0);
        // A negative index is written as 0. Whether the player uses it depends on the type bits
        // set below.
        out.u8(e.sustain < 0 ? 0 : e.sustain);
        out.u8(e.loopStart < 0 ? 0 : e.loopStart);
        out.u8(e.loopEnd < 0 ? 0 : e.loopEnd);
        out.zeros(3);
        uint8_t volType = 0;
        if (!e.points.empty()) volType |= 1;
        if (e.sustain >= 0) volType |= 2;
        // The loop bit needs both loop ends set.
        if (e.loopStart >= 0 && e.loopEnd >= 0) volType |= 4;
        out.u8(volType);
        out.u8(0);
        out.u8(ins.vibratoType);
        out.u8(ins.vibratoSweep);
        out.u8(ins.vibratoDepth);
        out.u8(ins.vibratoRate);
        out.u16(ins.fadeout);
        // The fields above come to 241 bytes, so 22 zero bytes follow.
        out.zeros(263 - (out.b.size() - start));

        // Lengths are in bytes, two per 16-bit frame: 1000 frames are stored as 2000.
        out.u32(static_cast<uint32_t>(s.data.size() * 2));
        out.u32(s.loopStart * 2);
        out.u32(s.loopLength * 2);
        out.u8(s.volume);
        out.u8(static_cast<uint8_t>(s.finetune));
        out.u8(0x10 | (s.loopLength ? 1 : 0));  // 16-bit, forward loop
        out.u8(s.panning);
        out.u8(static_cast<uint8_t>(s.relativeNote));
        out.u8(0);
        out.text(ins.name, 22, '\0');
        // Each frame is stored as its difference from the one before, wrapping modulo 65536, so
        // 100, 300, 200 become 100, 200, -100, and a running sum restores the data.
        int16_t prev = 0;
        for (int16_t v : s.data) {
            out.u16(static_cast<uint16_t>(static_cast<int16_t>(v - prev)));
            prev = v;
        }
    }
    return out.b;
}

}  // namespace xm
