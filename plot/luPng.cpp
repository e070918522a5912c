#include "luPng.h"

#include <gd.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace {
// Where the encoder's bytes go: an open file or a growing block.
struct Sink {
    FILE* file = nullptr;
    std::vector<unsigned char>* bytes = nullptr;
    bool failed = false;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->bytes) sink->bytes->insert(sink->bytes->end(), data, data + length);
    else if (std::fwrite(data, 1, length, sink->file) != length) sink->failed = true;
}

void flushBytes(png_structp) {}

// The picture's rows as palette indices when it has at most 256 colours,
// with the palette in order of first appearance; false when it has more.
// A plot of a few line colours and grey text fits, and a quarter of the
// bytes are deflated.
bool toPalette(const gdImageStruct* image, std::vector<unsigned char>& indices, std::vector<png_color>& palette) {
    const int w = image->sx, h = image->sy;
    indices.resize(size_t(w) * size_t(h));
    // Open addressing on the 24-bit colour: 1024 slots for at most 256.
    int32_t keys[1024];
    unsigned char slots[1024];
    std::memset(keys, 0xff, sizeof keys);
    int32_t last = -1;
    unsigned char lastIndex = 0;
    for (int y = 0; y < h; ++y) {
        const int* row = image->tpixels[y];
        unsigned char* out = &indices[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            int32_t colour = row[x] & 0xffffff;
            if (colour != last) {
                uint32_t at = (uint32_t(colour) * 2654435761u) >> 22;
                while (keys[at] != colour && keys[at] != -1) at = (at + 1) & 1023;
                if (keys[at] == -1) {
                    if (palette.size() == 256) return false;
                    keys[at] = colour;
                    slots[at] = static_cast<unsigned char>(palette.size());
                    palette.push_back({png_byte(colour >> 16), png_byte(colour >> 8), png_byte(colour)});
                }
                last = colour;
                lastIndex = slots[at];
            }
            out[x] = lastIndex;
        }
    }
    return true;
}

bool encode(gdImageStruct* image, Sink& sink) {
    const int w = image->sx, h = image->sy;
    std::vector<unsigned char> pixels;
    std::vector<png_color> palette;
    bool indexed = toPalette(image, pixels, palette);
    if (!indexed) {
        pixels.resize(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y) {
            const int* row = image->tpixels[y];
            unsigned char* out = &pixels[size_t(y) * size_t(w) * 3];
            for (int x = 0; x < w; ++x) {
                out[3 * x] = static_cast<unsigned char>(row[x] >> 16);
                out[3 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
                out[3 * x + 2] = static_cast<unsigned char>(row[x]);
            }
        }
    }
    const size_t stride = size_t(w) * (indexed ? 1 : 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports its errors by a jump back here; everything with a
    // destructor was made above.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeBytes, flushBytes);
    // Fast deflate: plot pictures are mostly flat colour, where the default
    // level buys a few per cent of size for three to five times the time.
    // Indexed rows deflate well unfiltered; true-colour rows take the "up"
    // filter, which keeps shaded surfaces and gradients small.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, indexed ? PNG_FILTER_NONE : PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (indexed) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &pixels[size_t(y) * stride]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !sink.failed;
}

// Pictures this encoder does not write the way libgd would: palette images
// and images that keep their alpha channel go through libgd.
bool ownEncoding(const gdImageStruct* image) { return image->trueColor && !image->saveAlphaFlag; }
} // namespace

bool luPngWrite(gdImageStruct* image, FILE* file) {
    if (!ownEncoding(image)) {
        gdImagePng(image, file);
        return true;
    }
    Sink sink;
    sink.file = file;
    return encode(image, sink);
}

bool luPngEncode(gdImageStruct* image, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (!ownEncoding(image)) {
        int size = 0;
        void* made = gdImagePngPtr(image, &size);
        if (made && size > 0) bytes.assign(static_cast<unsigned char*>(made), static_cast<unsigned char*>(made) + size);
        gdFree(made);
        return !bytes.empty();
    }
    Sink sink;
    sink.bytes = &bytes;
    return encode(image, sink);
}
