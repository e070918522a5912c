// Image files by extension through libgd, and TIFF through libtiff.
#pragma once

struct gdImageStruct;

gdImageStruct* luReadImage(const char* path);
bool luWriteImage(const char* path, gdImageStruct* image);
gdImageStruct* luReadTiff(const char* path);
bool luWriteTiff(const char* path, gdImageStruct* image);

// The last four characters in upper case, or "" when the text is shorter.
void luUpperExtension(const char* name, char out[5]);
