// The colour bar's drawing: cells, separators and labels, built at the
// first draw after a reset.
#include <algorithm>

#include "luColorBar.h"
#include "luLabelFormat.h"

// The bar's own colour, when its alpha is above 0, stands in for the inherited one while the parts
// draw; the caller's colour is put back at the end.
void luColorBar::draw(luDrawState* state) {
    // With at least two values, the step in drawLabels never divides by zero.
    if (!enabled || stopValues.size() < 2 || !font) return;
    float kept[4];
    std::copy(state->color, state->color + 4, kept);
    if (color[3] > 0) std::copy(color, color + 4, state->color);
    drawBar(state);
    // Set again so the labels start from this colour whatever drawBar left in the state.
    if (color[3] > 0) std::copy(color, color + 4, state->color);
    drawLabels(state);
    std::copy(kept, kept + 4, state->color);
}

void luColorBar::drawBar(luDrawState* state) {
    const size_t n = std::min(stopColors.size(), stopValues.size());
    if (n < 2) return;
    // Size, colours and smoothing are read only while there are no vertices, so a later change
    // shows once these are cleared.
    if (!bar.vertices) {
        const float x0 = -width / 2, y0 = -height / 2;
        const bool horizontal = width > height;
        // The n stops span n - 1 steps: a 300 x 20 bar with 4 stops steps by 100, putting them at
        // x -150, -50, 50 and 150.
        const float s = std::max(width, height) / float(n - 1);
        auto* points = new luVertex();
        auto* colors = new luColor();
        bar.setVertices(points);
        bar.colors = colors;
        auto add = [&](float x, float y, const std::array<float, 4>& c) {
            points->add(x, y, 0);
            colors->add(c[0], c[1], c[2], c[3]);
        };
        if (smooth) {
            bar.primitive = GL_QUAD_STRIP;
            for (size_t i = 0; i < n; ++i) {
                float at = float(i) * s;
                if (horizontal) {
                    add(x0 + at, y0, stopColors[i]);
                    add(x0 + at, y0 + height, stopColors[i]);
                } else {
                    // Right before left, so the strip winds the same way as the horizontal one.
                    add(x0 + width, y0 + at, stopColors[i]);
                    add(x0, y0 + at, stopColors[i]);
                }
            }
        } else {
            bar.primitive = GL_QUADS;
            // Each flat cell takes the colour of its lower stop, so 4 stops give 3 cells and the
            // last colour goes unused.
            for (size_t i = 1; i < n; ++i) {
                float from = float(i - 1) * s, to = float(i) * s;
                const auto& c = stopColors[i - 1];
                if (horizontal) {
                    add(x0 + from, y0, c);
                    add(x0 + to, y0, c);
                    add(x0 + to, y0 + height, c);
                    add(x0 + from, y0 + height, c);
                } else {
                    add(x0, y0 + from, c);
                    add(x0 + width, y0 + from, c);
                    add(x0 + width, y0 + to, c);
                    add(x0, y0 + to, c);
                }
            }
        }
        auto* separators = new luVertex();
        line.setVertices(separators);
        for (size_t i = 0; i < n; ++i) {
            float at = float(i) * s;
            if (horizontal) {
                // Separators sit at z 1, off the cells at z 0, because a GL_LESS depth test
                // rejects equal depth.
                separators->add(x0 + at, y0, 1);
                separators->add(x0 + at, y0 + height, 1);
            } else {
                separators->add(x0, y0 + at, 1);
                separators->add(x0 + width, y0 + at, 1);
            }
        }
    }
    bar.render(state);
    line.render(state);
}

void luColorBar::drawLabels(luDrawState* state) {
    if (!font) return;
    if (labels.empty()) {
        const float x0 = -width / 2, y0 = -height / 2;
        const size_t m = stopValues.size();
        const float t = std::max(width, height) / float(m - 1);
        for (size_t i = 0; i < m; ++i) {
            // The label joins the list before its layout, so one that fails still keeps its place
            // and the list is not rebuilt at every draw.
            labels.emplace_back(new luText(font));
            luText& label = *labels.back();
            label.parent = this;
            label.size = luAtLeastSix(fontSize);
            try { // a face that cannot render leaves the label empty
                label.layout(luFormatLabel(stopValues[i], digits, exponentFormat).c_str());
            } catch (const luError&) {
            }
            float at = float(i) * t;
            // The gap follows fontSize itself, not the raised label size: at 12, labels sit 9
            // below a horizontal bar or 6 right of a vertical one, corrected by the label's own
            // top or left.
            if (width > height)
                label.setTranslate(x0 + at, y0 - 0.75f * float(fontSize) - float(label.top), 0);
            else
                label.setTranslate(x0 + width + 0.5f * float(fontSize) - float(label.left), y0 + at, 0);
        }
    }
    for (auto& label : labels) label->render(state);
}
