// Rendered, headless: lines, polygons, points, lights and textures probed
// pixel by pixel. The renderers are 200 x 200, orthographic, so world
// (x, y) lies in image column x + 100 and row 100 - y.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <gd.h>

#include <cstdio>
#include <memory>

#include "luDrawables.h"
#include "luLight.h"
#include "luRender.h"
#include "probe.h"

namespace {
// A renderer left alone clears to white and a polygon or line left alone draws black, so these two
// values tell untouched pixels from covered ones. Tests whose objects may come out white change
// the background first where the two would look alike.
const Rgb white{255, 255, 255}, black{0, 0, 0};

// Handed out by unique pointer so that a test can destroy one renderer early, as the shared
// texture test does, while another goes on drawing.
std::unique_ptr<luRender> makeRenderer() {
    auto renderer = std::make_unique<luRender>();
    renderer->createContext(200, 200, 16);
    return renderer;
}

// Returns the object with its own type so that the caller can go on setting fields after the add;
// drawing happens later, in grabImage. The scene holds the reference, so the raw pointer is good
// for as long as the renderer lives.
template <class T>
T* addTo(luRender& renderer, T* object) {
    luScene::add(&renderer.scene, object);
    return object;
}

// The corners run counter-clockwise from the bottom left. The culling test depends on that
// direction, and texturedSquare pairs its texture coordinates with the corners by index, so a new
// order here would break both. A half of 50 covers columns 50 to 149 and rows 50 to 149.
luVertex* square(float half) {
    auto* v = new luVertex();
    v->add(-half, -half, 0);
    v->add(half, -half, 0);
    v->add(half, half, 0);
    v->add(-half, half, 0);
    return v;
}

luPolygon* squarePolygon(float half) {
    auto* polygon = new luPolygon();
    polygon->vertices = square(half);
    return polygon;
}

// Lit pixels and longest lit run along image row `row`.
std::pair<int, int> rowRuns(gdImagePtr image, int row) {
    int lit = 0, run = 0, longest = 0;
    for (int x = 0; x < gdImageSX(image); ++x) {
        if (pixelAt(image, x, row) == black) {
            ++lit;
            // The run grows before the comparison, so a run that reaches the right border is
            // counted without a further step after the loop.
            longest = std::max(longest, ++run);
        } else {
            run = 0;
        }
    }
    return {lit, longest};
}

// The callback receives gd coordinates, where row 0 is the top of the picture. The image is true
// colour, so the value it returns is a packed colour and not a palette index.
std::string writePng(const ScratchDir& dir, const char* name, int w, int h, int (*color)(int x, int y)) {
    gdImagePtr image = gdImageCreateTrueColor(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) gdImageSetPixel(image, x, y, color(x, y));
    std::string path = dir.file(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    gdImagePng(image, file);
    // Closing flushes the buffered bytes; the path must not be loaded before this.
    std::fclose(file);
    gdImageDestroy(image);
    return path;
}
} // namespace

// Bits of the pattern stretched by the factor give the expected counts over 200 columns. 0xAAAA at
// factor 2 is 2 on, 2 off, about 100 lit. 0x1111 at factor 1 lights one pixel in four, about 50.
// At factor 3 it is 3 on, 9 off: 16 periods give 48 and the last 8 columns add up to 3. A pattern
// of 0 means a solid line.
TEST(Lines, StipplePatterns) {
    // The rasteriser's stipple counter slips by a pixel now and then, so
    // runs may be one longer than the pattern's.
    struct Case { const char* name; uint16_t pattern; int factor; int litMin, litMax, runMin, runMax; } cases[] = {
        {"solid", 0, 1, 199, 200, 199, 200},
        {"dash factor 2", 0xAAAA, 2, 95, 105, 2, 3},
        {"dot factor 1", 0x1111, 1, 44, 52, 1, 1},
        {"dot factor 3", 0x1111, 3, 44, 52, 3, 4},
    };
    for (const Case& c : cases) {
        // A new renderer for each case keeps the earlier lines out of the picture.
        auto renderer = makeRenderer();
        auto* line = addTo(*renderer, new luLine());
        line->vertices = new luVertex();
        // World y = 0.5 is the middle of image row 99 (100 - 0.5 = 99.5). At y = 0 the line would
        // lie on the border between two rows and the row it lights would depend on rounding.
        line->vertices->add(-100, 0.5f, 0);
        line->vertices->add(100, 0.5f, 0);
        line->stipplePattern = c.pattern;
        line->stippleFactor = c.factor;
        renderer->grabImage(true);
        auto [lit, longest] = rowRuns(renderer->image, 99);
        EXPECT_GE(lit, c.litMin) << c.name;
        EXPECT_LE(lit, c.litMax) << c.name;
        EXPECT_GE(longest, c.runMin) << c.name;
        EXPECT_LE(longest, c.runMax) << c.name;
    }
}

TEST(Lines, PerVertexColoursOnlyWhenLongEnough) {
    auto renderer = makeRenderer();
    auto* line = addTo(*renderer, new luLine());
    line->vertices = new luVertex();
    line->vertices->add(-100, 0.5f, 0);
    line->vertices->add(100, 0.5f, 0);
    // Blue differs from both the default black and the red of the colour array, so the pixel shows
    // which source was used.
    line->color[0] = 0;
    line->color[1] = 0;
    line->color[2] = 1;
    line->color[3] = 1;
    line->colors = new luColor();
    line->colors->add(1, 0, 0, 1); // one colour for two vertices: ignored
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 100, 99), (Rgb{0, 0, 255}));
    // Now there are two colours for two vertices, and the array takes over from the line's own
    // colour at the next grab.
    line->colors->add(1, 0, 0, 1);
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 100, 99), (Rgb{255, 0, 0}));
}

// GL_FRONT_AND_BACK stands for no culling here: the first step expects a filled square, whereas
// plain GL would drop both faces. Row 100 passes through the middle of the square, so outline mode
// shows its edge but not its centre, and point mode shows neither because the corners lie 50 rows
// away.
TEST(Polygons, CullingWindingAndFill) {
    auto renderer = makeRenderer();
    auto* polygon = addTo(*renderer, squarePolygon(50)); // counter-clockwise as seen
    struct Step { const char* name; int cull, front, fill; Rgb centre, edge; } steps[] = {
        {"defaults", GL_FRONT_AND_BACK, GL_CCW, GL_FILL, black, black},
        {"cull back", GL_BACK, GL_CCW, GL_FILL, black, black},
        {"cull front", GL_FRONT, GL_CCW, GL_FILL, white, white},
        {"clockwise, cull back", GL_BACK, GL_CW, GL_FILL, white, white},
        {"outline", GL_FRONT_AND_BACK, GL_CCW, GL_LINE, white, black},
        {"corners", GL_FRONT_AND_BACK, GL_CCW, GL_POINT, white, white},
    };
    // One polygon serves all the steps, so each step sets all three fields and inherits nothing
    // from the one before.
    for (const Step& s : steps) {
        polygon->cullFace = s.cull;
        polygon->frontFace = s.front;
        polygon->fillMode = s.fill;
        renderer->grabImage(true);
        EXPECT_EQ(pixelAt(renderer->image, 100, 100), s.centre) << s.name;
        // The left edge x = -50 lies between columns 49 and 50.
        bool edgeDrawn = pixelAt(renderer->image, 49, 100) == black || pixelAt(renderer->image, 50, 100) == black;
        EXPECT_EQ(edgeDrawn, s.edge == black) << s.name;
    }
}

TEST(Polygons, StippleMasksRows) {
    auto renderer = makeRenderer();
    // A half of 100 fills the whole image, so a white pixel can come from the mask alone.
    auto* polygon = addTo(*renderer, squarePolygon(100));
    polygon->setPattern("xxxxxxxx........"); // left 8 of every 16 window columns
    renderer->grabImage(true);
    auto [lit, longest] = rowRuns(renderer->image, 100);
    // 200 columns hold 12 whole periods of 16, which end at column 191, and columns 192 to 199
    // start a thirteenth with its 8 lit ones: 96 + 8 = 104.
    EXPECT_EQ(lit, 12 * 8 + 8);
    EXPECT_EQ(pixelAt(renderer->image, 7, 100), black);
    EXPECT_EQ(pixelAt(renderer->image, 8, 100), white);
    EXPECT_EQ(longest, 8);
}

TEST(Points, SizeAndColour) {
    auto renderer = makeRenderer();
    auto* point = addTo(*renderer, new luPoint());
    point->vertices = new luVertex();
    // The point sits on the centre of the pixel in column 100, row 99. Size 5 then reaches two
    // pixels each way, columns 98 to 102, so 102 is red and 104 is clear of it.
    point->vertices->add(0.5f, 0.5f, 0);
    // Smoothing would blend the rim with the background, and the exact colour at column 102 could
    // fail.
    point->smooth = false;
    point->size = 5;
    point->color[0] = 1;
    point->color[3] = 1;
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 100, 99), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixelAt(renderer->image, 102, 99), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixelAt(renderer->image, 104, 99), white);
}

namespace {
// A white square turned 45 degrees about y, with normals along +z, inside
// the light.
luPolygon* litSquare(luLight* light) {
    auto* polygon = squarePolygon(50);
    polygon->normals = new luVertex();
    // One normal for each of the four corners, all facing the viewer before the turn.
    for (int i = 0; i < 4; ++i) polygon->normals->add(0, 0, 1);
    // White leaves the light's sum unscaled, so the pixel reads directly as the lighting result.
    for (int i = 0; i < 4; ++i) polygon->color[i] = 1;
    // The turn takes the normal from (0, 0, 1) to about (0.707, 0, 0.707), so its product with a
    // light direction of +z is cos 45 degrees. The square narrows to about 35 each side of the
    // axis and still covers the centre pixel.
    polygon->setRotateY(45);
    luLight::add(light, polygon);
    return polygon;
}
} // namespace

TEST(Lights, LightingEquationAt45Degrees) {
    auto renderer = makeRenderer();
    auto* light = addTo(*renderer, new luLight());
    // With the light's own ambient at zero, the global ambient and the diffuse term are what
    // remains in the sum.
    light->ambient[0] = light->ambient[1] = light->ambient[2] = 0;
    light->position[0] = light->position[1] = 0;
    light->position[2] = 1;
    litSquare(light);
    renderer->grabImage(true);
    // 255 x (0.2 global ambient + cos 45 degrees) = 231.
    Rgb centre = pixelAt(renderer->image, 100, 100);
    EXPECT_NEAR(centre.r, 231, 1);
    EXPECT_NEAR(centre.g, 231, 1);
    EXPECT_NEAR(centre.b, 231, 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)); // switched off after its objects
    light->enabled = false; // drawn, unlit
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 100, 100), white);
}

// A light inside another takes GL's second light, whose own defaults are a
// black diffuse and specular; it must light as the first does. The outer
// light shines from behind the face and adds nothing.
TEST(Lights, NestedLightLightsAsALoneOne) {
    auto renderer = makeRenderer();
    auto* outer = addTo(*renderer, new luLight());
    outer->ambient[0] = outer->ambient[1] = outer->ambient[2] = 0;
    outer->position[0] = outer->position[1] = 0;
    // From -z the product with the turned normal is about -0.707, which GL clamps to 0.
    outer->position[2] = -1;
    auto* inner = new luLight();
    luLight::add(outer, inner);
    inner->ambient[0] = inner->ambient[1] = inner->ambient[2] = 0;
    inner->position[0] = inner->position[1] = 0;
    inner->position[2] = 1;
    // The square hangs in the inner light, itself inside the outer one, so both are on while it
    // draws. Were the inner light left with GL's black diffuse, the centre would come out at 51
    // (0.2 x 255).
    litSquare(inner);
    renderer->grabImage(true);
    Rgb centre = pixelAt(renderer->image, 100, 100);
    EXPECT_NEAR(centre.r, 231, 1); // 255 x (0.2 + cos 45 degrees), as alone
    EXPECT_NEAR(centre.b, 231, 1);
}

TEST(Lights, NinthLightIsIgnoredButDrawsItsObjects) {
    auto renderer = makeRenderer();
    // Several lights added together can saturate the square to white, which the default background
    // would hide. With red at 0 the background is (0, 255, 255) and the drawn square can be told
    // from it.
    renderer->background[0] = 0; // cyan background
    luLight* lights[9];
    lights[0] = addTo(*renderer, new luLight());
    for (int i = 1; i < 9; ++i) {
        lights[i] = new luLight();
        // Each light goes inside the one before, so the first eight are still on when the ninth is
        // reached. Side by side in the scene they would not be on together.
        luLight::add(lights[i - 1], lights[i]);
    }
    litSquare(lights[8]);
    GLenum ids[9];
    // The count must be taken while the innermost objects draw, since the lights are off again
    // after the grab. A local class cannot use the test's local variables, so the result goes out
    // through a pointer, into ids[0].
    struct Probe : luObject {
        GLenum* ids;
        void render(luDrawState*) override {
            // Enabled lights while the innermost object draws.
            int on = 0;
            for (GLenum id = GL_LIGHT0; id <= GL_LIGHT7; ++id) on += glIsEnabled(id);
            ids[0] = GLenum(on);
        }
    };
    auto* probe = new Probe();
    probe->ids = ids;
    luLight::add(lights[8], probe);
    renderer->grabImage(true);
    EXPECT_EQ(ids[0], 8u);
    EXPECT_NE(pixelAt(renderer->image, 100, 100), (Rgb{0, 255, 255})); // drawn
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST(Lights, EmptyLightLeavesLightingAlone) {
    auto renderer = makeRenderer();
    // No grab runs in this test, and both light.render and the glIsEnabled queries act on
    // whichever context is current, so this renderer's is chosen first.
    renderer->makeCurrent();
    luLight light;
    // A known starting state, so that the last check speaks about the render call alone.
    glDisable(GL_LIGHTING);
    luDrawState state;
    light.render(&state);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST(Lights, MaterialReplacesColourMaterial) {
    auto renderer = makeRenderer();
    auto* light = addTo(*renderer, new luLight());
    light->ambient[0] = light->ambient[1] = light->ambient[2] = 0;
    light->position[0] = light->position[1] = 0;
    light->position[2] = 1;
    auto* polygon = squarePolygon(50);
    polygon->normals = new luVertex();
    for (int i = 0; i < 4; ++i) polygon->normals->add(0, 0, 1);
    polygon->material = new luMaterial();
    // A material ambient of zero also removes the 0.2 global ambient that the other lighting tests
    // count in, because GL multiplies the two. The polygon's own colour stays black, so a bright
    // pixel has to come from the material.
    polygon->material->ambient[0] = polygon->material->ambient[1] = polygon->material->ambient[2] = 0;
    polygon->material->specular[0] = polygon->material->specular[1] = polygon->material->specular[2] = 0;
    luLight::add(light, polygon);
    renderer->grabImage(true);
    // Diffuse 0.5 facing the light: 127 or 128.
    EXPECT_NEAR(pixelAt(renderer->image, 100, 100).r, 127.5, 1);
}

namespace {
// Four different colours, so that a flip along either axis or a swap of the two changes at least
// one probe.
int quadrants(int x, int y) {
    if (y < 2) return x < 2 ? gdTrueColor(255, 0, 0) : gdTrueColor(0, 255, 0);
    return x < 2 ? gdTrueColor(0, 0, 255) : gdTrueColor(255, 255, 0);
}
int whiteLeftRedRight(int x, int) { return x < 2 ? gdTrueColor(255, 255, 255) : gdTrueColor(255, 0, 0); }

// The coordinates follow the corner order of square(): (0, 0) is the bottom left and (1, 1) the
// top right. The single key value goes to all three channels, so a key here is a grey, and -1
// means no key.
luPolygon* texturedSquare(luRender& renderer, const std::string& path, int key) {
    auto* polygon = addTo(renderer, squarePolygon(50));
    polygon->texCoords = new luTexCoord();
    polygon->texCoords->add(0, 0);
    polygon->texCoords->add(1, 0);
    polygon->texCoords->add(1, 1);
    polygon->texCoords->add(0, 1);
    auto* texture = new luTexture();
    // A gtest ASSERT returns from the function without a value and would not compile here, where a
    // pointer is returned; hence EXPECT.
    EXPECT_TRUE(texture->loadImage(path.c_str(), key, key, key));
    polygon->setTexture(texture);
    return polygon;
}
} // namespace

TEST(Textures, TexelsLandWhereExpected) {
    ScratchDir dir;
    std::string path = writePng(dir, "quads.png", 4, 4, quadrants);
    auto renderer = makeRenderer();
    texturedSquare(*renderer, path, -1);
    // Each of the 4 x 4 texels covers 25 pixels, so the quadrants meet at column and row 100 and
    // the probes at 75 and 125 lie well inside them. The polygon's colour is still black, so the
    // texels must replace it; multiplied by it they would all be black.
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 75, 75), (Rgb{255, 0, 0}));    // top left
    EXPECT_EQ(pixelAt(renderer->image, 125, 75), (Rgb{0, 255, 0}));   // top right
    EXPECT_EQ(pixelAt(renderer->image, 75, 125), (Rgb{0, 0, 255}));   // bottom left
    EXPECT_EQ(pixelAt(renderer->image, 125, 125), (Rgb{255, 255, 0})); // bottom right
    EXPECT_EQ(pixelAt(renderer->image, 20, 20), white);
}

TEST(Textures, KeyColourIsTransparent) {
    ScratchDir dir;
    std::string path = writePng(dir, "key.png", 4, 4, whiteLeftRedRight);
    auto renderer = makeRenderer();
    // On the default white background, a see-through white texel would look the same as an opaque
    // one.
    renderer->background[0] = renderer->background[1] = 0; // blue background
    texturedSquare(*renderer, path, 255);
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 70, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(pixelAt(renderer->image, 130, 100), (Rgb{255, 0, 0}));
}

TEST(Textures, SharedAcrossRenderersAndDestroyedSafely) {
    ScratchDir dir;
    std::string path = writePng(dir, "quads.png", 4, 4, quadrants);
    auto first = makeRenderer();
    auto second = makeRenderer();
    luPolygon* a = texturedSquare(*first, path, -1);
    luPolygon* b = addTo(*second, squarePolygon(50));
    // Both polygons now share one coordinate array and one texture, while each renderer draws in a
    // context of its own.
    b->texCoords = a->texCoords;
    b->setTexture(a->texture.get());
    first->grabImage(true);
    second->grabImage(true);
    EXPECT_EQ(pixelAt(second->image, 75, 75), (Rgb{255, 0, 0}));
    // Back to the first renderer after the second has drawn, to show that the texture still works
    // there.
    first->grabImage(true);
    EXPECT_EQ(pixelAt(first->image, 125, 125), (Rgb{255, 255, 0}));
    // This destroys the first scene with its polygon, so a must not be used from here on. The
    // texture lives on through the reference that b holds.
    first.reset();
    second->grabImage(true);
    EXPECT_EQ(pixelAt(second->image, 125, 75), (Rgb{0, 255, 0}));
}
