/*
 * Gives tests known input and readable results. The probes take their colour from the draw state
 * passed in, and pixelAt turns a rendered image back into Rgb values that the stream operator can
 * print. The helpers share no state, so they need no order among themselves.
 */
#include "probe.h"

#include <GL/gl.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

void SquareProbe::draw(luDrawState* state) {
    glColor4fv(state->color);
    glBegin(GL_QUADS);
    glVertex3f(-half, -half, 0);
    glVertex3f(half, -half, 0);
    glVertex3f(half, half, 0);
    glVertex3f(-half, half, 0);
    glEnd();
}

void ColorRecorder::render(luDrawState* state) {
    for (int i = 0; i < 4; ++i) seen[i] = state->color[i];
}

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb pixelAt(gdImagePtr image, int x, int y) {
    int p = gdImageGetPixel(image, x, y);
    // A true-colour pixel holds its channels itself; a palette pixel is an index into the image's
    // colour table.
    if (gdImageTrueColor(image)) return {gdTrueColorGetRed(p), gdTrueColorGetGreen(p), gdTrueColorGetBlue(p)};
    return {gdImageRed(image, p), gdImageGreen(image, p), gdImageBlue(image, p)};
}

ScratchDir::ScratchDir() {
    // Must be a writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/luplot-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made ? made : "/tmp";
}

ScratchDir::~ScratchDir() {
    // The shared fallback /tmp must survive, so only a directory made here is deleted.
    if (path != "/tmp") std::system(("rm -rf '" + path + "'").c_str());
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

bool runWithStack(size_t bytes, const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    // Without captures the lambda converts to the plain function pointer pthread_create takes;
    // body travels as the void pointer.
    auto run = [](void* given) -> void* {
        (*static_cast<const std::function<void()>*>(given))();
        return nullptr;
    };
    bool started = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)) == 0;
    // The thread uses the caller's body by address, so it has to end before this returns.
    if (started) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}
