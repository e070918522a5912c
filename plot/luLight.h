// Render-state objects: a light that lights the objects it holds, a surface
// material, and an RGBA texture padded to power-of-two sides.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "luNode.h"

class luColorBar;

class luLight : public luObject {
public:
    luLight();
    ~luLight() override;
    void render(luDrawState* state) override;
    static luNode* add(luLight* light, luObject* object);
    // The light id used, or GL_LIGHT7 + 1 when all eight are taken.
    GLenum switchOn();
    static void switchOff(GLenum id);

    luNode objects;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float position[4] = {1, 1, 1, 0};
};

// Switches an enabled light on for as long as it lives and off again
// however the draw it guards ends, also when a raised error leaves it, so
// no later picture is lit by it.
class luLightSwitch {
public:
    explicit luLightSwitch(luLight& light) : on(light.enabled) {
        if (on) id = light.switchOn();
    }
    ~luLightSwitch() {
        if (on) luLight::switchOff(id);
    }
    luLightSwitch(const luLightSwitch&) = delete;
    luLightSwitch& operator=(const luLightSwitch&) = delete;

private:
    bool on;
    GLenum id = 0;
};

class luMaterial : public luObject {
public:
    luMaterial() { tag = TagMaterial; }
    void render(luDrawState* state) override;

    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
    float specular[4] = {1, 1, 1, 1};
    float emission[4] = {0, 0, 0, 1};
    // A positive start: with GL's 0, the default white specular would turn
    // every face toward a light white.
    float shininess = 32;
};

class luTexture : public luObject {
public:
    luTexture() { tag = TagTexture; }
    ~luTexture() override;
    void render(luDrawState* state) override;
    // Raises "failed to load image" when the file can not be read (and why,
    // when it exists but does not open: ": Is a directory"); false
    // when the image is larger than 2048 pixels in either direction.
    bool loadImage(const char* path, int keyR, int keyG, int keyB);
    void setData(const double* values, int32_t rows, int32_t columns, const luColorBar& bar);
    void padEdges(int32_t rows, int32_t columns);

    std::vector<unsigned char> pixels; // RGBA, rows from the bottom
    int32_t width = 0, height = 0;
    double sExtent = 0, tExtent = 0;
    GLuint name = 0;          // made at the first render, in the drawing context
    void* nameContext = nullptr; // the GL context that owns the name
};

int32_t luNextPowerOfTwo(int64_t n);
