/*
 * Turns a marked-up UTF-8 string into one alpha bitmap and draws that bitmap as a textured quad.
 * layout cuts the string into runs of bytes between tags; drawRun decodes a run into code points,
 * drawGlyph renders each through FreeType at the pen, and compose copies the collected glyphs into
 * the bitmap and sets the quad's corners. pen carries the horizontal position from glyph to glyph
 * until measuredPen stops being negative; from then on glyphs are measured and no longer kept.
 * layout has to succeed before draw shows something, since draw returns at once on an empty
 * bitmap.
 */
#include "luText.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>

#include "luFreetype.h"
#include "luLight.h"

namespace {
// Matching is exact in case, so Gamma gives 915 and gamma 947. No entry has code 0, which leaves 0
// free to mean "not found".
struct GreekName {
    const char* name;
    int32_t code;
};

// No name for the final sigma (962): the hexadecimal form reaches it.
const GreekName greekNames[] = {
    {"Gamma", 915}, {"Delta", 916}, {"Theta", 920}, {"Lambda", 923}, {"Xi", 926},
    {"Pi", 928}, {"Sigma", 931}, {"Phi", 934}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949},
    {"zeta", 950}, {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954},
    {"lambda", 955}, {"mu", 956}, {"nu", 957}, {"xi", 958}, {"o", 959},
    {"pi", 960}, {"rho", 961}, {"sigma", 963}, {"tau", 964}, {"upsilon", 965},
    {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969},
};

// The comparison stops at the terminating zero of `at`, so a prefix longer than the remaining text
// simply fails to match.
bool startsWith(const char* at, const char* prefix) { return !std::strncmp(at, prefix, std::strlen(prefix)); }

// A zero byte is no digit, so a chain of these tests joined by && stops at the end of the text.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Largest side of the text's texture.
const int32_t maxTextureSide = 2048;

// "Text too wide: 3912 pixels, 1864 more than the 2048 a text can hold".
[[noreturn]] void tooLarge(const char* way, int64_t pixels) {
    std::string text = std::string("Text too ") + way + ": " + std::to_string(pixels) + " pixels, " +
                       std::to_string(pixels - maxTextureSide) + " more than the " + std::to_string(maxTextureSide) +
                       " a text can hold";
    luRaiseError(text.c_str());
}

// Decodes UTF-8 into code points; false on a malformed sequence.
bool decodeUtf8(const std::string& text, std::vector<uint32_t>& out) {
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra;
        uint32_t code;
        // The lead byte's high bits tell how many continuation bytes follow, and its low bits
        // start the code. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 233.
        if (lead < 0x80) { extra = 0; code = lead; }
        else if ((lead & 0xE0) == 0xC0) { extra = 1; code = lead & 0x1F; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0F; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07; }
        else return false;
        // i + extra is the index of the sequence's last byte. A text ending after C3 has i = 0,
        // extra = 1 and n = 1, and is refused before text[1] is taken for a continuation.
        if (i + size_t(extra) >= n && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // The smallest code that needs each length, indexed by `extra`. It refuses overlong forms:
        // C0 80 decodes to 0, below the 0x80 that two bytes require. Surrogates and codes past
        // 0x10FFFF are refused with them.
        static const uint32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out.push_back(code);
        i += size_t(extra) + 1;
    }
    return true;
}
} // namespace

uint32_t luParseHex(const char* four) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        char c = four[i];
        // The two comparisons rely on ASCII order: digits, then capitals, then small letters.
        // "03B1" builds up as 0, 3, 0x3B and 0x3B1, which is 945.
        uint32_t digit = c <= '9' ? uint32_t(c - '0') : (c <= 'F' ? uint32_t(c - 'A' + 10) : uint32_t(c - 'a' + 10));
        value = value << 4 | digit;
    }
    return value;
}

int32_t luGreekCodePoint(const char* name, size_t length) {
    // `name` points into the markup and is not terminated at `length`, so the lengths must agree
    // as well; otherwise "o" would match the start of "omega".
    for (const GreekName& entry : greekNames)
        if (std::strlen(entry.name) == length && !std::strncmp(entry.name, name, length)) return entry.code;
    return 0;
}

// Must not be called at the end of the text: the fallback would return a position past the
// terminating zero. layout tests *at before each call.
const char* luParseMarkupToken(const char* at, int32_t& token, uint32_t& hexValue) {
    if (startsWith(at, "<sub>")) { token = luTokenSub; return at + 5; }
    if (startsWith(at, "</sub>")) { token = luTokenSubEnd; return at + 6; }
    if (startsWith(at, "<sup>")) { token = luTokenSup; return at + 5; }
    if (startsWith(at, "</sup>")) { token = luTokenSupEnd; return at + 6; }
    if (startsWith(at, "<sym>")) {
        const char* inside = at + 5;
        if (startsWith(inside, "0x") && isHexDigit(inside[2]) && isHexDigit(inside[3]) && isHexDigit(inside[4]) &&
            isHexDigit(inside[5]) && startsWith(inside + 6, "</sym>")) {
            token = luTokenHex;
            hexValue = luParseHex(inside + 2);
            // 5 characters of <sym>, 6 of 0xHHHH and 6 of </sym>.
            return at + 17;
        }
        // The closing tag is searched for in the whole rest of the text, but only an exact Greek
        // name between the tags counts. With "<sym>foo</sym>" the lookup gives 0, and the markup
        // comes out as ordinary characters.
        const char* close = std::strstr(inside, "</sym>");
        if (close) {
            int32_t code = luGreekCodePoint(inside, size_t(close - inside));
            if (code) {
                token = code;
                return close + 6;
            }
        }
    }
    // The unsigned cast keeps UTF-8 bytes from 128 up positive and below 256, clear of the markup
    // tokens. An unrecognised tag also ends here, one byte at a time.
    token = static_cast<unsigned char>(*at);
    return at + 1;
}

luText::luText(luFreetype* holder) : font(holder) { tag = TagText; }

int32_t luText::setFontSize(int32_t mode) {
    if (!font) return 0;
    uint64_t pixels = size;
    // Subscripts and superscripts take 80% of the size, rounded, and no less than 6: size 12 gives
    // 10, size 7 gives 6.
    if (mode != 0) pixels = luAtLeastSix(uint64_t(double(size) * 0.8 + 0.5));
    // FreeType takes the size in 64ths of a point, so 12 becomes 768.
    FT_F26Dot6 points = FT_F26Dot6(pixels * 64);
    if (!font->face || FT_Set_Char_Size(static_cast<FT_Face>(font->face), points, points, FT_UInt(resolution), FT_UInt(resolution)))
        luRaiseError("Failed to set font size");
    // The shift comes from the full size, not the reduced one: size 12 moves a superscript up by 4
    // and a subscript down by 4.
    int32_t offset = int32_t(double(size) * 0.3 + 0.5);
    return mode == 0 ? 0 : (mode > 0 ? offset : -offset);
}

void luText::drawGlyph(uint32_t code, int32_t mode, std::vector<Placed>& glyphs) {
    if (!font || code == 0) return;
    if (code == 32) {
        // A space is a fixed step of 0.7 of the size in every mode, not the face's own advance: 8
        // pixels at size 12. It moves whichever pen is in use.
        int32_t space = int32_t(double(size) * 0.7 + 0.5);
        if (measuredPen >= 0) measuredPen += space;
        else pen += space;
        return;
    }
    // The mode, -1 to 1, becomes 0 to 2 in the two low bits, so the same character in another mode
    // has its own entry: 945 as a subscript gives 3780.
    const uint64_t key = uint64_t(code) << 2 | uint64_t(mode + 1);
    if (measuredPen >= 0) {
        // Only measuring can use a remembered outline; a glyph still to be shown needs its pixels
        // from the face.
        auto known = outlines.find(key);
        if (known != outlines.end()) return measure(known->second);
    }
    // The size must be set before loading, because the face scales a glyph to its current size,
    // and the previous glyph may have had another mode.
    int32_t offset = setFontSize(mode);
    auto face = static_cast<FT_Face>(font->face);
    // A code point the face lacks maps to glyph 0, the face's missing-glyph box.
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT)) luRaiseError("Failed to render character");
    FT_GlyphSlot slot = face->glyph;
    // A glyph larger than the biggest text bitmap could never be shown:
    // it is refused from its outline's size, before rendering it would
    // take gigabytes at a huge font size.
    if (slot->metrics.height / 64 > maxTextureSide) tooLarge("high", slot->metrics.height / 64);
    if (measuredPen < 0 && slot->metrics.width / 64 > maxTextureSide) measuredPen = pen;
    if (measuredPen >= 0) return measure(key, slot);
    // The copy below takes one byte a pixel, so other pixel modes are refused. A glyph without
    // rows passes: it has no ink but still advances the pen.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) ||
        (slot->bitmap.rows > 0 && slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY))
        luRaiseError("Failed to render character");
    int32_t bx = slot->bitmap_left, by = slot->bitmap_top;
    int32_t advance = int32_t(slot->advance.x / 64);
    if (pen == 0 && bx < 0) pen = -bx; // the first glyph is not cut on the left
    const FT_Bitmap& source = slot->bitmap;
    // At size 12, a superscript glyph whose bitmap reaches 7 above its baseline gets top row 12 +
    // 4 + 7 = 23.
    Placed glyph{pen + bx, int32_t(size) + offset + by, int32_t(source.width), int32_t(source.rows), {}};
    // Ink past the widest bitmap already dooms the text: keep no more
    // glyphs that would never be shown, only measure the rest.
    if (int64_t(glyph.x) + glyph.width > maxTextureSide) {
        // Measuring takes over at this glyph's own start, so the glyph itself is counted in the
        // reported width.
        measuredPen = pen;
        return measure(key, slot);
    }
    glyph.grey.resize(size_t(glyph.width) * size_t(glyph.height));
    // Copied row by row because the source's pitch may include padding. The copy is needed at all
    // because the slot is reused by the next load.
    for (int32_t i = 0; i < glyph.height; ++i)
        std::memcpy(&glyph.grey[size_t(i) * size_t(glyph.width)], source.buffer + ptrdiff_t(i) * source.pitch,
                    size_t(glyph.width));
    glyphs.push_back(std::move(glyph));
    pen += advance;
}

void luText::measure(uint64_t key, FT_GlyphSlotRec_* slot) {
    // The metrics are in 64ths of a pixel; the outline keeps whole pixels.
    Outline outline{slot->metrics.horiBearingX / 64, slot->metrics.width / 64, slot->advance.x / 64};
    outlines[key] = outline;
    measure(outline);
}

void luText::measure(const Outline& outline) {
    // The same shift drawGlyph gives a first glyph that reaches left of the origin.
    if (measuredPen == 0 && outline.bearing < 0) measuredPen = -outline.bearing;
    // The right edge of the ink and the pen are tracked apart, since either may lie further right.
    // From pen 2040, bearing 2 and width 20 reach 2062, while an advance of 24 puts the pen at
    // 2064.
    measuredRight = std::max(measuredRight, measuredPen + outline.bearing + outline.width);
    measuredPen += outline.advance;
}

void luText::drawRun(const std::string& run, int32_t mode, std::vector<Placed>& glyphs) {
    // Empty runs are normal, as between two adjacent tags, and must return before the check below,
    // which raises when no code comes out.
    if (run.empty()) return;
    std::vector<uint32_t> codes;
    // Each run must hold whole sequences, so a character whose bytes are interrupted by a tag is
    // an error.
    if (!decodeUtf8(run, codes) || codes.empty()) luRaiseError("Multibyte to wide character error");
    for (uint32_t code : codes) drawGlyph(code, mode, glyphs);
}

// The bitmap is sized from where the glyphs really landed, so no text runs
// past its row or out of its buffer, whatever its length or markup.
void luText::compose(const std::vector<Placed>& glyphs) {
    // These values serve a text without glyphs, such as spaces only, which still gets one row.
    int32_t lowest = int32_t(size), highest = int32_t(size);
    int32_t width = pen;
    if (!glyphs.empty()) {
        // Starting from a real glyph instead of the baseline keeps the box tight around the ink.
        lowest = glyphs[0].top - glyphs[0].height;
        highest = glyphs[0].top;
    }
    for (const Placed& glyph : glyphs) {
        lowest = std::min(lowest, glyph.top - glyph.height);
        highest = std::max(highest, glyph.top);
        // Ink may overhang the last advance, and a trailing space may push the pen past the last
        // ink; the wider of the two counts.
        width = std::max(width, glyph.x + glyph.width);
    }
    // Once measuring has begun the glyph list is incomplete, so this must raise before a bitmap is
    // made from it.
    if (measuredPen >= 0) tooLarge("wide", std::max({measuredRight, measuredPen, int64_t(width)}));
    // lowest is one row below the lowest ink, so bitmap row 0 stays blank. A single glyph with top
    // 20 and height 8 gives lowest 12 and 9 rows, and fills rows 8 down to 1.
    rows = highest - lowest + 1;
    pen = width;
    if (rows > maxTextureSide) tooLarge("high", rows);
    textureWidth = luNextPowerOfTwo(pen);
    textureHeight = luNextPowerOfTwo(rows);
    bitmap.assign(size_t(textureWidth) * size_t(textureHeight), 0);
    for (const Placed& glyph : glyphs) {
        for (int32_t i = 0; i < glyph.height; ++i) {
            int32_t row = glyph.top - i - lowest; // bitmap rows from the bottom
            unsigned char* into = &bitmap[size_t(row) * size_t(textureWidth)];
            for (int32_t j = 0; j < glyph.width; ++j) {
                int32_t column = glyph.x + j;
                // A later glyph with a large negative bearing can start left of the bitmap; those
                // columns are dropped, as they would index before the row.
                if (column < 0) continue;
                unsigned char grey = glyph.grey[size_t(i) * size_t(glyph.width) + size_t(j)];
                // Neighbouring glyph boxes may overlap. Taking the maximum keeps a blank pixel of
                // one from erasing the ink of the other.
                into[column] = std::max(into[column], grey);
            }
        }
    }
    // The text fills only part of the texture: 100 pixels in a texture 128 wide gives 0.78125.
    sExtent = float(pen) / float(textureWidth);
    tExtent = float(rows) / float(textureHeight);
    // Halving one side and subtracting for the other keeps odd sizes exact: width 101 runs from
    // -50 to 51.
    left = -(pen / 2);
    right = pen - pen / 2;
    bottom = -(rows / 2);
    top = rows - rows / 2;
}

void luText::layout(const char* text) {
    if (!font) return;
    // Cleared before the text is looked at, so a null or empty text removes the previous picture.
    bitmap.clear();
    if (!text || !*text) return;
    try {
        pen = 0;
        // Measuring left on by a refused text would otherwise carry over, and the remembered
        // outlines hold only for the size they were taken at.
        measuredPen = -1;
        measuredRight = 0;
        outlines.clear();
        std::vector<Placed> glyphs;
        std::string pending;
        int32_t mode = 0;
        // A tag ends the run before it, drawn in the mode it was written in.
        auto changeMode = [&](int32_t from, const char* error, int32_t to) {
            // Each tag is accepted from one mode alone, so the two cannot nest and a closing tag
            // needs its opener: "x<sub>i<sup>" raises "<sup> error".
            if (mode != from) luRaiseError(error);
            drawRun(pending, mode, glyphs);
            pending.clear();
            mode = to;
        };
        for (const char* at = text; *at;) {
            int32_t token;
            uint32_t hexValue = 0;
            at = luParseMarkupToken(at, token, hexValue);
            switch (token) {
            case luTokenSub: changeMode(0, "<sub> error", -1); break;
            case luTokenSup: changeMode(0, "<sup> error", 1); break;
            case luTokenSubEnd: changeMode(-1, "</sub> error", 0); break;
            case luTokenSupEnd: changeMode(1, "</sup> error", 0); break;
            default:
                // Plain bytes are gathered, not drawn at once, because one character may span
                // several of them.
                if (token < 256) {
                    pending.push_back(char(token));
                    break;
                }
                // The run goes first, so the symbol lands after the text written before it.
                drawRun(pending, mode, glyphs);
                pending.clear();
                drawGlyph(token == luTokenHex ? hexValue : uint32_t(token), mode, glyphs);
            }
        }
        drawRun(pending, mode, glyphs); // a sub or sup left open is no error
        compose(glyphs);
    } catch (...) {
        bitmap.clear();
        throw;
    }
}

void luText::draw(luDrawState* state) {
    if (!enabled || !font || bitmap.empty()) return;
    // An alpha of 0 or less, as in the default colour, means the text takes the colour of the
    // drawing state.
    glColor4fv(color[3] > 0 ? color : state->color);
    // Everything set here is put back, so what is drawn after the text does
    // not depend on it.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_LIGHTING_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (depthTested) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Depth is tested but not written, so the quad's transparent parts do not hide what is
        // drawn later.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_POLYGON_STIPPLE);
    // The default texture object, so no texture of another drawable is
    // overwritten by the text's bitmap.
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // An alpha texture leaves the colour set above as it is and scales its alpha by the glyph's
    // grey value.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The bitmap's rows are packed without padding; the default alignment of 4 would misread a
    // texture 1 or 2 pixels wide.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, GLsizei(textureWidth), GLsizei(textureHeight), 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, bitmap.data());
    // Bitmap row 0 is the bottom of the text and lies at t = 0, so the bottom corners take t = 0
    // and nothing is flipped.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(float(left), float(bottom), 0);
    glTexCoord2f(sExtent, 0);
    glVertex3f(float(right), float(bottom), 0);
    glTexCoord2f(sExtent, tExtent);
    glVertex3f(float(right), float(top), 0);
    glTexCoord2f(0, tExtent);
    glVertex3f(float(left), float(top), 0);
    glEnd();
    glPopClientAttrib();
    glPopAttrib();
}
