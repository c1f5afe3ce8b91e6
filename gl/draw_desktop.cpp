// The drawing layer's entry points. On the desktop back end each one is the
// GL call it is named after, made at once and in the caller's order, so the
// pictures are exactly those of the GL the scenes used to call; with es3
// selected, each hands over to gl/draw_es3.cpp.
// Depends on: gl/draw.h, gl/draw_es3.h, gl/desktop_gl.h (ARB entry points), GLU.
#include "gl/draw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "gl/desktop_gl.h"
#include "gl/draw_es3.h"

// The layer's names are GL's numbers, so the desktop hands them on as they are.
static_assert(GX_QUAD_STRIP == GL_QUAD_STRIP && GX_QUADS == GL_QUADS && GX_LINE_STRIP == GL_LINE_STRIP &&
                  GX_TRIANGLE_STRIP == GL_TRIANGLE_STRIP && GX_LINES == GL_LINES && GX_TRIANGLES == GL_TRIANGLES,
              "primitives are GL's");
static_assert(GX_MODELVIEW == GL_MODELVIEW && GX_PROJECTION == GL_PROJECTION, "matrix modes are GL's");
static_assert(GX_TEXTURE_2D == GL_TEXTURE_2D && GX_BLEND == GL_BLEND && GX_DEPTH_TEST == GL_DEPTH_TEST &&
                  GX_CULL_FACE == GL_CULL_FACE && GX_LINE_SMOOTH == GL_LINE_SMOOTH,
              "capabilities are GL's");
static_assert(GX_ZERO == GL_ZERO && GX_ONE == GL_ONE && GX_SRC_COLOR == GL_SRC_COLOR &&
                  GX_ONE_MINUS_SRC_COLOR == GL_ONE_MINUS_SRC_COLOR && GX_SRC_ALPHA == GL_SRC_ALPHA &&
                  GX_ONE_MINUS_SRC_ALPHA == GL_ONE_MINUS_SRC_ALPHA && GX_DST_COLOR == GL_DST_COLOR,
              "blend factors are GL's");
static_assert(GX_DEPTH_BUFFER_BIT == GL_DEPTH_BUFFER_BIT && GX_COLOR_BUFFER_BIT == GL_COLOR_BUFFER_BIT,
              "clear bits are GL's");
static_assert(GX_TEXTURE0 == GL_TEXTURE0 && GX_TEXTURE1 == GL_TEXTURE1, "texture units are GL's");

namespace {

// The back end every forward consults; gxSelect writes it and it must stay put while a context
// lives, because a switch midway would send calls to a back end whose buffers and programs were
// never made.
GxBackEnd s_backEnd = GxBackEnd::desktop;
// The colour array is switched off while a draw takes the current colour
// instead (gxColorArray(nullptr)) and back on by the next colour array.
bool s_colourArrayOff = false;

// On builds without the desktop back end this is the constant true, so every desktop branch below
// is dead code; otherwise the stored choice is read on each call.
inline bool es3() { return !kGxDesktopBuilt || s_backEnd == GxBackEnd::es3; }

}  // namespace

// ---------------------------------------------------------------------------
// >>back end
// ---------------------------------------------------------------------------

void gxSelect(GxBackEnd backEnd) { s_backEnd = backEnd; }
// A build without the desktop back end reports es3 whatever gxSelect stored, matching what es3()
// actually routes to.
GxBackEnd gxSelected() { return kGxDesktopBuilt ? s_backEnd : GxBackEnd::es3; }
const char* gxBackEndName(GxBackEnd backEnd) { return backEnd == GxBackEnd::es3 ? "es3" : "desktop"; }

bool gxInit() {
    // The flag only records that gxColorArray(nullptr) switched the colour array off in the
    // current context, so a new context starts without it.
    s_colourArrayOff = false;
    // The desktop back end makes nothing at start-up, so it cannot fail.
    return es3() ? gx_es3::init() : true;
}

void gxShutdown() {
    if (es3()) gx_es3::shutdown();
}

// Only the ES 3 back end can fail gxInit, so only it has a message to give.
const char* gxLastError() { return es3() ? gx_es3::lastError() : ""; }

// ---------------------------------------------------------------------------
// >>forwards
// ---------------------------------------------------------------------------

void gxMatrixMode(GxEnum mode) {
    // Returning the void call ends the forward, so the GL call after it runs only on the desktop
    // back end; every forward below follows this pattern.
    if (es3()) return gx_es3::matrixMode(mode);
    glMatrixMode(mode);
}

void gxLoadIdentity() {
    if (es3()) return gx_es3::loadIdentity();
    glLoadIdentity();
}

void gxPushMatrix() {
    if (es3()) return gx_es3::pushMatrix();
    glPushMatrix();
}

void gxPopMatrix() {
    if (es3()) return gx_es3::popMatrix();
    glPopMatrix();
}

void gxTranslatef(float x, float y, float z) {
    if (es3()) return gx_es3::translatef(x, y, z);
    glTranslatef(x, y, z);
}

void gxRotatef(float degrees, float x, float y, float z) {
    if (es3()) return gx_es3::rotatef(degrees, x, y, z);
    glRotatef(degrees, x, y, z);
}

void gxScalef(float x, float y, float z) {
    if (es3()) return gx_es3::scalef(x, y, z);
    glScalef(x, y, z);
}

void gxOrtho(double left, double right, double bottom, double top, double zNear, double zFar) {
    if (es3()) return gx_es3::ortho(left, right, bottom, top, zNear, zFar);
    glOrtho(left, right, bottom, top, zNear, zFar);
}

void gxPerspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    if (es3()) return gx_es3::perspective(fovyDegrees, aspect, zNear, zFar);
    // The desktop uses GLU's own gluPerspective; the ES 3 back end repeats its arithmetic on the
    // CPU stack.
    gluPerspective(fovyDegrees, aspect, zNear, zFar);
}

void gxLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX, double upY, double upZ) {
    if (es3()) return gx_es3::lookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
    gluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void gxBegin(GxEnum mode) {
    if (es3()) return gx_es3::begin(mode);
    glBegin(mode);
}

void gxEnd() {
    if (es3()) return gx_es3::end();
    glEnd();
}

void gxVertex2f(float x, float y) {
    if (es3()) return gx_es3::vertex2f(x, y);
    glVertex2f(x, y);
}

void gxVertex2i(int x, int y) {
    if (es3()) return gx_es3::vertex2i(x, y);
    glVertex2i(x, y);
}

void gxTexCoord2f(float s, float t) {
    if (es3()) return gx_es3::texCoord2f(s, t);
    glTexCoord2f(s, t);
}

void gxTexCoord2i(int s, int t) {
    if (es3()) return gx_es3::texCoord2i(s, t);
    glTexCoord2i(s, t);
}

void gxMultiTexCoord2f(GxEnum unit, float s, float t) {
    if (es3()) return gx_es3::multiTexCoord2f(unit, s, t);
    // Multitexturing goes through the glx entry-point table, so that table must have been filled
    // before the first call.
    glx.glMultiTexCoord2fARB(unit, s, t);
}

void gxColor3f(float r, float g, float b) {
    if (es3()) return gx_es3::color3f(r, g, b);
    glColor3f(r, g, b);
}

void gxColor4f(float r, float g, float b, float a) {
    if (es3()) return gx_es3::color4f(r, g, b, a);
    glColor4f(r, g, b, a);
}

void gxColor3fv(const float* rgb) {
    if (es3()) return gx_es3::color3fv(rgb);
    glColor3fv(rgb);
}

void gxColor4fv(const float* rgba) {
    if (es3()) return gx_es3::color4fv(rgba);
    glColor4fv(rgba);
}

void gxArraysOn() {
    if (es3()) return gx_es3::arraysOn();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

void gxArraysOff() {
    if (es3()) return gx_es3::arraysOff();
    // Switched off in the reverse order of gxArraysOn.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void gxEnable(GxEnum cap) {
    if (es3()) return gx_es3::enable(cap);
    glEnable(cap);
}

void gxDisable(GxEnum cap) {
    if (es3()) return gx_es3::disable(cap);
    glDisable(cap);
}

void gxBlendFunc(GxEnum source, GxEnum destination) {
    if (es3()) return gx_es3::blendFunc(source, destination);
    glBlendFunc(source, destination);
}

void gxDepthMask(bool write) {
    if (es3()) return gx_es3::depthMask(write);
    // GL takes a GLboolean, so the C++ bool is mapped to GL_TRUE or GL_FALSE explicitly.
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void gxLineWidth(float width) {
    if (es3()) return gx_es3::lineWidth(width);
    glLineWidth(width);
}

void gxNicestLineSmoothing() {
    if (es3()) return gx_es3::nicestLineSmoothing();
    // Only a hint: the driver chooses what the nicest smoothing is, and GL_LINE_SMOOTH still has
    // to be enabled.
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void gxViewport(int x, int y, int width, int height) {
    if (es3()) return gx_es3::viewport(x, y, width, height);
    glViewport(x, y, width, height);
}

void gxClearColor(float r, float g, float b, float a) {
    if (es3()) return gx_es3::clearColor(r, g, b, a);
    glClearColor(r, g, b, a);
}

void gxClear(GxBits mask) {
    if (es3()) return gx_es3::clear(mask);
    glClear(mask);
}

void gxFlush() {
    if (es3()) return gx_es3::flush();
    glFlush();
}

void gxFinish() {
    if (es3()) return gx_es3::finish();
    glFinish();
}

void gxBindTexture(unsigned int texture) {
    if (es3()) return gx_es3::bindTexture(texture);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void gxActiveTexture(GxEnum unit) {
    if (es3()) return gx_es3::activeTexture(unit);
    glx.glActiveTextureARB(unit);
}

// ---------------------------------------------------------------------------
// >>arrays
// ---------------------------------------------------------------------------

void gxVertexArray(const float* xyz, unsigned int buffer) {
    if (es3()) return gx_es3::vertexArray(xyz, buffer);
    if (buffer == 0) {
        // Client memory: GL keeps the pointer and reads through it at each later draw, so the
        // positions must outlive the run of draws.
        glVertexPointer(3, GL_FLOAT, 0, xyz);
        return;
    }
    // GL records the array buffer bound at glVertexPointer time, so the null pointer becomes
    // offset 0 in that buffer; unbinding afterwards leaves the recorded source in place while
    // later client pointers are again read as addresses.
    glx.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glx.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void gxColorArray(const float* rgba) {
    if (es3()) return gx_es3::colorArray(rgba);
    if (rgba == nullptr) {
        // With the colour array off, the draw takes the current colour and leaves it unchanged, as
        // the state contract requires.
        glDisableClientState(GL_COLOR_ARRAY);
        s_colourArrayOff = true;
        return;
    }
    // Re-enables only what the null case switched off, so gxColorArray(nullptr), a draw, then
    // gxColorArray(c) gives c its array back without touching the state gxArraysOn set up.
    if (s_colourArrayOff) glEnableClientState(GL_COLOR_ARRAY);
    s_colourArrayOff = false;
    glColorPointer(4, GL_FLOAT, 0, rgba);
}

void gxDrawArrays(GxEnum mode, int first, int count) {
    if (es3()) return gx_es3::drawArrays(mode, first, count);
    glDrawArrays(mode, first, count);
}

void gxDrawTriangles(int lastVertex, int indexCount, const uint32_t* indices, unsigned int indexBuffer) {
    if (es3()) return gx_es3::drawTriangles(lastVertex, indexCount, indices, indexBuffer);
    if (indexBuffer == 0) {
        // Every index must lie in 0..lastVertex; for a mesh of 100 vertices the caller passes 99.
        glx.glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(lastVertex), indexCount, GL_UNSIGNED_INT,
                                indices);
        return;
    }
    // Unlike the vertex pointer, the element buffer is read at draw time, so it stays bound across
    // the draw and the null pointer means offset 0 in it; unbinding afterwards keeps later
    // client-memory index pointers read as addresses.
    glx.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
    glx.glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(lastVertex), indexCount, GL_UNSIGNED_INT,
                            nullptr);
    glx.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

unsigned int gxMakeStaticBuffer(GxBufferKind kind, const void* data, size_t bytes) {
    if (es3()) return gx_es3::makeStaticBuffer(kind, data, bytes);
    // A driver without buffer objects answers 0, which tells the caller to keep the geometry in
    // its own memory.
    if (!glx.glGenBuffersARB) return 0;
    const GLenum target = kind == GxBufferKind::indices ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
    GLuint name = 0;
    glx.glGenBuffersARB(1, &name);
    // Bound only for the upload and then unbound, so no buffer stays bound to the target when this
    // returns.
    glx.glBindBufferARB(target, name);
    glx.glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    glx.glBindBufferARB(target, 0);
    return name;
}

void gxDeleteStaticBuffer(unsigned int buffer) {
    if (es3()) return gx_es3::deleteStaticBuffer(buffer);
    // Name 0 (geometry kept in client memory) has nothing to delete.
    if (buffer != 0 && glx.glDeleteBuffersARB) glx.glDeleteBuffersARB(1, &buffer);
}

// The ES 3 back end always has buffer objects; the desktop has them only when the driver supplied
// the entry point.
bool gxHasStaticBuffers() { return es3() || glx.glGenBuffersARB != nullptr; }

// ---------------------------------------------------------------------------
// >>state and textures
// ---------------------------------------------------------------------------

void gxStartState(int width, int height) {
    if (es3()) return gx_es3::startState(width, height);
    // Less-or-equal lets a later pass that redraws the same geometry at the same depth pass the
    // test, and clear depth 1 is the far plane.
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
}

unsigned int gxMakeTexture(int width, int height, GxPixels format, const void* pixels, GxWrap wrap) {
    if (es3()) return gx_es3::makeTexture(width, height, format, pixels, wrap);
    // Both axes get the same wrap mode; clamp uses GL 1.x's GL_CLAMP.
    const GLint wrapMode = wrap == GxWrap::clamp ? GL_CLAMP : GL_REPEAT;
    GLuint id = 0;
    // The new texture is left bound on the active unit, as the header promises, replacing whatever
    // was bound there.
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    // The float work targets return before the unpack settings below are changed.
    if (format == GxPixels::rgbFloatWork) {
        // Internal format 4: four components at the driver's precision.
        glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGB, GL_FLOAT, pixels);
        return id;
    }
    // Alignment 4 matches rgb8's padded rows: a width of 3 gives 9 bytes of pixels padded to 12,
    // and row length 0 means each row is exactly width pixels long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    switch (format) {
        case GxPixels::rgb8:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
            break;
        case GxPixels::rgba8:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            break;
        // Reached only by bgraWords, since rgbFloatWork has already returned.
        default:
            // 0xAARRGGBB words: BGRA with the reversed packed type is the same bytes.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         pixels);
            break;
    }
    return id;
}

void gxDeleteTexture(unsigned int texture) {
    if (es3()) return gx_es3::deleteTexture(texture);
    glDeleteTextures(1, &texture);
}

int gxMaxTextureSize() {
    if (es3()) return gx_es3::maxTextureSize();
    GLint size = 0;
    // If the query writes nothing, the answer stays 0.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}
