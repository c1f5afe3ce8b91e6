// PNG, JPEG and PCX writers for the picture generator.
#include "image_io.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openForWrite(const std::string& path) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) std::fprintf(stderr, "artgen: cannot open '%s' for writing\n", path.c_str());
    return f;
}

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
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "artgen: libpng failed on '%s'\n", path.c_str());
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, width, height, 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f.get());
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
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
    if (indices.size() != static_cast<size_t>(width) * height || palette.size() != 768 ||
        width > 65535 || height > 65535) {
        std::fprintf(stderr, "artgen: bad PCX buffer for '%s'\n", path.c_str());
        return false;
    }
    File f = openForWrite(path);
    if (!f) return false;
    const int bytesPerLine = width + (width & 1);  // even, as the format asks
    uint8_t header[128] = {};
    header[0] = 0x0a;  // manufacturer
    header[1] = 5;     // version 3.0 with palette
    header[2] = 1;     // run-length encoding
    header[3] = 8;     // bits per pixel per plane
    const auto put16 = [&](int at, int v) { header[at] = v & 0xff; header[at + 1] = (v >> 8) & 0xff; };
    put16(4, 0);
    put16(6, 0);
    put16(8, width - 1);
    put16(10, height - 1);
    put16(12, 72);
    put16(14, 72);
    header[65] = 1;  // planes
    put16(66, bytesPerLine);
    put16(68, 1);    // colour palette
    std::fwrite(header, 1, sizeof header, f.get());
    std::vector<uint8_t> line(bytesPerLine, 0);
    std::vector<uint8_t> packed;
    for (int y = 0; y < height; ++y) {
        std::copy(indices.begin() + static_cast<size_t>(y) * width,
                  indices.begin() + static_cast<size_t>(y + 1) * width, line.begin());
        packed.clear();
        for (int x = 0; x < bytesPerLine;) {
            int run = 1;
            while (x + run < bytesPerLine && run < 63 && line[x + run] == line[x]) ++run;
            if (run > 1 || line[x] >= 0xc0) packed.push_back(static_cast<uint8_t>(0xc0 | run));
            packed.push_back(line[x]);
            x += run;
        }
        std::fwrite(packed.data(), 1, packed.size(), f.get());
    }
    std::fputc(0x0c, f.get());  // the 256-colour palette follows
    std::fwrite(palette.data(), 1, palette.size(), f.get());
    return finish(std::move(f), path);
}
