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
void vertex3fv(const float* xyz);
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
void colorMaskAll();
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

}  // namespace gx_es3
