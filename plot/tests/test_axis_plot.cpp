// Axes, colour bars and the plot box: geometry and pixels at computed
// places, tick and label counts, colours against the lookup, the mapping
// of data into the box and clipping at its faces.
#include <gtest/gtest.h>

#include <gd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "luAxis.h"
#include "luColorBar.h"
#include "luLabelFormat.h"
#include "luPlot.h"
#include "luRender.h"
#include "probe.h"

namespace {
const Rgb white{255, 255, 255};

std::unique_ptr<luRender> makeRenderer(int w, int h) {
    auto renderer = std::make_unique<luRender>();
    renderer->createContext(w, h, 16);
    return renderer;
}

template <class T>
T* addTo(luRender& renderer, T* object) {
    luScene::add(&renderer.scene, object);
    return object;
}

bool dark(gdImagePtr image, int x, int y) {
    Rgb c = pixelAt(image, x, y);
    return c.r + c.g + c.b < 3 * 128;
}

// Ink anywhere in the rectangle of columns [x0, x1] and rows [y0, y1].
bool inkIn(gdImagePtr image, int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (pixelAt(image, x, y) != white) return true;
    return false;
}

// Major and minor tick pairs of a drawn axis (after its own line).
struct Ticks {
    std::vector<double> major, minor; // positions along the axis
};
Ticks ticksOf(const luAxis& axis) {
    Ticks ticks;
    const luVertex& v = *axis.line.vertices;
    int along = axis.type, across = axis.type == luAxis::TypeX ? 1 : 0;
    for (size_t i = 2; i + 1 < v.count(); i += 2) {
        double length = std::fabs(v.tuple(i + 1)[across] - v.tuple(i)[across]);
        (length > 4 ? ticks.major : ticks.minor).push_back(v.tuple(i)[along]);
    }
    return ticks;
}

int textWidth(luFreetype& font, uint64_t size, const char* s) {
    luText text(&font);
    text.size = size;
    text.layout(s);
    return text.pen;
}
} // namespace

TEST(Axis, LineTicksAndLabelsAtComputedPixels) {
    auto renderer = makeRenderer(400, 200); // box x -200 ... 200: column = x + 200, row = 100 - y
    auto* axis = addTo(*renderer, new luAxis(&renderer->font));
    ASSERT_TRUE(axis->setRange(0, 100, true));
    renderer->grabImage(true);
    gdImagePtr image = renderer->image;

    const luVertex& v = *axis->line.vertices;
    EXPECT_EQ(v.tuple(0)[0], -200);
    EXPECT_EQ(v.tuple(1)[0], 200);
    Ticks ticks = ticksOf(*axis);
    ASSERT_EQ(ticks.major.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(ticks.major[i], -200 + 80 * float(i));
    EXPECT_FLOAT_EQ(v.tuple(3)[1], -6); // the outside side: ticks point down

    EXPECT_TRUE(dark(image, 170, 100));   // the axis line
    EXPECT_TRUE(dark(image, 160, 104));   // the tick at 40 (x = -40), 6 pixels long
    EXPECT_FALSE(dark(image, 170, 104));  // nothing between ticks
    EXPECT_FALSE(dark(image, 160, 108));  // the tick ends

    // Labels "0.0" ... "100.0", centred under their ticks below the tick
    // ends: c = 12 / 2 + 6 and the label's own top edge further down.
    ASSERT_EQ(axis->labels.size(), 6u);
    const char* expected[6] = {"0.0", "20.0", "40.0", "60.0", "80.0", "100.0"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(axis->labels[i]->pen, textWidth(renderer->font, 12, expected[i]));
    const luText& label = *axis->labels[2];
    EXPECT_FLOAT_EQ(label.translation[0], -40);
    EXPECT_FLOAT_EQ(label.translation[1], float(-12 - axis->labelTop));
    int centreRow = 100 + 12 + int(axis->labelTop);
    EXPECT_TRUE(inkIn(image, 160 + label.left, 160 + label.right, centreRow - label.top, centreRow - label.bottom));
    EXPECT_FALSE(inkIn(image, 150, 170, 108, centreRow - label.top - 2)); // a gap between tick and label
}

TEST(Axis, TickAndLabelCounts) {
    struct Case {
        const char* name;
        double min, max;
        bool marks;
        double start, end, step;
        uint64_t minor;
        int32_t type;
        size_t majors, minors;
        const char* lastLabel;
    } cases[] = {
        {"range 0..100", 0, 100, false, 0, 0, 0, 0, luAxis::TypeX, 6, 0, "100.0"},
        {"0.3..0.6 by 0.1", 0.3, 0.6, true, 0.3, 0.6, 0.1, 0, luAxis::TypeX, 4, 0, "0.6"},
        {"epoch seconds by 2", 1.7e9, 1.7e9 + 10, true, 1.7e9, 1.7e9 + 10, 2, 0, luAxis::TypeY, 6, 0, "1700000010.0"},
        {"step below float resolution", 1.7e9, 1.7e9 + 1000, true, 1.7e9, 1.7e9 + 1000, 1, 0, luAxis::TypeX, 1001, 0,
         "1700001000.0"},
        {"minor 4 by 1", 0, 2, true, 0, 2, 1, 4, luAxis::TypeX, 3, 8, "2.0"},
        {"z drops the upper tick", 0, 100, false, 0, 0, 0, 0, luAxis::TypeZ, 5, 0, "100.0"},
    };
    auto renderer = makeRenderer(400, 200);
    for (const Case& c : cases) {
        auto* axis = addTo(*renderer, new luAxis(&renderer->font));
        if (c.type == luAxis::TypeY) axis->setTypeY(true);
        if (c.type == luAxis::TypeZ) axis->setTypeZ(true);
        ASSERT_TRUE(axis->setRange(c.min, c.max, true)) << c.name;
        if (c.marks) {
            ASSERT_TRUE(axis->setTickMarks(c.start, c.end, c.step, c.minor)) << c.name;
        }
        renderer->grabImage(false);
        Ticks ticks = ticksOf(*axis);
        EXPECT_EQ(ticks.major.size(), c.majors) << c.name;
        EXPECT_EQ(ticks.minor.size(), c.minors) << c.name;
        size_t labels = c.type == luAxis::TypeZ ? c.majors + 1 : c.majors; // labels are not tested against the box
        ASSERT_EQ(axis->labels.size(), labels) << c.name;
        EXPECT_EQ(axis->labels.back()->pen, textWidth(renderer->font, 12, c.lastLabel)) << c.name;
        if (c.minors) {
            EXPECT_NEAR(ticks.minor[0], axis->toBox(0.2, renderer->scene.state), 1e-3) << c.name;
        }
        luNode::clear(renderer->scene.root.get());
    }
}

TEST(Axis, RefusalsLeaveItUnchanged) {
    luAxis axis;
    EXPECT_FALSE(axis.setRange(5, 5, true));
    EXPECT_FALSE(axis.setRange(5, 1, true));
    EXPECT_EQ(axis.rangeMin, -1);
    EXPECT_EQ(axis.rangeMax, 1);
    EXPECT_FALSE(axis.setTickMarks(0, 10, 0, 0));
    EXPECT_FALSE(axis.setTickMarks(0, 10, -1, 0));
    EXPECT_FALSE(axis.setTickMarks(0, 1e9, 1e-3, 0)); // a trillion ticks
    EXPECT_EQ(axis.tickStep, 0.2);
    EXPECT_FALSE(axis.setTitle("no font")); // no font holder: no labels, no title
    EXPECT_FALSE(axis.addTickLabel("a", true));
}

TEST(Axis, GivenLabelsSitBetweenTicks) {
    luFreetype font;
    luAxis axis(&font);
    ASSERT_TRUE(axis.addTickLabel("a", true));
    ASSERT_TRUE(axis.addTickLabel("", true)); // keeps its place, takes no size
    EXPECT_EQ(axis.labels.size(), 2u);
    EXPECT_TRUE(axis.labels[1]->bitmap.empty());
    EXPECT_TRUE(axis.labelsBetween);
    axis.setTickMarks(0, 1, 0.5, 0);
    EXPECT_TRUE(axis.labels.empty()); // new tick marks clear the labels
}

TEST(LabelFormat, DigitsClampedAndPointWhateverTheLocale) {
    EXPECT_EQ(luFormatLabel(2.5, 1, false), "2.5");
    EXPECT_EQ(luFormatLabel(2.5, -3, false), "2");  // (round half to even)
    EXPECT_EQ(luFormatLabel(1.0 / 3, 400, false).size(), 19u); // "0." and 17 digits
    EXPECT_EQ(luFormatLabel(12345, 2, true), "1.23e+04");
    EXPECT_EQ(luTickCount(0.3, 0.6, 0.1), 4);
    EXPECT_EQ(luTickCount(0, 1, 0), 0);
    EXPECT_EQ(luTickCount(1, 0, 0.1), 0);

    // A locale with a decimal comma, built here so the test needs none
    // installed.
    ScratchDir dir;
    std::string command = "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::ifstream(dir.file("de_DE.UTF-8/LC_NUMERIC")))
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    setenv("LOCPATH", dir.path.c_str(), 1);
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // the locale is in force ...
    EXPECT_EQ(luFormatLabel(1.5, 1, false), "1.5"); // ... and labels ignore it
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

TEST(ColorBar, CellsMatchTheLookup) {
    for (bool discrete : {false, true}) {
        auto renderer = makeRenderer(300, 100); // column = x + 150, row = 50 - y
        auto* bar = addTo(*renderer, new luColorBar(&renderer->font));
        bar->width = 200;
        bar->height = 20;
        bar->add({0, 0, 1, 1}, 0);
        bar->add({0, 1, 0, 1}, 5);
        bar->add({1, 0.5f, 0, 1}, 10);
        bar->setDiscrete(discrete);
        renderer->grabImage(true);
        // Value v lies at x = -100 + 20 v; probe pixel centres away from
        // the separators at 0, 5 and 10.
        for (int column : {57, 76, 99, 120, 141, 173, 222, 243}) {
            double value = (column + 0.5 - 50) / 20;
            std::array<float, 4> expected = bar->lookup(value);
            Rgb seen = pixelAt(renderer->image, column, 50);
            EXPECT_NEAR(seen.r, expected[0] * 255, 1.01) << "value " << value << (discrete ? " discrete" : "");
            EXPECT_NEAR(seen.g, expected[1] * 255, 1.01) << "value " << value << (discrete ? " discrete" : "");
            EXPECT_NEAR(seen.b, expected[2] * 255, 1.01) << "value " << value << (discrete ? " discrete" : "");
        }
        // n stops: n separators and labels; a discrete bar n - 1 cells.
        EXPECT_EQ(bar->line.vertices->count(), 6u);
        EXPECT_EQ(bar->labels.size(), 3u);
        EXPECT_EQ(bar->bar.vertices->count(), discrete ? 8u : 6u);
        EXPECT_TRUE(dark(renderer->image, 50, 50)); // the first separator
        // Labels below a horizontal bar.
        EXPECT_LT(bar->labels[0]->translation[1], -10 - bar->labels[0]->top + 1);
        EXPECT_TRUE(inkIn(renderer->image, 40, 60, 62, 80));
    }
}

TEST(ColorBar, InterpolateVerticalAndWithoutFont) {
    luFreetype font;
    luColorBar bar(&font);
    bar.add({0, 0, 1, 1}, 0);
    bar.add({1, 0, 0, 1}, 10);
    bar.interpolate(1);
    ASSERT_EQ(bar.stopValues.size(), 3u);
    EXPECT_FLOAT_EQ(bar.stopValues[1], 5);
    EXPECT_FLOAT_EQ(bar.stopColors[1][0], 0.5f);
    bar.interpolate(0); // nothing
    EXPECT_EQ(bar.stopValues.size(), 3u);

    auto renderer = makeRenderer(200, 200);
    auto* vertical = addTo(*renderer, new luColorBar(&renderer->font));
    vertical->width = 10;
    vertical->height = 100;
    vertical->add({0, 0, 1, 1}, 0);
    vertical->add({1, 0, 0, 1}, 10);
    auto* fontless = addTo(*renderer, new luColorBar());
    fontless->add({0, 1, 0, 1}, 0);
    fontless->add({0, 1, 0, 1}, 1);
    fontless->setTranslate(-60, 0, 0);
    renderer->grabImage(true);
    EXPECT_EQ(vertical->labels.size(), 2u);
    EXPECT_GT(vertical->labels[0]->translation[0] + vertical->labels[0]->left, 5); // right of the bar
    EXPECT_EQ(pixelAt(renderer->image, 40, 100), white); // no font: nothing at all
    Rgb middle = pixelAt(renderer->image, 100, 100);
    EXPECT_NEAR(middle.r, 128, 2);
    EXPECT_NEAR(middle.b, 127, 2);
}

namespace {
// A plot filling a 200 x 200 renderer at its 0.6 scale: the box is
// columns 40 ... 160 and rows 40 ... 160, axes moved to its edges.
luPlot* edgePlot(luRender& renderer) {
    auto* plot = addTo(renderer, new luPlot(&renderer.font));
    plot->setXAxisPosition(0, -1, 0);
    plot->setYAxisPosition(-1, 0, 0);
    plot->axes[0]->setRange(0, 10, true);
    plot->axes[1]->setRange(0, 1, true);
    return plot;
}

luLine* dataLine(luPlot* plot, std::initializer_list<float> points) {
    auto* line = new luLine();
    line->vertices = new luVertex();
    line->vertices->values = points;
    line->primitive = GL_LINES;
    line->setStyle(0, 1, 3);
    plot->addObject(line);
    return line;
}
} // namespace

TEST(Plot, DataMapsIntoTheBox) {
    auto renderer = makeRenderer(200, 200);
    luPlot* plot = edgePlot(*renderer);
    EXPECT_EQ(plot->rangeMin[0], 0);
    EXPECT_EQ(plot->rangeMax[0], 10);
    dataLine(plot, {5, 0.25f, 0, 5, 0.75f, 0}); // x = 5 of 0 ... 10: the box's middle
    renderer->grabImage(true);
    gdImagePtr image = renderer->image;
    EXPECT_TRUE(dark(image, 100, 100));
    EXPECT_TRUE(dark(image, 100, 75));
    EXPECT_FALSE(dark(image, 100, 60)); // y = 0.75 maps to row 70
    EXPECT_FALSE(dark(image, 106, 100));
    EXPECT_TRUE(dark(image, 100, 160)); // the x axis on the box's lower edge
    EXPECT_TRUE(dark(image, 40, 100));  // the y axis on its left edge
    EXPECT_TRUE(inkIn(image, 30, 170, 168, 199)); // x labels below the box
}

TEST(Plot, ClipCutsDataAtTheBoxFace) {
    for (bool clip : {false, true}) {
        auto renderer = makeRenderer(200, 200);
        luPlot* plot = edgePlot(*renderer);
        plot->clip = clip;
        dataLine(plot, {2, 0.5f, 0, 14, 0.5f, 0}); // leaves the range at x = 10
        renderer->grabImage(true);
        EXPECT_TRUE(dark(renderer->image, 150, 100)) << clip;
        EXPECT_EQ(dark(renderer->image, 180, 100), !clip) << clip;
    }
}

// A plot without clipping drawn among the data of a clipping one leaves
// the outer planes alone: what the outer plot draws after it is still cut.
TEST(Plot, InnerPlotKeepsTheOuterClipping) {
    auto renderer = makeRenderer(200, 200);
    luPlot* outer = edgePlot(*renderer);
    outer->clip = true;
    auto* inner = new luPlot(&renderer->font);
    for (auto& axis : inner->axes) axis->enabled = false;
    outer->addObject(inner);
    dataLine(outer, {2, 0.5f, 0, 14, 0.5f, 0});
    renderer->grabImage(true);
    EXPECT_TRUE(dark(renderer->image, 150, 100));
    EXPECT_FALSE(dark(renderer->image, 180, 100));
}

// A draw that an error cuts short among a clipping plot's data leaves no
// clip plane behind: the next picture draws beyond that box.
TEST(Plot, ClipPlanesOffAfterADrawCutShort) {
    auto renderer = makeRenderer(200, 200);
    luPlot* plot = edgePlot(*renderer);
    plot->clip = true;
    auto* at = new luNode();
    plot->addObject(at);
    for (int i = 0; i < luMaxDrawDepth; ++i) {
        auto* next = new luNode();
        luNode::add(at, next);
        at = next;
    }
    EXPECT_THROW(renderer->grabImage(true), luError);

    luNode::clear(renderer->scene.root.get());
    auto* square = addTo(*renderer, new SquareProbe(5));
    square->setTranslate(80, 0, 0); // beyond the plot's box, which ends at x = 60
    renderer->grabImage(true);
    EXPECT_TRUE(dark(renderer->image, 180, 100));
}

TEST(Plot, MarkersTextsAndConversions) {
    auto renderer = makeRenderer(200, 200);
    luPlot* plot = edgePlot(*renderer);
    auto* dot = new luPoint();
    dot->vertices = new luVertex();
    dot->vertices->add(0, 0, 0);
    dot->size = 6;
    plot->addObjectAt(dot, {2.5, 0.5, 0});
    plot->addObjectAt(dot, {7.5, 0.5, 0}); // one object at two places
    EXPECT_EQ(plot->markers.children.size(), 2u);
    EXPECT_EQ(dot->parent, plot);
    renderer->grabImage(true);
    EXPECT_TRUE(dark(renderer->image, 70, 100));
    EXPECT_TRUE(dark(renderer->image, 130, 100));
    EXPECT_FALSE(dark(renderer->image, 100, 100));

    auto view = plot->toView(200, 200, 5, 0.5, 0);
    EXPECT_NEAR(view[0], 0, 1e-9);
    EXPECT_NEAR(view[1], 0, 1e-9);
    auto back = plot->toData(200, 200, 37, -12, 5);
    auto again = plot->toView(200, 200, back[0], back[1], back[2]);
    EXPECT_NEAR(again[0], 37, 1e-9);
    EXPECT_NEAR(again[1], -12, 1e-9);
    EXPECT_NEAR(again[2], 5, 1e-9);
    EXPECT_EQ(plot->toView(0, 200, 1, 1, 1), (std::array<double, 3>{0, 0, 0}));

    plot->clear();
    EXPECT_TRUE(plot->markers.children.empty());
    EXPECT_EQ(plot->rangeMax[0], 10); // the axes and ranges stay
    EXPECT_FALSE(plot->setRange(luAxis::TypeX, 3, 3));
    EXPECT_FALSE(plot->axes[2]->enabled);
    EXPECT_TRUE(plot->setRange(luAxis::TypeZ, 1.7e9, 1.7e9 + 1)); // kept apart in double
    EXPECT_TRUE(plot->axes[2]->enabled);
    EXPECT_EQ(plot->rangeMax[2] - plot->rangeMin[2], 1);
}

TEST(Plot, ScriptMayOutliveThePlot) {
    luRCP<luAxis> kept;
    luRCP<luPoint> marker(new luPoint());
    {
        luRCP<luPlot> plot(new luPlot());
        kept = plot->axes[0];
        plot->addObjectAt(marker.get(), {0, 0, 0});
    }
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(marker->parent, nullptr);
    EXPECT_TRUE(kept->setRange(0, 1, true)); // no plot to forward to
}
