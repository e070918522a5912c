// The PNG writer: pictures of at most 256 colours become palette images,
// others true colour; every pixel reads back exactly through libgd's
// decoder, from memory and from a file.
#include <gtest/gtest.h>

#include <gd.h>

#include <cstdio>
#include <vector>

#include "luPng.h"
#include "probe.h"

namespace {
// A w x h true-colour image whose pixel (x, y) is colour(x, y).
template <class F>
gdImagePtr picture(int w, int h, F colour) {
    gdImagePtr image = gdImageCreateTrueColor(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->tpixels[y][x] = colour(x, y);
    return image;
}

// Every pixel of `back` equals that of `image` (colours only).
void expectSamePixels(gdImagePtr image, gdImagePtr back, const char* what) {
    ASSERT_NE(back, nullptr) << what;
    ASSERT_EQ(gdImageSX(back), gdImageSX(image)) << what;
    ASSERT_EQ(gdImageSY(back), gdImageSY(image)) << what;
    int differing = 0;
    for (int y = 0; y < gdImageSY(image); ++y)
        for (int x = 0; x < gdImageSX(image); ++x)
            if ((gdImageGetTrueColorPixel(back, x, y) & 0xffffff) != (image->tpixels[y][x] & 0xffffff)) ++differing;
    EXPECT_EQ(differing, 0) << what;
}

// The colour type byte of the PNG header: 3 palette, 2 RGB, 6 RGBA.
int colourType(const std::vector<unsigned char>& png) { return png.size() > 25 ? png[25] : -1; }
} // namespace

TEST(Png, PaletteUpTo256ColoursTrueColourBeyondBothExact) {
    struct Case { const char* name; int colours; int type; } cases[] = {
        {"one colour", 1, 3}, {"256 colours", 256, 3}, {"257 colours", 257, 2}, {"a gradient", 100000, 2}};
    ScratchDir dir;
    for (const Case& c : cases) {
        // Colours spread over all three channels, in stripes with runs.
        gdImagePtr image = picture(640, 480, [&](int x, int y) {
            int k = (y * 640 + x) / 7 % c.colours;
            return (k * 2654435761u >> 8) & 0xffffff;
        });
        std::vector<unsigned char> png;
        ASSERT_TRUE(luPngEncode(image, png)) << c.name;
        EXPECT_EQ(colourType(png), c.type) << c.name;
        gdImagePtr back = gdImageCreateFromPngPtr(int(png.size()), png.data());
        expectSamePixels(image, back, c.name);
        if (back) gdImageDestroy(back);
        // The same bytes through a file.
        std::string path = dir.file("picture.png");
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(luPngWrite(image, file)) << c.name;
        std::fclose(file);
        file = std::fopen(path.c_str(), "rb");
        std::vector<unsigned char> read(png.size() + 1);
        EXPECT_EQ(std::fread(read.data(), 1, read.size(), file), png.size()) << c.name;
        std::fclose(file);
        read.pop_back();
        EXPECT_EQ(read, png) << c.name;
        gdImageDestroy(image);
    }
}

TEST(Png, KeptAlphaGoesThroughLibgd) {
    gdImagePtr image = picture(16, 16, [](int x, int) { return gdTrueColorAlpha(255, 0, 0, x * 8); });
    gdImageSaveAlpha(image, 1);
    std::vector<unsigned char> png;
    ASSERT_TRUE(luPngEncode(image, png));
    EXPECT_EQ(colourType(png), 6);
    gdImagePtr back = gdImageCreateFromPngPtr(int(png.size()), png.data());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(gdTrueColorGetAlpha(gdImageGetTrueColorPixel(back, 15, 0)), 120);
    gdImageDestroy(back);
    gdImageDestroy(image);
}

TEST(Png, WriteErrorIsReported) {
    gdImagePtr image = picture(64, 64, [](int x, int y) { return (x * 4) << 16 | (y * 4); });
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(luPngWrite(image, full));
    std::fclose(full);
    gdImageDestroy(image);
}
