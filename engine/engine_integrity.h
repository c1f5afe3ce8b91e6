// Checks that what the archive holds is whole before anything decodes it: the
// ZIP directory's CRC-32 of every entry, and the structure of the song and the
// pictures, whose decoders quietly pad a file that ends early. Pure functions
// of bytes (zlib, libjpeg), so they also run under the fuzzers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbisane_detail {

// Random access to an archive's bytes: a file or a buffer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // False when [offset, offset + count) cannot be read whole.
    virtual bool read(uint64_t offset, void* out, size_t count) const = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, size_t count) const override;

private:
    const uint8_t* data_;
    size_t size_;
};

// Reads with pread; the descriptor stays the caller's.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd);
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, size_t count) const override;

private:
    int fd_;
    uint64_t size_ = 0;
};

// The text a ZIP check gives for bytes that hold no ZIP archive at all.
extern const char* const kNotZip;

// One entry as a ZIP archive's directory records it.
struct ZipEntry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t packed = 0;  // bytes as stored
    uint64_t size = 0;    // bytes once inflated
    uint64_t local = 0;   // offset of the local header, as recorded
};

struct ZipDirectory {
    std::vector<ZipEntry> entries;  // in the directory's order
    uint64_t start = 0;  // where the directory really lies
    uint64_t shift = 0;  // bytes before the archive proper (a prefixed archive)
};

// The most bytes room is made for at once when an entry is kept; a larger
// entry grows its buffer as it inflates.
constexpr uint64_t kMostKeptBytes = uint64_t(256) << 20;

// Reads a ZIP archive's directory, without looking at the entries' data.
// Empty when it is sound, else one phrase (or kNotZip).
std::string readZipDirectory(const ByteSource& archive, ZipDirectory& dir);

// A folder's own entry, which holds nothing.
bool isZipFolder(const ZipEntry& entry);

// Inflates (or copies) one entry of `dir` and compares it with the CRC-32 and
// the size the directory gives. Empty when whole, else one phrase naming the
// entry. With `bytes`, the entry's contents are left there (whole only when
// the answer is empty).
std::string checkZipEntry(const ByteSource& archive, const ZipDirectory& dir, const ZipEntry& entry,
                          std::vector<uint8_t>* bytes);

// The directory and then every entry: empty when all are whole, else one
// phrase naming the first entry that is not (or kNotZip).
std::string checkZipEntries(const ByteSource& archive);

// Whether a module holds all the data its headers declare (Extended Module
// files; other formats are left to the decoder). Empty when whole, else a
// phrase such as "it ends inside the samples of instrument 3".
std::string checkModuleWhole(const uint8_t* data, size_t size);

// No picture is larger than this on a side: the largest texture GL drivers
// commonly give.
constexpr uint64_t kMaxPictureSide = 16384;

// The same for a picture, told by its content (PNG, JPEG, PCX; others are left
// to the decoder). A picture whose header claims more than kMaxPictureSide
// on a side is refused too, before anything is decoded.
std::string checkPictureWhole(const uint8_t* data, size_t size);

}  // namespace orbisane_detail
