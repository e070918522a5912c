/*
 * Turns light, material and texture objects into OpenGL fixed-function state during a scene draw.
 * A light claims a free GL light, draws the objects it holds while that light is on, then gives it
 * back; a material or texture leaves its state set for whatever is drawn next. Texture pixels are
 * prepared without GL by loadImage or setData, which round the sides up, record the used fraction
 * in sExtent and tExtent and finish with padEdges; render uploads them and needs a current
 * context.
 */
#include "luLight.h"

#include <gd.h>

#include <cmath>

#include "luColorBar.h"
#include "luGLContext.h"
#include "luImageIO.h"

luLight::luLight() {
    tag = TagLight;
    objects.parent = this;
}

// The held objects name the light as parent, not the inner node, so the node's own destructor
// would not clear their links.
luLight::~luLight() { luNode::detach(&objects, this); }

luNode* luLight::add(luLight* light, luObject* object) {
    luNode::add(&light->objects, object);
    object->parent = light;
    return &light->objects;
}

GLenum luLight::switchOn() {
    GLenum id = GL_LIGHT0;
    while (id <= GL_LIGHT7 && glIsEnabled(id)) ++id;
    if (id > GL_LIGHT7) return id;
    glEnable(GL_LIGHTING);
    glEnable(id);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightfv(id, GL_AMBIENT, ambient);
    // GL gives only its first light a white diffuse and specular colour; a
    // light drawn inside another takes a later id and must light the same.
    const GLfloat white[4] = {1, 1, 1, 1};
    glLightfv(id, GL_DIFFUSE, white);
    glLightfv(id, GL_SPECULAR, white);
    // GL transforms the position by the modelview matrix current at this call, so the light is
    // placed by the transform in force here.
    glLightfv(id, GL_POSITION, position);
    return id;
}

void luLight::switchOff(GLenum id) {
    if (id >= GL_LIGHT0 && id <= GL_LIGHT7) glDisable(id);
    // A light nested in another must leave GL_LIGHTING on for the outer one; only the last light
    // out turns it off.
    for (GLenum other = GL_LIGHT0; other <= GL_LIGHT7; ++other)
        if (glIsEnabled(other)) return;
    glDisable(GL_LIGHTING);
}

void luLight::render(luDrawState* state) {
    if (objects.children.empty()) return;
    luLightSwitch switched(*this);
    objects.render(state);
}

void luMaterial::render(luDrawState*) {
    if (!enabled) return;
    // With colour tracking left on, the current colour would override the ambient and diffuse set
    // below.
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

// Stops at 2048: 300 gives 512, but 5000 gives 2048, and a result below n is how loadImage detects
// an oversized picture.
int32_t luNextPowerOfTwo(int64_t n) {
    int32_t p = 2;
    while (p < n && p < 2048) p *= 2;
    return p;
}

luTexture::~luTexture() {
    if (name) luGLContext::deleteTexture(nameContext, name);
}

void luTexture::render(luDrawState*) {
    if (!enabled) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    if (!name || nameContext != luGLContext::currentHandle()) {
        // First draw, or drawn by another renderer: a name of this context.
        if (name) luGLContext::deleteTexture(nameContext, name);
        glGenTextures(1, &name);
        nameContext = luGLContext::currentHandle();
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!pixels.empty())
        glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // GL's default minifying filter needs mipmaps; with only level 0 uploaded the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

bool luTexture::loadImage(const char* path, int keyR, int keyG, int keyB) {
    // A small file may declare a huge picture: refuse it by its header
    // before the decoder allocates for every pixel.
    int64_t declaredWidth = 0, declaredHeight = 0;
    if (luImageSizeFromHeader(path, declaredWidth, declaredHeight) &&
        (declaredWidth > luNextPowerOfTwo(declaredWidth) || declaredHeight > luNextPowerOfTwo(declaredHeight)))
        return false;
    std::string why;
    gdImagePtr image = luReadImage(path, why);
    if (!image) luRaiseError("failed to load image", why.c_str());
    int imageWidth = gdImageSX(image), imageHeight = gdImageSY(image);
    int32_t w = luNextPowerOfTwo(imageWidth), h = luNextPowerOfTwo(imageHeight);
    if (imageWidth > w || imageHeight > h) {
        gdImageDestroy(image);
        return false;
    }
    width = w;
    height = h;
    // 300 pixels in a side of 512 give 0.5859375, the texture coordinate where the picture ends.
    sExtent = double(imageWidth) / w;
    tExtent = double(imageHeight) / h;
    pixels.assign(size_t(w) * h * 4, 0);
    for (int i = 0; i < imageHeight; ++i) {
        // gd counts rows from the top, GL from the bottom, so the picture's last row goes to texel
        // row 0.
        unsigned char* row = &pixels[size_t(imageHeight - 1 - i) * w * 4];
        for (int j = 0; j < imageWidth; ++j) {
            int p = gdImageGetPixel(image, j, i);
            int r, g, b;
            if (gdImageTrueColor(image)) {
                r = gdTrueColorGetRed(p);
                g = gdTrueColorGetGreen(p);
                b = gdTrueColorGetBlue(p);
            } else {
                r = gdImageRed(image, p);
                g = gdImageGreen(image, p);
                b = gdImageBlue(image, p);
            }
            unsigned char* texel = row + size_t(j) * 4;
            texel[0] = (unsigned char)r;
            texel[1] = (unsigned char)g;
            texel[2] = (unsigned char)b;
            // A key component outside 0 to 255 matches no pixel, which leaves the whole picture
            // opaque.
            texel[3] = (r == keyR && g == keyG && b == keyB) ? 0 : 255;
        }
    }
    gdImageDestroy(image);
    padEdges(imageHeight, imageWidth);
    return true;
}

void luTexture::setData(const double* values, int32_t rows, int32_t columns, const luColorBar& bar) {
    height = luNextPowerOfTwo(rows);
    tExtent = double(rows) / height;
    width = luNextPowerOfTwo(columns);
    sExtent = double(columns) / width;
    pixels.assign(size_t(width) * height * 4, 0);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            auto rgba = bar.lookup(values[size_t(r) * columns + c]);
            unsigned char* texel = &pixels[(size_t(r) * width + c) * 4];
            for (int k = 0; k < 3; ++k) texel[k] = (unsigned char)int(rgba[k] * 255);
            texel[3] = 255;
        }
    }
    padEdges(rows, columns);
}

// Repeats the last used column, then the last used row across the full width, which also fills the
// corner. Without this, linear filtering at the edge would blend in the zeroed, transparent
// padding. With 300 columns in 512, columns 300 to 511 copy column 299.
void luTexture::padEdges(int32_t rows, int32_t columns) {
    if (rows <= 0 || columns <= 0) return;
    auto texel = [this](int32_t row, int32_t column) { return &pixels[(size_t(row) * width + column) * 4]; };
    for (int32_t r = 0; r < rows && r < height; ++r)
        for (int32_t c = columns; c < width; ++c) std::copy(texel(r, columns - 1), texel(r, columns - 1) + 4, texel(r, c));
    for (int32_t c = 0; c < width; ++c)
        for (int32_t r = rows; r < height; ++r) std::copy(texel(rows - 1, c), texel(rows - 1, c) + 4, texel(r, c));
}
