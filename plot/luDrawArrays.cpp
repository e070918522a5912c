#include "luDrawables.h"

#include <cmath>
#include <cstdint>

namespace luDraw {

bool begin(const luTransform& drawable, const luVertex* vertices, const float ownColor[4],
           const luDrawState* state) {
    if (!drawable.enabled || !vertices || vertices->empty()) return false;
    glColor4fv(ownColor[3] > 0 ? ownColor : state->color);
    return true;
}

void smoothing(bool smooth, GLenum which) {
    if (smooth) {
        glEnable(which);
        glHint(which == GL_POINT_SMOOTH ? GL_POINT_SMOOTH_HINT : GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(which);
        glDisable(GL_BLEND);
    }
    depth(smooth);
}

void depth(bool smooth) {
    // Smoothed edges blend into what lies behind them, so they must not hide
    // what is drawn later; but they are still hidden themselves by what lies
    // in front (the far side of a globe), and a line at a surface's own depth
    // still shows on it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(smooth ? GL_LEQUAL : GL_LESS);
    glDepthMask(smooth ? GL_FALSE : GL_TRUE);
}

void colorMaterial() {
    const GLfloat black[4] = {0, 0, 0, 1};
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
}

GLsizei arrays(const luVertex* vertices, const luVertex* normals, const luColor* colors,
               const luTexCoord* texCoords) {
    size_t n = vertices->count();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices->data());
    if (normals && normals->count() >= n) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals->data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0, 0, 1);
    }
    if (colors && colors->count() >= n) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colors->data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (texCoords && texCoords->count() >= n) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords->data());
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoord4f(0, 0, 0, 1);
    }
    return GLsizei(n);
}

} // namespace luDraw

void luPoint::draw(luDrawState* state) {
    if (!luDraw::begin(*this, vertices.get(), color, state)) return;
    // Texturing is off for points as for lines: a texture left bound by a
    // polygon would otherwise tint them.
    glDisable(GL_TEXTURE_2D);
    luDraw::smoothing(smooth, GL_POINT_SMOOTH);
    glPointSize(size);
    luDraw::colorMaterial();
    GLsizei n = luDraw::arrays(vertices.get(), normals.get(), colors.get(), nullptr);
    glDrawArrays(GL_POINTS, 0, n);
}

void luLine::setStyle(uint16_t pattern, double factor, float lineWidth) {
    stipplePattern = pattern;
    // A factor beyond the 32-bit range would make the cut undefined: it
    // saturates instead, and one that is not a number repeats once.
    if (std::isnan(factor)) stippleFactor = 1;
    else if (factor >= double(INT32_MAX)) stippleFactor = INT32_MAX;
    else if (factor <= double(INT32_MIN)) stippleFactor = INT32_MIN;
    else stippleFactor = int32_t(factor);
    width = lineWidth;
}

void luLine::draw(luDrawState* state) {
    if (!luDraw::begin(*this, vertices.get(), color, state)) return;
    if (stipplePattern != 0) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(stippleFactor, stipplePattern);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
    glDisable(GL_TEXTURE_2D);
    luDraw::smoothing(smooth, GL_LINE_SMOOTH);
    glLineWidth(width);
    luDraw::colorMaterial();
    GLsizei n = luDraw::arrays(vertices.get(), normals.get(), colors.get(), nullptr);
    glDrawArrays(GLenum(primitive), 0, n);
}
