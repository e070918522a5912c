// Arrays, patterns, colour lookup, conversions and textures without drawing.
#include <gtest/gtest.h>

#include <gd.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "luArrayMath.h"
#include "luColorBar.h"
#include "luDrawables.h"
#include "luGeo.h"
#include "luImageIO.h"
#include "luLight.h"
#include "probe.h"

// Coordinates are kept between 0.00001 and 0.99999: -1 is stored as the lower bound, 2 as the
// upper, and 0.5 passes through unchanged.
TEST(Arrays, TexCoordsAreClamped) {
    luTexCoord t;
    t.add(-1, 2);
    t.add(0.5f, 0.00001f);
    EXPECT_FLOAT_EQ(t.tuple(0)[0], 0.00001f);
    EXPECT_FLOAT_EQ(t.tuple(0)[1], 0.99999f);
    EXPECT_FLOAT_EQ(t.tuple(1)[0], 0.5f);
    EXPECT_EQ(t.count(), 2u);
}

// Mode 1 scales the vertex itself to length one: (3, 0, 4) / 5. Modes 2 and 4 give one face normal
// to each vertex of a triangle or quad. Mode 3 points away from the neighbours along a line: in
// the three-point case the middle vertex adds (0.707, 0.707) and (-0.707, 0.707), which scales to
// (0, 1), while the ends have one neighbour each.
TEST(Normals, ModesTable) {
    struct Case {
        int mode;
        std::vector<float> in, expected;
    } cases[] = {
        {1, {3, 0, 4}, {0.6f, 0, 0.8f}},
        {2, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {2, {0, 0, 0, 1, 0, 0}, {}}, // too few for a triangle
        {3, {0, 0, 0, 1, 0, 0}, {-1, 0, 0, 1, 0, 0}},
        {3, {0, 0, 0}, {}},
        {3, {0, 0, 0, 1, 1, 0, 2, 0, 0}, {-0.70710677f, -0.70710677f, 0, 0, 1, 0, 0.70710677f, -0.70710677f, 0}},
        {4, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        luVertex v;
        v.values = c.in;
        std::vector<float> out;
        // Too few vertices still count as success, with an empty result; false is kept for a mode
        // outside the table, such as 0 or 5.
        ASSERT_TRUE(luComputeNormals(v, c.mode, out));
        // The sizes must agree before the loop, which indexes both arrays by the result's length.
        ASSERT_EQ(out.size(), c.expected.size()) << "mode " << c.mode;
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6) << "mode " << c.mode << " " << i;
    }
    luVertex v;
    std::vector<float> out;
    EXPECT_FALSE(luComputeNormals(v, 5, out));
    EXPECT_FALSE(luComputeNormals(v, 0, out));
}

// x is longitude times the cosine of latitude over 90, and y is latitude over 90. For (30, 60)
// that is 30 x 0.5 / 90 = 1/6 and 60 / 90 = 2/3. The call overwrites the vertices in place, sets z
// to 0 and returns the bounds as least x, greatest x, least y, greatest y.
TEST(Map, SinusoidalProjectionAndBounds) {
    luVertex v;
    v.add(30, 60, 7);
    double bounds[4];
    luMapSinusoidal(v, 0, bounds);
    EXPECT_NEAR(v.tuple(0)[0], 1.0 / 6, 1e-6);
    EXPECT_NEAR(v.tuple(0)[1], 2.0 / 3, 1e-6);
    EXPECT_EQ(v.tuple(0)[2], 0);
    EXPECT_EQ(bounds[0], bounds[1]);
    EXPECT_EQ(bounds[2], bounds[3]);
    // x falls from one vertex to the next: the greatest x is the first.
    luVertex falling;
    falling.add(90, 0, 0);
    falling.add(-90, 0, 0);
    falling.add(0, -45, 0);
    luMapSinusoidal(falling, 0, bounds);
    EXPECT_NEAR(bounds[0], -1, 1e-6);
    EXPECT_NEAR(bounds[1], 1, 1e-6);
    EXPECT_NEAR(bounds[2], -0.5, 1e-6);
    EXPECT_NEAR(bounds[3], 0, 1e-6);
    luVertex none;
    // With no vertices the bounds keep their starting values, least above greatest, which a caller
    // can recognise as empty.
    luMapSinusoidal(none, 0, bounds);
    EXPECT_EQ(bounds[0], 1e30);
    EXPECT_EQ(bounds[1], -1e30);
}

TEST(Geo, LonLatRoundTrip) {
    // The table stops at 89 degrees of latitude because longitude has no meaning at a pole, and a
    // round trip could not give it back.
    const double cases[][2] = {{0, 0}, {90, 0}, {-90, 30}, {179, -60}, {-135, 89}, {45, -89}};
    for (auto& c : cases) {
        double xyz[3], lon, lat;
        luLonLatToXyz(c[0], c[1], 2.5, xyz);
        EXPECT_NEAR(std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]), 2.5, 1e-9);
        luXyzToLonLat(xyz[0], xyz[1], xyz[2], lon, lat);
        // The 1e-9 guards of the inverse cost up to ~0.002 degrees near the axes.
        EXPECT_NEAR(lon, c[0], 2e-3) << c[0] << "," << c[1];
        EXPECT_NEAR(lat, c[1], 2e-3) << c[0] << "," << c[1];
    }
    double xyz[3];
    // A round trip would also pass if both directions swapped the same axes, so the axes are fixed
    // here directly: longitude 90 is +y and latitude 90 is +z.
    luLonLatToXyz(90, 0, 1, xyz);
    EXPECT_NEAR(xyz[1], 1, 1e-12);
    luLonLatToXyz(0, 90, 1, xyz);
    EXPECT_NEAR(xyz[2], 1, 1e-12);
}

// Eight characters make one byte, the first being the highest bit, so "x......." is 0x80 and
// "xxxx...." is 0xF0. Characters beyond the last whole group of eight are dropped. The bytes then
// repeat to fill 128, the 32 x 32 bits of a GL polygon stipple.
TEST(Pattern, StippleFromText) {
    luPolygon polygon;
    polygon.setPattern("xxxxxxx"); // 7 characters: nothing
    EXPECT_EQ(polygon.stipple, nullptr);
    polygon.setPattern("xxxx....");
    ASSERT_NE(polygon.stipple, nullptr);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(polygon.stipple[i], 0xF0) << i;
    polygon.setPattern("x.......xxxx"); // 12: only the first 8 count
    for (int i = 0; i < 128; ++i) ASSERT_EQ(polygon.stipple[i], 0x80) << i;
    polygon.setPattern("xxxxxxxx........"); // two bytes repeating
    EXPECT_EQ(polygon.stipple[0], 0xFF);
    EXPECT_EQ(polygon.stipple[1], 0x00);
    EXPECT_EQ(polygon.stipple[126], 0xFF);
    EXPECT_EQ(polygon.stipple[127], 0x00);
}

// The fraction is cut towards zero, so 3.9 gives 3 and -2.5 gives -2. Values beyond 32 bits stop
// at the nearest limit and NaN becomes 1; a plain cast of those to an integer is undefined in C++,
// so they need handling before the conversion.
TEST(LineStyle, FactorCutToAWholeNumber) {
    struct Case {
        double factor;
        int32_t expected;
    } cases[] = {
        {5.0, 5}, {3.9, 3}, {1.5, 1}, {-2.5, -2},
        {1e30, INT32_MAX}, {-1e30, INT32_MIN}, {std::nan(""), 1},
    };
    for (const Case& c : cases) {
        luLine line;
        line.setStyle(0xAAAA, c.factor, 2.5f);
        EXPECT_EQ(line.stippleFactor, c.expected) << c.factor;
        EXPECT_EQ(line.stipplePattern, 0xAAAA);
        EXPECT_FLOAT_EQ(line.width, 2.5f);
    }
}

TEST(ColorBar, LookupSmoothAndDiscrete) {
    luColorBar bar;
    // A fourth component of -1 is the sign for no colour. It is returned until the bar has two
    // stops, so callers must test it before using the rest.
    EXPECT_EQ(bar.lookup(1)[3], -1);
    bar.add({0, 0, 1, 1}, 0);
    EXPECT_EQ(bar.lookup(1)[3], -1); // one stop
    bar.add({1, 0, 0, 1}, 10);
    // Halfway from 0 to 10, blue and red mix in equal parts. Values outside the stops take the
    // colour of the nearer end.
    auto mid = bar.lookup(5);
    EXPECT_FLOAT_EQ(mid[0], 0.5f);
    EXPECT_FLOAT_EQ(mid[2], 0.5f);
    EXPECT_FLOAT_EQ(bar.lookup(-1)[2], 1);
    EXPECT_FLOAT_EQ(bar.lookup(10)[0], 1);
    EXPECT_FLOAT_EQ(bar.lookup(20)[0], 1);
    bar.smooth = false;
    // Without smoothing a value takes the colour of the stop at or below it: 5 is still blue, and
    // 10 is already red.
    EXPECT_FLOAT_EQ(bar.lookup(5)[2], 1);
    EXPECT_FLOAT_EQ(bar.lookup(10)[0], 1);
}

// The result is never below 2 nor above 2048 in these cases. For 2049 and larger it is therefore
// smaller than the argument, so a caller cannot assume that the image fits.
TEST(Texture, NextPowerOfTwo) {
    const int64_t cases[][2] = {{1, 2}, {2, 2}, {3, 4}, {100, 128}, {1024, 1024}, {1025, 2048}, {2048, 2048}, {2049, 2048}, {1 << 30, 2048}};
    for (auto& c : cases) EXPECT_EQ(luNextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(Texture, ImagePaddedToPowersOfTwo) {
    ScratchDir dir;
    gdImagePtr image = gdImageCreateTrueColor(100, 60);
    gdImageFilledRectangle(image, 0, 0, 99, 59, gdTrueColor(10, 20, 30));
    gdImageSetPixel(image, 99, 0, gdTrueColor(200, 0, 0));   // top-right
    gdImageSetPixel(image, 0, 59, gdTrueColor(0, 200, 0));   // bottom-left
    gdImageSetPixel(image, 5, 5, gdTrueColor(255, 255, 255));
    std::string path = dir.file("pad.png");
    FILE* file = std::fopen(path.c_str(), "wb");
    gdImagePng(image, file);
    std::fclose(file);
    gdImageDestroy(image);

    luTexture texture;
    ASSERT_TRUE(texture.loadImage(path.c_str(), -1, -1, -1));
    EXPECT_EQ(texture.width, 128);
    EXPECT_EQ(texture.height, 64);
    // The extents are the share of the padded texture that the picture fills: 100 / 128 = 0.78125
    // and 60 / 64 = 0.9375.
    EXPECT_DOUBLE_EQ(texture.sExtent, 0.78125);
    EXPECT_DOUBLE_EQ(texture.tExtent, 0.9375);
    // Captured by reference, so it reads the current pixels again after the second loadImage. Four
    // bytes make a texel, with alpha last.
    auto texel = [&](int row, int column) { return &texture.pixels[(size_t(row) * 128 + column) * 4]; };
    // Image row 0 (top) is texture row 59; image row 59 is texture row 0.
    EXPECT_EQ(texel(59, 99)[0], 200);
    EXPECT_EQ(texel(0, 0)[1], 200);
    // Column 99 repeated into 100..127, row 59 into 60..63.
    EXPECT_EQ(texel(59, 127)[0], 200);
    EXPECT_EQ(texel(63, 99)[0], 200);
    // The corner needs both paddings: it repeats row 59, column 99, the marked top-right pixel of
    // the picture.
    EXPECT_EQ(texel(63, 127)[0], 200);
    EXPECT_EQ(texel(10, 127)[2], 30);
    // Image row 5 is texture row 59 - 5 = 54.
    EXPECT_EQ(texel(54, 5)[3], 255); // white, no key colour
    ASSERT_TRUE(texture.loadImage(path.c_str(), 255, 255, 255));
    EXPECT_EQ(texel(54, 5)[3], 0);   // the key colour is transparent
    EXPECT_EQ(texel(54, 6)[3], 255);
}

TEST(Texture, TooLargeOrMissingImage) {
    ScratchDir dir;
    // One column over the largest texture side, 2048. An oversized picture returns false, while
    // one that cannot be read raises an error.
    gdImagePtr image = gdImageCreateTrueColor(2049, 2);
    std::string path = dir.file("wide.png");
    FILE* file = std::fopen(path.c_str(), "wb");
    gdImagePng(image, file);
    std::fclose(file);
    gdImageDestroy(image);
    luTexture texture;
    EXPECT_FALSE(texture.loadImage(path.c_str(), -1, -1, -1));
    try {
        texture.loadImage(dir.file("missing.png").c_str(), -1, -1, -1);
        FAIL() << "no raise";
    } catch (const luError& raised) {
        EXPECT_STREQ(raised.text, "failed to load image");
    }
    std::string folder = dir.file("folder.png");
    // On Linux a directory can be opened for reading and fails at the first read, so this takes
    // another path than the missing file, and the system's reason is added to the text.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    try {
        texture.loadImage(folder.c_str(), -1, -1, -1);
        FAIL() << "no raise";
    } catch (const luError& raised) {
        EXPECT_STREQ(raised.text, "failed to load image: Is a directory");
    }
}

// The size each reader's header declares, read without decoding, is the
// size libgd decodes, for every extension the reader table takes.
TEST(ImageHeader, SizeOfEveryFormatWithoutDecoding) {
    ScratchDir dir;
    const int w = 300, h = 130; // both above 127: two-byte WBMP numbers
    gdImagePtr image = gdImageCreateTrueColor(w, h);
    // The WBMP writer compares pixels with a palette index, the ink, so it gets a palette image
    // instead of the true colour one.
    gdImagePtr palette = gdImageCreate(w, h);
    int ink = gdImageColorAllocate(palette, 0, 0, 0);
    struct Case { const char* name; void (*write)(gdImagePtr, gdImagePtr, int, FILE*); } cases[] = {
        {"a.png", [](gdImagePtr im, gdImagePtr, int, FILE* f) { gdImagePng(im, f); }},
        {"a.gif", [](gdImagePtr im, gdImagePtr, int, FILE* f) { gdImageGif(im, f); }},
        {"a.jpg", [](gdImagePtr im, gdImagePtr, int, FILE* f) { gdImageJpeg(im, f, 80); }},
        {"a.bmp", [](gdImagePtr, gdImagePtr pal, int fg, FILE* f) { gdImageWBMP(pal, fg, f); }},
        {"a.xbm", [](gdImagePtr, gdImagePtr, int, FILE* f) {
             std::fprintf(f, "#define a_width 300\n#define a_height 130\nstatic unsigned char a_bits[] = {\n");
             // XBM pads each row to whole bytes: (300 + 7) / 8 = 38 bytes, times 130 rows.
             for (int i = 0; i < (300 + 7) / 8 * 130; ++i) std::fprintf(f, "0x00,");
             std::fprintf(f, "};\n");
         }},
        {"a.tif", nullptr},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        if (c.write) {
            FILE* file = std::fopen(path.c_str(), "wb");
            c.write(image, palette, ink, file);
            std::fclose(file);
        } else {
            // A case without a writer is the TIFF, which goes through the library's own writer
            // because it takes a path and not an open file.
            ASSERT_TRUE(luWriteTiff(path.c_str(), image));
        }
        int64_t declaredW = 0, declaredH = 0;
        EXPECT_TRUE(luImageSizeFromHeader(path.c_str(), declaredW, declaredH)) << c.name;
        // The decoder is the reference: the sizes from the header are compared with what it
        // yields, not with w and h.
        gdImagePtr decoded = luReadImage(path.c_str());
        ASSERT_NE(decoded, nullptr) << c.name;
        EXPECT_EQ(declaredW, gdImageSX(decoded)) << c.name;
        EXPECT_EQ(declaredH, gdImageSY(decoded)) << c.name;
        gdImageDestroy(decoded);
    }
    gdImageDestroy(image);
    gdImageDestroy(palette);
    int64_t unusedW, unusedH;
    std::string text = dir.file("not.png");
    std::FILE* file = std::fopen(text.c_str(), "wb");
    std::fputs("not a picture at all, only words", file);
    std::fclose(file);
    // The extension picks the reader but the content decides: a file that is no PNG gives false,
    // and so does a missing one, without a raise.
    EXPECT_FALSE(luImageSizeFromHeader(text.c_str(), unusedW, unusedH));
    EXPECT_FALSE(luImageSizeFromHeader(dir.file("missing.gif").c_str(), unusedW, unusedH));
}

// A 12000 x 12000 PNG of zeros compresses to about 400 KB; decoding it
// would take over 1 GB. The texture refuses it from its header: a child
// process that loads it peaks at little more than it started with.
TEST(Texture, HugeImageRefusedBeforeDecoding) {
    ScratchDir dir;
    std::string path = dir.file("bomb.png");
    // The script compresses row by row, so it never holds the whole picture. A row is 12000 x 3
    // colour bytes and one filter byte. It prints the compressed length last, so a failed run
    // leaves no positive number for the check below.
    std::string made = commandOutput(
        "/usr/bin/python3 -c \"import struct, zlib, sys\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "z = zlib.compressobj(1); row = bytes(12000 * 3 + 1)\n"
        "data = b''.join(z.compress(row) for i in range(12000)) + z.flush()\n"
        "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 12000, 12000, 8, 2, 0, 0, 0))\n"
        "open(sys.argv[1], 'wb').write(png + chunk(b'IDAT', data) + chunk(b'IEND', b''))\n"
        "print(len(data))\" '" + path + "'");
    ASSERT_GT(std::atol(made.c_str()), 0) << made;
    // statm counts in pages while ru_maxrss is in KB on Linux, hence the conversion. The figure is
    // read before the fork because the child starts with a copy of this memory, which its peak
    // includes.
    long pageKb = sysconf(_SC_PAGESIZE) / 1024, residentPages = 0, sizePages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_EQ(std::fscanf(statm, "%ld %ld", &sizePages, &residentPages), 2);
    std::fclose(statm);
    pid_t child = fork();
    if (child == 0) {
        luTexture texture;
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program. Status 0 means that the texture was refused.
        _exit(texture.loadImage(path.c_str(), -1, -1, -1) ? 1 : 0);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this child alone; a total over all children would also include
    // the Python run.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "accepted as a texture";
    EXPECT_LT(usage.ru_maxrss, residentPages * pageKb + 64 * 1024) << "KB at peak";
}

TEST(Texture, DataThroughColourBar) {
    luColorBar bar;
    bar.add({0, 0, 0, 1}, 0);
    bar.add({1, 1, 1, 1}, 1);
    const double values[] = {0, 0.5, 1, 1, 0.5, 0}; // 2 rows x 3 columns
    luTexture texture;
    // Rows come before columns in the arguments. Unlike a loaded picture, the data is not turned
    // over: its row 0 is texture row 0. Three columns are padded to 4, so the s extent is 3 / 4.
    texture.setData(values, 2, 3, bar);
    EXPECT_EQ(texture.width, 4);
    EXPECT_EQ(texture.height, 2);
    EXPECT_DOUBLE_EQ(texture.sExtent, 0.75);
    EXPECT_DOUBLE_EQ(texture.tExtent, 1);
    auto texel = [&](int row, int column) { return &texture.pixels[(size_t(row) * 4 + column) * 4]; };
    EXPECT_EQ(texel(0, 0)[0], 0);
    // 0.5 x 255 = 127.5, cut and not rounded.
    EXPECT_EQ(texel(0, 1)[0], 127);
    EXPECT_EQ(texel(0, 2)[0], 255);
    EXPECT_EQ(texel(0, 3)[0], 255); // padded from column 2
    EXPECT_EQ(texel(1, 3)[0], 0);
    EXPECT_EQ(texel(1, 0)[3], 255);

    // The largest grid the script may give: 1024 rows.
    std::vector<double> column(1024, 1.0);
    // The same texture is filled again, so size, extents and pixels must all be replaced. One
    // column becomes 2, the least width, and the extent falls to 0.5.
    texture.setData(column.data(), 1024, 1, bar);
    EXPECT_EQ(texture.height, 1024);
    EXPECT_EQ(texture.width, 2);
    EXPECT_DOUBLE_EQ(texture.sExtent, 0.5);
    EXPECT_EQ(texture.pixels[(1023 * 2 + 1) * 4], 255); // padded from column 0
}
