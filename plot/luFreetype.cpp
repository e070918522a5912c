/*
 * Owns a FreeType library and face; each load releases the previous pair first, and nulled handles
 * make a repeated release harmless.
 */
#include "luFreetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

luFreetype::luFreetype() {
    tag = TagFont;
    loadFont(LU_DEFAULT_FONT);
}

luFreetype::~luFreetype() { release(); }

void luFreetype::release() {
    // The face goes first, because FT_Done_FreeType destroys its library's remaining faces.
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
    if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
    face = nullptr;
    library = nullptr;
}

bool luFreetype::loadFont(const char* path) {
    release();
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    library = lib;
    FT_Face f = nullptr;
    if (FT_New_Face(lib, path, 0, &f) != 0) return false;
    face = f;
    // A face without a Unicode charmap gives false but stays loaded.
    return FT_Select_Charmap(f, FT_ENCODING_UNICODE) == 0;
}
