#include "luGshhs.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "kvscriptfile.h"
#include "luDrawables.h"

namespace {
enum : long { headerBytes = 44, pointBytes = 8 };
constexpr double degreesPerMicroDegree = 1e-6;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int32_t word(const unsigned char* bytes, bool bigEndian) {
    uint32_t v = bigEndian ? uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]
                           : uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
    return int32_t(v);
}

long fileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    std::rewind(file);
    return size;
}
} // namespace

bool luReadGshhs(const char* path, const std::function<void(const std::vector<luLonLat>&)>& shore) {
    // Through the host's check, and of regular files only: a FIFO or a
    // device never opens, so it cannot block or stream for ever.
    File file(kvfile::File(path, KV_OPEN_READ).release("rb"));
    // A folder opens for reading on this system and reads as empty; it is
    // no file of shores, so it fails like one that does not open.
    struct stat status {};
    if (!file || fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)) return false;
    long size = fileSize(file.get());
    unsigned char header[headerBytes];
    if (size < headerBytes || std::fread(header, 1, headerBytes, file.get()) != size_t(headerBytes)) return true;
    // A file written on a little-endian machine carries the version 8 in the
    // flag's second byte; the published files are big-endian throughout.
    const bool bigEndian = header[9] != 8;
    std::rewind(file.get());

    std::vector<unsigned char> raw;
    std::vector<luLonLat> points;
    long position = 0;
    while (std::fread(header, 1, headerBytes, file.get()) == size_t(headerBytes)) {
        position += headerBytes;
        int32_t n = word(header + 4, bigEndian);
        int32_t level = word(header + 8, bigEndian) & 0xFF;
        if (n < 0) break;
        long available = (size - position) / pointBytes;
        bool cutShort = n > available;
        long count = cutShort ? available : n;
        if (level != 1) {
            if (cutShort || std::fseek(file.get(), count * pointBytes, SEEK_CUR) != 0) break;
            position += count * pointBytes;
            continue;
        }
        raw.resize(size_t(count) * pointBytes);
        size_t got = count ? std::fread(raw.data(), pointBytes, size_t(count), file.get()) : 0;
        position += long(got) * pointBytes;
        points.clear();
        for (size_t i = 0; i < got; ++i)
            points.push_back({word(&raw[i * pointBytes], bigEndian) * degreesPerMicroDegree,
                              word(&raw[i * pointBytes + 4], bigEndian) * degreesPerMicroDegree});
        shore(points);
        if (cutShort || got < size_t(count)) break;
    }
    return true;
}

bool luLine::readGshhs(luLine* line, const char* path, double west, double east, double south, double north) {
    line->primitive = GL_LINES;
    auto* segments = new luVertex();
    line->setVertices(segments);
    bool boxOk = west < east && west >= -180 && east <= 360 && east - west <= 360 && south < north &&
                 south >= -90 && north <= 90;
    if (!boxOk) return false;
    auto inBox = [&](const luLonLat& p) { return west <= p.lon && p.lon <= east && south <= p.lat && p.lat <= north; };
    return luReadGshhs(path, [&](const std::vector<luLonLat>& shorePoints) {
        luLonLat previous{};
        for (size_t i = 0; i < shorePoints.size(); ++i) {
            luLonLat p = shorePoints[i];
            // A box that starts west of 0 wants the Americas at negative longitudes.
            if (west < 0 && p.lon > 180) p.lon -= 360;
            // Jumps of 30 degrees or more are wrap-arounds, not shores.
            if (i > 0 && std::abs(p.lon - previous.lon) < 30 && std::abs(p.lat - previous.lat) < 30 && inBox(p) &&
                inBox(previous)) {
                segments->add(float(previous.lon), float(previous.lat), 0);
                segments->add(float(p.lon), float(p.lat), 0);
            }
            previous = p;
        }
    });
}
