// Script texts crossing into the toolkit's wide strings and back.
#include <gtest/gtest.h>

#include <string>

#include "utf8_text.h"

namespace {

struct TextCase {
    const char* script;    // bytes as a script holds them
    const char* expected;  // UTF-8 of the toolkit string, converted back
};

TEST(Utf8Text, ValidTextCrossesUnchangedAndInvalidBytesBecomeReplacementCharacters)
{
    const TextCase cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xc3\xa9t\xc3\xa9 20\xc2\xb0" "C", "\xc3\xa9t\xc3\xa9 20\xc2\xb0" "C"},
        {"\xf0\x9f\x99\x82 4-byte", "\xf0\x9f\x99\x82 4-byte"},
        // A Latin-1 byte inside an otherwise readable message.
        {"near 'caf\xe9': bad token", "near 'caf\xef\xbf\xbd': bad token"},
        // A message cut inside a two- and a three-byte character.
        {"cut \xc3", "cut \xef\xbf\xbd"},
        {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},
        // A lone continuation byte, an overlong encoding, a byte never used.
        {"\x80x", "\xef\xbf\xbdx"},
        {"\xc0\xafx", "\xef\xbf\xbd\xef\xbf\xbdx"},
        {"\xffx", "\xef\xbf\xbdx"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(scriptFromWx(wxFromScript(c.script)), c.expected) << c.script;
    EXPECT_TRUE(wxFromScript(nullptr).empty());
}

}  // namespace
