// The three primitive drawables: points, lines and polygons. Each draws all
// its vertices with one array draw.
#pragma once

#include <GL/gl.h>

#include <memory>

#include "luArrays.h"
#include "luTransform.h"

class luMaterial;
class luTexture;

class luPoint : public luTransform {
public:
    luPoint() { tag = TagPoint; }
    void draw(luDrawState* state) override;

    luRCP<luVertex> vertices;
    luRCP<luColor> colors;
    luRCP<luVertex> normals;
    float color[4] = {0, 0, 0, -1};
    bool smooth = true;
    float size = 1;
};

class luLine : public luTransform {
public:
    luLine() { tag = TagLine; }
    void draw(luDrawState* state) override;
    void setVertices(luVertex* array) { vertices = array; }
    // Stipple pattern, repeat factor (cut to a whole number) and width.
    void setStyle(uint16_t pattern, double factor, float lineWidth);
    // Level-1 shores of a GSHHS file inside the longitude/latitude box, as
    // independent segments in degrees; false for a bad box or an unreadable
    // file (the line is left without segments either way).
    static bool readGshhs(luLine* line, const char* path, double west, double east, double south, double north);

    luRCP<luVertex> vertices;
    luRCP<luColor> colors;
    luRCP<luVertex> normals;
    float color[4] = {0, 0, 0, -1};
    bool smooth = false;
    uint16_t stipplePattern = 0;
    int32_t stippleFactor = 1;
    float width = 1;
    int32_t primitive = GL_LINE_STRIP;
};

class luPolygon : public luTransform {
public:
    luPolygon();
    ~luPolygon() override;
    void draw(luDrawState* state) override;
    void setVertices(luVertex* array) { vertices = array; }
    void setPattern(const char* text);
    // Takes the texture and draws in white so the texels show unaltered.
    void setTexture(luTexture* texture);

    luRCP<luVertex> vertices;
    luRCP<luColor> colors;
    luRCP<luVertex> normals;
    luRCP<luTexCoord> texCoords;
    luRCP<luMaterial> material;
    luRCP<luTexture> texture;
    float color[4] = {0, 0, 0, -1};
    bool smooth = false;
    float lineWidth = 1;
    int32_t primitive = GL_POLYGON;
    int32_t frontFace = GL_CCW;
    int32_t cullFace = GL_FRONT_AND_BACK;
    int32_t fillMode = GL_FILL;
    std::unique_ptr<unsigned char[]> stipple; // 32 rows of 32 bits
};

// Shared steps of the three draws.
namespace luDraw {
// False when nothing is to be drawn; otherwise sets the current colour.
bool begin(const luTransform& drawable, const luVertex* vertices, const float ownColor[4],
           const luDrawState* state);
// Smoothing and blending of points and lines (which = GL_POINT_SMOOTH or
// GL_LINE_SMOOTH).
void smoothing(bool smooth, GLenum which);
// The depth test stays on for every primitive; a smooth one passes at equal
// depth and writes no depth.
void depth(bool smooth);
// The surface of a drawable without a material of its own: colour material
// for ambient and diffuse, and GL's default specular, emission and
// shininess, whatever material was drawn before.
void colorMaterial();
// Enables the arrays long enough for every vertex; returns the vertex count.
// A normal or texture coordinate without an array is GL's default one, not
// what an earlier array draw left current.
GLsizei arrays(const luVertex* vertices, const luVertex* normals, const luColor* colors,
               const luTexCoord* texCoords);
} // namespace luDraw
