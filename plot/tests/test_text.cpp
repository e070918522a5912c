// Text: markup tokens, layout against FreeType metrics computed here on
// their own, sub- and superscripts, UTF-8, refusals, and the drawn quad.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "luRender.h"
#include "luText.h"
#include "probe.h"

namespace {
// Width and height of a run of code points laid out by the rules of the
// text object, measured with a FreeType face of our own: advances summed,
// the first glyph's negative bearing added, widened to the last ink column
// when a glyph reaches past its advance; ink rows spanned plus one.
struct Metrics {
    int width, rows;
};

Metrics measure(const std::vector<uint32_t>& codes, int size) {
    FT_Library library;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, LU_DEFAULT_FONT, 0, &face), 0);
    FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);
    int pen = 0, ink = 0, low = 1 << 20, high = -(1 << 20);
    for (uint32_t code : codes) {
        FT_Load_Char(face, code, FT_LOAD_RENDER);
        FT_GlyphSlot g = face->glyph;
        if (pen == 0 && g->bitmap_left < 0) pen = -g->bitmap_left;
        low = std::min(low, g->bitmap_top - int(g->bitmap.rows));
        high = std::max(high, g->bitmap_top);
        ink = std::max(ink, pen + g->bitmap_left + int(g->bitmap.width));
        pen += int(g->advance.x / 64);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return {std::max(pen, ink), high - low + 1};
}

// Lowest and highest bitmap rows with ink in columns [from, to).
std::pair<int, int> inkRows(const luText& text, int from, int to) {
    int low = 1 << 20, high = -1;
    for (int row = 0; row < text.rows; ++row)
        for (int x = from; x < to; ++x)
            if (text.bitmap[size_t(row) * size_t(text.textureWidth) + size_t(x)] > 96) {
                low = std::min(low, row);
                high = std::max(high, row);
            }
    return {low, high};
}

// Columns where ink runs start and end (runs split by empty columns).
std::vector<std::pair<int, int>> inkColumns(const luText& text) {
    std::vector<std::pair<int, int>> runs;
    bool inside = false;
    for (int x = 0; x <= text.pen; ++x) {
        bool ink = false;
        for (int row = 0; x < text.pen && row < text.rows; ++row)
            ink = ink || text.bitmap[size_t(row) * size_t(text.textureWidth) + size_t(x)] > 0;
        if (ink && !inside) runs.push_back({x, x});
        if (!ink && inside) runs.back().second = x;
        inside = ink;
    }
    return runs;
}

std::string raised(luText& text, const char* s) {
    try {
        text.layout(s);
    } catch (const luError& error) {
        return error.text;
    }
    return "";
}
} // namespace

TEST(TextMarkup, TokenTable) {
    struct Case { const char* text; int32_t token; uint32_t hex; size_t length; } cases[] = {
        {"<sub>x", luTokenSub, 0, 5},
        {"</sub>x", luTokenSubEnd, 0, 6},
        {"<sup>", luTokenSup, 0, 5},
        {"</sup>", luTokenSupEnd, 0, 6},
        {"<sym>0x00B0</sym>rest", luTokenHex, 0xB0, 17},
        {"<sym>0x03c2</sym>", luTokenHex, 0x3C2, 17},
        {"<sym>alpha</sym>", 945, 0, 16},
        {"<sym>o</sym>", 959, 0, 12},
        {"<sym>Omega</sym>", 937, 0, 16},
        {"<sym>omega</sym>", 969, 0, 16},
        {"<sym>Alpha</sym>", '<', 0, 1},     // no capital Alpha: plain text
        {"<sym>0x12G4</sym>", '<', 0, 1},    // not four hexadecimal digits
        {"<sym>sigma", '<', 0, 1},           // never closed
        {"<SUB>", '<', 0, 1},                // case-sensitive
        {"\xC2\xB5", 0xC2, 0, 1},            // bytes pass through to UTF-8 decoding
    };
    for (const Case& c : cases) {
        int32_t token = -1;
        uint32_t hex = 0;
        const char* after = luParseMarkupToken(c.text, token, hex);
        EXPECT_EQ(token, c.token) << c.text;
        EXPECT_EQ(size_t(after - c.text), c.length) << c.text;
        if (c.token == luTokenHex) {
            EXPECT_EQ(hex, c.hex) << c.text;
        }
    }
    EXPECT_EQ(luParseHex("03C2"), 0x3C2u);
    EXPECT_EQ(luParseHex("ffff"), 0xFFFFu);
    EXPECT_EQ(luGreekCodePoint("sigma", 5), 963);
    EXPECT_EQ(luGreekCodePoint("varsigma", 8), 0); // the final sigma has no name
}

TEST(TextLayout, BoxMatchesFreeTypeAdvances) {
    luFreetype font;
    struct Case { const char* text; std::vector<uint32_t> codes; int size; } cases[] = {
        {"Kavla", {'K', 'a', 'v', 'l', 'a'}, 12},
        {"jump", {'j', 'u', 'm', 'p'}, 20},
        {"\xC2\xB5\xC2\xB0\xC3\xA9", {0xB5, 0xB0, 0xE9}, 16}, // UTF-8 "µ°é"
        {"<sym>alpha</sym><sym>0x03C2</sym>", {945, 962}, 14},
    };
    for (const Case& c : cases) {
        luText text(&font);
        text.size = uint64_t(c.size);
        text.layout(c.text);
        Metrics expected = measure(c.codes, c.size);
        EXPECT_EQ(text.pen, expected.width) << c.text;
        EXPECT_EQ(text.rows, expected.rows) << c.text;
        EXPECT_EQ(text.right - text.left, expected.width) << c.text;
        EXPECT_EQ(text.top - text.bottom, expected.rows) << c.text;
        EXPECT_EQ(text.left, -(expected.width / 2)) << c.text;
        EXPECT_EQ(text.bottom, -(expected.rows / 2)) << c.text;
        EXPECT_FLOAT_EQ(text.sExtent, float(text.pen) / float(text.textureWidth));
        EXPECT_EQ(text.bitmap.size(), size_t(text.textureWidth * text.textureHeight));
    }
}

TEST(TextLayout, Utf8GivesOneGlyphPerCharacter) {
    luFreetype font;
    luText text(&font);
    text.size = 24;
    text.layout("\xC2\xB5\xC2\xB0\xC3\xA9"); // µ°é: three glyphs, not six bytes
    EXPECT_EQ(inkColumns(text).size(), 3u);
    luText bad(&font);
    EXPECT_EQ(raised(bad, "a\xC3"), "Multibyte to wide character error");
    EXPECT_EQ(raised(bad, "\xE2\x28\xA1"), "Multibyte to wide character error");
    EXPECT_TRUE(bad.bitmap.empty());
}

TEST(TextLayout, SubscriptSitsLowerAndSuperscriptHigher) {
    luFreetype font;
    const int size = 24, shift = int(size * 0.3 + 0.5);
    luText sub(&font), sup(&font);
    sub.size = sup.size = size;
    sub.layout("2<sub>2</sub>");
    sup.layout("2<sup>2</sup>");
    for (luText* text : {&sub, &sup}) {
        auto runs = inkColumns(*text);
        ASSERT_EQ(runs.size(), 2u);
        auto base = inkRows(*text, runs[0].first, runs[0].second);
        auto moved = inkRows(*text, runs[1].first, runs[1].second);
        int expected = text == &sub ? -shift : shift;
        // The smaller digit sits on its own baseline: its lowest ink row is
        // the shifted baseline, give or take the rasteriser's rounding.
        EXPECT_NEAR(moved.first - base.first, expected, 1) << (text == &sub ? "sub" : "sup");
        EXPECT_LT(moved.second - moved.first, base.second - base.first); // drawn smaller
    }
}

TEST(TextLayout, MarkupErrorsAndOpenScripts) {
    luFreetype font;
    struct Case { const char* text; const char* error; } cases[] = {
        {"a</sub>", "</sub> error"},
        {"a</sup>", "</sup> error"},
        {"<sup>a<sub>b", "<sub> error"},
        {"<sub>a<sup>b", "<sup> error"},
        {"x<sup>2", ""},   // left open: drawn as a superscript
        {"x<sub>2", ""},
    };
    for (const Case& c : cases) {
        luText text(&font);
        EXPECT_EQ(raised(text, c.text), c.error) << c.text;
        EXPECT_EQ(text.bitmap.empty(), *c.error != 0) << c.text;
    }
}

TEST(TextLayout, ScriptSizesHaveAFloorOfSix) {
    luFreetype font;
    auto face = static_cast<FT_Face>(font.face);
    struct Case { uint64_t size; int scriptPoints; } cases[] = {{8, 6}, {6, 6}, {9, 7}, {20, 16}};
    for (const Case& c : cases) {
        luText text(&font);
        text.size = c.size;
        EXPECT_EQ(text.setFontSize(-1), -int(double(c.size) * 0.3 + 0.5));
        EXPECT_EQ(face->size->metrics.x_ppem, (c.scriptPoints * 96 + 36) / 72) << c.size;
        EXPECT_EQ(text.setFontSize(1), int(double(c.size) * 0.3 + 0.5));
        EXPECT_EQ(text.setFontSize(0), 0);
    }
}

TEST(TextLayout, WideTextAndMissingGlyphs) {
    luFreetype font;
    luText wide(&font);
    std::string long_text(100, 'W');
    wide.layout(long_text.c_str()); // far past size x (length + 2) per row
    EXPECT_EQ(wide.pen, measure(std::vector<uint32_t>(100, 'W'), 12).width);

    luText missing(&font); // U+4E00 is not in the face: its missing-glyph box
    missing.layout("a\xE4\xB8\x80" "b");
    EXPECT_EQ(missing.pen, measure({'a', 0x4E00, 'b'}, 12).width);
    EXPECT_EQ(inkColumns(missing).size(), 3u);

    // Wider than the 2048 pixels of the widest bitmap: refused, saying how
    // wide it is (from the glyphs' outlines, within a pixel or two of their
    // bitmaps) and by how much too wide.
    for (auto c : {std::make_pair(200, size_t(40)), std::make_pair(16, size_t(240))}) {
        luText wideText(&font);
        wideText.size = uint64_t(c.first);
        std::string message = raised(wideText, std::string(c.second, 'W').c_str());
        int width = measure(std::vector<uint32_t>(c.second, 'W'), c.first).width, said = 0, over = 0;
        ASSERT_EQ(std::sscanf(message.c_str(), "Text too wide: %d pixels, %d more than the 2048 a text can hold", &said,
                              &over), 2)
            << message;
        EXPECT_NEAR(said, width, 2) << message;
        EXPECT_EQ(over, said - 2048) << message;
        EXPECT_TRUE(wideText.bitmap.empty());
    }
    luText none; // no font holder: nothing is made
    none.layout("abc");
    EXPECT_TRUE(none.bitmap.empty());
    luFreetype broken;
    EXPECT_FALSE(broken.loadFont("/nonexistent.ttf"));
    luText unloaded(&broken);
    EXPECT_EQ(raised(unloaded, "abc"), "Failed to set font size");
}

// Texts that can never fit the widest bitmap are refused before their
// glyphs are rendered and kept: one glyph at 12000 points would be about
// 160 MB, sixty at 1500 points about 150 MB. A child that lays both out
// peaks at little more than it started with.
TEST(TextLayout, OversizedTextRefusedBeforeRendering) {
    long pageKb = sysconf(_SC_PAGESIZE) / 1024, residentPages = 0, sizePages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_EQ(std::fscanf(statm, "%ld %ld", &sizePages, &residentPages), 2);
    std::fclose(statm);
    pid_t child = fork();
    if (child == 0) {
        luFreetype font;
        luText one(&font), many(&font);
        one.size = 12000;
        many.size = 1500;
        bool refused = raised(one, "W").rfind("Text too high: ", 0) == 0 &&
                       raised(many, std::string(60, 'W').c_str()).rfind("Text too wide: ", 0) == 0;
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused as too large";
    EXPECT_LT(usage.ru_maxrss, residentPages * pageKb + 64 * 1024) << "KB at peak";
}

TEST(TextDraw, QuadCentredOnOriginInItsColour) {
    auto renderer = std::make_unique<luRender>();
    renderer->createContext(200, 200, 16);
    auto* text = new luText(&renderer->font);
    luScene::add(&renderer->scene, text);
    text->size = 40;
    text->color[0] = 1;
    text->color[1] = text->color[2] = 0;
    text->color[3] = 1;
    text->layout("\xE2\x96\x88\xE2\x96\x88"); // two full blocks: solid ink
    renderer->grabImage(true);
    // Ink where the quad lies about the centre (column 100, row 100), none
    // outside its box.
    EXPECT_EQ(pixelAt(renderer->image, 100, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixelAt(renderer->image, 100 + text->right + 3, 100), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(renderer->image, 100, 100 - text->top - 3), (Rgb{255, 255, 255}));
    text->enabled = false;
    renderer->grabImage(true);
    EXPECT_EQ(pixelAt(renderer->image, 100, 100), (Rgb{255, 255, 255}));
}
