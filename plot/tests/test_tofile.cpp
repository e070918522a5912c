// Image output by name and image input by extension, checked with libgd,
// gifsicle and tiffinfo.
#include <gtest/gtest.h>

#include <gd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "luImageIO.h"
#include "luRender.h"
#include "probe.h"

namespace {
std::unique_ptr<luRender> squareScene(int w = 80, int h = 60) {
    auto renderer = std::make_unique<luRender>();
    renderer->createContext(w, h, 16);
    renderer->scene.state.color[0] = 1; // red square on white
    luScene::add(&renderer->scene, new SquareProbe(10));
    return renderer;
}

long fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeContent(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string raisedBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const luError& raised) {
        return raised.text;
    }
    return "";
}
} // namespace

TEST(ToFile, FormatsWrittenAndReadBack) {
    ScratchDir dir;
    auto renderer = squareScene();
    // Tolerance per channel: GIF quantises to a palette, JPEG is lossy.
    struct Case { const char* name; int tolerance; } cases[] = {
        {"plain.gif", 4}, {"plain.PNG", 0}, {"plain.jpg", 30}, {"plain.tif", 0},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        // A longer file of that name is replaced whole, not written over.
        writeContent(path, std::string(1 << 20, 'x'));
        EXPECT_EQ(renderer->toFile(path.c_str()), 0) << c.name;
        EXPECT_GT(fileSize(path), 0) << c.name;
        EXPECT_LT(fileSize(path), 1 << 20) << c.name;
        EXPECT_EQ(contentOf(path).find("xxxx"), std::string::npos) << c.name;
        gdImagePtr back = luReadImage(path.c_str());
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(gdImageSX(back), 80);
        EXPECT_EQ(gdImageSY(back), 60);
        Rgb centre = pixelAt(back, 40, 30), corner = pixelAt(back, 2, 2);
        EXPECT_GE(centre.r, 255 - c.tolerance) << c.name;
        EXPECT_LE(centre.g, c.tolerance) << c.name;
        EXPECT_LE(centre.b, c.tolerance) << c.name;
        EXPECT_GE(corner.r, 255 - c.tolerance) << c.name;
        EXPECT_GE(corner.g, 255 - c.tolerance) << c.name;
        EXPECT_GE(corner.b, 255 - c.tolerance) << c.name;
        gdImageDestroy(back);
    }
    EXPECT_NE(commandOutput("tiffinfo '" + dir.file("plain.tif") + "' 2>/dev/null").find("Deflate"),
              std::string::npos);
}

TEST(ToFile, TiffRoundTripIsExact) {
    ScratchDir dir;
    gdImagePtr image = gdImageCreateTrueColor(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) gdImageSetPixel(image, x, y, gdTrueColor(x * 7 % 256, y * 11 % 256, (x * y) % 256));
    std::string path = dir.file("round.tif");
    ASSERT_TRUE(luWriteTiff(path.c_str(), image));
    gdImagePtr back = luReadTiff(path.c_str());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(gdImageSX(back), 37);
    ASSERT_EQ(gdImageSY(back), 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(pixelAt(back, x, y), pixelAt(image, x, y)) << x << "," << y;
    gdImageDestroy(back);
    // A palette image is written through its palette entries.
    gdImagePtr palette = gdImageCreate(4, 4);
    int blue = gdImageColorAllocate(palette, 0, 0, 255);
    gdImageFilledRectangle(palette, 0, 0, 3, 3, blue);
    ASSERT_TRUE(luWriteTiff(path.c_str(), palette));
    back = luReadTiff(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixelAt(back, 2, 2), (Rgb{0, 0, 255}));
    gdImageDestroy(back);
    gdImageDestroy(palette);
    gdImageDestroy(image);
}

TEST(ToFile, HugeTiffHeaderIsRefusedBeforeAllocating) {
    ScratchDir dir;
    std::string path = dir.file("huge.tif");
    // A header claiming 100000 x 100000 pixels with a tiny strip.
    std::string cmd = "convert -size 2x2 xc:red '" + path + "' && tiffset -s 256 100000 '" + path +
                      "' && tiffset -s 257 100000 '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(luReadTiff(path.c_str()), nullptr);
}

TEST(ToFile, NamesAndFailures) {
    ScratchDir dir;
    auto renderer = squareScene();
    // Too short to end in an image extension: nothing drawn, no file made.
    for (const char* name : {"", "a", "a.p", "x.g"}) {
        EXPECT_EQ(raisedBy([&] { renderer->toFile(name); }),
                  "Failed to save image: the name is too short to end in .gif, .png, .jpg or .tif")
            << name;
        EXPECT_EQ(renderer->image, nullptr) << name;
        EXPECT_EQ(fileSize(name), -1) << name;
    }

    // STREAM names keep an encoded buffer and return its size.
    int32_t pngBytes = renderer->toFile("STREAM.png");
    ASSERT_GT(pngBytes, 8);
    ASSERT_NE(renderer->encoded, nullptr);
    EXPECT_EQ(renderer->encodedLength, pngBytes);
    EXPECT_EQ(std::memcmp(renderer->encoded, "\x89PNG\r\n\x1a\n", 8), 0);
    int32_t jpgBytes = renderer->toFile("stream.JPG");
    ASSERT_GT(jpgBytes, 2);
    EXPECT_EQ(std::memcmp(renderer->encoded, "\xFF\xD8", 2), 0);
    int32_t gifBytes = renderer->toFile("Stream.gif");
    ASSERT_GT(gifBytes, 6);
    EXPECT_EQ(std::memcmp(renderer->encoded, "GIF8", 4), 0);

    // A file leaves no in-memory image: the earlier buffer is not offered
    // again as if this call had made it.
    EXPECT_EQ(renderer->toFile(dir.file("kept.png").c_str()), 0);
    EXPECT_EQ(renderer->encoded, nullptr);
    EXPECT_EQ(renderer->encodedLength, 0);
    ASSERT_GT(renderer->toFile("Stream.gif"), 6);
    EXPECT_EQ(raisedBy([&] { renderer->toFile(dir.file("refused.bmp").c_str()); }), "Failed to save image");
    EXPECT_EQ(renderer->encoded, nullptr);

    EXPECT_EQ(raisedBy([&] { renderer->toFile("STREAM.BMP"); }), "Unexpected image format");
    EXPECT_EQ(renderer->encoded, nullptr); // freed before the failure
    EXPECT_EQ(raisedBy([&] { renderer->toFile("STREAM.TIF"); }), "Unexpected image format");

    std::string bmp = dir.file("image.bmp");
    EXPECT_EQ(raisedBy([&] { renderer->toFile(bmp.c_str()); }), "Failed to save image");
    EXPECT_EQ(fileSize(bmp), -1); // a format not written makes no file
    EXPECT_EQ(raisedBy([&] { renderer->toFile("/nonexistent-dir/x.png"); }), "Failed to save image");
    // Eleven characters: an ordinary file name, not standard output.
    EXPECT_EQ(raisedBy([&] { renderer->toFile("stdout1.bmp"); }), "Failed to save image");
    std::remove("stdout1.bmp");
}

TEST(ToFile, NameOfAFormatNotWrittenLeavesTheFileAlone) {
    // Known from the name before anything is drawn: an existing file keeps
    // its bytes, a missing one is not made, whatever the case of the name.
    ScratchDir dir;
    for (const char* name : {"photo.jpeg", "notes.txt", "image.bmp", "IMAGE.XBM", "icon.xpm", "photo.JPEG"}) {
        std::string kept = dir.file(std::string("kept-") + name), absent = dir.file(std::string("absent-") + name);
        writeContent(kept, "data\n");
        auto renderer = squareScene();
        EXPECT_EQ(raisedBy([&] { renderer->toFile(kept.c_str()); }), "Failed to save image") << name;
        EXPECT_EQ(contentOf(kept), "data\n") << name;
        EXPECT_EQ(renderer->image, nullptr) << name; // nothing drawn
        EXPECT_EQ(raisedBy([&] { renderer->toFile(absent.c_str()); }), "Failed to save image") << name;
        EXPECT_EQ(fileSize(absent), -1) << name;
    }
    // The same through the writer the texture code shares.
    gdImagePtr image = gdImageCreateTrueColor(4, 4);
    std::string kept = dir.file("direct.bmp"), why;
    writeContent(kept, "data\n");
    EXPECT_FALSE(luWriteImage(kept.c_str(), image, why));
    EXPECT_EQ(contentOf(kept), "data\n");
    gdImageDestroy(image);
}

TEST(ToFile, FailedEncodingLeavesTheFileAlone) {
    // JPEG holds at most 65500 pixels a side: the encoder fails, which must
    // be reported, with the file of that name as it was.
    ScratchDir dir;
    gdImagePtr wide = gdImageCreateTrueColor(65501, 1);
    ASSERT_NE(wide, nullptr);
    std::string kept = dir.file("wide.jpg"), absent = dir.file("absent.jpg"), why;
    writeContent(kept, "data\n");
    EXPECT_FALSE(luWriteImage(kept.c_str(), wide, why));
    EXPECT_EQ(why, ""); // the file was never opened
    EXPECT_EQ(contentOf(kept), "data\n");
    EXPECT_FALSE(luWriteImage(absent.c_str(), wide, why));
    EXPECT_EQ(fileSize(absent), -1);
    gdImageDestroy(wide);
}

TEST(ToFile, AFileThatDoesNotOpenSaysWhy) {
    // A folder where the picture should go is no missing file: the message
    // says why, as every plug-in's open does.
    ScratchDir dir;
    std::string folder = dir.file("folder.png");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    auto renderer = squareScene();
    EXPECT_EQ(raisedBy([&] { renderer->toFile(folder.c_str()); }), "Failed to save image: Is a directory");
    EXPECT_EQ(raisedBy([&] { renderer->toFile(dir.file("missing/x.png").c_str()); }), "Failed to save image");
    EXPECT_EQ(raisedBy([&] { renderer->gifAnimation(folder.c_str(), 10); }),
              "Failed to open file for writing: Is a directory");
}

TEST(ToFile, StdoutWritesEncodedBytes) {
    auto renderer = squareScene();
    testing::internal::CaptureStdout();
    int32_t bytes = renderer->toFile("stdout.gif");
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GT(bytes, 6);
    EXPECT_EQ(out.size(), size_t(bytes));
    EXPECT_EQ(out.compare(0, 4, "GIF8"), 0);
}

TEST(GifAnimation, FramesLoopAndTrailer) {
    ScratchDir dir;
    auto renderer = squareScene();
    EXPECT_EQ(raisedBy([&] { renderer->gifAnimation("add", 10); }), "GIF animation not initialized yet");
    renderer->gifAnimation("end", 10); // nothing open: nothing happens
    std::string first = dir.file("first.gif"), second = dir.file("second.gif");
    renderer->gifAnimation(first.c_str(), 0);
    auto* square = static_cast<SquareProbe*>(renderer->scene.root->children[0].get());
    for (int frame = 0; frame < 3; ++frame) {
        square->half = 5.0f + 5 * frame;
        renderer->gifAnimation("add", 20);
    }
    renderer->gifAnimation("end", 0);
    std::string info = commandOutput("gifsicle --info '" + first + "' 2>&1");
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 0.20s"), std::string::npos) << info;

    // A new file name closes the previous animation with its trailer, and
    // teardown closes the last one.
    renderer->gifAnimation(first.c_str(), 0);
    renderer->gifAnimation("add", 5);
    renderer->gifAnimation(second.c_str(), 0);
    renderer->gifAnimation("add", 5);
    renderer->gifAnimation("add", 5);
    renderer.reset();
    for (const std::string& path : {first, second}) {
        std::string check = commandOutput("gifsicle --info '" + path + "' 2>&1");
        EXPECT_EQ(check.find("warning"), std::string::npos) << check;
        EXPECT_EQ(check.find("error"), std::string::npos) << check;
    }
    EXPECT_NE(commandOutput("gifsicle --info '" + second + "'").find("2 images"), std::string::npos);
    EXPECT_NE(commandOutput("gifsicle --info '" + first + "'").find("1 image"), std::string::npos);
}

namespace {
// A file-size limit on this process while it lives, with SIGXFSZ ignored so
// that a write past it fails (EFBIG) instead of ending the process.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};
} // namespace

TEST(ToFile, WritesThatFailSayWhy) {
    // The file opens, then the bytes do not all reach it: the failure names
    // the system's reason, for pictures and for animations alike, and the
    // animation is over (a later "add" finds none).
    ScratchDir dir;
    auto renderer = squareScene(200, 150);
    const std::string jpg = dir.file("limited.jpg"), gif = dir.file("limited.gif");
    {
        FileSizeLimit limit(512);
        EXPECT_EQ(raisedBy([&] { renderer->toFile(jpg.c_str()); }), "Failed to save image: File too large");
        std::string why;
        EXPECT_FALSE(luWriteImage(jpg.c_str(), renderer->image, why));
        EXPECT_EQ(why, ": File too large");
        std::string failure;
        for (int frame = 0; frame < 40 && failure.empty(); ++frame) {
            failure = raisedBy([&] {
                if (frame == 0) renderer->gifAnimation(gif.c_str(), 10);
                static_cast<SquareProbe*>(renderer->scene.root->children[0].get())->half = 5.0f + frame;
                renderer->gifAnimation("add", 10);
            });
        }
        EXPECT_EQ(failure, "Failed to write " + gif + ": File too large");
        EXPECT_EQ(renderer->animation, nullptr);
        EXPECT_EQ(raisedBy([&] { renderer->gifAnimation("add", 10); }), "GIF animation not initialized yet");
    }
    EXPECT_EQ(fileSize(jpg), 512);
    EXPECT_EQ(fileSize(gif), 512);
    // Without the limit, the same calls succeed.
    renderer->toFile(jpg.c_str());
    EXPECT_GT(fileSize(jpg), 512);
}

TEST(GifAnimation, TrailerThatFailsIsReported) {
    // The header and every frame fit; only the trailer's byte meets the
    // limit: "end" reports it.
    ScratchDir dir;
    auto renderer = squareScene();
    const std::string gif = dir.file("trailer.gif");
    renderer->gifAnimation(gif.c_str(), 10);
    renderer->gifAnimation("add", 10);
    const long whole = fileSize(gif);
    ASSERT_GT(whole, 0);
    FileSizeLimit limit{rlim_t(whole)};
    EXPECT_EQ(raisedBy([&] { renderer->gifAnimation("end", 0); }), "Failed to write " + gif + ": File too large");
    EXPECT_EQ(renderer->animation, nullptr);
    renderer->gifAnimation("end", 0); // nothing open any more: nothing happens
}

TEST(GifAnimation, UnwritablePathRaises) {
    auto renderer = squareScene();
    EXPECT_EQ(raisedBy([&] { renderer->gifAnimation("/nonexistent-dir/a.gif", 10); }),
              "Failed to open file for writing");
}

TEST(ReadImage, ExtensionTable) {
    ScratchDir dir;
    auto renderer = squareScene(20, 20);
    renderer->toFile(dir.file("a.png").c_str());
    // Other-format files made with ImageMagick from the PNG.
    std::string png = dir.file("a.png");
    ASSERT_EQ(std::system(("convert '" + png + "' '" + dir.file("a.xbm") + "' && convert '" + png + "' '" +
                           dir.file("a.xpm") + "' && convert '" + png + "' 'wbmp:" + dir.file("a.bmp") + "'")
                              .c_str()),
              0);
    struct Case { const char* name; bool loads; } cases[] = {
        {"a.png", true}, {"a.xbm", true}, {"a.bmp", true}, {"a.xpm", false}, {"missing.png", false},
    };
    for (const Case& c : cases) {
        gdImagePtr image = luReadImage(dir.file(c.name).c_str());
        EXPECT_EQ(image != nullptr, c.loads) << c.name;
        if (image) {
            EXPECT_EQ(gdImageSX(image), 20) << c.name;
            gdImageDestroy(image);
        }
    }
    EXPECT_EQ(luReadImage(".png"), nullptr);
}
