// The OpenGL ES 3.0 / WebGL 2 back end of the drawing layer: one function
// for each of gl/draw.h's, with the same meaning (see the state contract
// there). gl/draw_desktop.cpp hands every call here when es3 is selected.
// Depends on: gl/draw.h.
#pragma once

#include "gl/draw.h"

namespace gx_es3 {

bool init();
void shutdown();
const char* lastError();

void matrixMode(GxEnum mode);
void loadIdentity();
void pushMatrix();
void popMatrix();
void translatef(float x, float y, float z);
void rotatef(float degrees, float x, float y, float z);
void scalef(float x, float y, float z);
void ortho(double left, double right, double bottom, double top, double zNear, double zFar);
void perspective(double fovyDegrees, double aspect, double zNear, double zFar);
void lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX, double upY, double upZ);
void begin(GxEnum mode);
void end();
void vertex2f(float x, float y);
void vertex2i(int x, int y);
void vertex3f(float x, float y, float z);
void texCoord2f(float s, float t);
void texCoord2i(int s, int t);
void multiTexCoord2f(GxEnum unit, float s, float t);
void color3f(float r, float g, float b);
void color4f(float r, float g, float b, float a);
void color3fv(const float* rgb);
void color4fv(const float* rgba);
void arraysOn();
void arraysOff();
void enable(GxEnum cap);
void disable(GxEnum cap);
void blendFunc(GxEnum source, GxEnum destination);
void depthMask(bool write);
void lineWidth(float width);
void nicestLineSmoothing();
void viewport(int x, int y, int width, int height);
void clearColor(float r, float g, float b, float a);
void clear(GxBits mask);
void flush();
void finish();
void bindTexture(unsigned int texture);
void activeTexture(GxEnum unit);
void vertexArray(const float* xyz, unsigned int buffer);
void colorArray(const float* rgba);
void drawArrays(GxEnum mode, int first, int count);
void drawTriangles(int lastVertex, int indexCount, const uint32_t* indices, unsigned int indexBuffer);
unsigned int makeStaticBuffer(GxBufferKind kind, const void* data, size_t bytes);
void deleteStaticBuffer(unsigned int buffer);
void startState(int width, int height);
unsigned int makeTexture(int width, int height, GxPixels format, const void* pixels, GxWrap wrap);
void deleteTexture(unsigned int texture);
int maxTextureSize();

// >>for the render chain's programs and targets (gl/ only): what they need to
// work with this back end's batches.
// Every program drawn through this back end reads its vertices from these
// attributes (bindAttributeLocations names them before the link) and, if it
// declares it, the product of the projection and model-view from this uniform.
constexpr unsigned int kPositionAttribute = 0;   // in vec4 gx_Vertex
constexpr unsigned int kColourAttribute = 1;     // in vec4 gx_Color
constexpr unsigned int kTexCoord0Attribute = 2;  // in vec2 gx_MultiTexCoord0
constexpr unsigned int kTexCoord1Attribute = 3;  // in vec2 gx_MultiTexCoord1
constexpr const char* kModelViewProjectionUniform = "gx_ModelViewProjectionMatrix";
// While the drawing is shifted (shiftPixels), each fragment shows what lay
// that far from it: a program that declares this uniform (vec2, pixels) is
// given the shift, and GX_ES3_AT_CENTRE's atCentre(v) gives the
// value v had at the unshifted fragment (exact for what is interpolated
// linearly across the window, as the show's flat 2D quads are).
constexpr const char* kPixelShiftUniform = "gx_PixelShift";
#define GX_ES3_AT_CENTRE                                                                          \
    "vec4 atCentre(vec4 v) { return v + dFdx(v) * gx_PixelShift.x + dFdy(v) * gx_PixelShift.y; }\n" \
    "vec2 atCentre(vec2 v) { return v + dFdx(v) * gx_PixelShift.x + dFdy(v) * gx_PixelShift.y; }\n"
void bindAttributeLocations(unsigned int program);
// Draws the following begin/end and array draws with this linked program
// (0: the back end's own again). It is bound on return, so its uniforms can
// be set at once; each draw with it is drawn at its end, so uniforms changed
// between draws apply as GL 1.x applied them.
void useProgram(unsigned int program);
// Draws what is queued now: called before anything changes GL state behind
// the layer's back (a render target bound, pixels read back).
void drawQueued();
// Moves everything drawn from now on by (dx, dy) pixels of the viewport, x to
// the right and y up (0, 0: as drawn). The picture uses it so that a single
// sample at each pixel's centre sees what a window's first sample sees.
void shiftPixels(float dx, float dy);

}  // namespace gx_es3
