#include "luRender.h"

#include <GL/gl.h>
#include <gd.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kvscriptfile.h"
#include "luImageIO.h"
#include "luSharedBytes.h"

luRender::luRender() {
    tag = TagRender;
    scene.parent = this;
}

luRender::~luRender() {
    teardown();
    // The scene's objects may hold GL names (textures); release them while
    // the context still exists, then drop the context.
    if (gl.valid()) {
        gl.makeCurrent();
        if (scene.root) luNode::detach(scene.root.get(), &scene);
        scene.root.reset();
    }
    gl.destroy();
}

void luRender::createContext(int64_t w, int64_t h, int64_t d) {
    teardown();
    width = uint64_t(w) > 16 ? uint64_t(w) : 16;
    height = uint64_t(h) > 16 ? uint64_t(h) : 16;
    depthBits = uint64_t(d) > 3 ? uint64_t(d) : 3;
    scene.setViewport(0, 0, width, height, 1);
    switch (gl.create(uint32_t(width), uint32_t(height), uint32_t(depthBits))) {
    case luGLContext::Ok: break;
    case luGLContext::NoDisplay: luRaiseError("This system is not supported");
    case luGLContext::NoFramebuffer: luRaiseError("Failed to CreateDIBSection");
    case luGLContext::NoConfig: luRaiseError("Failed to ChoosePixelFormat");
    case luGLContext::NoApi: luRaiseError("Failed to SetPixelFormat");
    case luGLContext::NoContext: luRaiseError("Failed to wglCreateContext");
    case luGLContext::NoCurrent: luRaiseError("Failed to wglMakeCurrent");
    case luGLContext::TooLarge: {
        std::string limits = ": the largest picture is " + std::to_string(gl.largestSide()) +
                             " pixels a side and " + std::to_string(luGLContext::largestPixels) +
                             " pixels in all";
        luRaiseError("Failed to CreateDIBSection", limits.c_str());
    }
    }
}

bool luRender::makeCurrent() { return gl.makeCurrent(); }

void luRender::closeAnimation() {
    if (!animation) return;
    // Always end with the trailer, so what was written is a valid GIF.
    gdImageGifAnimEnd(animation);
    std::fclose(animation);
    animation = nullptr;
}

void luRender::freeEncoded() {
    luSharedBytesRelease(encoded);
    encoded = nullptr;
    encodedLength = 0;
}

void luRender::grabImage(bool keep) {
    // Drawing with no context of ours current would leave a stale or empty
    // picture and report it as written.
    if (!makeCurrent()) luRaiseError("Failed to wglMakeCurrent");
    // The frame's alpha is cleared to 0 and never written: blending reads
    // only the source's alpha, and read back as 0xAARRGGBB words the pixels
    // are then libgd's opaque true colours as they stand.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(background[0], background[1], background[2], 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    scene.draw();
    glFinish();
    if (!keep) {
        closeAnimation();
        freeEncoded();
        if (image) gdImageDestroy(image);
        image = nullptr;
        return;
    }
    if (!image) {
        image = gdImageCreateTrueColor(int(width), int(height));
        if (!image) luRaiseError("Failed to create GD image");
    }
    // The context is as large as the image, so its rows are read whole.
    gl.readRows(reinterpret_cast<void* const*>(image->tpixels));
}

int32_t luRender::toFile(const char* name) {
    size_t n = std::strlen(name);
    if (n < 4) return 0;
    char prefix[7] = "";
    if (n == 10) {
        for (int i = 0; i < 6; ++i) prefix[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
        prefix[6] = '\0';
    }
    char ext[5];
    luUpperExtension(name, ext);
    bool toStdout = !std::strcmp(prefix, "STDOUT");
    // The format is known from the name alone: a name that cannot be
    // written fails before anything is drawn or a file is touched.
    if (!toStdout && std::strcmp(prefix, "STREAM")) {
        if (!luImageWritable(ext)) luRaiseError("Failed to save image");
        grabImage(true);
        std::string why;
        if (!luWriteImage(name, image, why)) luRaiseError("Failed to save image", why.c_str());
        return 0;
    }
    freeEncoded();
    // GIF, PNG and JPEG in memory; TIFF only as a file.
    if (!std::strcmp(ext, ".TIF") || !luImageWritable(ext)) luRaiseError("Unexpected image format");
    grabImage(true);
    // An encoder that made nothing leaves no buffer, and 0 bytes.
    std::vector<unsigned char> bytes;
    luEncodeImage(ext, image, 80, bytes);
    // Kept in a shared block: script values over it hold their own share.
    if (!bytes.empty()) {
        encoded = luSharedBytesCopy(bytes.data(), bytes.size());
        if (!encoded) throw std::bad_alloc();
    }
    encodedLength = int32_t(bytes.size());
    if (toStdout) {
        std::fflush(stdout);
        std::fwrite(encoded, 1, bytes.size(), stdout);
        std::fflush(stdout);
    }
    return encodedLength;
}

void luRender::gifAnimation(const char* name, int32_t delay) {
    if (!std::strcmp(name, "add")) {
        if (!animation) luRaiseError("GIF animation not initialized yet");
        grabImage(true);
        gdImageGifAnimAdd(image, animation, 1, 0, 0, delay, gdDisposalNone, nullptr);
        return;
    }
    if (!std::strcmp(name, "end")) {
        closeAnimation();
        return;
    }
    closeAnimation();
    kvfile::File opened(name, KV_OPEN_WRITE);
    const std::string why = opened.whySuffix();
    animation = opened.release("wb");
    if (!animation) luRaiseError("Failed to open file for writing", why.c_str());
    grabImage(true);
    gdImageGifAnimBegin(image, animation, 0, 0);
}

void luRender::teardown() {
    closeAnimation();
    freeEncoded();
    if (image) gdImageDestroy(image);
    image = nullptr;
    // The GL context itself outlives teardown until the renderer dies or is
    // set up again, so the scene's GL objects die before their context.
}
