#include "luNode.h"

#include <GL/gl.h>

#include <algorithm>

void luNode::add(luNode* node, luObject* object) {
    if (object == node) return;
    if (object->tag == TagRender || object->tag == TagScene) return;
    if (object->tag == TagNode) {
        // A node that holds this node directly would make drawing recurse.
        auto* other = static_cast<luNode*>(object);
        for (auto& held : other->children)
            if (held.get() == node) return;
    }
    node->children.emplace_back(object);
    object->parent = node;
}

luNode::~luNode() { detach(this, this); }

void luNode::detach(luNode* node, const luObject* holder) {
    for (auto& held : node->children)
        if (held->parent == holder) held->parent = nullptr;
}

void luNode::remove(luNode* node, luObject* object) {
    auto& list = node->children;
    auto found = std::find_if(list.begin(), list.end(),
                              [object](const luRCP<luObject>& held) { return held.get() == object; });
    if (found == list.end()) return;
    luRCP<luObject> removed = *found; // alive until we are done with it
    list.erase(found);
    bool stillHere = std::any_of(list.begin(), list.end(),
                                 [object](const luRCP<luObject>& held) { return held.get() == object; });
    if (!stillHere && removed->parent == node) removed->parent = nullptr;
}

void luNode::clear(luNode* node) {
    detach(node, node);
    // Move out first, so a destructor running during the release sees an
    // empty node.
    std::vector<luRCP<luObject>> released;
    released.swap(node->children);
}

luObject* luNode::child(luNode* node, size_t position) {
    return position < node->children.size() ? node->children[position].get() : nullptr;
}

void luNode::draw(luDrawState* state) {
    if (!enabled || children.empty()) return;
    float kept[4];
    std::copy(state->color, state->color + 4, kept);
    // Index loop: a child's render must not invalidate our iteration.
    for (size_t i = 0; i < children.size(); ++i) {
        if (color[3] > 0) std::copy(color, color + 4, state->color);
        luRCP<luObject> child = children[i];
        child->render(state);
    }
    std::copy(kept, kept + 4, state->color);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}
