// Scene-graph core without drawing: transforms, reference counts, boxes,
// refused adds, the factory and raised texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "luFactory.h"
#include "luLight.h"
#include "luRender.h"
#include "luScene.h"
#include "luWindow.h"
#include "probe.h"

TEST(Transform, OpListRecordsFirstUseOfEachKind) {
    struct Case {
        const char* steps;  // x y z t s, in call order
        int32_t expected[5];
    } cases[] = {
        {"ztz", {3, 4, 0, 0, 0}},
        {"sxyzt", {5, 1, 2, 3, 4}},
        {"ttt", {4, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        luNode node;
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
            case 'x': node.setRotateX(10); break;
            case 'y': node.setRotateY(20); break;
            case 'z': node.setRotateZ(30); break;
            case 't': node.setTranslate(1, 2, 3); break;
            case 's': node.setScale(2, 2, 2); break;
            }
        }
        for (int i = 0; i < 5; ++i) EXPECT_EQ(node.ops[i], c.expected[i]) << c.steps << " entry " << i;
        EXPECT_EQ(node.transformOn, std::strlen(c.steps) > 0) << c.steps;
    }
}

TEST(Transform, ScaleOfZeroOrLessIsStoredAsOne) {
    luNode node;
    node.setScale(2, 0, -1);
    EXPECT_FLOAT_EQ(node.scale[0], 2);
    EXPECT_FLOAT_EQ(node.scale[1], 1);
    EXPECT_FLOAT_EQ(node.scale[2], 1);
}

TEST(Transform, ClearOpsKeepsValues) {
    luNode node;
    node.setRotateZ(45);
    node.setTranslate(1, 2, 3);
    node.clearOps();
    EXPECT_FALSE(node.transformOn);
    for (int32_t op : node.ops) EXPECT_EQ(op, 0);
    EXPECT_FLOAT_EQ(node.angleZ, 45);
    EXPECT_FLOAT_EQ(node.translation[2], 3);
}

TEST(RCP, LastReleaseDeletesExactlyOnce) {
    int deaths = 0;
    auto* object = new DeathCounter(deaths);
    {
        luRCP<luObject> first(object);
        EXPECT_EQ(object->refCount, 1);
        {
            luRCP<luObject> second(first);
            EXPECT_EQ(object->refCount, 2);
            second = object; // assigning the held object never deletes it
            EXPECT_EQ(object->refCount, 2);
            EXPECT_EQ(deaths, 0);
        }
        EXPECT_EQ(object->refCount, 1);
        EXPECT_EQ(deaths, 0);
        first = first.get(); // self-assignment through the raw pointer
        EXPECT_EQ(object->refCount, 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RCP, AssignReleasesOldAndNulls) {
    int deathsA = 0, deathsB = 0;
    luRCP<luObject> holder(new DeathCounter(deathsA));
    holder = new DeathCounter(deathsB);
    EXPECT_EQ(deathsA, 1);
    EXPECT_EQ(deathsB, 0);
    holder.reset();
    EXPECT_EQ(deathsB, 1);
    EXPECT_EQ(holder.get(), nullptr);
}

TEST(Node, AddRemoveClearCountAndOrder) {
    int deaths = 0;
    luRCP<luNode> node(new luNode());
    auto* a = new DeathCounter(deaths);
    auto* b = new DeathCounter(deaths);
    luNode::add(node.get(), a);
    luNode::add(node.get(), b);
    luNode::add(node.get(), a); // duplicates allowed
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(a->parent, node.get());
    luNode::remove(node.get(), a); // the first holder of a goes
    ASSERT_EQ(node->children.size(), 2u);
    EXPECT_EQ(luNode::child(node.get(), 0), b);
    EXPECT_EQ(luNode::child(node.get(), 1), a);
    EXPECT_EQ(luNode::child(node.get(), 2), nullptr);
    luNode::remove(node.get(), reinterpret_cast<luObject*>(0x1234)); // absent: nothing
    EXPECT_EQ(node->children.size(), 2u);
    luNode::clear(node.get());
    EXPECT_TRUE(node->children.empty());
    EXPECT_EQ(deaths, 2);
}

TEST(Node, RefusedAdds) {
    luRCP<luNode> node(new luNode());
    luRCP<luNode> holder(new luNode());
    luNode::add(holder.get(), node.get());
    luNode::add(node.get(), node.get());   // itself
    luNode::add(node.get(), holder.get()); // holds node as a direct child
    luScene scene;
    luNode::add(node.get(), &scene);
    luRender renderer; // no context needed to be refused
    luNode::add(node.get(), &renderer);
    EXPECT_TRUE(node->children.empty());
    EXPECT_EQ(scene.refCount, 0);
    EXPECT_EQ(renderer.refCount, 0);
}

// A script may hold an object longer than its container does; the object
// must then stop pointing at the container.
TEST(Node, ChildrenOutlivingTheirHoldersForgetThem) {
    luRCP<luObject> topLevel, inLight, nested;
    {
        luRender renderer;
        auto* node = new luNode();
        luScene::add(&renderer.scene, node);
        topLevel = node;
        auto* light = new luLight();
        luScene::add(&renderer.scene, light);
        auto* lit = new luNode();
        luLight::add(light, lit);
        inLight = lit;
        nested = new luNode();
        luNode::add(lit, nested.get());
        EXPECT_EQ(luFindRendererFont(nested.get()), &renderer.font);
    }
    EXPECT_EQ(topLevel->parent, nullptr);
    EXPECT_EQ(inLight->parent, nullptr);
    EXPECT_EQ(nested->parent, inLight.get()); // its holder is still alive
    EXPECT_EQ(luFindRendererFont(nested.get()), nullptr);

    luRCP<luNode> node(new luNode());
    luRCP<luObject> child(new luNode());
    luNode::add(node.get(), child.get());
    luNode::add(node.get(), child.get());
    luNode::remove(node.get(), child.get()); // still held once here
    EXPECT_EQ(child->parent, node.get());
    luNode::remove(node.get(), child.get());
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->refCount, 1);
    luNode::add(node.get(), child.get());
    luNode::clear(node.get());
    EXPECT_EQ(child->parent, nullptr);
    luNode::add(node.get(), child.get());
    node.reset();
    EXPECT_EQ(child->parent, nullptr);
}

TEST(Scene, AddMakesRootAndParentsToScene) {
    luScene scene;
    auto* node = new luNode();
    luNode* root = luScene::add(&scene, node);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent, &scene);
    EXPECT_EQ(node->parent, &scene);
    EXPECT_EQ(node->refCount, 1);
    EXPECT_EQ(luScene::add(&scene, new luNode()), root);
}

TEST(Scene, ViewportAndProjectionBoxes) {
    struct Case {
        uint64_t w, h;
        bool perspective;
        float factor;
        uint64_t width, height;
        float box[6];
    } cases[] = {
        {800, 600, false, 1, 800, 600, {-400, 400, -300, 300, -400, 400}},
        {800, 600, true, 2, 800, 600, {-400, 400, -300, 300, 1, 2801}},
        {800, 600, true, 0.5f, 800, 600, {-400, 400, -300, 300, 1, 1401}},
        {20, 600, false, 1, 32, 600, {-16, 16, -300, 300, -300, 300}},
        {10, 10, false, 1, 32, 32, {-16, 16, -16, 16, -16, 16}},
    };
    for (const Case& c : cases) {
        luScene scene;
        scene.setViewport(0, 0, c.w, c.h, 1);
        if (c.perspective) scene.setPerspective(c.factor);
        EXPECT_EQ(scene.width, c.width);
        EXPECT_EQ(scene.height, c.height);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(scene.state.box[i], c.box[i]) << c.w << "x" << c.h << " " << i;
        scene.setOrthographic();
        EXPECT_FALSE(scene.perspective);
    }
}

TEST(Scene, NewSceneIs512Orthographic) {
    luScene scene;
    EXPECT_EQ(scene.width, 512u);
    EXPECT_EQ(scene.height, 512u);
    EXPECT_FALSE(scene.perspective);
    EXPECT_FLOAT_EQ(scene.state.box[5], 256);
}

TEST(Walks, RendererFontAndSceneSize) {
    luRender renderer;
    auto* outer = new luNode();
    luScene::add(&renderer.scene, outer);
    auto* inner = new luNode();
    luNode::add(outer, inner);
    EXPECT_EQ(luFindRendererFont(inner), &renderer.font);
    uint64_t w = 0, h = 0;
    EXPECT_TRUE(luFindSceneSize(inner, w, h));
    EXPECT_EQ(w, 512u);
    luNode loose;
    EXPECT_EQ(luFindRendererFont(&loose), nullptr);
    EXPECT_FALSE(luFindSceneSize(&loose, w, h));
}

// Only the types that draw text walk up to the renderer for its font, so
// adding anything else at the bottom of a deep chain costs no walk.
TEST(Walks, FontHolderOnlyForTypesThatDrawText) {
    luRender renderer;
    auto* node = new luNode();
    luScene::add(&renderer.scene, node);
    for (const char* name : {"axis", "colorbar", "plot", "text"})
        EXPECT_EQ(luFontHolderFor(name, node), &renderer.font) << name;
    for (const char* name : {"node", "light", "line", "point", "polygon", "globe", "nonsense"})
        EXPECT_EQ(luFontHolderFor(name, node), nullptr) << name;
}

// A million nested nodes let go on a thread of 256 KB: the release works
// through a list, not down the chain.
TEST(Node, DeepChainReleasesWithoutRecursion) {
    int deaths = 0;
    ASSERT_TRUE(runWithStack(256 * 1024, [&] {
        luRCP<luNode> top(new luNode());
        luNode* at = top.get();
        for (int i = 0; i < 1000000; ++i) {
            auto* next = new luNode();
            luNode::add(at, next);
            at = next;
        }
        luNode::add(at, new DeathCounter(deaths));
        auto* light = new luLight();
        luNode::add(at, light);
        luLight::add(light, new DeathCounter(deaths));
        top.reset();
    }));
    EXPECT_EQ(deaths, 2);
}

// The up direction of the look-at: the given one unless it is missing or
// along the line of sight; then +y, or +z when looking along y.
TEST(Scene, ViewUpAvoidsTheLineOfSight) {
    struct Case { float eye[3], up[3]; double expected[3]; } cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
        {{0, 10, 0}, {0, 0, 0}, {0, 0, 1}},
        {{0, -10, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 10}, {0, 0, 3}, {0, 1, 0}},
        {{0, 0, 10}, {1, 0, 0}, {1, 0, 0}},
        {{10, 0, 0}, {0, 0, 1}, {0, 0, 1}},
        {{3, 4, 0}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        luScene scene;
        std::copy(c.eye, c.eye + 3, scene.eye);
        std::copy(c.up, c.up + 3, scene.up);
        double up[3];
        scene.viewUp(up);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(up[i], c.expected[i]) << "eye " << c.eye[0] << "," << c.eye[1];
    }
}

// The preview window's turning rules in a 400 x 300 window (radius 150).
TEST(PreviewWindow, KeysDragsAndRestore) {
    luRender renderer;
    renderer.width = 400;
    renderer.height = 300;
    luNode object;
    object.setRotateX(5.9f); // whole degrees at opening: 5
    luWindowState state(&renderer, &object);
    EXPECT_EQ(state.startAngleX, 5);
    EXPECT_EQ(state.startAngleZ, 0);
    EXPECT_TRUE(state.arrowKeyUp(0, 10));
    EXPECT_EQ(object.angleZ, 10);
    EXPECT_EQ(object.angleX, 5);
    state.leftButtonDown(100, 100);
    EXPECT_FALSE(state.mouseMove(109, 91)); // 9 pixels each way: dead zone
    EXPECT_TRUE(state.mouseMove(250, 100)); // 150 right: 1 radian
    EXPECT_EQ(state.currentAngleZ, 67);     // whole part of 10 + 57.3
    EXPECT_EQ(state.currentAngleX, 5);
    EXPECT_TRUE(state.mouseMove(250, 90));  // 10 up: whole part of 5 - 3.8
    EXPECT_EQ(state.currentAngleX, 1);
    state.leftButtonUp();
    EXPECT_FALSE(state.mouseMove(400, 90)); // not dragging
    EXPECT_TRUE(state.rightButtonUp());
    EXPECT_EQ(object.angleZ, 0);
    EXPECT_EQ(object.angleX, 5);
    EXPECT_TRUE(state.arrowKeyUp(-10, 0)); // goes on from the angles reached
    EXPECT_EQ(object.angleZ, 67);
    EXPECT_EQ(object.angleX, -9);
    // The first turn records rotate z before rotate x in the op list.
    luNode fresh;
    luWindowState turning(&renderer, &fresh);
    turning.arrowKeyUp(10, 0);
    EXPECT_EQ(fresh.ops[0], luTransform::OpRotateZ);
    EXPECT_EQ(fresh.ops[1], luTransform::OpRotateX);
    // Without an object nothing turns and nothing asks for a paint.
    luWindowState empty(&renderer, nullptr);
    EXPECT_FALSE(empty.arrowKeyUp(0, 10));
    empty.leftButtonDown(0, 0);
    EXPECT_FALSE(empty.mouseMove(300, 300));
    EXPECT_FALSE(empty.rightButtonUp());
}

TEST(Factory, KnownAndUnknownNames) {
    luObject* node = luMakeObjectByName("node", nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->tag, TagNode);
    EXPECT_EQ(node->refCount, 0);
    EXPECT_EQ(node->parent, nullptr);
    delete node;
    EXPECT_EQ(luMakeObjectByName("Node", nullptr), nullptr);
    EXPECT_EQ(luMakeObjectByName("", nullptr), nullptr);
}

TEST(RaiseError, JoinsAndCutsLongTexts) {
    std::string longText(2000, 'x');
    try {
        luRaiseError(longText.c_str(), "tail", nullptr);
        FAIL() << "no throw";
    } catch (const luError& raised) {
        EXPECT_EQ(std::strlen(raised.text), size_t(luErrorBufferSize - 1));
        EXPECT_EQ(raised.text[0], 'x');
    }
    try {
        luRaiseError("one ", nullptr, "three");
    } catch (const luError& raised) {
        EXPECT_STREQ(raised.text, "one three");
    }
}

TEST(Freetype, DefaultFontLoads) {
    luFreetype font;
    EXPECT_NE(font.library, nullptr);
    EXPECT_NE(font.face, nullptr);
    EXPECT_FALSE(font.loadFont("/nonexistent/font.ttf"));
    EXPECT_NE(font.library, nullptr); // kept from the step that worked
    EXPECT_EQ(font.face, nullptr);
}
