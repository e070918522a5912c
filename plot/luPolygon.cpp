/*
 * Draws a vertex array as OpenGL polygons with optional stipple, culling, smoothing, material and
 * texture. The setters only store values; draw() turns them into GL state and then issues the
 * arrays. Because GL state outlives each object, draw() sets both the on and the off case of its
 * options.
 */
#include <cstring>

#include "luDrawables.h"
#include "luLight.h"

luPolygon::luPolygon() { tag = TagPolygon; }
luPolygon::~luPolygon() = default;

void luPolygon::setPattern(const char* text) {
    // Rounds down to whole groups of eight; a shorter text leaves the earlier pattern in place.
    // The text repeats until the 32 x 32 bit mask is full, first character in the highest bit, so
    // "x-------" makes every byte 0x80.
    size_t length = std::strlen(text) / 8 * 8;
    if (length < 8) return;
    if (!stipple) stipple.reset(new unsigned char[128]);
    size_t at = 0;
    for (int byte = 0; byte < 128; ++byte) {
        unsigned char bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
            bits = (unsigned char)(bits << 1 | (text[at] == 'x' ? 1 : 0));
            at = (at + 1) % length;
        }
        stipple[byte] = bits;
    }
}

void luPolygon::setTexture(luTexture* given) {
    texture = given;
    // Opaque white, so that a texture multiplied by the polygon's colour keeps its own colours.
    color[0] = color[1] = color[2] = color[3] = 1;
}

void luPolygon::draw(luDrawState* state) {
    if (!luDraw::begin(*this, vertices.get(), color, state)) return;
    if (cullFace == GL_FRONT_AND_BACK) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GLenum(cullFace));
    }
    if (stipple) {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(stipple.get());
    } else {
        glDisable(GL_POLYGON_STIPPLE);
    }
    const GLenum smoothings[3][2] = {{GL_POLYGON_SMOOTH, GL_POLYGON_SMOOTH_HINT},
                                     {GL_POINT_SMOOTH, GL_POINT_SMOOTH_HINT},
                                     {GL_LINE_SMOOTH, GL_LINE_SMOOTH_HINT}};
    if (smooth) {
        for (auto& s : smoothings) {
            glEnable(s[0]);
            glHint(s[1], GL_NICEST);
        }
        // Smoothed edges carry their coverage in alpha, which shows only with blending on.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        for (auto& s : smoothings) glDisable(s[0]);
        glDisable(GL_BLEND);
    }
    luDraw::depth(smooth);
    if (material && material->enabled) material->render(state);
    else luDraw::colorMaterial();
    if (texture) texture->render(state);
    else glDisable(GL_TEXTURE_2D);
    // Outlines and corner points of the line and point fill modes take the
    // line and point state: this polygon's width, GL's default size, and no
    // stipple left over from a dashed line.
    glLineWidth(lineWidth);
    glPointSize(1);
    glDisable(GL_LINE_STIPPLE);
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(fillMode));
    glFrontFace(GLenum(frontFace));
    GLsizei n = luDraw::arrays(vertices.get(), normals.get(), colors.get(), texCoords.get());
    glDrawArrays(GLenum(primitive), 0, n);
}
