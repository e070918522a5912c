// PNG writing of the renderer's pictures, fast enough for one picture after
// another: pictures of at most 256 colours as palette images, others as
// true colour with the "up" row filter, both deflated at zlib's fastest
// level. Images with a palette or a kept alpha channel go through libgd.
#pragma once

#include <cstdio>
#include <vector>

struct gdImageStruct;

// Writes the image as PNG into an open file; false on a write error.
bool luPngWrite(gdImageStruct* image, FILE* file);
// The image as PNG bytes; false when nothing could be made.
bool luPngEncode(gdImageStruct* image, std::vector<unsigned char>& bytes);
