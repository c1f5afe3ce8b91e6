// PNG, JPEG and PCX writers for the picture generator (the PCX bytes come
// from pcx_writer, which the tests share).
#include "image_io.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <memory>

#include "pcx_writer.h"

namespace {

// Closes only a non-null handle, so the empty File left by a failed open is harmless when
// destroyed.
struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reports the failure itself and returns an empty File, so callers only need to return false.
File openForWrite(const std::string& path) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) std::fprintf(stderr, "artgen: cannot open '%s' for writing\n", path.c_str());
    return f;
}

// Write errors are noticed only here: ferror has to be read before fclose, and a failing fclose,
// which can come from unwritten buffered data, also counts as an error.
bool finish(File f, const std::string& path) {
    FILE* raw = f.release();
    const bool ok = std::ferror(raw) == 0;
    if (std::fclose(raw) != 0 || !ok) {
        std::fprintf(stderr, "artgen: error writing '%s'\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// The buffer must hold exactly width * height * channels bytes of 8-bit RGB or RGBA, with the top
// row first.
bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<uint8_t>& pixels) {
    if ((channels != 3 && channels != 4) ||
        pixels.size() != static_cast<size_t>(width) * height * channels) {
        std::fprintf(stderr, "artgen: bad PNG buffer for '%s'\n", path.c_str());
        return false;
    }
    File f = openForWrite(path);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng jumps back here on any later error; the File still closes the file when it leaves
    // scope.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "artgen: libpng failed on '%s'\n", path.c_str());
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, width, height, 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 9 gives the smallest output at the slowest speed.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width * channels]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return finish(std::move(f), path);
}

bool writeJpeg(const std::string& path, int width, int height,
               const std::vector<uint8_t>& rgb, int quality) {
    if (rgb.size() != static_cast<size_t>(width) * height * 3) {
        std::fprintf(stderr, "artgen: bad JPEG buffer for '%s'\n", path.c_str());
        return false;
    }
    File f = openForWrite(path);
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // With the standard error manager, a fatal libjpeg error prints a message and ends the program
    // instead of returning false.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f.get());
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must follow it; the quality call then replaces
    // the default quality, with TRUE keeping to baseline tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return finish(std::move(f), path);
}

bool writePcx(const std::string& path, int width, int height,
              const std::vector<uint8_t>& indices, const std::vector<uint8_t>& palette) {
    const std::string bytes = encodePcx(width, height, indices, palette);
    // An empty encoding is treated as rejected input, and nothing is opened or written.
    if (bytes.empty()) {
        std::fprintf(stderr, "artgen: bad PCX buffer for '%s'\n", path.c_str());
        return false;
    }
    File f = openForWrite(path);
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    return finish(std::move(f), path);
}

namespace {

// Little-endian: put16(0x1234) appends 0x34 and then 0x12.
void put16(std::vector<uint8_t>& out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// BITMAPINFOHEADER; an icon's records twice its height (the picture, then the mask).
void putInfoHeader(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t imageBytes) {
    // 40 is this header's own size; then come width, height, one plane, bit count, compression,
    // image size, two resolutions and two colour counts left at 0.
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bits));
    put32(out, 0);  // BI_RGB
    put32(out, imageBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    File f = openForWrite(path);
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    return finish(std::move(f), path);
}

}  // namespace

bool writeBmp(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (rgb.size() != static_cast<size_t>(width) * height * 3) {
        std::fprintf(stderr, "artgen: bad BMP buffer for '%s'\n", path.c_str());
        return false;
    }
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 pixel bytes, a stride of 16 and
    // one pad byte per row.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = stride * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'B', 'M'});
    // File header: total size, a reserved zero, then the pixel offset past the 14-byte file header
    // and the 40-byte info header.
    put32(out, 14 + 40 + imageBytes);
    put32(out, 0);
    put32(out, 14 + 40);
    putInfoHeader(out, width, height, 24, imageBytes);
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
        const uint8_t* row = &rgb[static_cast<size_t>(y) * width * 3];
        // BMP stores blue, green, red, so each RGB triple is written reversed.
        for (int x = 0; x < width; ++x) out.insert(out.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
        out.resize(out.size() + (stride - static_cast<uint32_t>(width) * 3), 0);
    }
    return writeBytes(path, out);
}

bool writeIco(const std::string& path, const std::vector<IconImage>& images) {
    std::vector<std::vector<uint8_t>> bodies;
    for (const IconImage& img : images) {
        const int n = img.size;
        if (n <= 0 || n > 256 || img.rgba.size() != static_cast<size_t>(n) * n * 4) {
            std::fprintf(stderr, "artgen: bad icon image for '%s'\n", path.c_str());
            return false;
        }
        // The mask has one bit per pixel with rows padded to 32 bits: n = 48 gives 2 words, 8
        // bytes a row.
        const uint32_t maskStride = ((static_cast<uint32_t>(n) + 31) / 32) * 4;
        std::vector<uint8_t> body;
        putInfoHeader(body, n, n * 2, 32, static_cast<uint32_t>(n) * n * 4 + maskStride * n);
        for (int y = n - 1; y >= 0; --y)
            for (int x = 0; x < n; ++x) {
                const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * n + x) * 4];
                // 32-bit BGRA, bottom row first as in the BMP writer.
                body.insert(body.end(), {p[2], p[1], p[0], p[3]});
            }
        body.resize(body.size() + maskStride * n, 0);  // the alpha channel decides, not the mask
        bodies.push_back(std::move(body));
    }
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, static_cast<uint32_t>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image, so two images
    // begin at 38; an empty list writes only the header with a count of 0.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // An entry holds its side in one byte, where 0 stands for 256; no palette, a reserved
        // byte, one plane and 32 bits follow.
        const uint8_t side = images[i].size == 256 ? 0 : static_cast<uint8_t>(images[i].size);
        out.insert(out.end(), {side, side, 0, 0});
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<uint32_t>(bodies[i].size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
    return writeBytes(path, out);
}
