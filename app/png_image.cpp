// PNG reading and writing with SDL2_image (libpng underneath).
#include "app/png_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

bool writePngRgb(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error) {
    // SDL only borrows the pixels; the surface never writes to them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgb), width, height, 24,
                                                              width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) {
        error = path + ": " + SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) {
        const char* why = IMG_GetError();
        error = "cannot write " + path + (why && *why ? std::string(": ") + why : std::string());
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
