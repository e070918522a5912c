// The pieces of a tree path as `append` reads it: cut at every "/", with the
// pieces after the last character that is not "/" dropped. A path of "/"
// alone gives one empty piece, an empty path none; an empty piece stands
// for the root ("a//b" is a, "", b; "/a" is "", a).
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> treePathPieces(const std::string& path)
{
    std::vector<std::string> pieces;
    if (path.empty())
        return pieces;
    const size_t last = path.find_last_not_of('/');
    if (last == std::string::npos)
        return {std::string()};
    const std::string kept = path.substr(0, last + 1);
    size_t start = 0;
    while (true) {
        const size_t slash = kept.find('/', start);
        pieces.push_back(kept.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return pieces;
}
