// Test helpers: objects that draw or record something known, pixel reads
// and a scratch directory.
#pragma once

#include <gd.h>

#include <cstddef>
#include <functional>
#include <string>

#include "luTransform.h"

// Draws a filled square of side 2 * half centred on the origin at z = 0 in
// the state's colour.
class SquareProbe : public luTransform {
public:
    explicit SquareProbe(float half) : half(half) { tag = TagPolygon; }
    void draw(luDrawState* state) override;
    float half;
};

// Remembers the colour it was rendered with.
class ColorRecorder : public luObject {
public:
    void render(luDrawState* state) override;
    float seen[4] = {-9, -9, -9, -9};
};

// Counts its deaths in a counter that outlives it.
class DeathCounter : public luObject {
public:
    explicit DeathCounter(int& deaths) : deaths(deaths) {}
    ~DeathCounter() override { ++deaths; }
    int& deaths;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
Rgb pixelAt(gdImagePtr image, int x, int y);

// A fresh directory under the system's temporary folder, removed with its
// files when the object dies.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Runs `body` on a new thread with a stack of `bytes` and waits for it, so
// a test can show that some work needs no more stack than that. False when
// no such thread could be started.
bool runWithStack(size_t bytes, const std::function<void()>& body);

// Standard output of a shell command.
std::string commandOutput(const std::string& command);
