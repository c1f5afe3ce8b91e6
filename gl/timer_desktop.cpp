// The desktop back end of gl/timer.h: ARB_timer_query (core since OpenGL 3.3)
// through the entry-point table, each gx call the GL call it stands for.
// Depends on: gl/timer.h, gl/timer_es3.h, gl/desktop_gl.h.
#include "gl/timer.h"

#include "gl/desktop_gl.h"
#include "gl/timer_es3.h"

static_assert(sizeof(GxTimestamp) == sizeof(GLuint), "an array of stamps is an array of query names");

namespace {

inline bool es3() { return !kGxDesktopBuilt || gxSelected() == GxBackEnd::es3; }

// The queries' names, as the driver takes an array of them.
GLuint* names(GxTimestamp* stamps) { return reinterpret_cast<GLuint*>(stamps); }

}  // namespace

bool gxTimestampsAvailable() {
    if (es3()) return gx_es3::timestampsAvailable();
    glxFetchTimerQueries();
    GLint counterBits = 0;
    if (glx.glGenQueries && glx.glGetQueryObjectiv && glx.glGetQueryiv) {
        glx.glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &counterBits);
    }
    return glxAllFetched(glx.glGenQueries, glx.glDeleteQueries, glx.glQueryCounter, glx.glGetQueryObjectui64v) &&
           counterBits != 0;
}

void gxMakeTimestamps(GxTimestamp* stamps, int count) {
    if (es3()) return gx_es3::makeTimestamps(stamps, count);
    glx.glGenQueries(count, names(stamps));
}

void gxDeleteTimestamps(GxTimestamp* stamps, int count) {
    if (es3()) return gx_es3::deleteTimestamps(stamps, count);
    glx.glDeleteQueries(count, names(stamps));
}

void gxStampTime(GxTimestamp stamp) {
    if (es3()) return gx_es3::stampTime(stamp);
    glx.glQueryCounter(stamp.id, GL_TIMESTAMP);
}

bool gxTimestampReady(GxTimestamp stamp) {
    if (es3()) return gx_es3::timestampReady(stamp);
    GLint available = 0;
    glx.glGetQueryObjectiv(stamp.id, GL_QUERY_RESULT_AVAILABLE, &available);
    return available != 0;
}

uint64_t gxTimestampNs(GxTimestamp stamp) {
    if (es3()) return gx_es3::timestampNs(stamp);
    GLuint64 value = 0;
    glx.glGetQueryObjectui64v(stamp.id, GL_QUERY_RESULT, &value);
    return value;
}
