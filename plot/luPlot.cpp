/*
 * Maps data coordinates into the box received from the container and draws four kinds of content
 * there. Each draw runs in a fixed order: data under the optional clip planes, then markers, axes
 * and texts, which this plot's planes do not cut. The ranges must be set beforehand, while the box
 * is read from the draw state at every draw, so a resized container needs no call here. Two
 * position lists run parallel to the marker and text children, and a list whose length no longer
 * matches is not drawn.
 */
#include "luPlot.h"

#include <GL/gl.h>

#include <algorithm>

namespace {
float sign(double v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// The clip planes at the box's faces, in force while this lives, in the
// plot's own coordinates: each keeps the side towards the box (x >= x
// lower, x <= x upper, and so on). They go off again however the data's
// draw ends, so no later picture is cut by them.
class ClipPlanes {
public:
    // Without z only the four x and y planes are set, so depth never cuts a flat plot's data.
    // OpenGL transforms each equation by the modelview matrix current at the call, so this must be
    // built while the plot's own transform is in force. For a box from -50 to 50 in x, the first
    // two planes keep x + 50 >= 0 and -x + 50 >= 0.
    ClipPlanes(bool clip, const float* b, bool withZ) : count(clip ? (withZ ? 6 : 4) : 0) {
        const GLdouble planes[6][4] = {{1, 0, 0, -double(b[0])}, {-1, 0, 0, double(b[1])},
                                       {0, 1, 0, -double(b[2])}, {0, -1, 0, double(b[3])},
                                       {0, 0, 1, -double(b[4])}, {0, 0, -1, double(b[5])}};
        for (int i = 0; i < count; ++i) {
            glClipPlane(GLenum(GL_CLIP_PLANE0 + i), planes[i]);
            glEnable(GLenum(GL_CLIP_PLANE0 + i));
        }
    }
    // Only a plot that set planes takes them away: a plot without clipping
    // among the data of a clipping one leaves the outer planes in force.
    ~ClipPlanes() {
        if (count)
            for (int i = 0; i < 6; ++i) glDisable(GLenum(GL_CLIP_PLANE0 + i));
    }
    // A copy would switch the planes off at its own end while the original still needed them.
    ClipPlanes(const ClipPlanes&) = delete;
    ClipPlanes& operator=(const ClipPlanes&) = delete;

private:
    int count;
};
} // namespace

luPlot::luPlot(luFreetype* font) {
    tag = TagPlot;
    // The array index doubles as the dimension number: setRange, the axis setters and the draw
    // code rely on x, y and z sitting at 0, 1 and 2.
    const int32_t types[3] = {luAxis::TypeX, luAxis::TypeY, luAxis::TypeZ};
    for (int i = 0; i < 3; ++i) {
        axes[i] = new luAxis(font);
        axes[i]->parent = this;
        if (types[i] == luAxis::TypeX) axes[i]->setTypeX(true);
        if (types[i] == luAxis::TypeY) axes[i]->setTypeY(true);
        if (types[i] == luAxis::TypeZ) axes[i]->setTypeZ(true);
    }
    // A plot starts flat; setting a z range or a z axis position turns the third axis on, and with
    // it the z clip planes.
    axes[2]->enabled = false;
    for (luNode* node : {&data, &markers, &texts, &extraAxes}) node->parent = this;
    setScale(0.6f, 0.6f, 0.6f); // a plot fills 60 % of its container's box
}

// Objects may outlive the plot in the script's hands: none may keep a
// parent pointer to it.
luPlot::~luPlot() {
    for (auto& axis : axes)
        if (axis->parent == this) axis->parent = nullptr;
    // A marker's object names the plot as its parent but sits one level down in a wrapper, so each
    // wrapper is detached as well as the node holding the wrappers.
    for (auto& wrapper : markers.children)
        if (wrapper->tag == TagNode) luNode::detach(static_cast<luNode*>(wrapper.get()), this);
    for (luNode* node : {&data, &markers, &texts, &extraAxes}) luNode::detach(node, this);
}

void luPlot::addObject(luObject* object) {
    luNode::add(object->tag == TagAxis ? &extraAxes : &data, object);
    object->parent = this;
}

void luPlot::addObjectAt(luObject* object, const std::array<double, 3>& position) {
    if (object->tag == TagText) {
        // Drops positions left over from children removed since, so that index i pairs a text with
        // its own position again.
        if (texts.children.empty()) textPositions.clear();
        luNode::add(&texts, object);
        textPositions.push_back(position);
    } else {
        if (markers.children.empty()) markerPositions.clear();
        markerPositions.push_back(position);
        if (object->tag == TagAxis) {
            luNode::add(&markers, object);
        } else {
            auto* wrapper = new luNode();
            luNode::add(wrapper, object);
            luNode::add(&markers, wrapper);
        }
    }
    // Set after the adds, so that the recorded parent is the plot and not a wrapper; it is the
    // pointer clear() and the destructor pass to detach.
    object->parent = this;
}

void luPlot::setAxisPosition(int32_t which, double x, double y, double z) {
    // Only the signs are kept: (-0.5, 0, 2) becomes (-1, 0, 1). drawAxes turns them into box edges
    // once the box is known.
    float* at = axisPosition[which];
    at[0] = sign(x);
    at[1] = sign(y);
    at[2] = sign(z);
}

void luPlot::setXAxisPosition(double x, double y, double z) {
    setAxisPosition(0, x, y, z);
    axes[0]->setTypeX(y <= 0);
}

void luPlot::setYAxisPosition(double x, double y, double z) {
    setAxisPosition(1, x, y, z);
    axes[1]->setTypeY(x <= 0);
}

void luPlot::setZAxisPosition(double x, double y, double z) {
    setAxisPosition(2, x, y, z);
    axes[2]->setTypeZ(x <= 0);
    axes[2]->enabled = true;
}

bool luPlot::setRange(int32_t type, double min, double max) {
    // Written as !(max > min) so that a NaN limit is refused too; a zero span would make the
    // mappings divide by zero.
    if (type < 0 || type > 2 || !(max > min)) return false;
    rangeMin[type] = min;
    rangeMax[type] = max;
    axes[type]->setRange(min, max, false);
    if (type == luAxis::TypeZ) axes[2]->enabled = true;
    return true;
}

void luPlot::clear() {
    // The wrappers are detached while the markers node still holds them, since the loop below
    // empties it. Ranges, member axes and their positions stay as they are.
    for (auto& wrapper : markers.children)
        if (wrapper->tag == TagNode) luNode::detach(static_cast<luNode*>(wrapper.get()), this);
    for (luNode* node : {&data, &markers, &texts, &extraAxes}) {
        luNode::detach(node, this);
        luNode::clear(node);
    }
    markerPositions.clear();
    textPositions.clear();
}

std::array<double, 3> luPlot::toView(double w, double h, double x, double y, double z) const {
    if (!(w > 0) || !(h > 0)) return {0, 0, 0};
    // Depth has no viewport size of its own, so it uses the longer side. With ranges of -1 to 1
    // and a 200 x 100 viewport, x = 0.5 gives 1.5 * 200 / 2 - 100 = 50, and toData turns 50 back
    // into 0.5.
    double m = std::max(w, h);
    return {(x - rangeMin[0]) * w / (rangeMax[0] - rangeMin[0]) - w / 2,
            (y - rangeMin[1]) * h / (rangeMax[1] - rangeMin[1]) - h / 2,
            (z - rangeMin[2]) * m / (rangeMax[2] - rangeMin[2]) - m / 2};
}

std::array<double, 3> luPlot::toData(double w, double h, double px, double py, double pz) const {
    if (!(w > 0) || !(h > 0)) return {0, 0, 0};
    double m = std::max(w, h);
    return {(px + w / 2) * (rangeMax[0] - rangeMin[0]) / w + rangeMin[0],
            (py + h / 2) * (rangeMax[1] - rangeMin[1]) / h + rangeMin[1],
            (pz + m / 2) * (rangeMax[2] - rangeMin[2]) / m + rangeMin[2]};
}

std::array<float, 3> luPlot::toBox(const std::array<double, 3>& p, const luDrawState& state) const {
    std::array<float, 3> mapped;
    for (int i = 0; i < 3; ++i) {
        double lower = state.box[2 * i], upper = state.box[2 * i + 1];
        mapped[size_t(i)] = float((p[size_t(i)] - rangeMin[i]) * (upper - lower) / (rangeMax[i] - rangeMin[i]) + lower);
    }
    return mapped;
}

void luPlot::draw(luDrawState* state) {
    float kept[4];
    std::copy(state->color, state->color + 4, kept);
    // An alpha of 0 or less, as in the default, means the plot has no colour of its own and the
    // container's stays. It is applied again before each stage because drawing children may change
    // the state's colour.
    auto ownColor = [&] {
        if (color[3] > 0) std::copy(color, color + 4, state->color);
    };
    {
        ClipPlanes planes(clip, state->box, axes[2]->enabled);
        ownColor();
        drawData(state);
    }
    ownColor();
    drawMarkers(state);
    ownColor();
    drawAxes(state);
    ownColor();
    drawTexts(state);
    std::copy(kept, kept + 4, state->color);
}

void luPlot::drawData(luDrawState* state) {
    const float* b = state->box;
    double s[3];
    // Box units per data unit. For a range of 0 to 10 in a box from -50 to 50 the scale is 10 and
    // the shift -50, so 7.5 lands at 25, the same point toBox gives.
    for (int i = 0; i < 3; ++i) s[i] = (double(b[2 * i + 1]) - double(b[2 * i])) / (rangeMax[i] - rangeMin[i]);
    data.setScale(float(s[0]), float(s[1]), float(s[2]));
    data.setTranslate(float(b[0] - s[0] * rangeMin[0]), float(b[2] - s[1] * rangeMin[1]),
                      float(b[4] - s[2] * rangeMin[2]));
    data.render(state);
}

void luPlot::drawMarkers(luDrawState* state) {
    // The lists pair by index, so after a child has been removed on its own no marker is drawn
    // rather than one at a wrong position.
    if (markerPositions.size() != markers.children.size()) return;
    for (size_t i = 0; i < markerPositions.size(); ++i) {
        luRCP<luObject> child = markers.children[i];
        auto* marker = static_cast<luTransform*>(child.get()); // a node or an axis
        std::array<float, 3> at = toBox(markerPositions[i], *state);
        // Cancels the plot's own scale: at 0.6 the marker gets 1 / 0.6, about 1.67, and keeps its
        // size.
        marker->setScale(1 / scale[0], 1 / scale[1], 1 / scale[2]);
        marker->setTranslate(at[0], at[1], at[2]);
        marker->render(state);
    }
}

void luPlot::drawAxes(luDrawState* state) {
    const float k[3] = {1 / scale[0], 1 / scale[1], 1 / scale[2]};
    const float* b = state->box;
    for (int i = 0; i < 3; ++i) {
        luAxis& axis = *axes[i];
        std::copy(k, k + 3, axis.textScale);
        const float* at = axisPosition[i];
        // With three zero signs the axis keeps the translation it already has. Otherwise a zero
        // sign means coordinate 0 in that dimension, so (-1, 0, 0) in a box from -50 to 50 moves
        // the axis to (-50, 0, 0).
        if (at[0] != 0 || at[1] != 0 || at[2] != 0) {
            float edge[3];
            for (int d = 0; d < 3; ++d) edge[d] = at[d] > 0 ? b[2 * d + 1] : (at[d] < 0 ? b[2 * d] : 0);
            axis.setTranslate(edge[0], edge[1], edge[2]);
        }
        axis.render(state);
    }
    for (size_t i = 0; i < extraAxes.children.size(); ++i) {
        luRCP<luObject> child = extraAxes.children[i];
        if (child->tag == TagAxis) std::copy(k, k + 3, static_cast<luAxis*>(child.get())->textScale);
        child->render(state);
    }
}

void luPlot::drawTexts(luDrawState* state) {
    if (textPositions.size() != texts.children.size()) return;
    const float k[3] = {1 / scale[0], 1 / scale[1], 1 / scale[2]};
    for (size_t i = 0; i < textPositions.size(); ++i) {
        // The counted reference keeps the text alive while it renders, whatever happens to the
        // list.
        luRCP<luObject> child = texts.children[i];
        auto* text = static_cast<luTransform*>(child.get());
        std::array<float, 3> at = toBox(textPositions[i], *state);
        // Facing the viewer whatever the plot's own x and z rotations.
        text->clearOps();
        text->setScale(k[0], k[1], k[2]);
        text->setRotateX(-angleX);
        text->setRotateZ(-angleZ);
        text->setTranslate(at[0], at[1], at[2]);
        text->render(state);
    }
}
