// Checks that what the archive holds is whole before anything decodes it: the
// ZIP directory's CRC-32 of every entry, and the structure of the song and the
// pictures, whose decoders quietly pad a file that ends early. Pure functions
// of bytes (zlib, libjpeg), so they also run under the fuzzers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Inflates (or copies) every entry of a ZIP archive and compares it with the
// CRC-32 and the size in the archive's directory. Empty when all are whole,
// else one phrase naming the first entry that is not (or kNotZip).
std::string checkZipEntries(const ByteSource& archive);

// Whether a module holds all the data its headers declare (Extended Module
// files; other formats are left to the decoder). Empty when whole, else a
// phrase such as "it ends inside the samples of instrument 3".
std::string checkModuleWhole(const uint8_t* data, size_t size);

// The same for a picture, told by its content (PNG, JPEG, PCX; others are left
// to the decoder).
std::string checkPictureWhole(const uint8_t* data, size_t size);

}  // namespace orbisane_detail
