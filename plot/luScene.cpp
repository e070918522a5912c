/*
 * Sets up the OpenGL projection and camera for a tree of nodes and starts its rendering. The
 * viewport and projection setters keep a box of view limits in the draw state; draw turns that box
 * and the eye, centre and up vectors into matrices, then renders the root. Drawing needs a current
 * GL context, which the renderer's grabImage sets first. The remaining functions climb parent
 * links to find the renderer's font or the scene's size.
 */
#include "luScene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "luRender.h"

luScene::luScene() {
    tag = TagScene;
    setViewport(0, 0, 512, 512, 1);
}

luScene::~luScene() {
    // The renderer's destructor has already reset root if its context was valid; otherwise the
    // tree is still attached here.
    if (root) luNode::detach(root.get(), this);
}

luNode* luScene::add(luScene* scene, luObject* object) {
    if (!scene->root) {
        scene->root = new luNode();
        scene->root->parent = scene;
    }
    luNode::add(scene->root.get(), object);
    // Set after luNode::add so that the scene ends up as the parent, whatever that call stored:
    // luFindSceneSize then meets it on its first step.
    object->parent = scene;
    return scene->root.get();
}

// The box spans one unit per pixel around the origin: orthographic 600 x 400 gives -300..300,
// -200..200 and depth -300..300. In perspective, depth factor 1 gives 1..1001, which keeps the
// near plane positive.
void luScene::setViewport(int32_t x, int32_t y, uint64_t w, uint64_t h, float depthFactor) {
    viewportX = x;
    viewportY = y;
    width = w > 32 ? w : 32;
    height = h > 32 ? h : 32;
    float* box = state.box;
    box[0] = -float(width) / 2;
    box[1] = float(width) / 2;
    box[2] = -float(height) / 2;
    box[3] = float(height) / 2;
    if (!perspective) {
        float m = float(std::max(width, height));
        box[4] = -m / 2;
        box[5] = m / 2;
    } else {
        box[4] = 1;
        box[5] = float(width + height) * std::max(depthFactor, 1.0f) + 1;
    }
}

void luScene::setOrthographic() {
    perspective = false;
    // The depth limits depend on the mode, so the box is rebuilt for the same viewport.
    setViewport(viewportX, viewportY, width, height, 1);
}

void luScene::setPerspective(float depthFactor) {
    perspective = true;
    setViewport(viewportX, viewportY, width, height, depthFactor);
}

namespace {
double length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
} // namespace

void luScene::viewUp(double out[3]) const {
    double view[3] = {double(centre[0]) - eye[0], double(centre[1]) - eye[1], double(centre[2]) - eye[2]};
    // The given up first; when it is missing or along the line of sight,
    // which no look-at can use, screen up is +y, or +z looking along y.
    const double candidates[3][3] = {{up[0], up[1], up[2]}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& c : candidates) {
        double side[3] = {c[1] * view[2] - c[2] * view[1], c[2] * view[0] - c[0] * view[2],
                          c[0] * view[1] - c[1] * view[0]};
        // The cross product's length is both lengths times the sine of their angle, so zero and
        // nearly parallel vectors fail. Up (0,0,0) with view (0,-5,0) fails the first two
        // candidates and yields +z.
        if (length(side) > 1e-6 * length(c) * length(view)) {
            std::copy(c, c + 3, out);
            return;
        }
    }
    std::copy(candidates[2], candidates[2] + 3, out);
}

void luScene::draw() {
    if (!root) return;
    const float* box = state.box;
    bool lookAt = eye[0] != centre[0] || eye[1] != centre[1] || eye[2] != centre[2];
    // The box's depth range lies around the centre; seen from an eye at
    // some distance from it, the same range moves that far down the line
    // of sight.
    double eyeDistance = 0;
    if (lookAt) {
        double view[3] = {double(centre[0]) - eye[0], double(centre[1]) - eye[1], double(centre[2]) - eye[2]};
        eyeDistance = length(view);
    }
    double zNear = double(box[4]) + eyeDistance, zFar = double(box[5]) + eyeDistance;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective) {
        double depth = double(box[5]) - double(box[4]);
        // For 600 x 400 and depth 1000 this is 2 * atan(200 / 500), about 43.6 degrees. Without a
        // look-at, the translation below puts the origin 500 units away, where 400 units fill the
        // height.
        double fovy = 2 * std::atan2(double(std::min(width, height)) / 2, depth / 2) * 57.2957795130823;
        gluPerspective(fovy, double(width) / double(height), zNear, zFar);
        glTranslated(0, 0, -depth / 2);
    } else {
        glOrtho(box[0], box[1], box[2], box[3], zNear, zFar);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (lookAt) {
        double upward[3];
        viewUp(upward);
        gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], upward[0], upward[1], upward[2]);
    }
    glViewport(viewportX, viewportY, GLsizei(width), GLsizei(height));
    glColor4fv(state.color);
    glRenderMode(GL_RENDER);
    // Each draw starts from the scene's own state, whatever an earlier
    // draw (or one that a raised error cut short) left in a copy.
    luDrawState drawState = state;
    root->render(&drawState);
}

luFreetype* luFindRendererFont(luObject* object) {
    for (luObject* at = object->parent; at; at = at->parent)
        if (at->tag == TagRender) return &static_cast<luRender*>(at)->font;
    return nullptr;
}

luFreetype* luFontHolderFor(const char* typeName, luObject* container) {
    static const char* const drawText[] = {"axis", "colorbar", "plot", "text"};
    for (const char* type : drawText)
        if (!std::strcmp(typeName, type)) return luFindRendererFont(container);
    return nullptr;
}

// Leaves width and height untouched when it returns false.
bool luFindSceneSize(luObject* object, uint64_t& width, uint64_t& height) {
    for (luObject* at = object->parent; at; at = at->parent) {
        if (at->tag == TagScene) {
            auto* scene = static_cast<luScene*>(at);
            width = scene->width;
            height = scene->height;
            return true;
        }
    }
    return false;
}
