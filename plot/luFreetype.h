// The renderer's font holder: one FreeType library and face.
#pragma once

#include "luObject.h"

#ifndef LU_DEFAULT_FONT
#define LU_DEFAULT_FONT "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
#endif

class luFreetype : public luObject {
public:
    luFreetype();
    ~luFreetype() override;
    bool loadFont(const char* path);

    void* library = nullptr; // FT_Library
    void* face = nullptr;    // FT_Face

private:
    void release();
};
