// Group node: draws its children in the order they were added.
#pragma once

#include <cstddef>
#include <vector>

#include "luTransform.h"

class luNode : public luTransform {
public:
    luNode() { tag = TagNode; }
    ~luNode() override;
    void draw(luDrawState* state) override;

    static void add(luNode* node, luObject* object);
    static void remove(luNode* node, luObject* object);
    static void clear(luNode* node);
    static luObject* child(luNode* node, size_t position);
    // Clears the parent pointer of every child whose parent is `holder`.
    // A script may keep a child alive after its container is gone; the
    // parent walks must then stop there, not follow a dead pointer. Every
    // object that parents the children of a node it owns calls this when
    // it dies.
    static void detach(luNode* node, const luObject* holder);

    std::vector<luRCP<luObject>> children;
    float color[4] = {0, 0, 0, -1}; // alpha -1: no colour of its own
};
