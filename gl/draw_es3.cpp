// The OpenGL ES 3.0 / WebGL 2 back end of the drawing layer: GL 1.x's state
// kept on the CPU (matrices, current colour and texture coordinates, which
// units texture), the batcher's vertices streamed into buffers made at start-
// up, and three small programs standing in for the fixed-function states the
// show uses. Only ES 3.0 core is called, through the platform's GL lookup.
// The Windows program keeps the desktop back end, so there this back end only
// refuses to start.
// Depends on: gl/draw_es3.h, gl/es3_batch.h, gl/es3_matrices.h,
// gl/es3_gl.h (the entry points), platform/platform.h (the lookup).
#include "gl/draw_es3.h"

#if !defined(_WIN32)

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gl/es3_batch.h"
#include "gl/es3_gl.h"
#include "gl/es3_matrices.h"
#include "platform/platform.h"

namespace gx_es3 {

// The entry-point table that every GL call here goes through; init fills it from the platform
// lookup, and shutdown checks one of its members to tell whether anything was fetched.
EntryPoints gl;

namespace {

// ---------------------------------------------------------------------------
// >>programs: the fixed-function states the show draws with
// ---------------------------------------------------------------------------

// GL 1.x clamps vertex colours to [0, 1] before they are interpolated.
const char* const kVertexSource =
    "#version 300 es\n"
    "uniform mat4 gx_ModelViewProjectionMatrix;\n"
    "in vec4 gx_Vertex;\n"
    "in vec4 gx_Color;\n"
    "in vec2 gx_MultiTexCoord0;\n"
    "in vec2 gx_MultiTexCoord1;\n"
    "out vec4 colour;\n"
    "out vec2 coord0;\n"
    "out vec2 coord1;\n"
    "void main() {\n"
    "    colour = clamp(gx_Color, 0.0, 1.0);\n"
    "    coord0 = gx_MultiTexCoord0;\n"
    "    coord1 = gx_MultiTexCoord1;\n"
    "    gl_Position = gx_ModelViewProjectionMatrix * gx_Vertex;\n"
    "}\n";

// Shared head of every fragment shader; compile sends it and one body from kFragmentBodies as two
// source strings, so GX_ES3_AT_CENTRE must supply the atCentre function that the bodies call, and
// gx_PixelShift is declared here for it to use.
const char* const kFragmentHead =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform sampler2D gx_Texture0;\n"
    "uniform sampler2D gx_Texture1;\n"
    "uniform vec2 gx_PixelShift;\n"
    GX_ES3_AT_CENTRE
    "in vec4 colour;\n"
    "in vec2 coord0;\n"
    "in vec2 coord1;\n"
    "out vec4 fragColour;\n";

// Texture environment GL_MODULATE on each enabled unit, unit 0 then unit 1.
enum Shading { kColour, kColourTexture, kColourTwoTextures, kShadings };
// Indexed by Shading; these names appear only in compile and link error messages.
const char* const kShadingNames[kShadings] = {"colour", "colour times texture", "colour times two textures"};
// One body per Shading, in enum order: plain colour, then colour times unit 0, then colour times
// unit 0 and unit 1.
const char* const kFragmentBodies[kShadings] = {
    "void main() { fragColour = atCentre(colour); }\n",
    "void main() { fragColour = atCentre(colour) * texture(gx_Texture0, atCentre(coord0)); }\n",
    "void main() { fragColour = atCentre(colour) * texture(gx_Texture0, atCentre(coord0))"
    " * texture(gx_Texture1, atCentre(coord1)); }\n",
};

// A built-in program and where its two uniforms are; -1 is what glGetUniformLocation gives for a
// uniform the linker dropped, and drawBatch then skips that upload.
struct Program {
    GLuint name = 0;
    GLint modelViewProjection = -1;
    GLint pixelShift = -1;
};

// The render chain's own programs, with where their matrix uniform is: looked
// up once per program, in a table sized once.
constexpr int kForeignPrograms = 64;
// One cached entry of s.foreign: a render-chain program with its uniform locations, filled by
// useProgram on the program's first use.
struct Foreign {
    GLuint name;
    GLint modelViewProjection;
    GLint pixelShift;
};

// ---------------------------------------------------------------------------
// >>state: everything in one place
// ---------------------------------------------------------------------------

constexpr uint32_t kBatchVertices = 16384;
// drawBatch advances the stream before each upload, so four batches in a row write four different
// buffers, and a buffer is rewritten only by the fifth batch after it.
constexpr int kStreams = 4;  // buffers used in turn, so an upload rarely waits for a draw

// The whole back end's state in one object; init and shutdown reset it by assigning a fresh State,
// which restores every default below.
struct State {
    // Survives shutdown, so lastError can still explain why init failed.
    std::string error;
    // Set only at the end of a successful init; public calls that reach GL check it first.
    bool ready = false;
    Batcher batcher;
    Matrices matrices;

    // Current vertex attributes.
    float colour[4] = {1, 1, 1, 1};
    // Texture coordinates as [unit][s or t], copied into each vertex by currentVertex and
    // arraySource.
    float coord[2][2] = {{0, 0}, {0, 0}};

    // Texturing per unit, as glEnable(GL_TEXTURE_2D) and glBindTexture set it.
    int activeUnit = 0;
    // Tracked per unit so drawBatch can choose the shading; activeUnit picks which entry enable,
    // disable, bindTexture and makeTexture change.
    bool texturing[2] = {false, false};
    GLuint bound[2] = {0, 0};

    // Mirrors of GL state, compared before each change so that an unchanged setting neither
    // flushes the batch nor reaches GL.
    bool blend = false;
    GxEnum blendSource = GX_ONE;
    GxEnum blendDestination = GX_ZERO;
    bool depthTest = false;
    bool cullFace = false;
    bool depthWrite = true;
    bool lineSmooth = false;
    // Read only by lineSetup when a primitive begins; no glLineWidth is issued.
    float lineWidth = 1.0f;
    // x, y, width, height; the width and height scale the pixel shift into clip space and go to
    // lineSetup.
    int viewport[4] = {0, 0, 1, 1};
    float shift[2] = {0, 0};  // pixels, see shiftPixels

    // Arrays.
    bool arraysOn = false;
    // Set by vertexArray; while null, drawArrays and drawTriangles draw nothing.
    const float* xyz = nullptr;
    // arraysOn clears it, so a colour array has to be given after arraysOn.
    const float* rgba = nullptr;

    Program programs[kShadings];
    // The program bound in GL, remembered so that use can skip a repeated glUseProgram.
    GLuint usedProgram = 0;  // bound in GL
    // Render-chain program chosen by useProgram, with its uniform locations in the next two
    // fields; 0 means drawBatch picks a built-in program.
    GLuint foreignProgram = 0;
    GLint foreignMatrix = -1;
    GLint foreignShift = -1;
    // Up to 64 render-chain programs; the first foreignCount entries are filled and none is ever
    // removed.
    Foreign foreign[kForeignPrograms] = {};
    int foreignCount = 0;

    // One vertex array, vertex buffer and index buffer per stream, paired by index; makeStreams
    // records each pair and its attribute layout in the matching vertex array.
    GLuint vertexArrays[kStreams] = {};
    GLuint vertexBuffers[kStreams] = {};
    GLuint indexBuffers[kStreams] = {};
    // Index of the stream the last batch used.
    int stream = 0;
};

State s;

// ---------------------------------------------------------------------------
// >>batch upload
// ---------------------------------------------------------------------------

bool textures(int unit) { return s.texturing[unit] && s.bound[unit] != 0; }

void use(GLuint program) {
    if (program == s.usedProgram) return;
    gl.glUseProgram(program);
    s.usedProgram = program;
}

// Batcher callback, registered in init, that draws one batch: it picks the program, sets its
// pixel-shift and matrix uniforms, copies the vertices and indices into the next stream and draws
// them as lines or triangles. The unused first parameter is the context pointer that init gives
// the batcher as nullptr.
void drawBatch(void*, const BatchView& batch) {
    // The render-chain program's locations are the default; the built-in branch replaces them.
    GLint matrixAt = s.foreignMatrix;
    GLint shiftAt = s.foreignShift;
    if (s.foreignProgram != 0) {
        use(s.foreignProgram);
    } else {
        // GL 1.x treats an enabled unit without a texture as disabled; unit 1
        // counts only on top of unit 0, as the show only ever uses it.
        const Shading shading = !textures(0) ? kColour : textures(1) ? kColourTwoTextures : kColourTexture;
        // For example, with unit 0 enabled and bound but unit 1 enabled and unbound, the shading
        // is kColourTexture.
        use(s.programs[shading].name);
        matrixAt = s.programs[shading].modelViewProjection;
        shiftAt = s.programs[shading].pixelShift;
    }
    if (shiftAt >= 0) gl.glUniform2f(shiftAt, s.shift[0], s.shift[1]);
    if (matrixAt >= 0) {
        // Device-space batches are already in clip coordinates and skip the matrices; the others
        // use projection times modelview, in GL 1.x order.
        Mat4 mvp = batch.space == BatchSpace::device ? identityMatrix()
                                                     : multiply(s.matrices.projection(), s.matrices.modelView());
        if (s.shift[0] != 0.0f || s.shift[1] != 0.0f) {
            // A translation in clip space by the shift in pixels of the viewport.
            Mat4 shift = identityMatrix();
            // Clip space spans 2 units across the viewport, so one pixel is 2/width: a shift of
            // 0.5 pixels on an 800-wide viewport gives 0.00125. m[12] and m[13] are the x and y
            // translation in column-major order. A width of 0 counts as 1 so the division stays
            // defined.
            shift.m[12] = 2.0f * s.shift[0] / static_cast<float>(s.viewport[2] > 0 ? s.viewport[2] : 1);
            shift.m[13] = 2.0f * s.shift[1] / static_cast<float>(s.viewport[3] > 0 ? s.viewport[3] : 1);
            // The shift is on the left, so it moves the result in clip space after projection.
            mvp = multiply(shift, mvp);
        }
        gl.glUniformMatrix4fv(matrixAt, 1, GL_FALSE, mvp.m);
    }
    // Advance before use, so the batch goes into the stream that was written longest ago.
    s.stream = (s.stream + 1) % kStreams;
    // Binding the vertex array also binds its element buffer, which is why the index upload below
    // targets GL_ELEMENT_ARRAY_BUFFER without a bind of its own.
    gl.glBindVertexArray(s.vertexArrays[s.stream]);
    gl.glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffers[s.stream]);
    // Only the used part is rewritten; makeStreams sized the stores for kBatchVertices vertices,
    // the same limit init gives the batcher.
    gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(batch.vertexCount * sizeof(Vertex)),
                       batch.vertices);
    gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(batch.indexCount * sizeof(uint32_t)),
                       batch.indices);
    // Indices are read from offset 0 of the bound element buffer as 32-bit values.
    gl.glDrawElements(batch.kind == BatchKind::lines ? GL_LINES : GL_TRIANGLES,
                      static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT, nullptr);
    // Unbinding keeps later buffer binds from changing a stream's vertex array.
    gl.glBindVertexArray(0);
}

// Whatever is queued was made under the state about to change: draw it first.
void beforeChange() { s.batcher.flush(); }

// Captures what the batcher needs to turn lines into geometry: width, smoothing, viewport size and
// projection times modelview. It is called when a primitive begins, so later changes affect only
// the next primitive.
LineSetup lineSetup() {
    LineSetup lines;
    lines.width = s.lineWidth;
    lines.smooth = s.lineSmooth;
    lines.viewportWidth = s.viewport[2];
    lines.viewportHeight = s.viewport[3];
    lines.modelViewProjection = multiply(s.matrices.projection(), s.matrices.modelView());
    return lines;
}

// Position plus the current colour and both units' coordinates, in Vertex's field order.
Vertex currentVertex(float x, float y, float z) {
    return Vertex{x, y, z, s.colour[0], s.colour[1], s.colour[2], s.colour[3],
                  s.coord[0][0], s.coord[0][1], s.coord[1][0], s.coord[1][1]};
}

// ---------------------------------------------------------------------------
// >>init helpers
// ---------------------------------------------------------------------------

bool fail(const std::string& what) {
    // Only the latest message is kept; returning false lets callers write return fail(...).
    s.error = what;
    return false;
}

// Compiles the head and an optional body as one shader. On failure it deletes the shader, records
// the info log (cut at 512 bytes) in s.error and returns 0, which callers test for.
GLuint compile(GLenum kind, const char* head, const char* body, const char* what) {
    const GLuint shader = gl.glCreateShader(kind);
    const char* parts[2] = {head, body};
    // A null body sends only the head, since the vertex shader is a single string.
    gl.glShaderSource(shader, body ? 2 : 1, parts, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[512] = "";
    gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    gl.glDeleteShader(shader);
    fail(std::string("OpenGL ES 3: the ") + what + " shader does not compile: " + log);
    return 0;
}

// Builds the program for one shading, stores it with its uniform locations in s.programs and
// points its samplers at units 0 and 1. It returns false with s.error set if either shader or the
// link fails; a shader already made is deleted first.
bool makeProgram(Shading shading) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexSource, nullptr, kShadingNames[shading]);
    if (vertex == 0) return false;
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentHead, kFragmentBodies[shading], kShadingNames[shading]);
    if (fragment == 0) {
        gl.glDeleteShader(vertex);
        return false;
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    // Locations must be bound before linking; then every program shares the attribute layout that
    // the stream vertex arrays set up.
    bindAttributeLocations(program);
    gl.glLinkProgram(program);
    // After linking, deleting the shaders only flags them; they are freed along with the program.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = "";
        gl.glGetProgramInfoLog(program, sizeof log, nullptr, log);
        gl.glDeleteProgram(program);
        return fail(std::string("OpenGL ES 3: the ") + kShadingNames[shading] + " program does not link: " + log);
    }
    Program& p = s.programs[shading];
    p.name = program;
    p.modelViewProjection = gl.glGetUniformLocation(program, kModelViewProjectionUniform);
    p.pixelShift = gl.glGetUniformLocation(program, kPixelShiftUniform);
    // ES 3.0 sets uniforms only on the bound program, so it is bound briefly; the sampler units
    // never change after this.
    gl.glUseProgram(program);
    gl.glUniform1i(gl.glGetUniformLocation(program, "gx_Texture0"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "gx_Texture1"), 1);
    // Nothing is bound afterwards, which matches s.usedProgram still being 0 from the reset, so
    // use stays in step with GL.
    gl.glUseProgram(0);
    return true;
}

// Creates kStreams vertex arrays, each with its own vertex and index buffer allocated empty at
// full batch size, and records the Vertex attribute layout in each one.
void makeStreams() {
    gl.glGenVertexArrays(kStreams, s.vertexArrays);
    gl.glGenBuffers(kStreams, s.vertexBuffers);
    gl.glGenBuffers(kStreams, s.indexBuffers);
    for (int i = 0; i < kStreams; ++i) {
        gl.glBindVertexArray(s.vertexArrays[i]);
        gl.glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffers[i]);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kBatchVertices * sizeof(Vertex)), nullptr,
                        GL_STREAM_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffers[i]);
        // Room for three indices per vertex: 49152 32-bit indices, or 196608 bytes per stream.
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(3 * kBatchVertices * sizeof(uint32_t)),
                        nullptr, GL_STREAM_DRAW);
        const GLsizei stride = sizeof(Vertex);
        // Location, component count and byte offset of each Vertex field, at the same locations
        // that bindAttributeLocations gives every program.
        const struct {
            GLuint location;
            GLint size;
            size_t offset;
        } attributes[] = {{kPositionAttribute, 3, offsetof(Vertex, x)},
                          {kColourAttribute, 4, offsetof(Vertex, r)},
                          {kTexCoord0Attribute, 2, offsetof(Vertex, s0)},
                          {kTexCoord1Attribute, 2, offsetof(Vertex, s1)}};
        for (const auto& a : attributes) {
            gl.glEnableVertexAttribArray(a.location);
            // With an array buffer bound, the last argument is a byte offset into that buffer, not
            // a pointer.
            gl.glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<const void*>(a.offset));
        }
    }
    // Each vertex array keeps its element-buffer binding; only the array-buffer binding is global,
    // so it is reset here.
    gl.glBindVertexArray(0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// >>programs of the render chain
// ---------------------------------------------------------------------------

void bindAttributeLocations(unsigned int program) {
    // Any program drawn from the streams needs these locations fixed before it links, so that its
    // inputs match the layout in makeStreams.
    gl.glBindAttribLocation(program, kPositionAttribute, "gx_Vertex");
    gl.glBindAttribLocation(program, kColourAttribute, "gx_Color");
    gl.glBindAttribLocation(program, kTexCoord0Attribute, "gx_MultiTexCoord0");
    gl.glBindAttribLocation(program, kTexCoord1Attribute, "gx_MultiTexCoord1");
}

// Makes a render-chain program draw the following batches, or with 0 returns to the built-in
// programs. Queued vertices are drawn first under the old program. Uniform locations come from the
// cache and are looked up and stored on a program's first use.
void useProgram(unsigned int program) {
    if (!s.ready || program == s.foreignProgram) return;
    beforeChange();
    s.foreignProgram = program;
    s.foreignMatrix = -1;
    s.foreignShift = -1;
    if (program != 0) {
        int i = 0;
        while (i < s.foreignCount && s.foreign[i].name != program) ++i;
        // Not found and the table has room, so the program is cached. With all 64 entries taken, i
        // equals foreignCount and the lookups below run on every call instead.
        if (i == s.foreignCount && i < kForeignPrograms) {
            s.foreign[i] = Foreign{program, gl.glGetUniformLocation(program, kModelViewProjectionUniform),
                                   gl.glGetUniformLocation(program, kPixelShiftUniform)};
            ++s.foreignCount;
        }
        s.foreignMatrix = i < s.foreignCount ? s.foreign[i].modelViewProjection
                                             : gl.glGetUniformLocation(program, kModelViewProjectionUniform);
        s.foreignShift = i < s.foreignCount ? s.foreign[i].pixelShift
                                            : gl.glGetUniformLocation(program, kPixelShiftUniform);
    }
    // Bound now, so that the caller's uniforms land on it.
    use(program != 0 ? program : s.programs[kColour].name);
}

// Draws whatever the batcher holds without changing any state.
void drawQueued() {
    if (s.ready) beforeChange();
}

// An unchanged shift does nothing; otherwise queued vertices are drawn with the old shift, and
// drawBatch applies the new one to every later batch.
void shiftPixels(float dx, float dy) {
    if (s.shift[0] == dx && s.shift[1] == dy) return;
    beforeChange();
    s.shift[0] = dx;
    s.shift[1] = dy;
}

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

bool init() {
    // Starts from defaults and an empty entry-point table, so a second init inherits nothing.
    s = State{};
    gl = EntryPoints{};
    std::string missing;
// Fetches each entry point by name and appends the name of any missing one, comma separated, so a
// single message lists them all.
#define GX_ES3_FETCH(type, name)                                                  \
    gl.name = reinterpret_cast<type>(platformGetProcAddress(#name));              \
    if (gl.name == nullptr) missing += missing.empty() ? #name : ", " #name;
    GX_ES3_ENTRY_POINTS(GX_ES3_FETCH)
#undef GX_ES3_FETCH
    if (!missing.empty()) return fail("OpenGL ES 3: the driver lacks " + missing);
    // ES contexts report "OpenGL ES" followed by the version; a missing or unparsable string, or a
    // major version below 3, is refused and quoted in the message.
    const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    int major = 0;
    if (version == nullptr || std::sscanf(version, "OpenGL ES %d", &major) != 1 || major < 3)
        return fail(std::string("OpenGL ES 3: the context is not OpenGL ES 3.0 or later (it says \"") +
                    (version ? version : "nothing") + "\")");
    // All three programs must build; if one fails, shutdown deletes those already made and keeps
    // s.error.
    for (int shading = 0; shading < kShadings; ++shading)
        if (!makeProgram(static_cast<Shading>(shading))) {
            shutdown();
            return false;
        }
    makeStreams();
    // From here on, the batcher calls drawBatch whenever it flushes.
    s.batcher.init(kBatchVertices, drawBatch, nullptr);
    s.matrices.reset();
    GLint viewport[4] = {0, 0, 1, 1};
    // The viewport is read back from GL, so the pixel shift and line setup use the real size
    // before any call to viewport.
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    std::memcpy(s.viewport, viewport, sizeof viewport);
    s.ready = true;
    return true;
}

// Frees the streams and programs and resets the state, keeping only the error message. A null
// glDeleteProgram means the entry points were never fetched, so there is nothing to free.
void shutdown() {
    if (gl.glDeleteProgram == nullptr) return;
    s.batcher.release();
    // Stream names are nonzero only after makeStreams, which init reaches only once every program
    // is made.
    if (s.vertexArrays[0] != 0) {
        gl.glDeleteVertexArrays(kStreams, s.vertexArrays);
        gl.glDeleteBuffers(kStreams, s.vertexBuffers);
        gl.glDeleteBuffers(kStreams, s.indexBuffers);
    }
    gl.glUseProgram(0);
    for (Program& p : s.programs)
        if (p.name != 0) gl.glDeleteProgram(p.name);
    const std::string error = s.error;
    s = State{};
    s.error = error;
}

// The pointer stays valid until s.error next changes.
const char* lastError() { return s.error.c_str(); }

// ---------------------------------------------------------------------------
// >>matrices
// ---------------------------------------------------------------------------

void matrixMode(GxEnum mode) { s.matrices.mode(mode); }
// Matrix changes flush first, because queued vertices are transformed only when drawBatch draws
// them.
void loadIdentity() {
    beforeChange();
    s.matrices.loadIdentity();
}
// A push leaves the current matrix as it is, so nothing queued needs drawing.
void pushMatrix() { s.matrices.push(); }
void popMatrix() {
    beforeChange();
    s.matrices.pop();
}
void translatef(float x, float y, float z) {
    beforeChange();
    s.matrices.translate(x, y, z);
}
void rotatef(float degrees, float x, float y, float z) {
    beforeChange();
    s.matrices.rotate(degrees, x, y, z);
}
void scalef(float x, float y, float z) {
    beforeChange();
    s.matrices.scale(x, y, z);
}
void ortho(double left, double right, double bottom, double top, double zNear, double zFar) {
    beforeChange();
    s.matrices.ortho(left, right, bottom, top, zNear, zFar);
}
void perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    beforeChange();
    s.matrices.perspective(fovyDegrees, aspect, zNear, zFar);
}
void lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
            double upY, double upZ) {
    beforeChange();
    s.matrices.lookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

// ---------------------------------------------------------------------------
// >>immediate drawing
// ---------------------------------------------------------------------------

void begin(GxEnum mode) { s.batcher.begin(mode, lineSetup()); }
void end() {
    s.batcher.end();
    // A program of the render chain may change its uniforms before the next
    // draw, which GL 1.x would apply to that draw only: draw now.
    if (s.foreignProgram != 0) beforeChange();
}
// Each vertex takes the current colour and coordinates at the moment it is given, as in GL 1.x.
void vertex3f(float x, float y, float z) { s.batcher.vertex(currentVertex(x, y, z)); }
void vertex2f(float x, float y) { vertex3f(x, y, 0.0f); }
void vertex2i(int x, int y) { vertex3f(static_cast<float>(x), static_cast<float>(y), 0.0f); }
void texCoord2f(float s_, float t) {
    s.coord[0][0] = s_;
    s.coord[0][1] = t;
}
void texCoord2i(int s_, int t) { texCoord2f(static_cast<float>(s_), static_cast<float>(t)); }
// Units other than the first two are ignored.
void multiTexCoord2f(GxEnum unit, float s_, float t) {
    if (unit != GX_TEXTURE0 && unit != GX_TEXTURE1) return;
    const int u = unit == GX_TEXTURE1 ? 1 : 0;
    s.coord[u][0] = s_;
    s.coord[u][1] = t;
}
// No flush is needed, since each queued vertex already holds its own copy of the colour.
void color4f(float r, float g, float b, float a) {
    s.colour[0] = r;
    s.colour[1] = g;
    s.colour[2] = b;
    s.colour[3] = a;
}
void color3f(float r, float g, float b) { color4f(r, g, b, 1.0f); }
// Alpha is 1, as with glColor3fv.
void color3fv(const float* rgb) { color4f(rgb[0], rgb[1], rgb[2], 1.0f); }
void color4fv(const float* rgba) { color4f(rgba[0], rgba[1], rgba[2], rgba[3]); }

// ---------------------------------------------------------------------------
// >>arrays
// ---------------------------------------------------------------------------

void arraysOn() {
    // Leaves no colour array set until colorArray is called again.
    s.arraysOn = true;
    s.rgba = nullptr;
}
// Both pointers are forgotten, so the arrays must be given again after the next arraysOn.
void arraysOff() {
    s.arraysOn = false;
    s.xyz = nullptr;
    s.rgba = nullptr;
}

// Static buffers are not made here (gxMakeStaticBuffer returns 0, so the
// arrays stay in client memory and are copied like any other); a buffer name
// can therefore never reach here, and a position pointer is all there is.
void vertexArray(const float* xyz, unsigned int buffer) { s.xyz = buffer == 0 ? xyz : nullptr; }
// Not checked here; drawArrays and drawTriangles require only xyz.
void colorArray(const float* rgba) { s.rgba = rgba; }

namespace {

// A snapshot of the array pointers with the current colour and coordinates, from which ArraySource
// builds vertices.
ArraySource arraySource() {
    ArraySource source;
    source.xyz = s.xyz;
    source.rgba = s.rgba;
    std::memcpy(source.colour, s.colour, sizeof s.colour);
    source.s0 = s.coord[0][0];
    source.t0 = s.coord[0][1];
    source.s1 = s.coord[1][0];
    source.t1 = s.coord[1][1];
    return source;
}

}  // namespace

// Sends vertices first to first+count-1 through the batcher as one immediate-mode primitive; for
// example, first 4 and count 6 sends vertices 4 to 9. Nothing is drawn when arrays are off, no
// positions are set, or the range is negative or empty.
void drawArrays(GxEnum mode, int first, int count) {
    if (!s.arraysOn || s.xyz == nullptr || first < 0 || count <= 0) return;
    const ArraySource source = arraySource();
    s.batcher.begin(mode, lineSetup());
    for (int i = 0; i < count; ++i) s.batcher.vertex(source.at(static_cast<uint32_t>(first + i)));
    s.batcher.end();
}

// Indexed triangles from client memory only; a nonzero index buffer is refused. The batcher gets
// lastVertex + 1 as the vertex count, so lastVertex 99 covers vertices 0 to 99.
void drawTriangles(int lastVertex, int indexCount, const uint32_t* indices, unsigned int indexBuffer) {
    if (!s.arraysOn || s.xyz == nullptr || indexBuffer != 0 || indices == nullptr || lastVertex < 0 ||
        indexCount <= 0)
        return;
    s.batcher.triangles(arraySource(), static_cast<uint32_t>(lastVertex) + 1, indices,
                        static_cast<uint32_t>(indexCount));
}

// Returning 0 keeps callers on the client-memory path described above vertexArray.
unsigned int makeStaticBuffer(GxBufferKind, const void*, size_t) { return 0; }
void deleteStaticBuffer(unsigned int) {}

// ---------------------------------------------------------------------------
// >>state
// ---------------------------------------------------------------------------

namespace {

// A GL capability: drawn-with state, so what is queued goes first.
void capability(bool& current, bool on, GLenum cap) {
    if (current == on) return;
    beforeChange();
    current = on;
    // The flag is recorded even before init, but GL is called only once ready is set.
    if (s.ready) (on ? gl.glEnable : gl.glDisable)(cap);
}

void setCapability(GxEnum cap, bool on) {
    switch (cap) {
        case GX_TEXTURE_2D:
            // No GL call here: texturing is a choice of program in drawBatch, made per unit.
            if (s.texturing[s.activeUnit] != on) {
                beforeChange();
                s.texturing[s.activeUnit] = on;
            }
            break;
        case GX_BLEND: capability(s.blend, on, GL_BLEND); break;
        case GX_DEPTH_TEST: capability(s.depthTest, on, GL_DEPTH_TEST); break;
        case GX_CULL_FACE: capability(s.cullFace, on, GL_CULL_FACE); break;
        // Lines become geometry as their vertices arrive, so what is queued
        // already has its smoothing and width.
        case GX_LINE_SMOOTH: s.lineSmooth = on; break;
        // Any other capability is ignored.
        default: break;
    }
}

}  // namespace

void enable(GxEnum cap) { setCapability(cap, true); }
void disable(GxEnum cap) { setCapability(cap, false); }

void blendFunc(GxEnum source, GxEnum destination) {
    // The GxEnum values go to glBlendFunc unchanged.
    if (!s.ready || (source == s.blendSource && destination == s.blendDestination)) return;
    beforeChange();
    s.blendSource = source;
    s.blendDestination = destination;
    gl.glBlendFunc(source, destination);
}

void depthMask(bool write) {
    if (!s.ready || s.depthWrite == write) return;
    beforeChange();
    s.depthWrite = write;
    gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
}

// No flush: the width is read only when the next primitive begins.
void lineWidth(float width) {
    // GL refuses widths of 0 and below and keeps the one it had.
    if (width > 0.0f) s.lineWidth = width;
}

// No GL hint is sent; line smoothing here is only the flag passed on through lineSetup.
void nicestLineSmoothing() {}

void viewport(int x, int y, int width, int height) {
    // Negative sizes are rejected; zero is accepted, and drawBatch then divides by 1 instead.
    if (!s.ready || width < 0 || height < 0) return;
    beforeChange();
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = width;
    s.viewport[3] = height;
    gl.glViewport(x, y, width, height);
}

void clearColor(float r, float g, float b, float a) {
    if (s.ready) gl.glClearColor(r, g, b, a);
}

void clear(GxBits mask) {
    if (!s.ready) return;
    beforeChange();
    // Only the colour and depth bits pass; any other bit in the mask is dropped.
    gl.glClear(mask & (GX_COLOR_BUFFER_BIT | GX_DEPTH_BUFFER_BIT));
}

void flush() {
    if (!s.ready) return;
    beforeChange();
    gl.glFlush();
}

void finish() {
    if (!s.ready) return;
    beforeChange();
    gl.glFinish();
}

// Full-size viewport, depth test with LEQUAL and a clear depth of 1, and texturing on for the
// active unit.
void startState(int width, int height) {
    viewport(0, 0, width, height);
    enable(GX_DEPTH_TEST);
    if (!s.ready) return;
    gl.glDepthFunc(GL_LEQUAL);
    gl.glClearDepthf(1.0f);
    enable(GX_TEXTURE_2D);
}

// ---------------------------------------------------------------------------
// >>textures
// ---------------------------------------------------------------------------

void bindTexture(unsigned int texture) {
    // Recorded per unit, so drawBatch can tell whether that unit textures; rebinding the same name
    // costs nothing.
    if (!s.ready || s.bound[s.activeUnit] == texture) return;
    beforeChange();
    s.bound[s.activeUnit] = texture;
    gl.glBindTexture(GL_TEXTURE_2D, texture);
}

void activeTexture(GxEnum unit) {
    if (!s.ready || (unit != GX_TEXTURE0 && unit != GX_TEXTURE1)) return;
    // Switching units changes no drawn state, so queued vertices stay queued.
    s.activeUnit = unit == GX_TEXTURE1 ? 1 : 0;
    gl.glActiveTexture(unit);
}

// Makes an RGBA8 texture, converting other layouts first, binds it on the active unit with linear
// filtering and the chosen wrap, and returns its name. It returns 0 before init or for a size that
// is not positive. A null pixels pointer allocates the texture without data.
unsigned int makeTexture(int width, int height, GxPixels format, const void* pixels, GxWrap wrap) {
    if (!s.ready || width <= 0 || height <= 0) return 0;
    beforeChange();
    // Computed in size_t, so the pixel count of large textures does not overflow int.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Every texture is RGBA8; other layouts are rewritten into this buffer,
    // made for the upload (textures are made at start-up only).
    std::vector<uint8_t> rgba;
    const void* upload = pixels;
    if (pixels != nullptr && format != GxPixels::rgba8) {
        rgba.resize(count * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                uint8_t* out = &rgba[i * 4];
                if (format == GxPixels::rgb8) {
                    // RGB rows are padded to 4 bytes: a width of 5 gives 15 bytes, rounded up to
                    // 16.
                    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
                    const uint8_t* in = static_cast<const uint8_t*>(pixels) + y * row + x * 3;
                    out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
                } else if (format == GxPixels::bgraWords) {
                    // Blue is in the low byte, then green, red and alpha: 0x80FF4020 gives red
                    // 0xFF, green 0x40, blue 0x20 and alpha 0x80.
                    const uint32_t word = static_cast<const uint32_t*>(pixels)[i];
                    out[0] = static_cast<uint8_t>(word >> 16);
                    out[1] = static_cast<uint8_t>(word >> 8);
                    out[2] = static_cast<uint8_t>(word);
                    out[3] = static_cast<uint8_t>(word >> 24);
                } else {
                    // The remaining format: three floats per pixel, each clamped to [0, 1] and
                    // rounded, so 0.5 becomes 128 and 1.2 becomes 255.
                    const float* in = static_cast<const float*>(pixels) + i * 3;
                    for (int c = 0; c < 3; ++c) {
                        const float v = in[c] > 0.0f ? (in[c] < 1.0f ? in[c] : 1.0f) : 0.0f;
                        out[c] = static_cast<uint8_t>(v * 255.0f + 0.5f);
                    }
                    out[3] = 255;
                }
            }
        }
        upload = rgba.data();
    }
    const GLint wrapMode = wrap == GxWrap::clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    GLuint id = 0;
    gl.glGenTextures(1, &id);
    gl.glBindTexture(GL_TEXTURE_2D, id);
    // The new texture replaces the active unit's binding; the flush above already drew the batches
    // made with the old one.
    s.bound[s.activeUnit] = id;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    // RGBA8 rows are always a multiple of 4 bytes, so an alignment of 4 reads them as packed.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, upload);
    return id;
}

// Clears the name from any unit that has it bound, so drawBatch treats those units as untextured.
void deleteTexture(unsigned int texture) {
    if (!s.ready || texture == 0) return;
    beforeChange();
    for (GLuint& b : s.bound)
        if (b == texture) b = 0;
    gl.glDeleteTextures(1, &texture);
}

// 0 before init, as in the Windows build.
int maxTextureSize() {
    if (!s.ready) return 0;
    GLint size = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

}  // namespace gx_es3

#else  // _WIN32
namespace gx_es3 {

// Windows build: init always fails, lastError says why, and every other call does nothing or
// returns 0.
bool init() { return false; }
void shutdown() {}
const char* lastError() { return "the OpenGL ES 3 back end is not part of the Windows program"; }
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
void bindAttributeLocations(unsigned int) {}
void useProgram(unsigned int) {}
void drawQueued() {}
void shiftPixels(float, float) {}

}  // namespace gx_es3

#endif  // _WIN32
