// Image files by extension through libgd, and TIFF through libtiff.
#pragma once

#include <cstdint>

struct gdImageStruct;

gdImageStruct* luReadImage(const char* path);
bool luWriteImage(const char* path, gdImageStruct* image);
gdImageStruct* luReadTiff(const char* path);
// The width and height an image file declares in its header, read without
// decoding it, for the extensions luReadImage takes; false when the file
// can not be opened or its header not understood.
bool luImageSizeFromHeader(const char* path, int64_t& width, int64_t& height);
bool luWriteTiff(const char* path, gdImageStruct* image);

// The last four characters in upper case, or "" when the text is shorter.
void luUpperExtension(const char* name, char out[5]);
