// PNG reading and writing with SDL2_image (libpng underneath).
#include "app/capture/png_image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

bool writePngRgb(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error) {
    // SDL only borrows the pixels; the surface never writes to them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgb), width, height, 24,
                                                              width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) {
        error = path + ": " + SDL_GetError();
        return false;
    }
    // Through our own FILE, so that a write the disk refuses at the last
    // flush (SDL_image does not look at it) still fails, and nothing half
    // written stays behind to pass for a picture.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        SDL_FreeSurface(surface);
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_FALSE);
    const int rc = rw ? IMG_SavePNG_RW(surface, rw, 1) : -1;
    SDL_FreeSurface(surface);
    int writeError = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) writeError = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !writeError) writeError = errno;
    if (rc != 0 || writeError) {
        const char* why = rc != 0 ? IMG_GetError() : std::strerror(writeError);
        error = "cannot write " + path + (why && *why ? std::string(": ") + why : std::string());
        std::error_code ignored;
        if (std::filesystem::symlink_status(std::filesystem::u8path(path), ignored).type() ==
            std::filesystem::file_type::regular)
            std::remove(path.c_str());
        return false;
    }
    return true;
}

bool readPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = "cannot read " + path + ": " + IMG_GetError();
        return false;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!converted) {
        error = "cannot convert " + path + ": " + SDL_GetError();
        return false;
    }
    width = converted->w;
    height = converted->h;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    SDL_LockSurface(converted);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rgb[static_cast<size_t>(y) * width * 3],
                    static_cast<const uint8_t*>(converted->pixels) + static_cast<size_t>(y) * converted->pitch,
                    static_cast<size_t>(width) * 3);
    }
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

// ---------------------------------------------------------------------------
// >>frames
// ---------------------------------------------------------------------------

namespace {

// zlib level 1 with the "up" filter: the frames are mostly black with smooth
// glows, which that filter predicts well; the adaptive filter choice and
// higher levels cost several times the time for a few per cent of size.
constexpr int kFrameCompressionLevel = 1;

struct PngFailure {
    char message[256];
};

void onPngError(png_structp png, png_const_charp message) {
    PngFailure* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Everything that setjmp may jump across is plain data declared by the caller.
bool compressFrame(FILE* file, int width, int height, const uint8_t* rgba, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, kFrameCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // on writing: drops the fourth byte
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) png_write_row(png, rgba + stride * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace


bool writePngFrame(const char* path, int width, int height, const uint8_t* rgba, std::string& error) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    PngFailure failure{};
    const bool compressed = compressFrame(file, width, height, rgba, failure);
    const int writeErrno = std::ferror(file) ? errno : 0;
    const bool closed = std::fclose(file) == 0;
    if (!compressed || writeErrno != 0 || !closed) {
        const char* why = writeErrno ? std::strerror(writeErrno) : failure.message[0] ? failure.message
                                                                                       : std::strerror(errno);
        error = std::string("cannot write ") + path + ": " + why;
        return false;
    }
    return true;
}
