// The preview window's turning rules, apart from the window system so they
// can be driven without a display.
#include <algorithm>
#include <cstdlib>

#include "luRender.h"
#include "luTransform.h"
#include "luWindow.h"

namespace {
const double degreesPerRadian = 57.29577951;
} // namespace

luWindowState::luWindowState(luRender* renderer, luTransform* object) : renderer(renderer), object(object) {
    if (!object) return;
    startAngleX = currentAngleX = int32_t(object->angleX);
    startAngleZ = currentAngleZ = int32_t(object->angleZ);
}

void luWindowState::turnObject() {
    object->setRotateZ(float(currentAngleZ));
    object->setRotateX(float(currentAngleX));
}

bool luWindowState::arrowKeyUp(int32_t dx, int32_t dz) {
    if (!object) return false;
    currentAngleX += dx;
    currentAngleZ += dz;
    turnObject();
    return true;
}

bool luWindowState::leftButtonDown(int32_t x, int32_t y) {
    if (!object) return false;
    lastMouseX = x;
    lastMouseY = y;
    dragging = 1;
    return false;
}

bool luWindowState::leftButtonUp() {
    if (object) dragging = 0;
    return false;
}

bool luWindowState::mouseMove(int32_t x, int32_t y) {
    if (!object || !dragging) return false;
    // A dead zone of 10 pixels: smaller moves wait until they add up.
    if (std::abs(x - lastMouseX) < 10 && std::abs(y - lastMouseY) < 10) return false;
    // Dragging across half the shorter side turns the object by a radian.
    int32_t radius = int32_t(std::min(renderer->width, renderer->height) / 2);
    currentAngleZ = int32_t((x - lastMouseX) * degreesPerRadian / radius + currentAngleZ);
    currentAngleX = int32_t((y - lastMouseY) * degreesPerRadian / radius + currentAngleX);
    lastMouseX = x;
    lastMouseY = y;
    turnObject();
    return true;
}

bool luWindowState::rightButtonUp() {
    if (!object) return false;
    dragging = 0;
    // Back to the angles the window opened with; the current angles stay,
    // so the next key or drag goes on from where the user had turned it.
    object->setRotateZ(float(startAngleZ));
    object->setRotateX(float(startAngleX));
    return true;
}
