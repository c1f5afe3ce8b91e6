// The OpenGL ES 3 back end's timestamps: ES 3.0 has none of its own, so they
// come from EXT_disjoint_timer_query when the driver lists it (its counter,
// glQueryCounterEXT and the 64-bit result); without it the bench reports no
// per-part figures. A disjoint event (the GPU's clock jumped) is not tracked:
// the stamps of such a frame are off, as the desktop's are after a clock change.
// Depends on: gl/timer_es3.h, gl/draw_es3.h (drawQueued), gl/es3_gl.h, platform/platform.h (the lookup).
#include "gl/timer_es3.h"

#if !defined(_WIN32)

#include <cstring>

#include "gl/draw_es3.h"
#include "gl/es3_gl.h"
#include "platform/platform.h"

namespace gx_es3 {

namespace {

// EXT_disjoint_timer_query's names and numbers, declared here so that no
// extension header is needed.
constexpr GLenum kTimestamp = 0x8E28;          // GL_TIMESTAMP_EXT
constexpr GLenum kQueryCounterBits = 0x8864;   // GL_QUERY_COUNTER_BITS_EXT
using QueryCounter = void(GL_APIENTRYP)(GLuint id, GLenum target);
using GetQueryiv = void(GL_APIENTRYP)(GLenum target, GLenum pname, GLint* params);
using GetQueryObjectUi64v = void(GL_APIENTRYP)(GLuint id, GLenum pname, GLuint64* params);

struct TimerQueries {
    QueryCounter queryCounter = nullptr;
    GetQueryiv getQueryiv = nullptr;
    GetQueryObjectUi64v getQueryObjectUi64v = nullptr;
} s_ext;

bool listed(const char* name) {
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

}  // namespace

bool timestampsAvailable() {
    s_ext = TimerQueries{};
    if (gl.glGetStringi == nullptr || !listed("GL_EXT_disjoint_timer_query")) return false;
    s_ext.queryCounter = reinterpret_cast<QueryCounter>(platformGetProcAddress("glQueryCounterEXT"));
    s_ext.getQueryiv = reinterpret_cast<GetQueryiv>(platformGetProcAddress("glGetQueryivEXT"));
    s_ext.getQueryObjectUi64v =
        reinterpret_cast<GetQueryObjectUi64v>(platformGetProcAddress("glGetQueryObjectui64vEXT"));
    if (!s_ext.queryCounter || !s_ext.getQueryiv || !s_ext.getQueryObjectUi64v) return false;
    GLint counterBits = 0;
    s_ext.getQueryiv(kTimestamp, kQueryCounterBits, &counterBits);
    return counterBits != 0;
}

void makeTimestamps(GxTimestamp* stamps, int count) {
    static_assert(sizeof(GxTimestamp) == sizeof(GLuint), "an array of stamps is an array of query names");
    gl.glGenQueries(count, reinterpret_cast<GLuint*>(stamps));
}

void deleteTimestamps(GxTimestamp* stamps, int count) {
    gl.glDeleteQueries(count, reinterpret_cast<GLuint*>(stamps));
}

// What the layer still holds in its batch is work handed over before the stamp.
void stampTime(GxTimestamp stamp) {
    drawQueued();
    s_ext.queryCounter(stamp.id, kTimestamp);
}

bool timestampReady(GxTimestamp stamp) {
    GLuint available = 0;
    gl.glGetQueryObjectuiv(stamp.id, GL_QUERY_RESULT_AVAILABLE, &available);
    return available != 0;
}

uint64_t timestampNs(GxTimestamp stamp) {
    GLuint64 value = 0;
    s_ext.getQueryObjectUi64v(stamp.id, GL_QUERY_RESULT, &value);
    return value;
}

}  // namespace gx_es3

#else  // _WIN32: the back end never starts there (gl/draw_es3.cpp)
namespace gx_es3 {

bool timestampsAvailable() { return false; }
void makeTimestamps(GxTimestamp*, int) {}
void deleteTimestamps(GxTimestamp*, int) {}
void stampTime(GxTimestamp) {}
bool timestampReady(GxTimestamp) { return true; }
uint64_t timestampNs(GxTimestamp) { return 0; }

}  // namespace gx_es3
#endif
