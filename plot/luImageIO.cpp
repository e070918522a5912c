#include "luImageIO.h"

#include <gd.h>
#include <tiffio.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Largest raster we agree to decode: 2^26 pixels (256 MiB of RGBA).
constexpr uint64_t largestTiffPixels = uint64_t(1) << 26;

int quietTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openTiff(const char* path, const char* mode) {
    // Warnings such as the legacy Deflate code are not failures; keep them
    // off the standard error stream. Errors still go to libtiff's default.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiffWarning, nullptr);
    TIFF* tiff = TIFFOpenExt(path, mode, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}
} // namespace

void luUpperExtension(const char* name, char out[5]) {
    size_t n = std::strlen(name);
    out[0] = '\0';
    if (n < 4) return;
    for (int i = 0; i < 4; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(name[n - 4 + i])));
    out[4] = '\0';
}

gdImageStruct* luReadImage(const char* path) {
    if (std::strlen(path) <= 4) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    char ext[5];
    luUpperExtension(path, ext);
    gdImagePtr image = nullptr;
    if (!std::strcmp(ext, ".GIF")) image = gdImageCreateFromGif(file);
    else if (!std::strcmp(ext, ".PNG")) image = gdImageCreateFromPng(file);
    else if (!std::strcmp(ext, ".JPG")) image = gdImageCreateFromJpeg(file);
    else if (!std::strcmp(ext, ".BMP")) image = gdImageCreateFromWBMP(file);
    else if (!std::strcmp(ext, ".XBM")) image = gdImageCreateFromXbm(file);
    else if (!std::strcmp(ext, ".TIF")) {
        std::fclose(file);
        return luReadTiff(path);
    }
    std::fclose(file);
    return image;
}

bool luWriteImage(const char* path, gdImageStruct* image) {
    if (std::strlen(path) <= 4) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    char ext[5];
    luUpperExtension(path, ext);
    bool written = true;
    if (!std::strcmp(ext, ".GIF")) gdImageGif(image, file);
    else if (!std::strcmp(ext, ".PNG")) gdImagePng(image, file);
    else if (!std::strcmp(ext, ".JPG")) gdImageJpeg(image, file, -1);
    else written = false;
    bool closed = std::fclose(file) == 0;
    if (written) return closed;
    if (!std::strcmp(ext, ".TIF")) return luWriteTiff(path, image);
    return false;
}

gdImageStruct* luReadTiff(const char* path) {
    TIFF* tiff = openTiff(path, "r");
    if (!tiff) return nullptr;
    uint32_t width = 0, length = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    // Refuse a header that asks for an empty or huge raster before allocating.
    if (width == 0 || length == 0 || uint64_t(width) * length > largestTiffPixels ||
        width > uint32_t(INT32_MAX) || length > uint32_t(INT32_MAX)) {
        TIFFClose(tiff);
        return nullptr;
    }
    std::vector<uint32_t> raster(size_t(width) * length);
    if (!TIFFReadRGBAImage(tiff, width, length, raster.data(), 0)) {
        TIFFClose(tiff);
        return nullptr;
    }
    gdImagePtr image = gdImageCreateTrueColor(int(width), int(length));
    if (image) {
        for (uint32_t row = 0; row < length; ++row) {
            int* out = image->tpixels[length - 1 - row];
            const uint32_t* in = &raster[size_t(row) * width];
            for (uint32_t x = 0; x < width; ++x)
                out[x] = gdTrueColor(int(TIFFGetR(in[x])), int(TIFFGetG(in[x])), int(TIFFGetB(in[x])));
        }
    }
    TIFFClose(tiff);
    return image;
}

bool luWriteTiff(const char* path, gdImageStruct* image) {
    TIFF* tiff = openTiff(path, "w");
    if (!tiff) return false;
    uint32_t width = uint32_t(gdImageSX(image)), length = uint32_t(gdImageSY(image));
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, 32946);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, length);
    std::vector<unsigned char> bytes(size_t(width) * length * 3);
    unsigned char* at = bytes.data();
    for (uint32_t y = 0; y < length; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            int pixel = gdImageGetPixel(image, int(x), int(y));
            if (gdImageTrueColor(image)) {
                *at++ = (unsigned char)gdTrueColorGetRed(pixel);
                *at++ = (unsigned char)gdTrueColorGetGreen(pixel);
                *at++ = (unsigned char)gdTrueColorGetBlue(pixel);
            } else {
                *at++ = (unsigned char)gdImageRed(image, pixel);
                *at++ = (unsigned char)gdImageGreen(image, pixel);
                *at++ = (unsigned char)gdImageBlue(image, pixel);
            }
        }
    }
    bool written = TIFFWriteEncodedStrip(tiff, 0, bytes.data(), tmsize_t(bytes.size())) >= 0;
    TIFFClose(tiff);
    return written;
}
