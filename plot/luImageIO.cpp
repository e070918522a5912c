#include "luImageIO.h"

#include <gd.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kvscriptfile.h"
#include "luPng.h"

namespace {
// Largest raster we agree to decode: 2^26 pixels (256 MiB of RGBA).
constexpr uint64_t largestTiffPixels = uint64_t(1) << 26;

int quietTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openTiffToRead(const char* path) {
    // Through the host's check of the files scripts name; libtiff owns the
    // descriptor once it opened it.
    kvfile::File file(path, KV_OPEN_READ);
    if (!file) return nullptr;
    // Warnings such as the legacy Deflate code are not failures; keep them
    // off the standard error stream. Errors still go to libtiff's default.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiffWarning, nullptr);
    TIFF* tiff = TIFFFdOpenExt(file.fd(), path, "r", options);
    TIFFOpenOptionsFree(options);
    if (tiff) file.take();
    return tiff;
}
} // namespace

namespace {
uint32_t bigEndian(const unsigned char* b, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[i];
    return v;
}

// PNG: the signature, then the IHDR chunk with width and height.
bool pngSize(FILE* file, int64_t& w, int64_t& h) {
    unsigned char b[24];
    if (std::fread(b, 1, 24, file) != 24 || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) || std::memcmp(b + 12, "IHDR", 4))
        return false;
    w = bigEndian(b + 16, 4);
    h = bigEndian(b + 20, 4);
    return true;
}

// GIF: the logical screen, which every frame must fit into.
bool gifSize(FILE* file, int64_t& w, int64_t& h) {
    unsigned char b[10];
    if (std::fread(b, 1, 10, file) != 10 || std::memcmp(b, "GIF8", 4)) return false;
    w = b[6] | b[7] << 8;
    h = b[8] | b[9] << 8;
    return true;
}

// JPEG: the first start-of-frame segment after the markers before it.
bool jpegSize(FILE* file, int64_t& w, int64_t& h) {
    if (std::fgetc(file) != 0xFF || std::fgetc(file) != 0xD8) return false;
    for (;;) {
        int c = std::fgetc(file);
        if (c != 0xFF) return false;
        int marker;
        do marker = std::fgetc(file);
        while (marker == 0xFF);
        if (marker == EOF || marker == 0xD9 || marker == 0xDA) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
        unsigned char b[7];
        if (std::fread(b, 1, 2, file) != 2) return false;
        long length = long(bigEndian(b, 2));
        if (length < 2) return false;
        bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 7 || std::fread(b, 1, 5, file) != 5) return false;
            h = bigEndian(b + 1, 2);
            w = bigEndian(b + 3, 2);
            return true;
        }
        if (std::fseek(file, length - 2, SEEK_CUR) != 0) return false;
    }
}

// Wireless bitmap: type 0, header bytes while their top bit is set, then
// width and height as multi-byte integers (7 bits a byte, top bit: more).
bool wbmpNumber(FILE* file, int64_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        int c = std::fgetc(file);
        if (c == EOF) return false;
        value = value << 7 | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

bool wbmpSize(FILE* file, int64_t& w, int64_t& h) {
    int64_t type;
    if (!wbmpNumber(file, type) || type != 0) return false;
    int c;
    do c = std::fgetc(file);
    while (c != EOF && (c & 0x80));
    return c != EOF && wbmpNumber(file, w) && wbmpNumber(file, h);
}

// X bitmap: "#define <name>_width N" and "#define <name>_height N".
bool xbmSize(FILE* file, int64_t& w, int64_t& h) {
    w = h = -1;
    char line[512];
    for (int i = 0; i < 16 && (w < 0 || h < 0) && std::fgets(line, sizeof line, file); ++i) {
        char name[256];
        long long value;
        if (std::sscanf(line, "#define %255s %lld", name, &value) != 2) continue;
        size_t n = std::strlen(name);
        if (n >= 5 && !std::strcmp(name + n - 5, "width")) w = value;
        else if (n >= 6 && !std::strcmp(name + n - 6, "height")) h = value;
    }
    return w >= 0 && h >= 0;
}

bool tiffSize(const char* path, int64_t& w, int64_t& h) {
    TIFF* tiff = openTiffToRead(path);
    if (!tiff) return false;
    uint32_t width = 0, length = 0;
    bool known = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFClose(tiff);
    w = width;
    h = length;
    return known;
}

// A TIFF being written into memory: libtiff seeks back to patch its
// directory offsets, so writes land at `at` and grow the bytes as needed.
struct TiffInMemory {
    std::vector<unsigned char>& bytes;
    uint64_t at = 0;
};

tmsize_t tiffMemoryRead(thandle_t handle, void* to, tmsize_t size) {
    auto& memory = *static_cast<TiffInMemory*>(handle);
    if (size < 0 || memory.at >= memory.bytes.size()) return 0;
    size_t n = std::min<size_t>(size_t(size), memory.bytes.size() - size_t(memory.at));
    std::memcpy(to, memory.bytes.data() + memory.at, n);
    memory.at += n;
    return tmsize_t(n);
}

tmsize_t tiffMemoryWrite(thandle_t handle, void* from, tmsize_t size) {
    auto& memory = *static_cast<TiffInMemory*>(handle);
    if (size < 0) return -1;
    const size_t end = size_t(memory.at) + size_t(size);
    if (end > memory.bytes.size()) memory.bytes.resize(end);
    std::memcpy(memory.bytes.data() + memory.at, from, size_t(size));
    memory.at = end;
    return size;
}

toff_t tiffMemorySeek(thandle_t handle, toff_t offset, int whence) {
    auto& memory = *static_cast<TiffInMemory*>(handle);
    const uint64_t base = whence == SEEK_CUR ? memory.at : whence == SEEK_END ? memory.bytes.size() : 0;
    memory.at = base + offset;
    return memory.at;
}

int tiffMemoryClose(thandle_t) { return 0; }
toff_t tiffMemorySize(thandle_t handle) { return static_cast<TiffInMemory*>(handle)->bytes.size(); }
int tiffNoMap(thandle_t, void**, toff_t*) { return 0; }
void tiffNoUnmap(thandle_t, void*, toff_t) {}

// Deflate-compressed RGB, one strip, rows from the top: the file luWriteTiff
// writes, made in memory.
bool tiffEncode(gdImageStruct* image, std::vector<unsigned char>& bytes) {
    bytes.clear();
    TiffInMemory memory{bytes};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiffWarning, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", "w", &memory, tiffMemoryRead, tiffMemoryWrite, tiffMemorySeek,
                                   tiffMemoryClose, tiffMemorySize, tiffNoMap, tiffNoUnmap, options);
    TIFFOpenOptionsFree(options);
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
    std::vector<unsigned char> rgb(size_t(width) * length * 3);
    unsigned char* at = rgb.data();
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
    bool written = TIFFWriteEncodedStrip(tiff, 0, rgb.data(), tmsize_t(rgb.size())) >= 0;
    // Flushing writes the directory: only then are the bytes a whole file.
    written = TIFFFlush(tiff) == 1 && written;
    TIFFClose(tiff);
    return written && !bytes.empty();
}

// The bytes as the whole content of the file at path, opened through the
// host's check only now that they are all made; why holds why the file
// did not open, or the system's reason when the bytes did not all reach it
// (a full disk, a file-size limit).
bool writeWhole(const char* path, const std::vector<unsigned char>& bytes, std::string& why) {
    kvfile::File opened(path, KV_OPEN_WRITE);
    why = opened.whySuffix();
    FILE* file = opened.release("wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    int error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) why = std::string(": ") + (error ? std::strerror(error) : "write error");
    return written;
}
} // namespace

bool luImageSizeFromHeader(const char* path, int64_t& width, int64_t& height) {
    if (std::strlen(path) <= 4) return false;
    char ext[5];
    luUpperExtension(path, ext);
    if (!std::strcmp(ext, ".TIF")) return tiffSize(path, width, height);
    FILE* file = kvfile::File(path, KV_OPEN_READ).release("rb");
    if (!file) return false;
    bool known = false;
    if (!std::strcmp(ext, ".PNG")) known = pngSize(file, width, height);
    else if (!std::strcmp(ext, ".GIF")) known = gifSize(file, width, height);
    else if (!std::strcmp(ext, ".JPG")) known = jpegSize(file, width, height);
    else if (!std::strcmp(ext, ".BMP")) known = wbmpSize(file, width, height);
    else if (!std::strcmp(ext, ".XBM")) known = xbmSize(file, width, height);
    std::fclose(file);
    return known;
}

void luUpperExtension(const char* name, char out[5]) {
    size_t n = std::strlen(name);
    out[0] = '\0';
    if (n < 4) return;
    for (int i = 0; i < 4; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(name[n - 4 + i])));
    out[4] = '\0';
}

gdImageStruct* luReadImage(const char* path) {
    std::string why;
    return luReadImage(path, why);
}

gdImageStruct* luReadImage(const char* path, std::string& why) {
    why.clear();
    if (std::strlen(path) <= 4) return nullptr;
    kvfile::File opened(path, KV_OPEN_READ);
    why = opened.whySuffix();
    FILE* file = opened.release("rb");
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

bool luImageWritable(const char* ext) {
    return !std::strcmp(ext, ".GIF") || !std::strcmp(ext, ".PNG") || !std::strcmp(ext, ".JPG") ||
           !std::strcmp(ext, ".TIF");
}

bool luEncodeImage(const char* ext, gdImageStruct* image, int jpegQuality, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (!std::strcmp(ext, ".PNG")) return luPngEncode(image, bytes);
    if (!std::strcmp(ext, ".TIF")) return tiffEncode(image, bytes);
    int size = 0;
    void* made = nullptr;
    if (!std::strcmp(ext, ".GIF")) made = gdImageGifPtr(image, &size);
    else if (!std::strcmp(ext, ".JPG")) made = gdImageJpegPtr(image, &size, jpegQuality);
    else return false;
    if (made && size > 0) bytes.assign(static_cast<unsigned char*>(made), static_cast<unsigned char*>(made) + size);
    gdFree(made);
    return !bytes.empty();
}

bool luWriteImage(const char* path, gdImageStruct* image, std::string& why) {
    why.clear();
    if (std::strlen(path) <= 4) return false;
    char ext[5];
    luUpperExtension(path, ext);
    // The whole picture is made before the file is opened: a format we do
    // not write, or an encoder that fails, leaves a file of that name as it
    // was, and none is made.
    std::vector<unsigned char> bytes;
    return luEncodeImage(ext, image, -1, bytes) && writeWhole(path, bytes, why);
}

gdImageStruct* luReadTiff(const char* path) {
    TIFF* tiff = openTiffToRead(path);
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
    std::vector<unsigned char> bytes;
    std::string why;
    return tiffEncode(image, bytes) && writeWhole(path, bytes, why);
}
