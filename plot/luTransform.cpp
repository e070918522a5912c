#include "luTransform.h"

#include <GL/gl.h>

#include <string>

void luTransform::recordOp(Op kind) {
    transformOn = true;
    for (int32_t& entry : ops) {
        if (entry == kind) return;
        if (entry == OpNone) {
            entry = kind;
            return;
        }
    }
}

void luTransform::setRotateX(float degrees) { angleX = degrees; recordOp(OpRotateX); }
void luTransform::setRotateY(float degrees) { angleY = degrees; recordOp(OpRotateY); }
void luTransform::setRotateZ(float degrees) { angleZ = degrees; recordOp(OpRotateZ); }

void luTransform::setTranslate(float x, float y, float z) {
    translation[0] = x;
    translation[1] = y;
    translation[2] = z;
    recordOp(OpTranslate);
}

void luTransform::setScale(float x, float y, float z) {
    scale[0] = x > 0 ? x : 1;
    scale[1] = y > 0 ? y : 1;
    scale[2] = z > 0 ? z : 1;
    recordOp(OpScale);
}

void luTransform::clearOps() {
    for (int32_t& entry : ops) entry = OpNone;
    transformOn = false;
}

namespace {
// Counts the transform levels being drawn on this thread; a scene nested
// deeper than luMaxDrawDepth is refused rather than run out of stack.
thread_local int drawDepth = 0;

struct DepthLevel {
    DepthLevel() {
        if (++drawDepth > luMaxDrawDepth) {
            --drawDepth;
            std::string text = "scene is nested too deeply to draw (more than " +
                               std::to_string(luMaxDrawDepth) + " levels)";
            luRaiseError(text.c_str());
        }
    }
    ~DepthLevel() { --drawDepth; }
};

// Keeps the model-view matrix and the renormalisation switch of the
// enclosing level and puts them back when this level is done, also when a
// raised error leaves it. The matrix is kept here rather than on GL's
// matrix stack, which holds only 32 levels.
struct KeptTransform {
    KeptTransform() {
        glMatrixMode(GL_MODELVIEW);
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
        normalize = glIsEnabled(GL_NORMALIZE);
    }
    ~KeptTransform() {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(matrix);
        if (normalize) glEnable(GL_NORMALIZE);
        else glDisable(GL_NORMALIZE);
    }
    GLfloat matrix[16];
    GLboolean normalize;
};
} // namespace

void luTransform::render(luDrawState* state) {
    if (!enabled) return;
    DepthLevel level;
    if (!transformOn) {
        draw(state);
        return;
    }
    KeptTransform kept;
    // Matrices post-multiply, so issuing the list backwards makes the
    // operation set first act first on the object's coordinates.
    for (int i = 4; i >= 0; --i) {
        switch (ops[i]) {
        case OpRotateX: glRotatef(angleX, 1, 0, 0); break;
        case OpRotateY: glRotatef(angleY, 0, 1, 0); break;
        case OpRotateZ: glRotatef(angleZ, 0, 0, 1); break;
        case OpTranslate: glTranslatef(translation[0], translation[1], translation[2]); break;
        case OpScale:
            glScalef(scale[0], scale[1], scale[2]);
            glEnable(GL_NORMALIZE);
            break;
        default: break;
        }
    }
    draw(state);
}
