// Textures: archive pictures (PNG, JPEG, PCX) decoded with SDL2_image and
// uploaded as GL textures, the registered font, and render-to-texture targets.
// Every texture filters linearly and repeats; the picture's top row is
// uploaded first, so it lies at v = 0.
#include "gl/draw.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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

// An RGBA8 texture of the picture, or 0 when it is larger than the driver's
// textures. Nothing is left bound.
unsigned makeTexture(int width, int height, GxPixels layout, const void* pixels) {
    const int maxSize = gxMaxTextureSize();
    if (maxSize > 0 && (width > maxSize || height > maxSize)) return 0;
    const unsigned id = gxMakeTexture(width, height, layout, pixels, GxWrap::repeat);
    gxBindTexture(0);
    return id;
}

using SurfacePtr = std::shared_ptr<SDL_Surface>;

SurfacePtr own(SDL_Surface* surface) { return SurfacePtr(surface, SDL_FreeSurface); }

// The layouts SDL_image decodes to that GL takes as they are (bgraWords:
// none), with the same
// texels as the 0xAARRGGBB words would give: RGBA bytes, and RGB bytes (alpha
// 1) whose rows are padded to 4 bytes like GL's default unpack alignment.
// A colour key would become alpha 0 in the words, so a keyed picture is not one.
GxPixels directLayout(const SDL_Surface* s) {
    if (SDL_HasColorKey(const_cast<SDL_Surface*>(s)) || SDL_MUSTLOCK(s)) return GxPixels::bgraWords;
    if (s->format->format == SDL_PIXELFORMAT_RGBA32 && s->pitch == s->w * 4) return GxPixels::rgba8;
    if (s->format->format == SDL_PIXELFORMAT_RGB24 && s->pitch == ((s->w * 3 + 3) & ~3)) return GxPixels::rgb8;
    return GxPixels::bgraWords;
}

// The 0xAARRGGBB words of a decoded picture, top row first; empty (and
// `error`) when SDL cannot convert it.
std::vector<uint32_t> argbWords(SDL_Surface* decoded, std::string& error) {
    const SurfacePtr argb = own(SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) {
        error = std::string("does not convert: ") + SDL_GetError();
        return {};
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(argb->w) * argb->h);
    SDL_LockSurface(argb.get());
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * argb->w],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                    static_cast<size_t>(argb->w) * 4);
    SDL_UnlockSurface(argb.get());
    return pixels;
}

// No GL and no archive access: safe on any thread (SDL keeps its error text
// per thread).
DecodedPicture decodeBytes(const std::vector<uint8_t>& bytes) {
    DecodedPicture out;
    // The decoders pad a picture that ends early, with grey or stale colours.
    const std::string cut = checkPictureWhole(bytes.data(), bytes.size());
    if (!cut.empty()) {
        out.error = "is damaged: " + cut;
        return out;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SurfacePtr decoded = own(rw ? IMG_Load_RW(rw, 1) : nullptr);
    if (!decoded) {
        out.error = std::string("does not decode: ") + IMG_GetError();
        return out;
    }
    out.width = decoded->w;
    out.height = decoded->h;
    if (out.width <= 0 || out.height <= 0) {
        out.error = "is empty";
        return out;
    }
    out.layout = directLayout(decoded.get());
    if (out.layout != GxPixels::bgraWords) {
        out.surface = std::move(decoded);
    } else {
        out.pixels = argbWords(decoded.get(), out.error);
    }
    return out;
}

DecodedPicture decodePicture(const std::string& name) {
    DecodedPicture picture = decodeBytes(archiveRead(name.c_str()));
    if (!picture.error.empty()) throwText("%s: picture \"%s\" %s", archiveName(), name.c_str(), picture.error.c_str());
    return picture;
}

}  // namespace

// What a picture keeps on the CPU side after its upload, until the show is
// built (orbReleaseImageData): SDL_image's surface, from which getImgData's
// words are made only if someone asks for them.
struct KeptPicture {
    std::shared_ptr<SDL_Surface> surface;
};

namespace {

// The GL texture of a decoded picture. Its pixels stay on the CPU side until
// orbReleaseImageData and come back from the archive if asked for after that.
void uploadDecoded(TextureEntry& entry, DecodedPicture picture) {
    const unsigned id = picture.layout != GxPixels::bgraWords
                            ? makeTexture(picture.width, picture.height, picture.layout, picture.surface->pixels)
                            : makeTexture(picture.width, picture.height, picture.layout, picture.pixels.data());
    if (!id)
        throwText("%s: picture \"%s\" (%dx%d) is larger than the driver's textures", archiveName(), entry.name.c_str(),
                  picture.width, picture.height);
    entry.kept = std::make_shared<KeptPicture>();
    entry.kept->surface = std::move(picture.surface);
    const std::shared_ptr<KeptPicture> kept = entry.kept;
    const std::string name = entry.name;
    entry.texture = std::make_unique<Texture>(id, picture.width, picture.height, std::move(picture.pixels),
                                              [kept, name] {
                                                  // Once let go, the picture is decoded again.
                                                  SurfacePtr surface = kept->surface;
                                                  DecodedPicture again;
                                                  if (!surface) {
                                                      again = decodePicture(name);
                                                      if (!again.surface) return std::move(again.pixels);
                                                      surface = again.surface;
                                                  }
                                                  std::string error;
                                                  std::vector<uint32_t> words = argbWords(surface.get(), error);
                                                  if (!error.empty())
                                                      throwText("%s: picture \"%s\" %s", archiveName(), name.c_str(), error.c_str());
                                                  return words;
                                              });
}

void uploadPicture(TextureEntry& entry) { uploadDecoded(entry, decodePicture(entry.name)); }

// The archive's pictures, decoded by the loader's workers from the moment
// the archive opens (while the window and the GL context come up), each as
// soon as the archive's reader has checked its entry, until
// orbUploadTextures takes them. A picture no worker has begun when its
// upload is due is decoded by the main thread itself.
PendingPictures& pendingPictures() { return engine().loading.pictures; }

void stopPendingPictures() {
    PendingPictures& p = pendingPictures();
    p.stop.store(true);
    for (SDL_Thread* worker : p.workers) SDL_WaitThread(worker, nullptr);
    p.workers.clear();
    p.names.clear();
    p.decoded.clear();
    p.claimed.clear();
    p.ready.clear();
}

// One picture's bytes from the archive's reader, decoded; no archive access
// of its own, so safe on any thread.
DecodedPicture decodeTaken(const std::string& name) {
    std::vector<uint8_t> bytes;
    DecodedPicture picture;
    if (!archiveTake(name, bytes, picture.readError)) {
        picture.unread = true;
    } else if (picture.readError.empty()) {
        picture = decodeBytes(bytes);
    }
    return picture;
}

// The picture `name` as a worker decoded it, waiting for it if one has begun
// it; decoded here when none has, or when it was not among them.
DecodedPicture takeDecoded(const std::string& name) {
    PendingPictures& p = pendingPictures();
    const auto at = std::find(p.names.begin(), p.names.end(), name);
    if (at == p.names.end() || p.workers.empty()) return decodeBytes(archiveRead(name.c_str()));
    const size_t i = static_cast<size_t>(at - p.names.begin());
    std::unique_lock<std::mutex> lock(p.mutex);
    DecodedPicture picture;
    if (!p.claimed[i]) {
        // Rather than wait for a worker still busy with others.
        p.claimed[i] = 1;
        lock.unlock();
        picture = decodeTaken(name);
    } else {
        p.done.wait(lock, [&] { return p.ready[i] != 0; });
        picture = std::move(p.decoded[i]);
        lock.unlock();
    }
    if (!picture.readError.empty()) throwText("%s", picture.readError.c_str());
    if (picture.unread) return decodeBytes(archiveRead(name.c_str()));
    return picture;
}

// Uploads in entry order, so texture names are handed out as they always
// were, each picture as soon as it is decoded.
void uploadPictures(const std::vector<TextureEntry*>& entries) {
    try {
        for (TextureEntry* entry : entries) {
            DecodedPicture picture = takeDecoded(entry->name);
            if (!picture.error.empty())
                throwText("%s: picture \"%s\" %s", archiveName(), entry->name.c_str(), picture.error.c_str());
            uploadDecoded(*entry, std::move(picture));
        }
    } catch (...) {
        stopPendingPictures();
        throw;
    }
    stopPendingPictures();
}

// One decoding worker: takes the next picture no one has begun, until none is left.
int decodeWorker(void* data) {
    PendingPictures& p = *static_cast<PendingPictures*>(data);
    while (!p.stop.load()) {
        size_t i = 0;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            while (i < p.claimed.size() && p.claimed[i]) ++i;
            if (i == p.claimed.size()) break;
            p.claimed[i] = 1;
        }
        DecodedPicture picture = decodeTaken(p.names[i]);
        std::lock_guard<std::mutex> lock(p.mutex);
        p.decoded[i] = std::move(picture);
        p.ready[i] = 1;
        p.done.notify_all();
    }
    return 0;
}

void requireContext(const char* who) {
    if (!engine().context) throwText("%s: called before orbInitEx", who);
}

}  // namespace

void texturesBeginDecode() {
    stopPendingPictures();
    PendingPictures& p = pendingPictures();
    for (const std::string& name : archiveList())
        if (isImageName(name)) p.names.push_back(name);
    const size_t count = p.names.size();
    if (count == 0) return;
    p.decoded.assign(count, DecodedPicture{});
    p.claimed.assign(count, 0);
    p.ready.assign(count, 0);
    p.stop.store(false);
    // Loads SDL_image's decoders once, here, before threads would race to.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // One core is the main thread's, which loads the GL driver meanwhile.
    unsigned cores = std::thread::hardware_concurrency();
#ifdef __EMSCRIPTEN__
    // A browser starts its threads ahead, from a pool of a fixed size
    // (tools/web/web.cmake), that the archive reader and the song's threads
    // share: a thread beyond it would start only after start-up.
    cores = std::min(cores, 3u);
#endif
    const size_t workerCount = std::min<size_t>(count, cores > 2 ? cores - 1 : 1);
    for (size_t w = 0; w < workerCount; ++w) {
        SDL_Thread* worker = SDL_CreateThread(decodeWorker, "decode", &p);
        if (!worker) break;  // with none at all, takeDecoded decodes each itself
        p.workers.push_back(worker);
    }
}

void texturesStopDecoding() { stopPendingPictures(); }

void texturesRelease() {
    stopPendingPictures();
    for (TextureEntry& t : engine().textures) {
        if (!t.texture || !engine().context) continue;
        gxDeleteTexture(t.texture->getID());
        t.texture.reset();
    }
    engine().texturesUploaded = false;
}

}  // namespace orbisane_detail

using namespace orbisane_detail;

void orbAddFont(int cellWidth, int cellHeight, const char* imageName) {
    requireContext("orbAddFont");
    if (cellWidth <= 0 || cellHeight <= 0) throwText("orbAddFont: bad cell size %dx%d", cellWidth, cellHeight);
    if (!imageName || !archiveHas(imageName)) archiveThrowMissing(imageName);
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
    // Zeroed pixels rather than none, so reading a target's image data is
    // harmless; the CPU copy is made again only if someone does.
    const size_t words = static_cast<size_t>(width) * height;
    const unsigned id = makeTexture(width, height, GxPixels::bgraWords, std::vector<uint32_t>(words, 0u).data());
    if (!id) throwText("orbAddRenderToTexture: \"%s\" (%dx%d) is larger than the driver's textures", name, width, height);
    TextureEntry entry{name,
                       std::make_unique<Texture>(id, width, height, std::vector<uint32_t>(),
                                                 [words] { return std::vector<uint32_t>(words, 0u); }),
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
    std::vector<TextureEntry*> pictures;
    for (TextureEntry& t : e.textures)
        if (!t.texture && t.kind != TextureEntry::Kind::RenderTarget) pictures.push_back(&t);
    uploadPictures(pictures);
    engine().texturesUploaded = true;
}

void orbReleaseImageData() {
    for (TextureEntry& t : engine().textures) {
        if (t.texture) t.texture->releaseImgData();
        if (t.kept) t.kept->surface.reset();
    }
}

VELMORA_ORBISANE::Texture* orbGetTexture(const char* fileName) {
    if (!fileName) throwText("orbGetTexture: no name given");
    // Scenes ask by name every frame, always with the same few literals: the
    // last answer for each address is tried first, and taken only when its
    // name still matches (a caller may reuse a buffer for another name).
    EngineState& e = engine();
    TextureLookup& slot = e.textureLookup[(reinterpret_cast<uintptr_t>(fileName) >> 3) % 8];
    if (slot.key == fileName && slot.index < e.textures.size() && e.textures[slot.index].texture &&
        e.textures[slot.index].name == fileName) {
        return e.textures[slot.index].texture.get();
    }
    const TextureEntry* entry = findEntry(fileName);
    if (entry) slot = TextureLookup{fileName, static_cast<size_t>(entry - e.textures.data())};
    if (!entry) {
        if (isImageName(fileName)) archiveThrowMissing(fileName);
        throwText("orbGetTexture: no texture \"%s\"", fileName);
    }
    if (!entry->texture) throwText("orbGetTexture: \"%s\" is not uploaded yet (orbUploadTextures)", fileName);
    return entry->texture.get();
}
