#include "luColorBar.h"

void luColorBar::add(const std::array<float, 4>& rgba, float value) {
    stopColors.push_back(rgba);
    stopValues.push_back(value);
}

void luColorBar::clear() {
    stopColors.clear();
    stopValues.clear();
}

std::array<float, 4> luColorBar::lookup(double x) const {
    size_t n = stopValues.size();
    if (n < 2 || stopColors.size() < n) return {0, 0, 0, -1};
    size_t a = 0;
    while (a < n && !(stopValues[a] > x)) ++a;
    if (a == 0) return stopColors[0];
    if (a == n) return stopColors[n - 1];
    if (!smooth) return stopColors[a - 1];
    float lo = stopValues[a - 1], hi = stopValues[a];
    float span = hi - lo;
    float weightLo = float((hi - x) / span), weightHi = float((x - lo) / span);
    std::array<float, 4> mixed;
    for (int i = 0; i < 4; ++i)
        mixed[i] = float(double(stopColors[a - 1][i]) * weightLo + double(stopColors[a][i]) * weightHi);
    return mixed;
}
