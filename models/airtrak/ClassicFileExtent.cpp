// Reads the header of a classic-format netCDF file (big-endian: magic,
// record count, dimensions, global attributes, variables with their type,
// size and begin offset) far enough to know where its data ends.
#include "ClassicFileExtent.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {
constexpr uint32_t kDimensionTag = 0x0A, kVariableTag = 0x0B, kAttributeTag = 0x0C;
constexpr uint64_t kStreaming = 0xFFFFFFFFu;  // record count of a file still being written

struct Header {
    std::ifstream in;
    int version = 0;  // 1, 2 or 5

    uint64_t bigEndian(int bytes)
    {
        unsigned char b[8];
        if (!in.read(reinterpret_cast<char*>(b), bytes)) throw std::runtime_error("header ends early");
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | b[i];
        return value;
    }
    uint64_t count() { return bigEndian(version == 5 ? 8 : 4); }   // NON_NEG
    uint64_t offset() { return bigEndian(version == 1 ? 4 : 8); }  // OFFSET
    void skip(uint64_t bytes)
    {
        if (!in.seekg(static_cast<std::streamoff>(bytes), std::ios::cur)) throw std::runtime_error("header ends early");
    }
    void skipName() { skip((count() + 3) / 4 * 4); }
    // A list's tag and element count; an absent list has tag 0.
    uint64_t list(uint32_t tag)
    {
        const uint64_t t = bigEndian(4);
        const uint64_t n = count();
        if (t == 0 && n == 0) return 0;
        if (t != tag) throw std::runtime_error("unexpected list tag");
        return n;
    }
    void skipAttributes()
    {
        for (uint64_t n = list(kAttributeTag); n > 0; --n) {
            skipName();
            const uint64_t type = bigEndian(4);
            skip((count() * typeSize(type) + 3) / 4 * 4);
        }
    }
    static uint64_t typeSize(uint64_t type)
    {
        switch (type) {
        case 1: case 2: case 7: return 1;  // byte, char, ubyte
        case 3: case 8: return 2;          // short, ushort
        case 4: case 5: case 9: return 4;  // int, float, uint
        case 6: case 10: case 11: return 8;  // double, int64, uint64
        default: throw std::runtime_error("unknown type");
        }
    }
};

struct VariableExtent {
    uint64_t begin, bytes;  // bytes of one record for record variables
    bool record;
};
}  // namespace

long long classicDeclaredExtent(const std::string& path)
{
    Header h;
    h.in.open(path, std::ios::binary);
    if (!h.in) return -1;
    try {
        char magic[3];
        if (!h.in.read(magic, 3) || magic[0] != 'C' || magic[1] != 'D' || magic[2] != 'F') return -1;
        h.version = static_cast<int>(h.bigEndian(1));
        if (h.version != 1 && h.version != 2 && h.version != 5) return -1;
        const uint64_t records = h.count();
        if (records == kStreaming || records == UINT64_MAX) return -1;

        std::vector<uint64_t> dimensionLength;  // 0 = the record dimension
        for (uint64_t n = h.list(kDimensionTag); n > 0; --n) {
            h.skipName();
            dimensionLength.push_back(h.count());
        }
        h.skipAttributes();
        std::vector<VariableExtent> variables;
        for (uint64_t n = h.list(kVariableTag); n > 0; --n) {
            h.skipName();
            VariableExtent v{0, 1, false};
            const uint64_t rank = h.count();
            for (uint64_t d = 0; d < rank; ++d) {
                const uint64_t id = h.count();
                if (id >= dimensionLength.size()) return -1;
                if (d == 0 && dimensionLength[id] == 0)
                    v.record = true;
                else
                    v.bytes *= dimensionLength[id];
            }
            h.skipAttributes();
            v.bytes *= Header::typeSize(h.bigEndian(4));
            h.count();  // vsize: recomputed above, as it saturates for large variables
            v.begin = h.offset();
            variables.push_back(v);
        }
        // One record holds every record variable, each padded to four bytes
        // unless it is the only one.
        uint64_t recordSize = 0, recordVariables = 0;
        for (const VariableExtent& v : variables)
            if (v.record) {
                recordSize += (v.bytes + 3) / 4 * 4;
                ++recordVariables;
            }
        if (recordVariables == 1)
            for (const VariableExtent& v : variables)
                if (v.record) recordSize = v.bytes;
        uint64_t extent = 0;
        for (const VariableExtent& v : variables) {
            if (v.record && records == 0) continue;
            const uint64_t end = v.begin + (v.record ? (records - 1) * recordSize : 0) + v.bytes;
            if (end > extent) extent = end;
        }
        return static_cast<long long>(extent);
    } catch (const std::runtime_error&) {
        return -1;
    }
}
