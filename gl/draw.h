// The drawing layer: the only way the scenes, the toolkit, the render chain,
// the engine and the live show reach the GPU. Its vocabulary is OpenGL 1.x's
// (matrix modes and stacks, begin/vertex/end with quads and quad strips, a
// current colour and texture coordinate, enable/disable), so a scene reads as
// the GL it used to call, and it is implemented once per back end:
//   desktop  forwards every call to the same GL call, in the same order
//            (gl/draw_desktop.cpp), so the desktop pictures stay what they were;
//   es3      OpenGL ES 3.0 / WebGL 2: a CPU matrix stack, a batcher that
//            streams vertices into buffers made at start-up, and a few shader
//            programs that stand in for the fixed-function states used here.
// The back end is chosen once, before the GL context is made (gxSelect), and
// never changes while the context lives. No GL header is needed to use it.
// Depends on: nothing but the C++ library; the back ends depend on GL.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// >>state contract: what a draw may assume on entry and what it leaves
// ---------------------------------------------------------------------------
// The show is one long GL 1.x program: state that one draw sets is seen by the
// next, and the pictures depend on it, so every back end keeps GL 1.x's rules
// and the callers keep these habits:
//  - Matrices: the current mode is GX_MODELVIEW between draws. A scene starts
//    from the engine's projection (orbPerspective2D/3D load the projection
//    and return to the model-view) and loads its own model-view identity
//    before it draws; it leaves whatever model-view it built. Pushes and pops
//    pair up within one draw.
//  - Colour and texture coordinate: the current colour is state, and scenes
//    rely on the colour the previous draw left. An array draw leaves the
//    current colour as it was (Mesa's behaviour, read back), so a caller that
//    stood in an array draw for immediate mode sets the colour the immediate
//    draw would have left itself, with gxColor4fv.
//  - Capabilities: texturing (GX_TEXTURE_2D on unit 0), blending and its
//    function, the depth test and depth writes, face culling and line
//    smoothing stay as the last draw left them. The render chain's passes
//    restore texturing and the depth test when they return to a scene.
//  - Textures: the texture bound on unit 0 stays bound; unit 1 is used only
//    inside the glow composite and is left unbound and disabled.
//  - Render targets: a scene draws into whatever target the render chain
//    bound (the show's picture or a capture target); the chain binds the
//    show's picture back when it composites.
//  - Lines: the width and smoothing are state; widths are in pixels of the
//    target being drawn.
// Nothing here allocates per frame: every buffer a back end needs is made by
// gxInit, and an overflow is a contract fault (asserted), never a reallocation.

// ---------------------------------------------------------------------------
// >>names: the layer's own constants. Their values are GL's, so the desktop
// back end hands them on unchanged; the ES 3 back end reads them as its own.
// ---------------------------------------------------------------------------

using GxEnum = unsigned int;
using GxBits = unsigned int;

// Primitives for gxBegin and the array draws.
constexpr GxEnum GX_LINES = 0x0001;
constexpr GxEnum GX_LINE_STRIP = 0x0003;
constexpr GxEnum GX_TRIANGLES = 0x0004;
constexpr GxEnum GX_TRIANGLE_STRIP = 0x0005;
constexpr GxEnum GX_QUADS = 0x0007;
constexpr GxEnum GX_QUAD_STRIP = 0x0008;

// Matrix modes.
constexpr GxEnum GX_MODELVIEW = 0x1700;
constexpr GxEnum GX_PROJECTION = 0x1701;

// Capabilities for gxEnable/gxDisable.
constexpr GxEnum GX_TEXTURE_2D = 0x0DE1;
constexpr GxEnum GX_BLEND = 0x0BE2;
constexpr GxEnum GX_DEPTH_TEST = 0x0B71;
constexpr GxEnum GX_CULL_FACE = 0x0B44;
constexpr GxEnum GX_LINE_SMOOTH = 0x0B20;

// Blend factors.
constexpr GxEnum GX_ZERO = 0;
constexpr GxEnum GX_ONE = 1;
constexpr GxEnum GX_SRC_COLOR = 0x0300;
constexpr GxEnum GX_ONE_MINUS_SRC_COLOR = 0x0301;
constexpr GxEnum GX_SRC_ALPHA = 0x0302;
constexpr GxEnum GX_ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr GxEnum GX_DST_COLOR = 0x0306;

// Clear masks.
constexpr GxBits GX_DEPTH_BUFFER_BIT = 0x00000100;
constexpr GxBits GX_COLOR_BUFFER_BIT = 0x00004000;

// Texture units for gxActiveTexture and gxMultiTexCoord2f.
constexpr GxEnum GX_TEXTURE0 = 0x84C0;
constexpr GxEnum GX_TEXTURE1 = 0x84C1;

// ---------------------------------------------------------------------------
// >>back end: chosen once, before the context is made
// ---------------------------------------------------------------------------

enum class GxBackEnd {
    desktop,  // GL 1.x compatibility calls, as the show has always drawn
    es3,      // OpenGL ES 3.0 / WebGL 2
};

// Chooses the back end for the next context. Call before the context is made.
void gxSelect(GxBackEnd backEnd);
GxBackEnd gxSelected();
// "desktop" or "es3", as --gl spells them.
const char* gxBackEndName(GxBackEnd backEnd);
// The browser's WebGL 2 is ES 3.0 and nothing else: there the desktop
// branches are never taken (the optimiser drops them and their GL 1.x calls).
#ifdef __EMSCRIPTEN__
constexpr bool kGxDesktopBuilt = false;
#else
constexpr bool kGxDesktopBuilt = true;
#endif

// Called once the context is current (makes the ES 3 back end's buffers and
// programs; on the desktop it does nothing) and once before it goes. A false
// return leaves a message in gxLastError().
bool gxInit();
void gxShutdown();
const char* gxLastError();

// ---------------------------------------------------------------------------
// >>matrices: GL's column-major convention, angles in degrees
// ---------------------------------------------------------------------------

void gxMatrixMode(GxEnum mode);
void gxLoadIdentity();
void gxPushMatrix();
void gxPopMatrix();
void gxTranslatef(float x, float y, float z);
void gxRotatef(float degrees, float x, float y, float z);
void gxScalef(float x, float y, float z);
void gxOrtho(double left, double right, double bottom, double top, double zNear, double zFar);
// gluPerspective and gluLookAt's arithmetic.
void gxPerspective(double fovyDegrees, double aspect, double zNear, double zFar);
void gxLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
              double upY, double upZ);

// ---------------------------------------------------------------------------
// >>immediate drawing
// ---------------------------------------------------------------------------

void gxBegin(GxEnum mode);
void gxEnd();
void gxVertex2f(float x, float y);
void gxVertex2i(int x, int y);
void gxTexCoord2f(float s, float t);
void gxTexCoord2i(int s, int t);
void gxMultiTexCoord2f(GxEnum unit, float s, float t);
void gxColor3f(float r, float g, float b);
void gxColor4f(float r, float g, float b, float a);
void gxColor3fv(const float* rgb);
void gxColor4fv(const float* rgba);

// ---------------------------------------------------------------------------
// >>arrays: positions (3 floats) and colours (4 floats) from the caller's
// memory or from a static buffer; indices are 32-bit.
// ---------------------------------------------------------------------------

// Turns the position and colour arrays on for a run of array draws, and off.
void gxArraysOn();
void gxArraysOff();
// Where the next array draw reads. A non-zero buffer (gxMakeStaticBuffer)
// replaces the pointer; colours always come from memory. A null colour
// pointer draws with the current colour.
void gxVertexArray(const float* xyz, unsigned int buffer = 0);
void gxColorArray(const float* rgba);
void gxDrawArrays(GxEnum mode, int first, int count);
// Triangles whose corners index vertices 0..lastVertex; indices from memory,
// or from a static index buffer when indexBuffer is not 0.
void gxDrawTriangles(int lastVertex, int indexCount, const uint32_t* indices, unsigned int indexBuffer = 0);

// Static geometry kept on the GPU: made once, deleted once. Returns 0 where
// the back end keeps it in client memory instead.
enum class GxBufferKind { vertices, indices };
unsigned int gxMakeStaticBuffer(GxBufferKind kind, const void* data, size_t bytes);
void gxDeleteStaticBuffer(unsigned int buffer);
bool gxHasStaticBuffers();

// ---------------------------------------------------------------------------
// >>state
// ---------------------------------------------------------------------------

void gxEnable(GxEnum cap);
void gxDisable(GxEnum cap);
void gxBlendFunc(GxEnum source, GxEnum destination);
void gxDepthMask(bool write);
// Width in pixels of the target; smoothing is gxEnable(GX_LINE_SMOOTH).
void gxLineWidth(float width);
// The nicest line smoothing the driver has (lines stay state, see above).
void gxNicestLineSmoothing();
void gxViewport(int x, int y, int width, int height);
void gxClearColor(float r, float g, float b, float a);
void gxClear(GxBits mask);
// The engine's start-up state: the viewport, the depth test with
// less-or-equal, clear depth 1, texturing on, smooth shading.
void gxStartState(int width, int height);
// Hands the queued work to the driver (glFlush) / waits until it is done.
void gxFlush();
void gxFinish();

// ---------------------------------------------------------------------------
// >>textures: 2D, bound on the active unit
// ---------------------------------------------------------------------------

enum class GxPixels {
    rgb8,          // bytes R, G, B; rows start on 4-byte boundaries
    rgba8,         // bytes R, G, B, A
    bgraWords,     // 32-bit words 0xAARRGGBB in host order
    rgbFloatWork,  // the render chain's work targets: RGB floats, storage left to the driver
};
enum class GxWrap { repeat, clamp };

// A linear-filtered texture; pixels may be null (storage only). The new
// texture is left bound on the active unit, as GL's own upload leaves it.
unsigned int gxMakeTexture(int width, int height, GxPixels format, const void* pixels, GxWrap wrap);
void gxDeleteTexture(unsigned int texture);
void gxBindTexture(unsigned int texture);
void gxActiveTexture(GxEnum unit);
int gxMaxTextureSize();
