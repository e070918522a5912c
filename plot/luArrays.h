// Shared geometry arrays: vertices (also normals), colours and texture
// coordinates, each a growable list of float tuples.
#pragma once

#include <cstddef>
#include <vector>

#include "luObject.h"

// Tuples lie end to end in one vector, Width floats each. The constructor sets the tag, so code
// holding only a luObject can tell which array it has.
template <int Width, luTag Tag>
class luTupleArray : public luObject {
public:
    enum { width = Width };
    luTupleArray() { tag = Tag; }
    // Whole tuples only: seven floats at width 3 count as 2.
    size_t count() const { return values.size() / Width; }
    bool empty() const { return values.empty(); }
    void clear() { values.clear(); }
    const float* data() const { return values.data(); }
    // No range check; i must be below count(), and the pointer is invalid once the vector
    // reallocates, as an add can cause.
    float* tuple(size_t i) { return &values[i * Width]; }
    const float* tuple(size_t i) const { return &values[i * Width]; }

    std::vector<float> values;
};

class luVertex : public luTupleArray<3, TagVertex> {
public:
    void add(float x, float y, float z) { values.insert(values.end(), {x, y, z}); }
};

class luColor : public luTupleArray<4, TagColor> {
public:
    void add(float r, float g, float b, float a) { values.insert(values.end(), {r, g, b, a}); }
};

class luTexCoord : public luTupleArray<2, TagTexCoord> {
public:
    // Each value is kept within 0.00001 ... 0.99999.
    void add(float s, float t) { values.insert(values.end(), {clamp(s), clamp(t)}); }
    static float clamp(float v) { return v < 0.00001f ? 0.00001f : (v > 0.99999f ? 0.99999f : v); }
};
