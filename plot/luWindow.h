// The preview window: the renderer's scene in a plain X11 window of the
// renderer's size, turned by the arrow keys and the mouse until closed.
#pragma once

#include <cstdint>

class luRender;
class luTransform;

// What the window remembers between its events.
struct luWindowState {
    int32_t lastMouseX = 0, lastMouseY = 0;
    int32_t startAngleX = 0, startAngleZ = 0;     // whole degrees when opened
    int32_t currentAngleX = 0, currentAngleZ = 0; // whole degrees
    int32_t dragging = 0;
    luRender* renderer = nullptr;
    luTransform* object = nullptr; // turned by keys and mouse, or null

    luWindowState(luRender* renderer, luTransform* object);

    // Each returns true when the object's angles changed and the window
    // must be painted again.
    bool arrowKeyUp(int32_t dx, int32_t dz); // dx, dz: the key's turn, degrees
    bool leftButtonDown(int32_t x, int32_t y);
    bool leftButtonUp();
    bool mouseMove(int32_t x, int32_t y);
    bool rightButtonUp();

private:
    // Gives the object the current angles (rotate z, then rotate x).
    void turnObject();
};
