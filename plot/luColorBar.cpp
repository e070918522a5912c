/*
 * Keeps the colour stops as two parallel lists, answers colour lookups from them and can refine
 * them by interpolation. Lookup reads the stops directly and needs them in ascending order, as
 * nothing here sorts them. Changes to the stops, shading mode or label format go through reset,
 * which drops the labels, separators and cells together.
 */
#include "luColorBar.h"

#include <GL/gl.h>

#include <string>

luColorBar::luColorBar(luFreetype* holder) : font(holder) {
    tag = TagColorBar;
    line.parent = this;
    line.primitive = GL_LINES;
    bar.parent = this;
    bar.primitive = GL_QUAD_STRIP;
}

luColorBar::~luColorBar() { reset(); }

void luColorBar::add(const std::array<float, 4>& rgba, float value) {
    stopColors.push_back(rgba);
    stopValues.push_back(value);
    reset();
}

void luColorBar::clear() {
    stopColors.clear();
    stopValues.clear();
    reset();
}

std::array<float, 4> luColorBar::lookup(double x) const {
    size_t n = stopValues.size();
    if (n < 2 || stopColors.size() < n) return {0, 0, 0, -1};
    // Finds the first stop above x, so a value on a stop belongs to the interval starting there:
    // with discrete stops 0, 10, 20, x = 10 takes the second colour.
    size_t a = 0;
    while (a < n && !(stopValues[a] > x)) ++a;
    if (a == 0) return stopColors[0];
    if (a == n) return stopColors[n - 1];
    if (!smooth) return stopColors[a - 1];
    float lo = stopValues[a - 1], hi = stopValues[a];
    // Above zero even with duplicate stops, because lo <= x < hi here.
    float span = hi - lo;
    float weightLo = float((hi - x) / span), weightHi = float((x - lo) / span);
    std::array<float, 4> mixed;
    for (int i = 0; i < 4; ++i)
        mixed[i] = float(double(stopColors[a - 1][i]) * weightLo + double(stopColors[a][i]) * weightHi);
    return mixed;
}

void luColorBar::setDiscrete(bool discrete) {
    smooth = !discrete;
    // Separate quads share no vertices, so each cell can hold one flat colour; a strip shares
    // edges and blends across them.
    bar.primitive = discrete ? GL_QUADS : GL_QUAD_STRIP;
    reset();
}

void luColorBar::interpolate(uint64_t k) {
    if (k == 0 || stopValues.empty()) return;
    // (stops - 1) x k + stops, counted before anything is made.
    uint64_t stops = stopValues.size(), count;
    // Three stops and k = 4 give 2 * 4 + 3 = 11. An overflow becomes the largest count, which the
    // bound below refuses.
    if (__builtin_mul_overflow(stops - 1, k, &count) || __builtin_add_overflow(count, stops, &count))
        count = UINT64_MAX;
    if (count > luMaxColorStops) {
        std::string text = "Too many colour stops: " + std::to_string(count) + " (at most " +
                           std::to_string(luMaxColorStops) + ")";
        luRaiseError(text.c_str());
    }
    reset();
    std::vector<std::array<float, 4>> colors{stopColors[0]};
    std::vector<float> values{stopValues[0]};
    for (size_t i = 1; i < stopValues.size(); ++i) {
        // For k = 3 the upper stop's weight f runs 0.25, 0.5, 0.75, and g is the rest up to 1.
        for (uint64_t j = 0; j < k; ++j) {
            // In reals: as integers both weights would be 0.
            double f = double(j + 1) / double(k + 1), g = double(k - j) / double(k + 1);
            std::array<float, 4> mixed;
            for (size_t c = 0; c < 4; ++c) mixed[c] = float(stopColors[i][c] * f + stopColors[i - 1][c] * g);
            colors.push_back(mixed);
            values.push_back(float(f * stopValues[i] + g * stopValues[i - 1]));
        }
        colors.push_back(stopColors[i]);
        values.push_back(stopValues[i]);
    }
    // Both lists are swapped only when complete, so colours and values stay paired.
    stopColors.swap(colors);
    stopValues.swap(values);
}

void luColorBar::setLabelDigits(int64_t count, bool exponent) {
    digits = count;
    exponentFormat = exponent;
    reset();
}

void luColorBar::reset() {
    labels.clear();
    line.vertices.reset();
    bar.vertices.reset();
}
