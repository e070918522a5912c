// php_write's body: texts, buffers by count, and counts that run past the
// end of what the script lent.
#include "kavla.h"
#include "script_write.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// lend_bytes(declared): an untyped user value over "hello", with its length
// declared to the engine only when declared is true.
char lentBytes[] = "hello";
// Lends static memory, so no destructor is passed. The array takes 6 bytes with its terminator,
// but only the 5 letters are declared.
ScriptValue lendBytes(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    // api_input_error never returns, so argv[0] is read only when it exists.
    if (argc < 1)
        api_input_error(ctx);
    ScriptValue value = api_create_user(ctx, lentBytes, 0, nullptr, 0);
    // With 0 the length stays undeclared and the engine reports it as 0, so even a count of 1 is
    // refused.
    if (api_get_integer(ctx, argv[0]))
        api_set_length(value, 5);
    return value;
}

// failing_write(text): php_write whose output has broken down.
ScriptValue failingWrite(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    // A sink that returns false makes writeScriptOutput fail the run. The error text still begins
    // with php_write, whatever name the primitive was registered under.
    return writeScriptOutput(ctx, argc, argv, [](const char*, std::size_t) { return false; });
}

class ScriptWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerCapturingPhpWrite();
        api_add_primitive("lend_bytes", 0, lendBytes);
        api_add_primitive("failing_write", 0, failingWrite);
        capturedOutput().clear();
    }
};

struct WriteCase {
    const char* name;
    const char* source;   // run as a script
    // A std::string because one case expects 16 NUL bytes, which a C string would read as empty.
    std::string output;   // what php_write wrote
    const char* failure;  // part of the run's message, or null for success
};

// Each case gets its own script file and Kavla object, so a failed run cannot affect the next one.
TEST_F(ScriptWriteTest, Cases)
{
    // Counts are in bytes, not elements: two doubles of 8 bytes each allow a count of 16. A count
    // of zero or below writes nothing and succeeds, while one past the end fails before any byte
    // goes out: with 2 bytes and a count of 3, only the earlier x is captured.
    const WriteCase cases[] = {
        {"text", "php_write(\"plain text\");", "plain text", nullptr},
        {"several", "php_write(\"a\"); php_write(\"b\\n\");", "ab\n", nullptr},
        {"buffer prefix", "var b = buffer(\"byte\", [65, 66, 67]); php_write(b, 2);", "AB", nullptr},
        {"whole buffer", "var b = buffer(\"byte\", [65, 66, 67]); php_write(b, 3);", "ABC", nullptr},
        {"zero count", "var b = buffer(\"byte\", [65]); php_write(b, 0);", "", nullptr},
        {"negative count", "var b = buffer(\"byte\", [65]); php_write(b, -1);", "", nullptr},
        {"double buffer bytes", "var b = buffer(\"double\", 2); php_write(b, 16);", std::string(16, '\0'), nullptr},
        {"past the end", "var b = buffer(\"byte\", [65, 66]); php_write(\"x\"); php_write(b, 3);", "x",
         "php_write: missing or bad arguments"},
        {"no argument", "php_write();", "", "php_write: missing or bad arguments"},
        {"declared lent memory", "php_write(lend_bytes(1), 5);", "hello", nullptr},
        {"past declared lent memory", "php_write(lend_bytes(1), 6);", "", "php_write: missing or bad arguments"},
        {"lent memory of unknown length", "php_write(lend_bytes(0), 1);", "",
         "php_write: missing or bad arguments"},
        {"output broken", "failing_write(\"x\");", "", "php_write: PHP output failed!"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemporaryScript("case.kvs", std::string(c.source) + "\n");
        // The buffer belongs to the thread and would otherwise still hold the previous case's
        // text.
        capturedOutput().clear();
        Kavla kavla;
        ASSERT_TRUE(kavla.load(path.c_str())) << kavla.message;
        const bool ran = kavla.exec();
        if (c.failure) {
            EXPECT_FALSE(ran);
            // Only a part is looked for, so the engine may put other text around the reason.
            EXPECT_NE(std::string(kavla.message).find(c.failure), std::string::npos) << kavla.message;
        } else {
            EXPECT_TRUE(ran) << kavla.message;
        }
        // Checked for failed runs too: what was written before the failure stays, and nothing of
        // the refused write appears.
        EXPECT_EQ(capturedOutput(), c.output);
        std::remove(path.c_str());
        std::remove(path.substr(0, path.rfind('/')).c_str());
    }
}

// Runs a stored script instead of an inline one and checks the combined text of its writes.
TEST_F(ScriptWriteTest, FixtureBufferScript)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("buffer_write.kvs").c_str())) << kavla.message;
    ASSERT_TRUE(kavla.exec()) << kavla.message;
    EXPECT_EQ(capturedOutput(), "hi!hi\n");
}

}  // namespace
