// The scene a renderer draws: root node, view volume and camera.
#pragma once

#include "luNode.h"

class luScene : public luObject {
public:
    luScene();
    ~luScene() override;

    static luNode* add(luScene* scene, luObject* object);
    void setViewport(int32_t x, int32_t y, uint64_t w, uint64_t h, float depthFactor);
    void setOrthographic();
    void setPerspective(float depthFactor);
    void draw();
    // The up direction the look-at transform uses (see draw).
    void viewUp(double out[3]) const;

    luRCP<luNode> root;
    luDrawState state;
    bool perspective = false;
    int32_t viewportX = 0, viewportY = 0;
    uint64_t width = 512, height = 512;
    float eye[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};
    float up[3] = {0, 0, 0};
};

// Parent-chain walks, both starting at the object's parent.
class luFreetype;
luFreetype* luFindRendererFont(luObject* object);
// The font holder for an object of the type named made inside `container`:
// luFindRendererFont(container) for the types that draw text, null for the
// others, which so skip the walk (adding at the bottom of a deep chain
// stays as cheap as adding at the top).
luFreetype* luFontHolderFor(const char* typeName, luObject* container);
// False when no scene is on the chain.
bool luFindSceneSize(luObject* object, uint64_t& width, uint64_t& height);
