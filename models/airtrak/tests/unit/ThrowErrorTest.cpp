/*
 * Checks the text throwError throws: parts joined in order and closed with "!\n", cut to the
 * buffer size, and kept per thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ThrowError.h"

static std::string caught(const char* m, const char* a = nullptr, const char* b = nullptr)
{
    try {
        throwError(m, a, b);
    } catch (const char* text) {
        // Copied into a string here, so a later throw cannot change the result.
        return text;
    }
    return "not thrown";
}

TEST(ThrowError, FormatsMessageNamesAndEnding)
{
    EXPECT_EQ(caught("Failed to open ", "x.cdf", " for reading"), "Failed to open x.cdf for reading!\n");
    EXPECT_EQ(caught("Unexpected attribute type for ", "scale_factor"), "Unexpected attribute type for scale_factor!\n");
    EXPECT_EQ(caught("Bad x: x < -180!"), "Bad x: x < -180!!\n");
}

TEST(ThrowError, LongTextsAreCutKeepingTheEnding)
{
    const std::string name(5000, 'n');
    const std::string text = caught("Failed to open ", name.c_str(), " for reading");
    // One byte goes to the terminating null; the name must outgrow the buffer for this to hold.
    EXPECT_EQ(text.size(), static_cast<size_t>(kErrorBufferSize - 1));
    EXPECT_EQ(text.substr(text.size() - 2), "!\n");
    EXPECT_EQ(text.substr(0, 15), "Failed to open ");
}

TEST(ThrowError, EachThreadHasItsOwnBuffer)
{
    const char* mine = nullptr;
    try {
        throwError("main thread");
    } catch (const char* text) {
        mine = text;
    }
    std::string other;
    std::thread t([&] { other = caught("other thread"); });
    t.join();
    // mine is a pointer, not a copy, so a buffer shared between threads would now read "other
    // thread!\n".
    EXPECT_STREQ(mine, "main thread!\n");
    EXPECT_EQ(other, "other thread!\n");
}
