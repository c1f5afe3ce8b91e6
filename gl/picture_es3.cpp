// Placeholder of the OpenGL ES 3 back end's picture: the back end refuses to
// start (gl/draw_es3.cpp), so nothing here is reached. Until it is built the
// picture offers no framebuffer objects.
// Depends on: gl/picture_es3.h.
#include "gl/picture_es3.h"

namespace gx_es3 {

void pictureLoad(GxPicture& p) { p.objects = p.readout = false; }
bool pictureMakeReadout(GxPicture& p) { return p.readout = false; }
int pictureMostSamples() { return 0; }
bool pictureTry(GxPicture&, int, int, int, bool, bool) { return false; }
void pictureDropReadout(GxPicture&) {}
void pictureRelease(GxPicture&) {}
void pictureBind(GxPicture&, GxFramebuffer) {}
void picturePresent(GxPicture&, int, int, const GxPresentRect&) {}
void pictureRead(GxPicture&, int, int, GxReadFormat, uint8_t*) {}

}  // namespace gx_es3
