// The renderer: an off-screen GL context, the scene it draws, and the
// image it turns that scene into (files, standard output, memory, GIF
// animation).
#pragma once

#include <cstdio>
#include <string>

#include "luFreetype.h"
#include "luGLContext.h"
#include "luScene.h"

struct gdImageStruct;
class luTransform;

// Where a failure goes that nobody is left to raise to (an animation's
// end written as its renderer dies): the plug-in hands it to the engine,
// which fails the host's exit; without an engine it goes to standard error.
extern void (*luReportUnraised)(const char* text);

class luRender : public luObject {
public:
    luRender();
    ~luRender() override;

    void createContext(int64_t width, int64_t height, int64_t depthBits);
    // Makes this renderer's context current; every draw, grab and texture
    // operation starts with it, so several renderers may interleave.
    bool makeCurrent();
    void grabImage(bool keep);
    int32_t toFile(const char* name);
    void gifAnimation(const char* name, int32_t delay);
    // Shows the scene in a preview window until the user closes it; the
    // arrow keys and the mouse turn `object` (may be null). Raises when no
    // display can be opened.
    void show(luTransform* object);
    void teardown();

    luFreetype font;
    luScene scene;
    float background[4] = {1, 1, 1, 1};
    uint64_t width = 16, height = 16;
    uint64_t depthBits = 16;
    luGLContext gl;
    gdImageStruct* image = nullptr;
    FILE* animation = nullptr;
    std::string animationName; // the animation file's name, for its messages
    void* encoded = nullptr;   // a shared block (luSharedBytes.h), or null
    int32_t encodedLength = 0; // bytes of the encoded buffer, for bounded script views

private:
    // Ends the animation in progress with its trailer and closes its file;
    // raises, naming the file, when what was written did not all reach it.
    void closeAnimation();
    // Writes one encoded piece of the animation (libgd's block, freed here)
    // and flushes it, so that a full disk or a file-size limit fails the
    // call that met it; on failure the file is closed, cut short, and the
    // failure raised naming it.
    void writeAnimation(void* bytes, int size);
    // Closes the animation file without raising; the system's reason when a
    // write or the close failed, else "".
    std::string endAnimation();
    void freeEncoded();
};
