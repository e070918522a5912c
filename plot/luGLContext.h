// Off-screen OpenGL context: an EGL context on Mesa's surfaceless platform
// drawing into a framebuffer object, so no display or GPU is needed.
#pragma once

#include <cstdint>
#include <vector>

class luGLContext {
public:
    // Failure texts of the set-up steps; create() reports which one failed.
    enum Step { Ok, NoDisplay, NoFramebuffer, NoConfig, NoApi, NoContext, NoCurrent };

    luGLContext() = default;
    luGLContext(const luGLContext&) = delete;
    luGLContext& operator=(const luGLContext&) = delete;
    ~luGLContext() { destroy(); }

    Step create(uint32_t width, uint32_t height, uint32_t depthBits);
    bool makeCurrent() const;
    // Reads the framebuffer as 0x00RRGGBB words, rows top first.
    bool readPixels(std::vector<uint32_t>& topDownPixels) const;
    void destroy();
    bool valid() const { return context != nullptr; }
    uint32_t width() const { return pixelsWide; }
    uint32_t height() const { return pixelsHigh; }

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
};
