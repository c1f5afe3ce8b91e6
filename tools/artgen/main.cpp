// artgen: draws the show's pictures into the data folder, and into the art
// folder the setup dialog's artwork (as PNG, and as BMP and ICO for the
// Windows program's resources) and the program's icon at the sizes of the
// desktop's icon theme (lumivarre_SIZE.png, for the install).
//
// Usage: artgen DATA_DIR ART_DIR REGULAR.ttf BOLD.ttf EXTRALIGHT.ttf
#include <cstdio>
#include <exception>
#include <string>

#include "image_io.h"
#include "pictures.h"

namespace {

// The sizes desktops look for in the hicolor theme; tools/CMakeLists.txt
// lists the same for the install.
constexpr int kThemeIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool png3(const std::string& path, const Image& img) { return writePng(path, img.w, img.h, 3, toRgb8(img)); }
bool png4(const std::string& path, const Image& img) { return writePng(path, img.w, img.h, 4, toRgba8(img)); }
bool jpeg(const std::string& path, const Image& img) { return writeJpeg(path, img.w, img.h, toRgb8(img), 92); }

bool pcx(const std::string& path, const Mask& m) {
    std::vector<uint8_t> idx(m.v.size());
    for (size_t i = 0; i < m.v.size(); ++i) idx[i] = static_cast<uint8_t>(clamp01(m.v[i]) * 255.0f + 0.5f);
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<uint8_t>(i);
    return writePcx(path, m.w, m.h, idx, palette);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: artgen DATA_DIR ART_DIR REGULAR.ttf BOLD.ttf EXTRALIGHT.ttf\n");
        return 2;
    }
    const std::string data = argv[1], art = argv[2];
    const Fonts fonts{argv[3], argv[4], argv[5]};
    try {
        const Image photo = photograph();
        const Image bannerArt = banner(), icon32 = icon(32), icon16 = icon(16);
        const bool ok = png4(data + "/zarnequist.png", makersLogo(fonts)) &&
                        png4(data + "/name.png", nameLogo(fonts)) &&
                        jpeg(data + "/texture_11_orig.jpg", photo) &&
                        jpeg(data + "/texture_11.jpg", softTexture(photo)) &&
                        jpeg(data + "/texture_03.jpg", fibreTexture()) &&
                        png3(data + "/rain_tex.png", rainStreaks()) &&
                        png3(data + "/endscreen4.png", endScreen()) &&
                        png3(data + "/title.png", titleCard(fonts)) &&
                        pcx(data + "/fontti.pcx", fontSheet(fonts)) &&
                        png3(art + "/banner103.png", bannerArt) &&
                        png4(art + "/icon113_32.png", icon32) &&
                        png4(art + "/icon113_16.png", icon16) &&
                        writeBmp(art + "/banner103.bmp", bannerArt.w, bannerArt.h, toRgb8(bannerArt)) &&
                        writeIco(art + "/icon113.ico", {{32, toRgba8(icon32)}, {16, toRgba8(icon16)}});
        bool iconsOk = true;
        for (const int size : kThemeIconSizes)
            iconsOk = iconsOk && png4(art + "/lumivarre_" + std::to_string(size) + ".png", icon(size));
        return ok && iconsOk ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
}
