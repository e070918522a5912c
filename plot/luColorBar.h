// Colour scale: ordered colour stops that map a value to a colour (vertex
// colours and texture data look their colours up here), drawn as a bar of
// coloured cells with a separator line and a label at every stop.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "luDrawables.h"
#include "luText.h"

// The most stops a colour bar is interpolated to: each stop has a label.
constexpr uint64_t luMaxColorStops = 65536;

class luFreetype;

class luColorBar : public luTransform {
public:
    explicit luColorBar(luFreetype* font = nullptr);
    ~luColorBar() override;
    void draw(luDrawState* state) override;

    void add(const std::array<float, 4>& rgba, float value);
    void clear();
    // (0, 0, 0, -1) with fewer than two stops.
    std::array<float, 4> lookup(double x) const;
    void setDiscrete(bool discrete);
    // Inserts k stops between every two neighbouring stops.
    // Refused with "Too many colour stops: <count> (at most <bound>)", the
    // bar unchanged, when the stops would number more than luMaxColorStops.
    void interpolate(uint64_t k);
    void setLabelDigits(int64_t count, bool exponent);
    // Throws the built geometry and labels away; the next draw builds them.
    void reset();

    float color[4] = {0, 0, 0, -1};
    luFreetype* font = nullptr;
    uint64_t fontSize = 12;
    luLine line;   // separators
    luPolygon bar; // the coloured cells
    std::vector<std::unique_ptr<luText>> labels;
    bool smooth = true;
    float width = 100, height = 10; // horizontal when width > height
    int64_t digits = 1;
    bool exponentFormat = false;
    std::vector<std::array<float, 4>> stopColors;
    std::vector<float> stopValues;

private:
    void drawBar(luDrawState* state);
    void drawLabels(luDrawState* state);
};
