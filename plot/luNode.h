// Group node: draws its children in the order they were added.
#pragma once

#include <cstddef>
#include <vector>

#include "luTransform.h"

class luNode : public luTransform {
public:
    luNode() { tag = TagNode; }
    void draw(luDrawState* state) override;

    static void add(luNode* node, luObject* object);
    static void remove(luNode* node, luObject* object);
    static void clear(luNode* node);
    static luObject* child(luNode* node, size_t position);

    std::vector<luRCP<luObject>> children;
    float color[4] = {0, 0, 0, -1}; // alpha -1: no colour of its own
};
