// The ZIP writer of pakgen and the tests; zlib does the deflating.
#include "zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <set>

namespace {

// Little-endian, as every ZIP field is: 0x1234 becomes the bytes 34 12.
void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// Low half first, so the signature 0x04034b50 comes out as 50 4b 03 04.
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Raw deflate at the highest level; empty when it would not be smaller.
std::string deflateRaw(const std::string& in) {
    z_stream zs{};
    // Window bits of -15 ask zlib for a raw deflate stream with no zlib header or checksum, which
    // is what ZIP method 8 holds.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // The buffer covers deflateBound's worst case, so a single deflate call with Z_FINISH can
    // complete the stream.
    std::string out(deflateBound(&zs, in.size()) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const size_t produced = zs.total_out;
    deflateEnd(&zs);
    // Only strictly smaller output is kept, so empty input always comes back empty, and the caller
    // reads empty as "store".
    if (rc != Z_STREAM_END || produced >= in.size()) return {};
    out.resize(produced);
    return out;
}

// One entry after compression; `entry` points into the caller's vector, valid for the whole
// buildZip call.
struct Stored {
    const ZipEntry* entry;
    std::string data;  // as stored
    uint32_t crc = 0;
    uint16_t method = 0;  // 0 stored, 8 deflate
    uint32_t offset = 0;  // of the local header
};

}  // namespace

// Every entry is checked and compressed before any byte is written; then the local headers with
// their data follow in the given order, the central directory repeats those headers with each
// one's offset, and the end record points at the directory.
bool buildZip(const std::vector<ZipEntry>& entries, std::string& out, std::string& error) {
    const uint16_t kDosTime = 0;                         // 00:00:00
    // DOS dates pack year minus 1980 in bits 9-15, month in bits 5-8 and day in bits 0-4, so this
    // is year 0, month 1, day 1.
    const uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

    // The end record stores entry counts in 16-bit fields.
    if (entries.size() > 0xffff) {
        error = "more than 65535 entries";
        return false;
    }
    std::set<std::string> names;
    std::vector<Stored> stored;
    for (const ZipEntry& e : entries) {
        if (e.name.empty() || e.name.size() > 0xffff) {
            error = "an entry name must hold 1 to 65535 bytes";
            return false;
        }
        if (!names.insert(e.name).second) {
            error = "entry '" + e.name + "' given twice";
            return false;
        }
        // Sizes are 32-bit fields and 0xffffffff marks ZIP64 extensions, so that value is refused
        // too.
        if (e.data.size() >= 0xffffffffu) {
            error = "entry '" + e.name + "' is too large for a ZIP entry";
            return false;
        }
        Stored s{&e, deflateRaw(e.data)};
        // The CRC is taken over the uncompressed bytes, which readers check after inflating.
        s.crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        if (!s.data.empty()) {
            s.method = 8;
        } else {
            s.data = e.data;
        }
        stored.push_back(std::move(s));
    }

    out.clear();
    for (Stored& s : stored) {
        if (out.size() >= 0xffffffffu - s.data.size() - 65536) {
            error = "the archive grows past the 4 GiB a ZIP without extensions can hold";
            return false;
        }
        s.offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);  // version needed: 2.0
        put16(out, 0);   // flags
        put16(out, s.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, s.crc);
        put32(out, static_cast<uint32_t>(s.data.size()));
        put32(out, static_cast<uint32_t>(s.entry->data.size()));
        put16(out, static_cast<uint32_t>(s.entry->name.size()));
        put16(out, 0);  // extra field length
        out += s.entry->name;
        out += s.data;
    }
    const uint32_t centralStart = static_cast<uint32_t>(out.size());
    for (const Stored& s : stored) {
        put32(out, 0x02014b50);
        // High byte 3 marks a Unix host, which makes readers take the external attributes below as
        // a Unix mode.
        put16(out, (3 << 8) | 20);  // made by: Unix, 2.0
        put16(out, 20);
        put16(out, 0);
        put16(out, s.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, s.crc);
        put32(out, static_cast<uint32_t>(s.data.size()));
        put32(out, static_cast<uint32_t>(s.entry->data.size()));
        put16(out, static_cast<uint32_t>(s.entry->name.size()));
        put16(out, 0);               // extra
        put16(out, 0);               // comment
        put16(out, 0);               // disk
        put16(out, 0);               // internal attributes
        // Octal 0100644 is a regular file with mode 644, held in the upper 16 bits as Unix hosts
        // store it.
        put32(out, 0100644u << 16);  // regular file, rw-r--r--
        put32(out, s.offset);
        out += s.entry->name;
    }
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - centralStart;
    // End of central directory: both disk numbers 0, the entry count for this disk and in total,
    // the directory's size and offset, and an empty comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(stored.size()));
    put16(out, static_cast<uint32_t>(stored.size()));
    put32(out, centralSize);
    put32(out, centralStart);
    put16(out, 0);
    return true;
}
