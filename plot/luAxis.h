// One coordinate axis drawn across the box its draw receives: the line,
// major and minor ticks, tick labels (automatic or given) and a title.
// Axis values map linearly onto the box.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "luDrawables.h"
#include "luText.h"

class luFreetype;

class luAxis : public luTransform {
public:
    enum Type : int32_t { TypeX = 0, TypeY = 1, TypeZ = 2 };

    explicit luAxis(luFreetype* font = nullptr);
    void draw(luDrawState* state) override;

    // False (nothing changed) when max <= min. With forward set and a plot
    // as parent, the plot's range for this axis's dimension follows.
    bool setRange(double min, double max, bool forward);
    // False (nothing changed) for a step not above zero or more than
    // luMaxTicks ticks; clears the tick labels.
    bool setTickMarks(double start, double end, double step, uint64_t minor);
    void setTickSize(double size);
    void setTickDigits(int64_t digits, bool exponent);
    bool addTickLabel(const char* text, bool between);
    bool setTitle(const char* text);
    void setTypeX(bool outside) { setType(TypeX, outside); }
    void setTypeY(bool outside) { setType(TypeY, outside); }
    void setTypeZ(bool outside) { setType(TypeZ, outside); }
    void clearTickLabels();
    // The line's width with a solid stipple.
    void setLineWidth(float width) { line.setStyle(0, 1, width); }

    // Box coordinate of an axis value along this axis's dimension.
    double toBox(double value, const luDrawState& state) const;
    int64_t tickCount() const;

    luFreetype* font = nullptr;
    uint64_t fontSize = 12; // pixels of tick labels; the title uses 1.25 times it
    float color[4] = {0, 0, 0, -1};
    int32_t type = TypeX;
    luText title;
    luLine line; // the axis line and ticks, as independent segments
    std::vector<std::unique_ptr<luText>> labels;
    float textScale[3] = {1, 1, 1};
    double rangeMin = -1, rangeMax = 1;
    bool labelsBetween = false;
    bool showTicks = true;
    bool showLabels = true;
    double tickStart = -1, tickEnd = 1, tickStep = 0.2;
    uint64_t minorCount = 0;
    double tickSize = 1;    // a major tick is 6 x tick size long
    double direction = -1;  // -1: ticks, labels and title on the negative side
    int64_t digits = 1;
    bool exponentFormat = false;
    double labelTop = -1e9, labelBottom = 1e9, labelLeft = 1e9, labelRight = -1e9;

private:
    void setType(int32_t kind, bool outside);
    void dropGeometry() { line.vertices.reset(); }
    void appendLabel(const char* text);
    void drawLine(luDrawState* state);
    void drawTickLabels(luDrawState* state);
    void drawTitle(luDrawState* state);
};
