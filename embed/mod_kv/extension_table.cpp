/*
 * Maps a file extension to a content type by a linear search over a constant table. The first row
 * doubles as the fallback, so the table must keep it in place and can never be empty.
 */
#include "extension_table.h"

#include <cstring>

namespace kv {

// The header's extern declaration gives this const array external linkage. A new row must not
// repeat an extension, since the first match wins.
const ExtensionRow kExtensionTable[] = {
    {"*", "application/octet-stream"},
    {"dat", "application/octet-stream"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"pdf", "application/pdf"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"bmp", "image/bmp"},
    {"gif", "image/gif"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"asf", "video/x-ms-asf"},
    {"avi", "video/x-msvideo"},
    {"ico", "image/x-icon"},
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"css", "text/css"},
    {"js", "text/javascript"},
    {"zip", "application/x-zip-compressed"},
    {"tgz", "application/x-tar-gz"},
    {"tar.gz", "application/x-tar-gz"},
    {"tar", "application/x-tar"},
    {"gz", "application/x-gunzip"},
    {"arj", "application/x-arj-compressed"},
    {"rar", "application/x-arj-compressed"},
    {"wav", "audio/x-wav"},
    {"mp3", "audio/x-mp3"},
    {"mid", "audio/mid"},
    {"m3u", "audio/x-mpegurl"},
    {"ram", "audio/x-pn-realaudio"},
    {"ra", "audio/x-pn-realaudio"},
    {"svg", "image/svg+xml"},
    {"doc", "application/msword"},
    {"xls", "application/excel"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"rtf", "application/rtf"},
    {"mathml", "application/mathml+xml"},
    {"xml", "application/xml"},
    {"xsl", "application/xml"},
    {"dtd", "application/xml-dtd"},
    {"xslt", "application/xslt+xml"},
    {"xhtml", "application/xhtml+xml"},
    {"xht", "application/xhtml+xml"},
    {"midi", "audio/midi"},
};

// Computed here because the header declares the array without a bound, so sizeof cannot work
// elsewhere.
const std::size_t kExtensionTableSize = sizeof(kExtensionTable) / sizeof(kExtensionTable[0]);

// Returns a string literal, which the caller must not free. The whole extension is compared:
// "tar.gz" finds its own row, "gz" another, and "JPG" falls through to row 0.
const char* content_type_for_extension(const char* extension) {
    if (extension) {
        for (std::size_t i = 0; i < kExtensionTableSize; ++i)
            if (std::strcmp(kExtensionTable[i].extension, extension) == 0)
                return kExtensionTable[i].content_type;
    }
    return kExtensionTable[0].content_type;
}

}  // namespace kv
