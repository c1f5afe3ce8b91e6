// Wholeness checks of the archive and its entries. ZIP readers commonly skip
// an entry's CRC-32, libopenmpt plays a module cut short as if the rest were
// silence, and SDL_image fills a JPEG cut short with grey: each would turn
// damaged data into a show that runs and looks wrong.
// Depends on zlib (crc32, inflate) and libjpeg.
#include "engine/engine_integrity.h"

#include <sys/stat.h>
#include <zlib.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace orbisane_detail {

const char* const kNotZip = "not a ZIP archive";

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

std::string hex32(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// ---------------------------------------------------------------------------
// >>sources
// ---------------------------------------------------------------------------

bool MemorySource::read(uint64_t offset, void* out, size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    if (count) std::memcpy(out, data_ + offset, count);
    return true;
}

#ifdef _WIN32
// Windows has no pread: ReadFile at an offset reads the same way, without
// moving a position that another reader of the descriptor would share.
FileSource::FileSource(int fd) : fd_(fd) {
    struct _stati64 st;
    if (::_fstati64(fd, &st) == 0 && st.st_size > 0) size_ = static_cast<uint64_t>(st.st_size);
}

bool FileSource::read(uint64_t offset, void* out, size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    auto* bytes = static_cast<uint8_t*>(out);
    while (count > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
        if (!::ReadFile(file, bytes, ask, &got, &at) || got == 0) return false;
        bytes += got;
        offset += got;
        count -= got;
    }
    return true;
}
#else
FileSource::FileSource(int fd) : fd_(fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) size_ = static_cast<uint64_t>(st.st_size);
}

bool FileSource::read(uint64_t offset, void* out, size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    auto* bytes = static_cast<uint8_t*>(out);
    while (count > 0) {
        const ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}
#endif

// ---------------------------------------------------------------------------
// >>zip: the directory, then every entry against it
// ---------------------------------------------------------------------------

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kLocator64Signature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22, kLocator64Size = 20, kEnd64Size = 56, kCentralSize = 46, kLocalSize = 30;

const char* const kDirectoryDamaged = "its directory is damaged";

}  // namespace

// The end record is the last signature in the final 64 KiB + 22 bytes (its
// comment may take up to 64 KiB).
std::string readZipDirectory(const ByteSource& src, ZipDirectory& dir) {
    const uint64_t size = src.size();
    if (size < kEndSize) return kNotZip;
    const uint64_t tailSize = std::min<uint64_t>(size, kEndSize + 0xFFFF);
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    if (!src.read(size - tailSize, tail.data(), tail.size())) return "it cannot be read";
    size_t at = tail.size() - kEndSize + 1;
    bool found = false;
    while (at-- > 0) {
        if (le32(&tail[at]) == kEndSignature) {
            found = true;
            break;
        }
    }
    if (!found) {
        // A ZIP file opens with an entry's header: this one lost its end.
        uint8_t head[4];
        if (src.read(0, head, sizeof head) && le32(head) == kLocalSignature)
            return "it is cut short (its directory is missing)";
        return kNotZip;
    }
    const uint8_t* end = &tail[at];
    const uint64_t endPos = size - tailSize + at;
    uint64_t count = le16(end + 10), dirSize = le32(end + 12), dirOffset = le32(end + 16);
    uint64_t dirEnd = endPos;
    if (le16(end + 4) != 0 && le16(end + 4) != 0xFFFF) return "it spans several disks";

    if (count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
        // ZIP64: the locator lies just before the end record and points at the
        // larger end record, which normally lies just before the locator.
        uint8_t locator[kLocator64Size], end64[kEnd64Size];
        if (endPos < kLocator64Size || !src.read(endPos - kLocator64Size, locator, sizeof locator) ||
            le32(locator) != kLocator64Signature)
            return kDirectoryDamaged;
        const uint64_t recorded = le64(locator + 8);
        const uint64_t before = endPos - kLocator64Size;
        uint64_t end64Pos = recorded;
        if (!src.read(end64Pos, end64, sizeof end64) || le32(end64) != kEnd64Signature) {
            if (before < kEnd64Size) return kDirectoryDamaged;
            end64Pos = before - kEnd64Size;
            if (!src.read(end64Pos, end64, sizeof end64) || le32(end64) != kEnd64Signature) return kDirectoryDamaged;
        }
        count = le64(end64 + 32);
        dirSize = le64(end64 + 40);
        dirOffset = le64(end64 + 48);
        dirEnd = end64Pos;
    }
    // Whatever precedes the archive proper (a self-extractor, say) shifts every
    // recorded offset by the same amount.
    if (dirSize > dirEnd || dirOffset > dirEnd - dirSize) return kDirectoryDamaged;
    dir.start = dirEnd - dirSize;
    dir.shift = dir.start - dirOffset;
    // Every record takes at least 46 bytes: a count beyond that is a lie.
    if (count > dirSize / kCentralSize) return kDirectoryDamaged;

    std::vector<uint8_t> central(static_cast<size_t>(dirSize));
    if (!src.read(dir.start, central.data(), central.size())) return kDirectoryDamaged;
    size_t pos = 0;
    dir.entries.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        if (central.size() - pos < kCentralSize || le32(&central[pos]) != kCentralSignature) return kDirectoryDamaged;
        const uint8_t* h = &central[pos];
        const size_t nameLength = le16(h + 28), extraLength = le16(h + 30), commentLength = le16(h + 32);
        if (central.size() - pos - kCentralSize < nameLength + extraLength + commentLength) return kDirectoryDamaged;
        ZipEntry entry;
        entry.flags = le16(h + 8);
        entry.method = le16(h + 10);
        entry.crc = le32(h + 16);
        entry.packed = le32(h + 20);
        entry.size = le32(h + 24);
        entry.local = le32(h + 42);
        entry.name.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLength);
        // ZIP64 sizes and offset, in this order, for the fields that hold all ones.
        const uint8_t* extra = h + kCentralSize + nameLength;
        for (size_t e = 0; e + 4 <= extraLength;) {
            const uint16_t id = le16(extra + e), length = le16(extra + e + 2);
            if (e + 4 + length > extraLength) break;
            if (id == 0x0001) {
                const uint8_t* v = extra + e + 4;
                size_t left = length;
                for (uint64_t* field : {&entry.size, &entry.packed, &entry.local}) {
                    if (*field != 0xFFFFFFFF) continue;
                    if (left < 8) return kDirectoryDamaged;
                    *field = le64(v);
                    v += 8;
                    left -= 8;
                }
            }
            e += 4 + length;
        }
        dir.entries.push_back(std::move(entry));
        pos += kCentralSize + nameLength + extraLength + commentLength;
    }
    return "";
}

bool isZipFolder(const ZipEntry& entry) { return !entry.name.empty() && entry.name.back() == '/' && entry.size == 0; }

// Streams one entry's data through inflate (or as stored) and crc32.
std::string checkZipEntry(const ByteSource& src, const ZipDirectory& dir, const ZipEntry& entry,
                          std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> in(64 * 1024), out(64 * 1024);
    if (bytes) {
        bytes->clear();
        // Room for what the directory says, unless it says more than deflate
        // can make of the stored bytes (about 1032 to 1): then it grows as it fills.
        if (entry.size <= kMostKeptBytes && entry.size / 1032 <= entry.packed) bytes->reserve(entry.size);
    }
    const std::string name = "entry " + quoted(entry.name);
    if (entry.flags & 1) return name + " is encrypted";
    if (entry.method != 0 && entry.method != 8)
        return name + " uses compression method " + std::to_string(entry.method) + ", which cannot be read";
    uint8_t local[kLocalSize];
    const uint64_t localPos = entry.local + dir.shift;
    if (localPos >= dir.start || !src.read(localPos, local, sizeof local) || le32(local) != kLocalSignature)
        return name + " is damaged (its header is missing)";
    const uint64_t dataPos = localPos + kLocalSize + le16(local + 26) + le16(local + 28);
    if (dataPos > dir.start || entry.packed > dir.start - dataPos) return name + " is damaged (its data is cut short)";

    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t produced = 0;
    if (entry.method == 0) {
        if (entry.packed != entry.size)
            return name + " is damaged (stored as " + std::to_string(entry.packed) + " bytes, the directory says " +
                   std::to_string(entry.size) + ")";
        for (uint64_t done = 0; done < entry.packed;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(in.size(), entry.packed - done));
            if (!src.read(dataPos + done, in.data(), n)) return name + " cannot be read";
            crc = crc32(crc, in.data(), static_cast<uInt>(n));
            if (bytes) bytes->insert(bytes->end(), in.data(), in.data() + n);
            done += n;
        }
        produced = entry.size;
    } else {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return name + " cannot be inflated (out of memory)";
        std::string problem;
        uint64_t done = 0;
        for (;;) {
            if (z.avail_in == 0 && done < entry.packed) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(in.size(), entry.packed - done));
                if (!src.read(dataPos + done, in.data(), n)) {
                    problem = name + " cannot be read";
                    break;
                }
                done += n;
                z.next_in = in.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            const size_t made = out.size() - z.avail_out;
            crc = crc32(crc, out.data(), static_cast<uInt>(made));
            produced += made;
            if (bytes && produced <= entry.size) bytes->insert(bytes->end(), out.data(), out.data() + made);
            if (rc == Z_STREAM_END) break;
            // No progress with all the stored bytes taken: the stream stops short.
            if (rc == Z_BUF_ERROR && z.avail_in == 0 && done == entry.packed) {
                problem = name + " is damaged (its data ends early)";
                break;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                problem = name + " is damaged (its data does not inflate: " + (z.msg ? z.msg : "error") + ")";
                break;
            }
            if (produced > entry.size) {
                problem = name + " is damaged (it holds more than the " + std::to_string(entry.size) +
                          " bytes the directory says)";
                break;
            }
        }
        inflateEnd(&z);
        if (!problem.empty()) return problem;
    }
    if (produced != entry.size)
        return name + " is damaged (it holds " + std::to_string(produced) + " bytes, the directory says " +
               std::to_string(entry.size) + ")";
    if (static_cast<uint32_t>(crc) != entry.crc)
        return name + " is damaged (its CRC-32 is " + hex32(static_cast<uint32_t>(crc)) + ", the directory says " +
               hex32(entry.crc) + ")";
    return "";
}

std::string checkZipEntries(const ByteSource& archive) {
    ZipDirectory dir;
    const std::string problem = readZipDirectory(archive, dir);
    if (!problem.empty()) return problem;
    for (const ZipEntry& entry : dir.entries) {
        // Folders hold nothing to check.
        if (isZipFolder(entry)) continue;
        const std::string why = checkZipEntry(archive, dir, entry, nullptr);
        if (!why.empty()) return why;
    }
    return "";
}

// ---------------------------------------------------------------------------
// >>module: an Extended Module's patterns and samples against its length
// ---------------------------------------------------------------------------

std::string checkModuleWhole(const uint8_t* data, size_t size) {
    if (size == 0) return "it is empty";
    constexpr size_t kIdSize = 17, kFixedHeader = 60;
    if (size < kFixedHeader + 4 || std::memcmp(data, "Extended Module: ", kIdSize) != 0) return "";
    // Only the layout of version 1.04, the one every current tracker writes;
    // older ones order their parts differently.
    if (le16(data + 58) != 0x0104) return "";
    const uint64_t end = size;
    auto cut = [&](const std::string& where, uint64_t need) {
        return "it ends inside " + where + " (" + std::to_string(size) + " bytes where at least " + std::to_string(need) +
               " are needed)";
    };
    uint64_t pos = kFixedHeader + static_cast<uint64_t>(le32(data + kFixedHeader));
    if (pos > end || end - kFixedHeader < 14) return cut("its header", pos);
    const unsigned patterns = le16(data + 70), instruments = le16(data + 72);
    for (unsigned p = 0; p < patterns; ++p) {
        const std::string where = "pattern " + std::to_string(p);
        if (end - pos < 9) return cut(where, pos + 9);
        const uint32_t headerLength = le32(data + pos);
        // A header of unusual length is a layout this check does not know.
        if (headerLength < 9 || headerLength > 64) return "";
        pos += headerLength + le16(data + pos + 7);
        if (pos > end) return cut(where, pos);
    }
    for (unsigned i = 0; i < instruments; ++i) {
        const std::string where = "instrument " + std::to_string(i + 1);
        if (end - pos < 29) return cut(where, pos + 29);
        const uint32_t headerSize = le32(data + pos);
        if (headerSize < 29 || headerSize > 1024) return "";
        const unsigned samples = le16(data + pos + 27);
        pos += headerSize;
        if (pos > end) return cut(where, pos);
        // Sample headers follow, 40 bytes each whatever the instrument says,
        // then all the instrument's sample data.
        constexpr uint64_t kSampleHeader = 40;
        if (end - pos < samples * kSampleHeader) return cut(where, pos + samples * kSampleHeader);
        uint64_t sampleBytes = 0;
        for (unsigned s = 0; s < samples; ++s) {
            const uint8_t* header = data + pos + s * kSampleHeader;
            const uint64_t length = le32(header);
            // 0xAD in the reserved byte: ModPlug's 4-bit ADPCM, 16 bytes of table and a nibble a sample.
            sampleBytes += header[17] == 0xAD ? 16 + (length + 1) / 2 : length;
        }
        pos += samples * kSampleHeader + sampleBytes;
        if (pos > end) return cut("the samples of " + where, pos);
    }
    return "";
}

// ---------------------------------------------------------------------------
// >>pictures
// ---------------------------------------------------------------------------

namespace {

// A header that claims more than any texture can hold is refused before a
// decoder allocates for it: a few bytes could otherwise ask for gigabytes.
std::string sizeBeyondTextures(uint64_t width, uint64_t height) {
    if (width <= kMaxPictureSide && height <= kMaxPictureSide) return "";
    return "it claims " + std::to_string(width) + "x" + std::to_string(height) + " pixels, more than " +
           std::to_string(kMaxPictureSide) + " on a side";
}

// Every chunk whole and matching its CRC, up to IEND.
std::string checkPng(const uint8_t* data, size_t size) {
    // The header comes first; its size decides what the decoder allocates.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        const std::string tooLarge = sizeBeyondTextures(be32(data + 16), be32(data + 20));
        if (!tooLarge.empty()) return tooLarge;
    }
    size_t pos = 8;
    for (;;) {
        if (size - pos < 8) return "it ends before its last chunk";
        const uint32_t length = be32(data + pos);
        const std::string type(reinterpret_cast<const char*>(data + pos + 4), 4);
        if (length > 0x7FFFFFFF || size - pos - 8 < static_cast<uint64_t>(length) + 4)
            return "it ends inside its " + type + " chunk";
        const uint32_t stored = be32(data + pos + 8 + length);
        const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data + pos + 4, length + 4));
        if (crc != stored) return "its " + type + " chunk fails its CRC";
        if (type == "IEND") return "";
        pos += 12 + static_cast<size_t>(length);
    }
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool damaged;
};

void jpegFail(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg reports data that ends early or does not fit as warnings and goes on
// with grey; the first one is the answer. Two warnings only say the file is of
// an unknown revision, which decodes all the same.
void jpegMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level >= 0 || errors->damaged) return;
    const int code = errors->manager.msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
    errors->manager.format_message(info, errors->message);
    errors->damaged = true;
}

// Reads every coefficient (no colour conversion: the decoder proper comes
// later), which walks the whole entropy-coded data.
std::string checkJpeg(const uint8_t* data, size_t size) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    errors.message[0] = '\0';
    errors.damaged = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return errors.message;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // The coefficients of the whole picture are held at once.
    const std::string tooLarge = sizeBeyondTextures(info.image_width, info.image_height);
    if (!tooLarge.empty()) {
        jpeg_destroy_decompress(&info);
        return tooLarge;
    }
    jpeg_read_coefficients(&info);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (errors.damaged) return errors.message;
    return "";
}

// Run-length data for every line, then (for 256 colours) the palette marker
// and 768 bytes of palette, which the decoder would otherwise read from
// wherever the file happens to end.
std::string checkPcx(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 128;
    if (size < kHeader) return "it ends inside its header";
    const int bits = data[3], planes = data[65];
    const int64_t height = static_cast<int64_t>(le16(data + 10)) - le16(data + 6) + 1;
    const uint64_t lineBytes = static_cast<uint64_t>(le16(data + 66)) * planes;
    if (height <= 0 || lineBytes == 0) return "";  // the decoder refuses these itself
    const int64_t width = static_cast<int64_t>(le16(data + 8)) - le16(data + 4) + 1;
    const std::string tooLarge = sizeBeyondTextures(static_cast<uint64_t>(std::max<int64_t>(width, 0)),
                                                    static_cast<uint64_t>(height));
    if (!tooLarge.empty()) return tooLarge;
    const uint64_t total = lineBytes * static_cast<uint64_t>(height);
    size_t pos = kHeader;
    if (data[2] == 0) {
        if (size - pos < total) return "it ends inside its pixels";
        pos += static_cast<size_t>(total);
    } else {
        for (uint64_t done = 0; done < total;) {
            if (pos >= size) return "it ends inside its pixels";
            const uint8_t b = data[pos++];
            if (b >= 0xC0) {
                if (pos >= size) return "it ends inside its pixels";
                ++pos;
                done += b - 0xC0u;
            } else {
                ++done;
            }
        }
    }
    if (bits == 8 && planes == 1) {
        while (pos < size && data[pos] != 12) ++pos;
        if (pos >= size || size - pos - 1 < 768) return "it ends inside its palette";
    }
    return "";
}

}  // namespace

std::string checkPictureWhole(const uint8_t* data, size_t size) {
    if (size == 0) return "it is empty";
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return checkPng(data, size);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return checkJpeg(data, size);
    // The same test the decoder makes: maker 10, version 5, no or RLE coding.
    if (size >= 4 && data[0] == 0x0A && data[1] == 5 && data[2] <= 1) return checkPcx(data, size);
    return "";
}

}  // namespace orbisane_detail
