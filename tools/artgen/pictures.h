// The show's pictures and the setup dialog's artwork, each drawn from code.
#pragma once

#include <string>

#include "raster.h"

struct Fonts {
    std::string regular, bold, extraLight;  // paths of DejaVu faces
};

Image makersLogo(const Fonts& f);        // "zarnequist.png"
Image nameLogo(const Fonts& f);          // "name.png"
Image photograph();                      // "texture_11_orig.jpg"
Image softTexture(const Image& photo);   // "texture_11.jpg"
Image fibreTexture();                    // "texture_03.jpg"
Image rainStreaks();                     // "rain_tex.png"
Image endScreen();                       // "endscreen4.png" (stored mirrored)
Image titleCard(const Fonts& f);         // "title.png"
Mask fontSheet(const Fonts& f);          // "fontti.pcx": 16 x 6 cells of 32 x 32
Image banner();                          // dialog bitmap 103, 315 x 100
Image icon(int size);                    // icon 113 at 32 or 16 pixels
