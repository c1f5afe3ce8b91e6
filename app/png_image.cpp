// PNG reading and writing with SDL2_image (libpng underneath).
#include "app/png_image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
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
