// Colour scale: ordered colour stops that map a value to a colour. Vertex
// colours and texture data look their colours up here.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "luTransform.h"

class luColorBar : public luTransform {
public:
    luColorBar() { tag = TagColorBar; }
    void add(const std::array<float, 4>& rgba, float value);
    void clear();
    // (0, 0, 0, -1) with fewer than two stops.
    std::array<float, 4> lookup(double x) const;

    bool smooth = true;
    std::vector<std::array<float, 4>> stopColors;
    std::vector<float> stopValues;
};
