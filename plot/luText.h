// A line of text drawn as one alpha-textured quad centred on the object's
// origin, one scene unit per pixel, rendered with FreeType when it is set.
// A small markup selects subscripts, superscripts, Greek letters and any
// character by its hexadecimal code point.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "luTransform.h"

class luFreetype;

// Markup tokens above the byte range.
enum : int32_t {
    luTokenHex = 257,    // <sym>0xHHHH</sym>
    luTokenSub = 258,    // <sub>
    luTokenSubEnd = 259, // </sub>
    luTokenSup = 260,    // <sup>
    luTokenSupEnd = 261, // </sup>
};

// The token at `at` into `token` (a markup token, a Greek letter's code
// point, or the plain byte); returns the position after it. For the
// hexadecimal form, `hexValue` receives the code point.
const char* luParseMarkupToken(const char* at, int32_t& token, uint32_t& hexValue);
// The value of four hexadecimal digits (the caller has checked them).
uint32_t luParseHex(const char* four);
// The code point of a Greek letter's name, or 0.
int32_t luGreekCodePoint(const char* name, size_t length);

struct FT_GlyphSlotRec_;

class luText : public luTransform {
public:
    explicit luText(luFreetype* font = nullptr);
    void draw(luDrawState* state) override;

    // Lays out and renders the whole text; raises on markup or rendering
    // errors, leaving the bitmap empty.
    void layout(const char* text);
    // Sets the face's size for mode 0 (normal), 1 (superscript) or -1
    // (subscript); returns the baseline offset in pixels.
    int32_t setFontSize(int32_t mode);

    luFreetype* font = nullptr;
    uint64_t size = 12;               // points at 96 dots per inch
    std::vector<unsigned char> bitmap; // texture width x height alpha, rows from the bottom
    int64_t textureWidth = 0, textureHeight = 0;
    int32_t pen = 0;  // after layout: the text's width in pixels
    int32_t rows = 0; // the text's height in pixels
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    float sExtent = 0, tExtent = 0;
    float color[4] = {0, 0, 0, -1};
    int32_t resolution = 96;
    // Set for a text placed on a globe: it is hidden by what lies in front
    // of it. Other texts are drawn over everything, as labels are.
    bool depthTested = false;

private:
    // One rendered glyph waiting to be copied into the bitmap: its left
    // column, its top row (rows grow upwards, the baseline of normal text at
    // row `size`) and its grey values, top row first.
    struct Placed {
        int32_t x, top, width, height;
        std::vector<unsigned char> grey;
    };
    void drawGlyph(uint32_t code, int32_t mode, std::vector<Placed>& glyphs);
    void drawRun(const std::string& run, int32_t mode, std::vector<Placed>& glyphs);
    void compose(const std::vector<Placed>& glyphs);
    // Once the ink passes the widest bitmap the text can not be shown: the
    // rest is only measured, from the glyphs' outlines, so the refusal can
    // say how wide it is. -1 while the text still fits.
    int64_t measuredPen = -1, measuredRight = 0;
    // Left bearing, width and advance of each glyph measured, by code point
    // and mode: a long text repeats its characters.
    struct Outline {
        int64_t bearing, width, advance;
    };
    std::unordered_map<uint64_t, Outline> outlines;
    void measure(uint64_t key, FT_GlyphSlotRec_* slot);
    void measure(const Outline& outline);
};

// The smallest size of text, in points, that labels and sub- or
// superscripts use.
inline uint64_t luAtLeastSix(uint64_t size) { return size < 7 ? 6 : size; }
