// A plot box: a data range per dimension, three axes that show it, and the
// content drawn inside the box it receives from its container. Data objects
// are mapped into the box by one scale-and-translate; markers and texts sit
// at data positions at their own pixel size; clipping planes can cut data
// objects at the box's faces.
#pragma once

#include <array>
#include <vector>

#include "luAxis.h"
#include "luNode.h"

class luPlot : public luTransform {
public:
    explicit luPlot(luFreetype* font = nullptr);
    ~luPlot() override;
    void draw(luDrawState* state) override;

    // An axis joins the extra axes, anything else the data objects.
    void addObject(luObject* object);
    // Texts are drawn at the position facing the viewer; anything else is
    // drawn there at its own size (an axis itself, others each in a node
    // of their own, so one object may stand at many positions).
    void addObjectAt(luObject* object, const std::array<double, 3>& position);
    // Signs (-1, 0, 1) of the box edge each member axis moves to.
    void setXAxisPosition(double x, double y, double z);
    void setYAxisPosition(double x, double y, double z);
    void setZAxisPosition(double x, double y, double z);
    // The data range of dimension `type` (luAxis::TypeX ...); false when
    // min >= max. The member axis of that dimension follows.
    bool setRange(int32_t type, double min, double max);
    void clear();
    // Data to the pixels of a viewport of w x h centred on 0, and back.
    std::array<double, 3> toView(double w, double h, double x, double y, double z) const;
    std::array<double, 3> toData(double w, double h, double px, double py, double pz) const;

    float color[4] = {0, 0, 0, -1};
    // Ranges in double: epoch seconds and the like keep their resolution.
    double rangeMax[3] = {1, 1, 1};
    double rangeMin[3] = {-1, -1, -1};
    float axisPosition[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    luRCP<luAxis> axes[3]; // x, y and z; the script may hold them past the plot
    luNode data, markers, texts, extraAxes;
    std::vector<std::array<double, 3>> markerPositions, textPositions;
    bool clip = false;

private:
    void setAxisPosition(int32_t which, double x, double y, double z);
    // A data position's point in the box.
    std::array<float, 3> toBox(const std::array<double, 3>& position, const luDrawState& state) const;
    void drawData(luDrawState* state);
    void drawMarkers(luDrawState* state);
    void drawAxes(luDrawState* state);
    void drawTexts(luDrawState* state);
};
