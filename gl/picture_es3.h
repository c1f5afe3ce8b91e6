// The OpenGL ES 3 back end of gl/picture.h: one function for each of its gx
// functions, with the same meaning. gl/picture_desktop.cpp hands every call
// here when es3 is selected.
// Depends on: gl/picture.h.
#pragma once

#include "gl/picture.h"

namespace gx_es3 {

void pictureLoad(GxPicture& p);
bool pictureMakeReadout(GxPicture& p);
int pictureMostSamples();
bool pictureTry(GxPicture& p, int samples, int w, int h, bool presents, bool reads);
void pictureDropReadout(GxPicture& p);
void pictureRelease(GxPicture& p);
void pictureBind(GxPicture& p, GxFramebuffer framebuffer);
void picturePresent(GxPicture& p, int w, int h, const GxPresentRect& r);
void pictureRead(GxPicture& p, int w, int h, GxReadFormat format, uint8_t* pixels);

}  // namespace gx_es3
