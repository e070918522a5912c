// The pieces of a tree path as `append` reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_path.h"

namespace {

// Checks how treePathPieces cuts a path at slashes. Trailing slashes add no piece, so "a///" gives
// just "a", while leading and inner empty pieces stay; slashes alone give a single empty piece.
TEST(TreePath, PiecesAfterTheLastNameAreDroppedAndEmptyPiecesMeanTheRoot)
{
    const struct {
        const char* path;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a/", {"a"}},
        {"a///", {"a"}},
        {"a//b", {"a", "", "b"}},
        {"/a", {"", "a"}},
        {"/", {""}},
        {"///", {""}},
        {"top/a/b", {"top", "a", "b"}},
        {"a b/c", {"a b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(treePathPieces(c.path), c.pieces) << "path: " << c.path;
}

}  // namespace
