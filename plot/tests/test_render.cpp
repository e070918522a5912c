// Rendered, headless: pixel probes read back through libgd.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <gd.h>

#include <EGL/egl.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "luGLContext.h"
#include "luLight.h"
#include "luRender.h"
#include "probe.h"

namespace {
std::unique_ptr<luRender> makeRenderer(int w, int h) {
    auto renderer = std::make_unique<luRender>();
    renderer->createContext(w, h, 16);
    return renderer;
}

SquareProbe* addSquare(luRender& renderer, float half) {
    auto* square = new SquareProbe(half);
    luScene::add(&renderer.scene, square);
    return square;
}

const Rgb white{255, 255, 255}, black{0, 0, 0};
} // namespace

// A ±100 square at 800 x 600 covers columns 300-499 and image rows 200-399
// in both projections (the perspective maps z = 0 at one unit per pixel).
TEST(Render, SquareCoversExpectedPixels) {
    for (bool perspective : {false, true}) {
        auto renderer = makeRenderer(800, 600);
        if (perspective) renderer->scene.setPerspective(1);
        addSquare(*renderer, 100);
        renderer->grabImage(true);
        gdImagePtr image = renderer->image;
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(gdImageSX(image), 800);
        ASSERT_EQ(gdImageSY(image), 600);
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        struct Probe { int x, y; Rgb expected; } probes[] = {
            {300, 200, black}, {499, 399, black}, {400, 300, black}, {300, 399, black},
            {299, 300, white}, {500, 300, white}, {400, 199, white}, {400, 400, white},
            {0, 0, white}, {799, 599, white},
        };
        for (const Probe& p : probes) EXPECT_EQ(pixelAt(image, p.x, p.y), p.expected) << p.x << "," << p.y;
    }
}

TEST(Render, BackgroundAndDrawColour) {
    auto renderer = makeRenderer(64, 64);
    renderer->background[0] = 0;
    renderer->background[1] = 0;
    renderer->background[2] = 1;
    float* color = renderer->scene.state.color;
    color[0] = 1;
    color[1] = 0;
    color[2] = 0;
    addSquare(*renderer, 10);
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(pixelAt(renderer->image, 32, 32), (Rgb{255, 0, 0}));
}

TEST(Render, NodeColourAndDisabledObjects) {
    auto renderer = makeRenderer(100, 100);
    auto* node = new luNode();
    luScene::add(&renderer->scene, node);
    node->color[0] = 0;
    node->color[1] = 1;
    node->color[2] = 0;
    node->color[3] = 0.5f;
    auto* left = new SquareProbe(10);
    left->setTranslate(-30, 0, 0);
    luNode::add(node, left);
    auto* hidden = new SquareProbe(10);
    hidden->setTranslate(30, 0, 0);
    hidden->enabled = false;
    luNode::add(node, hidden);
    auto* recorder = new ColorRecorder();
    luNode::add(node, recorder);
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 20, 50), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixelAt(renderer->image, 80, 50), white);
    EXPECT_FLOAT_EQ(recorder->seen[1], 1);
    EXPECT_FLOAT_EQ(recorder->seen[3], 0.5f);
    EXPECT_FLOAT_EQ(renderer->scene.state.color[1], 0); // restored after the node
}

TEST(Render, TransformOrderRotateThenTranslate) {
    // A 10 x 40 bar rotated by 90 degrees about z first, then moved right,
    // lies flat around x = +30.
    auto renderer = makeRenderer(100, 100);
    struct Bar : SquareProbe {
        Bar() : SquareProbe(0) {}
        void draw(luDrawState* state) override {
            glColor4fv(state->color);
            glBegin(GL_QUADS);
            glVertex3f(-5, -20, 0); glVertex3f(5, -20, 0); glVertex3f(5, 20, 0); glVertex3f(-5, 20, 0);
            glEnd();
        }
    };
    auto* bar = new Bar();
    bar->setRotateZ(90);
    bar->setTranslate(30, 0, 0);
    luScene::add(&renderer->scene, bar);
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 80 - 5, 50), black);  // x = +25 .. x = +35 -> wide
    EXPECT_EQ(pixelAt(renderer->image, 62, 50), black);      // x = +12 is inside (30 - 20)
    EXPECT_EQ(pixelAt(renderer->image, 80, 30), white);      // y = +20 is outside the flat bar
}

TEST(Render, SmallRendererKeepsLowerLeftOf32Viewport) {
    auto renderer = makeRenderer(20, 20);
    EXPECT_EQ(renderer->scene.width, 32u);
    addSquare(*renderer, 4); // centre of the 32 x 32 viewport is at (16, 16)
    renderer->grabImage(true);
    ASSERT_EQ(gdImageSX(renderer->image), 20);
    // Viewport pixel (16, 16) from the bottom is image row 20 - 1 - 16 = 3.
    EXPECT_EQ(pixelAt(renderer->image, 16, 3), black);
    EXPECT_EQ(pixelAt(renderer->image, 12, 7), black);
    EXPECT_EQ(pixelAt(renderer->image, 11, 3), white);
    EXPECT_EQ(pixelAt(renderer->image, 5, 15), white);
}

TEST(Render, SizesBelowSixteenBecomeSixteen) {
    auto renderer = makeRenderer(8, 8);
    EXPECT_EQ(renderer->width, 16u);
    EXPECT_EQ(renderer->height, 16u);
    renderer->grabImage(true);
    EXPECT_EQ(gdImageSX(renderer->image), 16);
}

TEST(Render, InterleavedRenderersEachDrawTheirOwnScene) {
    auto first = makeRenderer(100, 100);
    auto second = makeRenderer(60, 80);
    addSquare(*first, 10);
    first->background[0] = 0; // cyan background
    second->scene.state.color[2] = 1; // blue square on white
    addSquare(*second, 20);
    for (int round = 0; round < 2; ++round) {
        first->grabImage(true);
        second->grabImage(true);
        EXPECT_EQ(pixelAt(first->image, 50, 50), black);
        EXPECT_EQ(pixelAt(first->image, 10, 10), (Rgb{0, 255, 255}));
        EXPECT_EQ(pixelAt(first->image, 35, 50), (Rgb{0, 255, 255}));
        EXPECT_EQ(pixelAt(second->image, 30, 40), (Rgb{0, 0, 255}));
        EXPECT_EQ(pixelAt(second->image, 5, 5), white);
    }
    first.reset(); // destroying one leaves the other working
    second->grabImage(true);
    EXPECT_EQ(pixelAt(second->image, 30, 40), (Rgb{0, 0, 255}));
    auto third = makeRenderer(50, 50);
    second->grabImage(true);
    EXPECT_EQ(pixelAt(second->image, 30, 40), (Rgb{0, 0, 255}));
}

namespace {
// Leaves GL state behind as a careless drawable would: every piece of it
// would change or hide a square drawn after it.
class StateLitterer : public luTransform {
public:
    void draw(luDrawState*) override {
        glEnable(GL_LIGHTING);
        glEnable(GL_FOG);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT_AND_BACK);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDepthFunc(GL_NEVER);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_ONE);
        glMatrixMode(GL_TEXTURE);
        glScalef(3, 3, 3);
    }
};
} // namespace

// A renderer made after another is gone takes over its context (making one
// costs more than drawing a plot), back in GL's initial state: it draws
// what a renderer with a context of its own draws.
TEST(Render, ContextOfAGoneRendererIsTakenOverInItsInitialState) {
    auto gone = makeRenderer(120, 90);
    void* handle = luGLContext::currentHandle();
    luScene::add(&gone->scene, new StateLitterer());
    gone->grabImage(true);
    gone.reset();
    auto taker = makeRenderer(120, 90);
    EXPECT_EQ(luGLContext::currentHandle(), handle);
    auto fresh = makeRenderer(120, 90);
    EXPECT_NE(luGLContext::currentHandle(), handle);
    for (luRender* r : {taker.get(), fresh.get()}) {
        r->scene.state.color[0] = 1; // a red square on white
        addSquare(*r, 20);
        r->grabImage(true);
    }
    EXPECT_EQ(pixelAt(taker->image, 60, 45), (Rgb{255, 0, 0}));
    int differing = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) differing += pixelAt(taker->image, x, y) != pixelAt(fresh->image, x, y);
    EXPECT_EQ(differing, 0);
}

TEST(Render, LookAtFromTheSide) {
    // Looking at the origin from +x, the square in the z = 0 plane is seen
    // edge-on and covers (almost) nothing.
    auto renderer = makeRenderer(100, 100);
    addSquare(*renderer, 30);
    renderer->scene.eye[0] = 10;
    renderer->scene.up[1] = 1;
    renderer->grabImage(true);
    int dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) dark += pixelAt(renderer->image, x, y) == black;
    EXPECT_LE(dark, 100 + 2);
    // Same eye and centre: no look-at, the square faces us.
    renderer->scene.eye[0] = 0;
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 50, 50), black);
    EXPECT_EQ(pixelAt(renderer->image, 25, 25), black);
}

TEST(Render, ContextHeldByAnotherThreadIsAFailureNotAPicture) {
    auto renderer = makeRenderer(32, 32);
    addSquare(*renderer, 10);
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 16, 16), black);
    // While another thread keeps the context current, this thread can not
    // draw with it: the grab must say so instead of keeping a stale image.
    EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    std::mutex lock;
    std::condition_variable changed;
    bool taken = false, current = false, done = false;
    std::thread holder([&] {
        bool made = renderer->makeCurrent();
        std::unique_lock<std::mutex> guard(lock);
        current = made;
        taken = true;
        changed.notify_all();
        changed.wait(guard, [&] { return done; });
        if (made) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return taken; });
    }
    std::string raised;
    try {
        renderer->grabImage(true);
    } catch (const luError& error) {
        raised = error.text;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_TRUE(current);
    EXPECT_EQ(raised, "Failed to wglMakeCurrent");
    // Released by the other thread, the context draws here again.
    renderer->scene.state.color[0] = 1;
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 16, 16), (Rgb{255, 0, 0}));
}

TEST(Render, ScratchGrabDropsImageAndBuffers) {
    auto renderer = makeRenderer(32, 32);
    renderer->grabImage(true);
    EXPECT_NE(renderer->image, nullptr);
    renderer->grabImage(false);
    EXPECT_EQ(renderer->image, nullptr);
}

namespace {
// A chain of `levels` nodes under the scene's root with a light part way
// down and a square at the bottom; the raised text of a grab, or "".
std::string grabChain(luRender& renderer, int levels) {
    if (renderer.scene.root) luNode::clear(renderer.scene.root.get());
    auto* top = new luNode();
    luScene::add(&renderer.scene, top);
    luObject* at = top;
    for (int i = 1; i < levels; ++i) {
        if (i == 10) {
            auto* light = new luLight();
            luNode::add(static_cast<luNode*>(at), light);
            auto* lit = new luNode();
            luLight::add(light, lit);
            at = lit;
            continue;
        }
        auto* next = new luNode();
        luNode::add(static_cast<luNode*>(at), next);
        at = next;
    }
    luNode::add(static_cast<luNode*>(at), new SquareProbe(10));
    try {
        renderer.grabImage(true);
    } catch (const luError& raised) {
        return raised.text;
    }
    return "";
}
} // namespace

// Drawing follows at most luMaxDrawDepth nested levels, within a thread of
// 1 MB; one level more is refused with a message, and the draw that the
// error cut short leaves no light switched on for the next picture.
TEST(Render, DrawDepthIsBounded) {
    ASSERT_TRUE(runWithStack(1 << 20, [] {
        auto renderer = makeRenderer(32, 32);
        // Levels drawn: the root, the chain's nodes, the light's own node
        // of objects, the square.
        EXPECT_EQ(grabChain(*renderer, luMaxDrawDepth - 3), "");
        EXPECT_EQ(pixelAt(renderer->image, 16, 16), black);
        EXPECT_EQ(grabChain(*renderer, luMaxDrawDepth - 2),
                  "scene is nested too deeply to draw (more than 1000 levels)");
        luNode::clear(renderer->scene.root.get());
        renderer->scene.state.color[2] = 1;
        addSquare(*renderer, 10);
        renderer->grabImage(true);
        EXPECT_EQ(pixelAt(renderer->image, 16, 16), (Rgb{0, 0, 255})); // unlit
    }));
}

// Forty nested translations, more than GL's 32-level matrix stack holds,
// each move the square one unit further.
TEST(Render, NestedTransformsDeeperThanGLStack) {
    auto renderer = makeRenderer(200, 200);
    auto* at = new luNode();
    luScene::add(&renderer->scene, at);
    for (int i = 0; i < 40; ++i) {
        auto* next = new luNode();
        next->setTranslate(1, 0, 0);
        luNode::add(at, next);
        at = next;
    }
    auto* square = new SquareProbe(2);
    luNode::add(at, square);
    auto* after = new SquareProbe(2);
    after->setTranslate(0, 50, 0);
    luScene::add(&renderer->scene, after);
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 140, 100), black);
    EXPECT_EQ(pixelAt(renderer->image, 100, 100), white);
    EXPECT_EQ(pixelAt(renderer->image, 100, 50), black); // the sibling after the chain
}

// The renderer's size is bounded by the GL implementation's sides and by a
// pixel budget; more is refused with the limits in the message.
TEST(Render, SizeCappedByGLAndPixelBudget) {
    auto probe = makeRenderer(16, 16);
    GLint side = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &side);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    side = std::min({side, viewport[0], viewport[1]});
    std::string expected = "Failed to CreateDIBSection: the largest picture is " + std::to_string(side) +
                           " pixels a side and 67108864 pixels in all";
    struct Case { int64_t w, h; bool accepted; } cases[] = {
        {side, 16, true}, {side + 1, 16, false}, {16, side + 1, false}, {8193, 8192, false}, {16384, 16384, false},
    };
    for (const Case& c : cases) {
        luRender renderer;
        std::string raised;
        try {
            renderer.createContext(c.w, c.h, 16);
        } catch (const luError& error) {
            raised = error.text;
        }
        EXPECT_EQ(raised, c.accepted ? "" : expected) << c.w << " x " << c.h;
    }
}
