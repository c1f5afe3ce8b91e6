// Textures: archive pictures (PNG, JPEG, PCX) decoded with SDL2_image and
// uploaded as GL textures, the registered font, and render-to-texture targets.
// Every texture filters linearly and repeats; the picture's top row is
// uploaded first, so it lies at v = 0.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <strings.h>

#include <cstring>

#include "engine/engine_integrity.h"
#include "engine/engine_state.h"

using VELMORA_ORBISANE::Texture;

namespace orbisane_detail {

namespace {

bool isImageName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const char* ext = name.c_str() + dot + 1;
    for (const char* known : {"png", "jpg", "jpeg", "pcx", "bmp", "tga"})
        if (strcasecmp(ext, known) == 0) return true;
    return false;
}

TextureEntry* findEntry(const char* name) {
    for (TextureEntry& t : engine().textures)
        if (t.name == name) return &t;
    return nullptr;
}

unsigned makeGlTexture(int width, int height, const uint32_t* pixels) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (width > maxSize || height > maxSize)) return 0;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // 0xAARRGGBB words: BGRA with the reversed packed type is the same bytes.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

// Decodes an archive picture into 0xAARRGGBB words, top row first.
std::vector<uint32_t> decodePicture(const std::string& name, int& width, int& height) {
    const std::vector<uint8_t> bytes = archiveRead(name.c_str());
    // The decoders pad a picture that ends early, with grey or stale colours.
    const std::string cut = checkPictureWhole(bytes.data(), bytes.size());
    if (!cut.empty()) throwText("%s: picture \"%s\" is damaged: %s", archiveName(), name.c_str(), cut.c_str());
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* decoded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!decoded) throwText("%s: picture \"%s\" does not decode: %s", archiveName(), name.c_str(), IMG_GetError());
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!argb) throwText("%s: picture \"%s\" does not convert: %s", archiveName(), name.c_str(), SDL_GetError());
    width = argb->w;
    height = argb->h;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    SDL_LockSurface(argb);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * width],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                    static_cast<size_t>(width) * 4);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    if (width <= 0 || height <= 0) throwText("%s: picture \"%s\" is empty", archiveName(), name.c_str());
    return pixels;
}

void uploadPicture(TextureEntry& entry) {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = decodePicture(entry.name, width, height);
    const unsigned id = makeGlTexture(width, height, pixels.data());
    if (!id)
        throwText("%s: picture \"%s\" (%dx%d) is larger than the driver's textures", archiveName(), entry.name.c_str(),
                  width, height);
    entry.texture = std::make_unique<Texture>(id, width, height, std::move(pixels));
}

void requireContext(const char* who) {
    if (!engine().context) throwText("%s: called before orbInitEx", who);
}

}  // namespace

void texturesRelease() {
    for (TextureEntry& t : engine().textures) {
        if (!t.texture) continue;
        const GLuint id = t.texture->getID();
        glDeleteTextures(1, &id);
        t.texture.reset();
    }
    engine().texturesUploaded = false;
}

}  // namespace orbisane_detail

using namespace orbisane_detail;

void orbAddFont(int cellWidth, int cellHeight, const char* imageName) {
    requireContext("orbAddFont");
    if (cellWidth <= 0 || cellHeight <= 0) throwText("orbAddFont: bad cell size %dx%d", cellWidth, cellHeight);
    if (!imageName || !archiveHas(imageName))
        throwText("%s: no entry \"%s\"", archiveName(), imageName ? imageName : "");
    EngineState& e = engine();
    e.fontCellWidth = cellWidth;
    e.fontCellHeight = cellHeight;
    TextureEntry* entry = findEntry(imageName);
    if (!entry) {
        e.textures.push_back(TextureEntry{imageName, nullptr, TextureEntry::Kind::Font});
        entry = &e.textures.back();
    }
    entry->kind = TextureEntry::Kind::Font;
    if (engine().texturesUploaded && !entry->texture) uploadPicture(*entry);
}

void orbAddRenderToTexture(int width, int height, const char* name) {
    requireContext("orbAddRenderToTexture");
    if (!name || !*name) throwText("orbAddRenderToTexture: a target needs a name");
    if (width <= 0 || height <= 0) throwText("orbAddRenderToTexture: \"%s\" has a bad size %dx%d", name, width, height);
    if (findEntry(name)) throwText("orbAddRenderToTexture: the name \"%s\" is taken", name);
    // Zeroed pixels rather than none, so reading a target's image data is harmless.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0u);
    const unsigned id = makeGlTexture(width, height, pixels.data());
    if (!id) throwText("orbAddRenderToTexture: \"%s\" (%dx%d) is larger than the driver's textures", name, width, height);
    TextureEntry entry{name, std::make_unique<Texture>(id, width, height, std::move(pixels)),
                       TextureEntry::Kind::RenderTarget};
    entry.renderWidth = width;
    entry.renderHeight = height;
    engine().textures.push_back(std::move(entry));
}

void orbUploadTextures() {
    requireContext("orbUploadTextures");
    EngineState& e = engine();
    for (const std::string& name : archiveList()) {
        if (!isImageName(name) || findEntry(name.c_str())) continue;
        e.textures.push_back(TextureEntry{name, nullptr, TextureEntry::Kind::Image});
    }
    for (TextureEntry& t : e.textures)
        if (!t.texture && t.kind != TextureEntry::Kind::RenderTarget) uploadPicture(t);
    engine().texturesUploaded = true;
}

VELMORA_ORBISANE::Texture* orbGetTexture(const char* fileName) {
    if (!fileName) throwText("orbGetTexture: no name given");
    // Scenes ask by name every frame, always with the same few literals: the
    // last answer for each address is tried first, and taken only when its
    // name still matches (a caller may reuse a buffer for another name).
    struct Remembered {
        const char* key;
        size_t index;
    };
    static Remembered remembered[8];
    EngineState& e = engine();
    Remembered& slot = remembered[(reinterpret_cast<uintptr_t>(fileName) >> 3) % 8];
    if (slot.key == fileName && slot.index < e.textures.size() && e.textures[slot.index].texture &&
        e.textures[slot.index].name == fileName) {
        return e.textures[slot.index].texture.get();
    }
    const TextureEntry* entry = findEntry(fileName);
    if (entry) slot = Remembered{fileName, static_cast<size_t>(entry - e.textures.data())};
    if (!entry) {
        if (isImageName(fileName)) throwText("%s: no entry \"%s\"", archiveName(), fileName);
        throwText("orbGetTexture: no texture \"%s\"", fileName);
    }
    if (!entry->texture) throwText("orbGetTexture: \"%s\" is not uploaded yet (orbUploadTextures)", fileName);
    return entry->texture.get();
}
