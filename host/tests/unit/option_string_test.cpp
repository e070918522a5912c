// The option-string parser: words joined by "|", compared exactly.
#include <gtest/gtest.h>

#include <string>

#include "option_string.h"

namespace {

// Feeds option strings to parseOptionWords with several word tables, checking the verdict and, for
// accepted texts, the combined bits, and then pins the window style mask.
TEST(OptionString, WordsAreJoinedByBarsAndComparedExactly)
{
    const std::string longWord(200, 's');
    const struct {
        std::string text;
        bool accepted;
        uint32_t value;
    } cases[] = {
        {"sunken|vscroll", true, 0x08000000u | 0x80000000u},
        {"sunken|", true, 0x08000000u},
        {"", true, 0},
        {"fixed", true, 0},
        {"transparent|fixed", true, 0x00100000u},
        {"sunken|sunken", true, 0x08000000u},
        {"Sunken", false, 0},
        {"sunken||vscroll", false, 0},
        {"|sunken", false, 0},
        {"|", false, 0},
        {"sunken||", false, 0},
        {"sunken ", false, 0},
        {longWord, false, 0},
        {"sunken|" + longWord, false, 0},
    };
    for (const auto& c : cases) {
        // No case expects 12345, so "" and "fixed" pass only if the parser itself writes 0.
        uint32_t value = 12345;
        EXPECT_EQ(parseOptionWords(c.text.c_str(), windowStyleOptions, value), c.accepted) << c.text;
        if (c.accepted)
            EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(OptionString, EachTableHasItsOwnWords)
{
    uint32_t value = 0;
    EXPECT_TRUE(parseOptionWords("expand|alignright", sizerFlagOptions, value));
    EXPECT_EQ(value, 0x2200u);
    EXPECT_TRUE(parseOptionWords("rigth", notebookSideOptions, value));
    // The variable still held 0x2200 from the sizer flags, so the parser must overwrite it:
    // merging would give 0x2280.
    EXPECT_EQ(value, 0x80u);
    EXPECT_FALSE(parseOptionWords("right", notebookSideOptions, value));
    EXPECT_TRUE(parseOptionWords("multiline|readonly", textStyleOptions, value));
    EXPECT_EQ(value, 0x30u);
    EXPECT_FALSE(parseOptionWords("sunken", textStyleOptions, value));
}

TEST(OptionString, StyleMaskCoversEveryNamedBit)
{
    // The ten bits join to 0xDF700000. The comparison is exact, so a bit added to or dropped from
    // the mask must be changed here too.
    EXPECT_EQ(windowStyleMask(), 0x02000000u | 0x10000000u | 0x08000000u | 0x04000000u | 0x01000000u
                                     | 0x00200000u | 0x80000000u | 0x40000000u | 0x00400000u
                                     | 0x00100000u);
}

}  // namespace
