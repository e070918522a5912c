#include "luRender.h"

#include <GL/gl.h>
#include <gd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kvscriptfile.h"
#include "luImageIO.h"
#include "luSharedBytes.h"

namespace {
void reportOnStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }
} // namespace

void (*luReportUnraised)(const char* text) = reportOnStandardError;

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

namespace {
// The system's words for a failed write, or a plain text when it left none.
std::string writeFailure(int error) { return error ? std::strerror(error) : "write error"; }

// Writes a block libgd encoded (null when it could not) to file and flushes
// it, so that a full disk or a file-size limit shows at once; frees the
// block. On failure, error holds the system's reason (0 when it left none).
bool writeEncodedBlock(void* bytes, int size, FILE* file, int& error) {
    bool written =
        bytes && size > 0 && std::fwrite(bytes, 1, size_t(size), file) == size_t(size) && std::fflush(file) == 0;
    error = bytes ? errno : ENOMEM;
    gdFree(bytes);
    return written;
}
} // namespace

std::string luRender::endAnimation() {
    if (!animation) return "";
    // Always end with the trailer, so what was written is a valid GIF.
    int size = 0;
    void* trailer = gdImageGifAnimEndPtr(&size);
    int error = 0;
    bool written = writeEncodedBlock(trailer, size, animation, error);
    // The close reports what the system could only tell then (a file
    // system that writes on close); the standard output is only flushed.
    if (!kvfile::closeOutput(animation) && written) {
        written = false;
        error = errno;
    }
    animation = nullptr;
    return written ? "" : writeFailure(error);
}

void luRender::closeAnimation() {
    const std::string name = animationName;
    const std::string failure = endAnimation();
    animationName.clear();
    if (!failure.empty()) luRaiseError("Failed to write ", name.c_str(), (": " + failure).c_str());
}

void luRender::writeAnimation(void* bytes, int size) {
    int error = 0;
    if (writeEncodedBlock(bytes, size, animation, error)) return;
    // The file is cut short: it is closed as it stands, and a later "add"
    // finds no animation in progress.
    kvfile::closeOutput(animation);
    animation = nullptr;
    const std::string name = animationName;
    animationName.clear();
    luRaiseError("Failed to write ", name.c_str(), (": " + writeFailure(error)).c_str());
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
    // The format is read from the last four characters: a shorter name
    // names none, and nothing is drawn or written.
    if (n < 4) luRaiseError("Failed to save image", ": the name is too short to end in .gif, .png, .jpg or .tif");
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
        // The renderer's in-memory image is the one the last call made: a
        // file leaves none, so tofile returns no earlier buffer for it.
        freeEncoded();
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
        // Bytes that did not reach the standard output (a full device) are
        // a picture lost, reported as a file's would be.
        bool written = std::fflush(stdout) == 0 &&
                       std::fwrite(encoded, 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
        if (!written) {
            const std::string why = ": " + writeFailure(errno);
            std::clearerr(stdout);
            luRaiseError("Failed to save image", why.c_str());
        }
    }
    return encodedLength;
}

void luRender::gifAnimation(const char* name, int32_t delay) {
    if (!std::strcmp(name, "add")) {
        if (!animation) luRaiseError("GIF animation not initialized yet");
        grabImage(true);
        int size = 0;
        void* frame = gdImageGifAnimAddPtr(image, &size, 1, 0, 0, delay, gdDisposalNone, nullptr);
        writeAnimation(frame, size);
        return;
    }
    if (!std::strcmp(name, "end")) {
        closeAnimation();
        return;
    }
    closeAnimation();
    kvfile::Output opened(name, KV_OPEN_WRITE);
    const std::string why = opened.whySuffix();
    animation = opened.release();
    if (!animation) luRaiseError("Failed to open file for writing", why.c_str());
    animationName = name;
    grabImage(true);
    int size = 0;
    void* start = gdImageGifAnimBeginPtr(image, &size, 0, 0);
    writeAnimation(start, size);
}

void luRender::teardown() {
    // Nobody is left to raise to (the renderer dies with the animation
    // unfinished): the loss is reported instead (luReportUnraised).
    const std::string failure = endAnimation();
    if (!failure.empty()) luReportUnraised(("Failed to write " + animationName + ": " + failure).c_str());
    animationName.clear();
    freeEncoded();
    if (image) gdImageDestroy(image);
    image = nullptr;
    // The GL context itself outlives teardown until the renderer dies or is
    // set up again, so the scene's GL objects die before their context.
}
