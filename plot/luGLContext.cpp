#include "luGLContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace {
EGLDisplay surfacelessDisplay() {
    // One display per process; EGL counts nothing, so it is never terminated.
    static EGLDisplay display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return EGLDisplay(EGL_NO_DISPLAY);
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY) return d;
        EGLint major = 0, minor = 0;
        if (!eglInitialize(d, &major, &minor)) return EGLDisplay(EGL_NO_DISPLAY);
        return d;
    }();
    return display;
}

// The context of a renderer that is gone, kept for the next renderer made
// on this thread: making a context and compiling its shaders costs more
// than drawing a plot. It goes back to GL's initial state first (below),
// so no renderer sees what another drew.
struct SpareContext {
    EGLContext context = EGL_NO_CONTEXT;
    ~SpareContext() {
        if (context != EGL_NO_CONTEXT) eglDestroyContext(surfacelessDisplay(), context);
    }
};
thread_local SpareContext spare;

// A context made current for a renderer keeps GL's initial state on the
// attribute stacks, to be put back when the renderer is done with it.
void keepInitialState() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
}

// Puts the initial state back; false when the stacks are not as the
// renderer found them (a draw cut short), and the context is not kept.
bool restoreInitialState() {
    GLint attributes = 0, client = 0, modelview = 0, projection = 0, texture = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &client);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &texture);
    if (attributes != 1 || client != 1 || modelview != 1 || projection != 1 || texture != 1) return false;
    glPopClientAttrib();
    glPopAttrib();
    for (GLenum stack : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(stack);
        glLoadIdentity();
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}
} // namespace

luGLContext::Step luGLContext::create(uint32_t width, uint32_t height, uint32_t depthBits) {
    destroy();
    EGLDisplay d = surfacelessDisplay();
    if (d == EGL_NO_DISPLAY) return NoDisplay;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                                       EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(d, configAttributes, &config, 1, &found) || found < 1) return NoConfig;
    if (!eglBindAPI(EGL_OPENGL_API)) return NoApi;
    EGLContext c = spare.context;
    spare.context = EGL_NO_CONTEXT;
    if (c == EGL_NO_CONTEXT) c = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
    if (c == EGL_NO_CONTEXT) return NoContext;
    display = d;
    context = c;
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) return NoCurrent;
    keepInitialState();

    GLint renderbufferSide = 0, viewportSides[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSide);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportSides);
    GLint side = std::min({renderbufferSide, viewportSides[0], viewportSides[1]});
    sideLimit = side > 0 ? uint32_t(side) : 0;
    if (width == 0 || height == 0) return NoFramebuffer;
    if (width > sideLimit || height > sideLimit || uint64_t(width) * height > largestPixels) return TooLarge;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    bool withStencil = depthBits > 16;
    glRenderbufferStorage(GL_RENDERBUFFER, withStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                          GLsizei(width), GLsizei(height));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, withStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR)
        return NoFramebuffer;
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    pixelsWide = width;
    pixelsHigh = height;
    return Ok;
}

bool luGLContext::makeCurrent() const {
    if (!context) return false;
    if (eglGetCurrentContext() != static_cast<EGLContext>(context) &&
        !eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context)))
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

bool luGLContext::readRows(void* const* rows) const {
    if (!makeCurrent() || pixelsWide == 0) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL's rows run bottom-up; each lands directly in its image row, with no
    // frame-sized copy in between.
    for (uint32_t row = 0; row < pixelsHigh; ++row)
        glReadPixels(0, GLint(pixelsHigh - 1 - row), GLsizei(pixelsWide), 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     rows[row]);
    return true;
}

void luGLContext::destroy() {
    if (context) {
        EGLDisplay d = static_cast<EGLDisplay>(display);
        EGLContext c = static_cast<EGLContext>(context);
        bool keep = false;
        if (eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
            if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
            if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
            keep = spare.context == EGL_NO_CONTEXT && restoreInitialState();
        }
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (keep) spare.context = c;
        else eglDestroyContext(d, c);
    }
    display = context = nullptr;
    framebuffer = colorBuffer = depthBuffer = 0;
    pixelsWide = pixelsHigh = 0;
}

void* luGLContext::currentHandle() { return eglGetCurrentContext(); }

void luGLContext::deleteTexture(void* owner, uint32_t name) {
    EGLContext current = eglGetCurrentContext();
    GLuint names[1] = {name};
    if (owner == current) {
        glDeleteTextures(1, names);
        return;
    }
    EGLDisplay d = surfacelessDisplay();
    // A context already destroyed took its names with it; EGL refuses it.
    if (d == EGL_NO_DISPLAY || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(owner)))
        return;
    glDeleteTextures(1, names);
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, current);
}
