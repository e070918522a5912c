// Base of every drawable: up to five transform operations, applied in the
// order in which the script first set each kind.
#pragma once

#include "luObject.h"

// Deepest nesting of transformable objects that a draw follows.
enum { luMaxDrawDepth = 1000 };

class luTransform : public luObject {
public:
    enum Op : int32_t { OpNone = 0, OpRotateX = 1, OpRotateY = 2, OpRotateZ = 3, OpTranslate = 4, OpScale = 5 };

    void render(luDrawState* state) override;
    virtual void draw(luDrawState* state) { (void)state; }

    void setRotateX(float degrees);
    void setRotateY(float degrees);
    void setRotateZ(float degrees);
    void setTranslate(float x, float y, float z);
    void setScale(float x, float y, float z);
    void clearOps();

    int32_t ops[5] = {0, 0, 0, 0, 0};
    bool transformOn = false;
    float angleX = 0, angleY = 0, angleZ = 0; // degrees
    float translation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};

private:
    void recordOp(Op kind);
};
