// Placeholder of the OpenGL ES 3 back end: it refuses to start, so nothing
// below it is ever reached.
// Depends on: gl/draw_es3.h.
#include "gl/draw_es3.h"

namespace gx_es3 {

bool init() { return false; }
void shutdown() {}
const char* lastError() { return "the OpenGL ES 3 back end is not built yet"; }
void matrixMode(GxEnum) {}
void loadIdentity() {}
void pushMatrix() {}
void popMatrix() {}
void translatef(float, float, float) {}
void rotatef(float, float, float, float) {}
void scalef(float, float, float) {}
void ortho(double, double, double, double, double, double) {}
void perspective(double, double, double, double) {}
void lookAt(double, double, double, double, double, double, double, double, double) {}
void begin(GxEnum) {}
void end() {}
void vertex2f(float, float) {}
void vertex2i(int, int) {}
void vertex3f(float, float, float) {}
void vertex3fv(const float*) {}
void texCoord2f(float, float) {}
void texCoord2i(int, int) {}
void multiTexCoord2f(GxEnum, float, float) {}
void color3f(float, float, float) {}
void color4f(float, float, float, float) {}
void color3fv(const float*) {}
void color4fv(const float*) {}
void arraysOn() {}
void arraysOff() {}
void enable(GxEnum) {}
void disable(GxEnum) {}
void blendFunc(GxEnum, GxEnum) {}
void depthMask(bool) {}
void colorMaskAll() {}
void lineWidth(float) {}
void nicestLineSmoothing() {}
void viewport(int, int, int, int) {}
void clearColor(float, float, float, float) {}
void clear(GxBits) {}
void flush() {}
void finish() {}
void bindTexture(unsigned int) {}
void activeTexture(GxEnum) {}
void vertexArray(const float*, unsigned int) {}
void colorArray(const float*) {}
void drawArrays(GxEnum, int, int) {}
void drawTriangles(int, int, const uint32_t*, unsigned int) {}
unsigned int makeStaticBuffer(GxBufferKind, const void*, size_t) { return 0; }
void deleteStaticBuffer(unsigned int) {}
void startState(int, int) {}
unsigned int makeTexture(int, int, GxPixels, const void*, GxWrap) { return 0; }
void deleteTexture(unsigned int) {}
int maxTextureSize() { return 0; }

}  // namespace gx_es3
