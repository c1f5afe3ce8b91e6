// pakgen: writes the show's data archive, a ZIP file, from a list of
// name=path pairs. The output depends only on the inputs: entries keep the
// order given, every timestamp is 1980-01-01 00:00 and no extra fields are
// written, so two builds give the same bytes.
//
// Usage: pakgen OUTPUT.zip NAME=PATH...
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    std::vector<unsigned char> data;    // as stored
    uint32_t crc = 0;
    uint32_t size = 0;                  // uncompressed
    uint16_t method = 0;                // 0 stored, 8 deflate
    uint32_t offset = 0;                // of the local header
};

void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

bool readFile(const std::string& path, std::vector<unsigned char>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Raw deflate at the highest level; empty when it would not be smaller.
std::vector<unsigned char> deflateRaw(const std::vector<unsigned char>& in) {
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::vector<unsigned char> out(deflateBound(&zs, in.size()) + 16);
    zs.next_in = const_cast<unsigned char*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END || produced >= in.size()) return {};
    out.resize(produced);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pakgen OUTPUT.zip NAME=PATH...\n");
        return 2;
    }
    const uint16_t kDosTime = 0;           // 00:00:00
    const uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

    std::vector<Entry> entries;
    std::set<std::string> names;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size()) {
            std::fprintf(stderr, "pakgen: expected NAME=PATH, got '%s'\n", arg.c_str());
            return 2;
        }
        Entry e;
        e.name = arg.substr(0, eq);
        if (!names.insert(e.name).second) {
            std::fprintf(stderr, "pakgen: entry '%s' given twice\n", e.name.c_str());
            return 2;
        }
        const std::string path = arg.substr(eq + 1);
        std::vector<unsigned char> raw;
        if (!readFile(path, raw)) {
            std::fprintf(stderr, "pakgen: cannot read '%s' for entry '%s'\n", path.c_str(),
                         e.name.c_str());
            return 1;
        }
        if (raw.size() >= 0xffffffffu) {
            std::fprintf(stderr, "pakgen: '%s' is too large for a ZIP entry\n", path.c_str());
            return 1;
        }
        e.size = static_cast<uint32_t>(raw.size());
        e.crc = static_cast<uint32_t>(crc32(0L, raw.data(), static_cast<uInt>(raw.size())));
        std::vector<unsigned char> packed = deflateRaw(raw);
        if (!packed.empty()) {
            e.method = 8;
            e.data = std::move(packed);
        } else {
            e.method = 0;
            e.data = std::move(raw);
        }
        entries.push_back(std::move(e));
    }

    std::vector<unsigned char> out;
    for (Entry& e : entries) {
        e.offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);  // version needed: 2.0
        put16(out, 0);   // flags
        put16(out, e.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, e.crc);
        put32(out, static_cast<uint32_t>(e.data.size()));
        put32(out, e.size);
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, 0);   // extra field length
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    const uint32_t centralStart = static_cast<uint32_t>(out.size());
    for (const Entry& e : entries) {
        put32(out, 0x02014b50);
        put16(out, (3 << 8) | 20);  // made by: Unix, 2.0
        put16(out, 20);
        put16(out, 0);
        put16(out, e.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, e.crc);
        put32(out, static_cast<uint32_t>(e.data.size()));
        put32(out, e.size);
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, 0);   // extra
        put16(out, 0);   // comment
        put16(out, 0);   // disk
        put16(out, 0);   // internal attributes
        put32(out, 0100644u << 16);  // regular file, rw-r--r--
        put32(out, e.offset);
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - centralStart;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, centralSize);
    put32(out, centralStart);
    put16(out, 0);

    const std::string outPath = argv[1];
    const std::string tmpPath = outPath + ".tmp";
    {
        std::ofstream f(tmpPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        if (!f) {
            std::fprintf(stderr, "pakgen: cannot write '%s'\n", tmpPath.c_str());
            return 1;
        }
    }
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "pakgen: cannot move '%s' to '%s'\n", tmpPath.c_str(), outPath.c_str());
        return 1;
    }
    return 0;
}
