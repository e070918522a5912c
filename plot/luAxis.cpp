/*
 * Builds and draws one axis from its value range, tick marks and text settings. Setters store
 * values and drop the tick geometry where it depends on them; the next draw rebuilds it from the
 * box in the draw state. Labels are kept in tick order, and their joint extents, gathered as each
 * is laid out, decide how far out the title goes. Drawing therefore runs line, labels, title,
 * since automatic labels must exist before the title is placed.
 */
#include "luAxis.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "luLabelFormat.h"
#include "luPlot.h"

// The title and line are members, so their parent pointers tie them to this axis. GL_LINES takes
// vertices in pairs, which lets the axis line and separate ticks share one array.
luAxis::luAxis(luFreetype* holder) : font(holder) {
    tag = TagAxis;
    title.parent = this;
    line.parent = this;
    line.primitive = GL_LINES;
    line.setStyle(0, 1, 1.5f);
}

bool luAxis::setRange(double min, double max, bool forward) {
    // An infinite or undefined bound (or a width that overflows) leaves
    // nothing to map values onto, like an empty range.
    if (!(max > min) || !std::isfinite(max - min)) return false;
    // A new range also replaces earlier tick marks with five equal steps: 0 to 10 gives a step of
    // 2.
    rangeMin = min;
    rangeMax = max;
    tickStart = min;
    tickEnd = max;
    tickStep = (max - min) / 5;
    // The tag check is what makes the static_cast valid.
    if (forward && parent && parent->tag == TagPlot) static_cast<luPlot*>(parent)->setRange(type, min, max);
    dropGeometry();
    return true;
}

bool luAxis::setTickMarks(double start, double end, double step, uint64_t minor) {
    // The negated comparisons also refuse NaN, and an infinite quotient fails the bound. For 0 to
    // 10 by 2.5 the quotient is 4.
    if (!(step > 0) || !((end - start) / step < double(luMaxTicks)) || minor >= uint64_t(luMaxTicks)) return false;
    clearTickLabels();
    tickStart = start;
    tickEnd = end;
    tickStep = step;
    minorCount = minor;
    dropGeometry();
    return true;
}

void luAxis::setTickSize(double size) {
    tickSize = size;
    dropGeometry();
}

void luAxis::setTickDigits(int64_t count, bool exponent) {
    digits = count;
    exponentFormat = exponent;
    dropGeometry();
}

void luAxis::setType(int32_t kind, bool outside) {
    type = kind;
    direction = outside ? -1 : 1;
    dropGeometry();
}

void luAxis::clearTickLabels() {
    labels.clear();
    // The extents start inverted so that the first measured label replaces them; drawTitle takes
    // top below bottom to mean no label was measured.
    labelTop = -1e9;
    labelBottom = 1e9;
    labelLeft = 1e9;
    labelRight = -1e9;
}

// An empty text still takes its place in the sequence but no size.
void luAxis::appendLabel(const char* text) {
    // The label joins the list before its layout, so if layout throws, the slot remains and later
    // labels keep their tick index.
    labels.emplace_back(new luText(font));
    luText& label = *labels.back();
    label.parent = this;
    if (!text || !*text) return;
    label.size = luAtLeastSix(fontSize);
    label.layout(text);
    labelTop = std::max(labelTop, double(label.top));
    labelBottom = std::min(labelBottom, double(label.bottom));
    labelLeft = std::min(labelLeft, double(label.left));
    labelRight = std::max(labelRight, double(label.right));
}

// Labels are matched to ticks by order of adding, starting at tickStart. The between flag applies
// to the whole axis, so the last call decides it.
bool luAxis::addTickLabel(const char* text, bool between) {
    if (!font) return false;
    labelsBetween = between;
    appendLabel(text);
    return true;
}

bool luAxis::setTitle(const char* text) {
    if (!font) return false;
    title.font = font;
    // Sized from fontSize at this moment: 12 gives 15. A later change of fontSize leaves the
    // title's size as it is.
    title.size = luAtLeastSix(uint64_t(double(fontSize) * 1.25));
    title.layout(text);
    return true;
}

double luAxis::toBox(double value, const luDrawState& state) const {
    // The box holds a low and high bound per dimension, so the clamped type picks the pair at 0, 2
    // or 4.
    const float* box = state.box + 2 * std::min<int32_t>(std::max<int32_t>(type, 0), 2);
    // With range -1 to 1 and box 0 to 200, 0.5 maps to 1.5 * 200 / 2 = 150. Values outside the
    // range land outside the box, and the range must not be empty.
    return (value - rangeMin) * (double(box[1]) - double(box[0])) / (rangeMax - rangeMin) + double(box[0]);
}

int64_t luAxis::tickCount() const { return luTickCount(tickStart, tickEnd, tickStep); }

void luAxis::draw(luDrawState* state) {
    if (!enabled) return;
    float kept[4];
    std::copy(state->color, state->color + 4, kept);
    auto ownColor = [&] {
        // An alpha of zero or below, as by default, keeps the caller's colour. It is applied again
        // before each part so that a colour left by one does not reach the next.
        if (color[3] > 0) std::copy(color, color + 4, state->color);
    };
    ownColor();
    drawLine(state);
    ownColor();
    drawTickLabels(state);
    ownColor();
    drawTitle(state);
    std::copy(kept, kept + 4, state->color);
}

void luAxis::drawLine(luDrawState* state) {
    if (!showTicks) return;
    // The segments are built once and reused until dropGeometry releases them.
    if (!line.vertices) {
        auto* points = new luVertex();
        line.setVertices(points);
        const float* b = state->box;
        switch (type) {
        case TypeX: points->add(b[0], 0, 0); points->add(b[1], 0, 0); break;
        case TypeY: points->add(0, b[2], 0); points->add(0, b[3], 0); break;
        default: points->add(0, 0, b[4]); points->add(0, 0, b[5]); break;
        }
        const double length = tickSize * 6 * direction;
        const float upper = state->box[2 * std::min(type, 2) + 1];
        const float lower = state->box[2 * std::min(type, 2)];
        // A tick on the upper bound is kept on x and y axes (within the
        // rounding of the mapping), dropped on z axes.
        const double slack = 1e-6 * (double(upper) - double(lower));
        auto kept = [&](double t) { return type == TypeZ ? t < double(upper) - slack : t <= double(upper) + slack; };
        auto tick = [&](double t, double size) {
            float at = float(t);
            switch (type) {
            // A tick is scaled by the dimension it extends in: y for an x axis, x for the other
            // two.
            case TypeX: points->add(at, 0, 0); points->add(at, float(size * textScale[1]), 0); break;
            case TypeY: points->add(0, at, 0); points->add(float(size * textScale[0]), at, 0); break;
            default: points->add(0, 0, at); points->add(float(size * textScale[0]), 0, at); break;
            }
        };
        const int64_t count = tickCount();
        // Three minor ticks split a step of 1 into quarters, at 0.25, 0.5 and 0.75.
        const double minorStep = tickStep / double(minorCount + 1);
        for (int64_t i = 0; i < count; ++i) {
            double major = tickStart + double(i) * tickStep;
            double t = toBox(major, *state);
            if (kept(t)) tick(t, length);
            if (i + 1 == count) break; // no minor ticks after the last major one
            for (uint64_t j = 1; j <= minorCount; ++j) {
                double u = toBox(major + double(j) * minorStep, *state);
                if (kept(u)) tick(u, length / 2);
            }
        }
    }
    line.render(state);
}

void luAxis::drawTickLabels(luDrawState* state) {
    if (!showLabels || !font) return;
    // Automatic labels are made only for an empty list, so given labels take precedence.
    if (labels.empty()) {
        const int64_t count = tickCount();
        for (int64_t i = 0; i < count; ++i) {
            double value = tickStart + double(i) * tickStep;
            if (std::fabs(value) < tickStep * 1e-9) value = 0; // no "-0.0" from rounding
            // A face that cannot render leaves the label empty rather than
            // stop the picture half drawn.
            try {
                appendLabel(luFormatLabel(value, digits, exponentFormat).c_str());
            } catch (const luError&) {
            }
        }
    }
    const double c = double(fontSize) * 0.5 + tickSize * 6;
    const float* k = textScale;
    for (size_t i = 0; i < labels.size(); ++i) {
        luText& label = *labels[i];
        // Placement is worked out on every draw; without clearing, the transforms of earlier draws
        // would pile up.
        label.clearOps();
        if (type == TypeZ) label.setRotateX(90);
        label.setScale(k[0], k[1], k[2]);
        // Between ticks, with start 0 and step 10, the first label sits at 5.
        double f = tickStart + double(i) * tickStep + (labelsBetween ? tickStep * 0.5 : 0);
        double t = toBox(f, *state);
        // On an x axis all labels share one offset from the joint extents, which keeps their
        // baselines level. On y and z axes each label uses its own edge, so they line up flush at
        // distance c.
        double across = type == TypeX
            ? (direction > 0 ? c - labelBottom : -c - labelTop) * k[1]
            : (direction > 0 ? c - label.left : -c - label.right) * k[0];
        switch (type) {
        case TypeX: label.setTranslate(float(t), float(across), 0); break;
        case TypeY: label.setTranslate(float(across), float(t), 0); break;
        default: label.setTranslate(float(across), 0, float(t)); break;
        }
        label.render(state);
    }
}

void luAxis::drawTitle(luDrawState* state) {
    // Without labels the extents hold their start values; the title then
    // sits just beyond the ticks instead of a billion pixels away.
    bool haveLabels = labelTop >= labelBottom;
    double top = haveLabels ? labelTop : 0, bottom = haveLabels ? labelBottom : 0;
    double left = haveLabels ? labelLeft : 0, right = haveLabels ? labelRight : 0;
    const double reach = tickSize * 6 + double(fontSize);
    const float* k = textScale;
    title.clearOps();
    if (type == TypeX) {
        title.setScale(k[0], k[1], k[2]);
        // With font size 12, tick size 1, label top 9 and bottom -3, labels span 12 to 24 and the
        // title's lower edge lands at 18 + 9 + 6 = 33.
        double y = direction > 0 ? (reach + top - 2 * bottom - title.bottom) * k[1]
                                 : -(reach + 2 * top - bottom + title.top) * k[1];
        title.setTranslate(0, float(y), 0);
    } else if (type == TypeY || type == TypeZ) {
        // After this quarter turn the text's top faces negative x, so the edge nearest the axis is
        // the top on the positive side and the bottom on the negative side.
        title.setRotateZ(90);
        if (type == TypeZ) title.setRotateX(90);
        title.setScale(k[0], k[1], k[2]);
        double w = reach + double(fontSize) * 0.5 + (right - left);
        double x = direction > 0 ? (w + title.top) * k[0] : -(w - title.bottom) * k[0];
        title.setTranslate(float(x), 0, 0);
    }
    title.render(state);
}
