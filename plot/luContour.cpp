#include "luContour.h"

#include <cfloat>
#include <algorithm>
#include <cmath>

#include "luDrawables.h"
#include "luGeo.h"
#include "luPlot.h"
#include "luText.h"

namespace {
void addSegment(luVertex* out, const luVec3& a, const luVec3& b) {
    std::vector<float>& values = out->values;
    const size_t at = values.size();
    values.resize(at + 6);
    std::copy(a.begin(), a.end(), &values[at]);
    std::copy(b.begin(), b.end(), &values[at + 3]);
}

// Neighbouring cells reach a shared edge's crossing from opposite ends, so
// the two may differ in their last bits; they are the same point.
bool samePoint(const float* a, const luVec3& b) {
    auto near = [](float u, float v) {
        float scale = std::fmax(std::fabs(u), std::fabs(v));
        return std::fabs(u - v) <= 8 * FLT_EPSILON * scale;
    };
    return near(a[0], b[0]) && near(a[1], b[1]);
}

luVec3 point(const float* p) { return {p[0], p[1], p[2]}; }

// A corner that is not a number (a hole in the data) or infinite gives no
// crossing that is a point: the cell or triangle it belongs to is left out.
bool usable(const luFieldPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.v); }

// A crossed edge's ends hold different values, so which end the
// interpolation starts from changes only the last bits; starting always from
// the same end gives every cell or triangle that shares the edge the same
// point to the bit, and their segments join into one chain.
luVec3 edgeCrossing(const luFieldPoint& p, const luFieldPoint& q, float level) {
    bool pFirst = p.x < q.x || (p.x == q.x && p.y <= q.y);
    return pFirst ? luContourCrossing(p, q, level) : luContourCrossing(q, p, level);
}
} // namespace

luVec3 luContourCrossing(const luFieldPoint& p, const luFieldPoint& q, float level) {
    if (p.v == q.v) return {p.x, p.y, level};
    float t = (level - p.v) / (q.v - p.v);
    return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, level};
}

int luContourTriangle(luVertex* out, float level, const luFieldPoint& a, const luFieldPoint& b,
                      const luFieldPoint& c) {
    int code = (a.v >= level ? 1 : 0) + (b.v >= level ? 2 : 0) + (c.v >= level ? 4 : 0);
    if (!out || code == 0 || code == 7 || !usable(a) || !usable(b) || !usable(c)) return code;
    switch (code) {
    case 1: case 6: addSegment(out, edgeCrossing(a, b, level), edgeCrossing(a, c, level)); break;
    case 2: case 5: addSegment(out, edgeCrossing(b, a, level), edgeCrossing(b, c, level)); break;
    default: addSegment(out, edgeCrossing(c, b, level), edgeCrossing(c, a, level)); break;
    }
    return code;
}

int luContourCell(luVertex* out, float level, const luFieldPoint& p0, const luFieldPoint& p1,
                  const luFieldPoint& p2, const luFieldPoint& p3) {
    int code = (p0.v >= level ? 1 : 0) + (p1.v >= level ? 2 : 0) + (p2.v >= level ? 4 : 0) + (p3.v >= level ? 8 : 0);
    if (!out || code == 0 || code == 15 || !usable(p0) || !usable(p1) || !usable(p2) || !usable(p3)) return code;
    auto cross = [level](const luFieldPoint& p, const luFieldPoint& q) { return edgeCrossing(p, q, level); };
    switch (code) {
    case 1: case 14: addSegment(out, cross(p0, p1), cross(p0, p3)); break;
    case 2: case 13: addSegment(out, cross(p1, p0), cross(p1, p2)); break;
    case 3: case 12: addSegment(out, cross(p1, p2), cross(p0, p3)); break;
    case 4: case 11: addSegment(out, cross(p2, p1), cross(p2, p3)); break;
    case 5: case 10:
        addSegment(out, cross(p0, p1), cross(p1, p2));
        addSegment(out, cross(p2, p3), cross(p3, p0));
        break;
    case 6: case 9: addSegment(out, cross(p0, p1), cross(p2, p3)); break;
    default: addSegment(out, cross(p3, p2), cross(p3, p0)); break;
    }
    return code;
}

void luContourGrid(luVertex* out, float level, const double* values, const double* x, int64_t nx, const double* y,
                   int64_t ny) {
    auto at = [&](int64_t c, int64_t r) { return luFieldPoint{float(x[c]), float(y[r]), float(values[r * nx + c])}; };
    for (int64_t r = 1; r < ny; ++r)
        for (int64_t c = 0; c + 1 < nx; ++c) luContourCell(out, level, at(c, r - 1), at(c + 1, r - 1), at(c + 1, r), at(c, r));
}

bool luContourChain(const luVertex& segments, std::vector<char>& flags, std::deque<luVec3>& chain) {
    chain.clear();
    const size_t count = segments.count() / 2;
    size_t k = 0;
    while (k < count && !(flags[2 * k] && flags[2 * k + 1])) ++k;
    if (k == count) return false;
    chain.push_back(point(segments.tuple(2 * k)));
    chain.push_back(point(segments.tuple(2 * k + 1)));
    flags[2 * k] = flags[2 * k + 1] = 0;
    // Segments come in cell order, not along the line: one that touches the
    // chain only through a later one joins in a further pass, so a closed
    // contour comes out as one closed chain.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t j = k + 1; j < count; ++j) {
            if (!flags[2 * j]) continue;
            const float *a = segments.tuple(2 * j), *b = segments.tuple(2 * j + 1);
            if (samePoint(a, chain.back())) chain.push_back(point(b));
            else if (samePoint(b, chain.back())) chain.push_back(point(a));
            else if (samePoint(a, chain.front())) chain.push_front(point(b));
            else if (samePoint(b, chain.front())) chain.push_front(point(a));
            else continue;
            flags[2 * j] = flags[2 * j + 1] = 0;
            joined = true;
        }
        // A closed chain takes nothing more.
        if (chain.size() > 2 && samePoint(chain.front().data(), chain.back())) break;
    }
    return true;
}

void luContourLabels(luPlot* plot, luLine* line, luText* text, int32_t n, double w, double h, double z) {
    if (n <= 0 || !line->vertices || line->vertices->count() < size_t(n)) return;
    const luVertex& segments = *line->vertices;
    std::vector<char> flags(segments.count(), 1);
    const int64_t f = int64_t(n) * 3 / 2;
    std::deque<luVec3> chain;
    while (luContourChain(segments, flags, chain)) {
        const int64_t length = int64_t(chain.size());
        if (length < f) continue;
        int64_t r = 0;
        for (int64_t m = length - f; m > 0; m -= n + 1) {
            r += n;
            int64_t s = r + 1;
            if (s >= length) break; // a short step never walks past the chain's end
            const luVec3 &from = chain[size_t(r)], &to = chain[size_t(s)];
            auto a = plot->toView(w, h, from[0], from[1], 0), b = plot->toView(w, h, to[0], to[1], 0);
            double angle, ignored;
            luXyzToLonLat(b[0] - a[0], b[1] - a[1], 0, angle, ignored);
            // Text along a descending line would read upside down.
            if (angle > 90) angle -= 180;
            if (angle < -90) angle += 180;
            auto* label = new luNode();
            plot->addObjectAt(label, {(double(from[0]) + to[0]) / 2, (double(from[1]) + to[1]) / 2, z});
            label->setRotateZ(float(angle));
            luNode::add(label, text);
            r = s;
        }
    }
}
