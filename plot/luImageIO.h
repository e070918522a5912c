// Image files by extension through libgd, and TIFF through libtiff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct gdImageStruct;

gdImageStruct* luReadImage(const char* path);
// The same; when the file does not open, why holds ": " and the reason
// (empty for a missing file or one that does not decode).
gdImageStruct* luReadImage(const char* path, std::string& why);
// Encodes the whole picture first and opens the file only then: an
// extension it does not write (".BMP", ".XBM", ".jpeg") or a failed encoding
// leaves an existing file as it was and makes none. When the file does not
// open, why holds ": " and the reason (the host's refusal, "not a regular
// file", the system's words); it is empty for a missing folder's file or a
// failed encoding. When a write or the close fails after the open (a full
// disk, a file-size limit), why holds ": " and the system's words.
bool luWriteImage(const char* path, gdImageStruct* image, std::string& why);
gdImageStruct* luReadTiff(const char* path);
// The width and height an image file declares in its header, read without
// decoding it, for the extensions luReadImage takes; false when the file
// can not be opened or its header not understood.
bool luImageSizeFromHeader(const char* path, int64_t& width, int64_t& height);
bool luWriteTiff(const char* path, gdImageStruct* image);
// Whether luWriteImage writes files of this upper-case extension: ".GIF",
// ".PNG", ".JPG" or ".TIF".
bool luImageWritable(const char* ext);
// The picture encoded in memory by upper-case extension (JPEG at
// jpegQuality, -1 for libgd's default); false for an extension that is not
// written or when the encoder made nothing.
bool luEncodeImage(const char* ext, gdImageStruct* image, int jpegQuality, std::vector<unsigned char>& bytes);

// The last four characters in upper case, or "" when the text is shorter.
void luUpperExtension(const char* name, char out[5]);
