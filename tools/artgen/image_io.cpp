// PNG, JPEG and PCX writers for the picture generator (the PCX bytes come
// from pcx_writer, which the tests share).
#include "image_io.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <memory>

#include "pcx_writer.h"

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
    const std::string bytes = encodePcx(width, height, indices, palette);
    if (bytes.empty()) {
        std::fprintf(stderr, "artgen: bad PCX buffer for '%s'\n", path.c_str());
        return false;
    }
    File f = openForWrite(path);
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    return finish(std::move(f), path);
}
