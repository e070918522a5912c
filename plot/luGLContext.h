// Off-screen OpenGL context: an EGL context on Mesa's surfaceless platform
// drawing into a framebuffer object, so no display or GPU is needed.
#pragma once

#include <cstdint>

class luGLContext {
public:
    // Failure texts of the set-up steps; create() reports which one failed.
    enum Step { Ok, NoDisplay, NoFramebuffer, NoConfig, NoApi, NoContext, NoCurrent, TooLarge };

    // Most pixels of one picture: 2^26 (8192 x 8192). The frame, its depth
    // buffer and the image it is read into take about 10 bytes a pixel.
    static constexpr uint64_t largestPixels = uint64_t(1) << 26;

    luGLContext() = default;
    luGLContext(const luGLContext&) = delete;
    luGLContext& operator=(const luGLContext&) = delete;
    ~luGLContext() { destroy(); }

    Step create(uint32_t width, uint32_t height, uint32_t depthBits);
    bool makeCurrent() const;
    // Reads the framebuffer as little-endian 0xAARRGGBB words straight into
    // the given rows, rows[0] the top one; each row holds width() words.
    bool readRows(void* const* rows) const;
    void destroy();
    bool valid() const { return context != nullptr; }
    uint32_t width() const { return pixelsWide; }
    uint32_t height() const { return pixelsHigh; }
    // Longest side the GL implementation draws (its renderbuffer and
    // viewport limits), known once create() has made the context current.
    uint32_t largestSide() const { return sideLimit; }

    // The GL context current on this thread (opaque), or null.
    static void* currentHandle();
    // Deletes a texture name of the given context, making that context
    // current for the call when it still exists; the current one is kept.
    static void deleteTexture(void* owner, uint32_t name);

private:
    void* display = nullptr;
    void* context = nullptr;
    uint32_t framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
    uint32_t pixelsWide = 0, pixelsHigh = 0;
    uint32_t sideLimit = 0;
};
