// Kavla against the real engine: load, PHP_CGI values, runs and messages.
#include "kavla.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Drives Kavla objects through load, set, exec and error with real script files and compares what
// comes out. Script output is collected through a capturing php_write, installed and emptied
// before each fixture test, so a test can compare the whole text. Messages are read either from
// the public field or through errorText, which also records in printed whether error() reported a
// message.
class KavlaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerCapturingPhpWrite();
        capturedOutput().clear();
    }
    // Gives two results: the text is returned and the success of error() goes to printed. Since
    // error() rewrites the message in place, a later look at kavla.message sees the converted
    // form.
    std::string errorText(Kavla& kavla)
    {
        std::string text;
        printed = kavla.error(appendTo(text));
        return text;
    }
    bool printed = false;
};

TEST_F(KavlaTest, SetAndExecBeforeLoadAreRefused)
{
    Kavla kavla;
    // The explicit int64_t matters: a plain int converts equally well to the integer and the
    // double overload, so the call would be ambiguous.
    EXPECT_FALSE(kavla.set("a", std::int64_t{1}));
    EXPECT_EQ(errorText(kavla), "KV module not loaded yet!");
    EXPECT_TRUE(printed);

    EXPECT_FALSE(kavla.set("a", 1.5));
    EXPECT_FALSE(kavla.set("a", "text"));
    EXPECT_STREQ(kavla.message, Kavla::kNotLoaded);
    EXPECT_FALSE(kavla.exec());
    EXPECT_STREQ(kavla.message, Kavla::kNotLoaded);
}

TEST_F(KavlaTest, MissingFileFailsWithEngineMessageAndStaysUnloaded)
{
    Kavla kavla;
    EXPECT_FALSE(kavla.load(scriptPath("no_such_script.kvs").c_str()));
    // Just the file name is looked for, which leaves the engine free to word the rest of its
    // message.
    EXPECT_NE(std::string(kavla.message).find("no_such_script.kvs"), std::string::npos) << kavla.message;
    EXPECT_EQ(kavla.module, nullptr);
    EXPECT_FALSE(kavla.set("a", std::int64_t{1}));
    EXPECT_STREQ(kavla.message, Kavla::kNotLoaded);
}

TEST_F(KavlaTest, NullFileFailsLikeAnEmptyPath)
{
    Kavla kavla;
    EXPECT_FALSE(kavla.load(nullptr));
    EXPECT_NE(kavla.message[0], '\0');
}

TEST_F(KavlaTest, ParseErrorKeepsEngineMessage)
{
    Kavla kavla;
    EXPECT_FALSE(kavla.load(scriptPath("syntax_error.kvs").c_str()));
    // The ":1" after the name is the line of the parse error, so this also checks that the
    // position survives into the message.
    EXPECT_NE(std::string(kavla.message).find("syntax_error.kvs:1"), std::string::npos) << kavla.message;
}

TEST_F(KavlaTest, ValuesReachTheScriptWithTheirTypes)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("cgi_echo.kvs").c_str())) << kavla.message;
    EXPECT_EQ(kavla.message[0], '\0');
    // 2^32 + 5 = 4294967301; a value cut to 32 bits on the way would print as 5.
    const std::int64_t above32 = (std::int64_t{1} << 32) + 5;
    EXPECT_TRUE(kavla.set("big", above32));
    EXPECT_TRUE(kavla.set("minus", std::int64_t{-1}));
    // The largest int64 has no exact double, so a detour through floating point would change the
    // printed digits.
    EXPECT_TRUE(kavla.set("max", std::numeric_limits<std::int64_t>::max()));
    EXPECT_TRUE(kavla.set("half", 0.5));
    EXPECT_TRUE(kavla.set("name", "oak"));
    EXPECT_TRUE(kavla.set("name", "elm"));  // replaces, keeps its place
    ASSERT_TRUE(kavla.exec()) << kavla.message;
    EXPECT_EQ(capturedOutput(),
              "big=4294967301 (integer)\n"
              "minus=-1 (integer)\n"
              "max=9223372036854775807 (integer)\n"
              "half=0.5 (real)\n"
              "name=elm (string)\n");
}

TEST_F(KavlaTest, LoadAgainBindsAnEmptyArray)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("cgi_echo.kvs").c_str()));
    ASSERT_TRUE(kavla.set("lost", std::int64_t{7}));
    // The second load discards "lost" even though it parses the same file, so the run below prints
    // "kept" alone.
    ASSERT_TRUE(kavla.load(scriptPath("cgi_echo.kvs").c_str()));
    ASSERT_TRUE(kavla.set("kept", std::int64_t{8}));
    ASSERT_TRUE(kavla.exec()) << kavla.message;
    EXPECT_EQ(capturedOutput(), "kept=8 (integer)\n");
}

TEST_F(KavlaTest, FailedLoadDropsThePreviousModule)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("cgi_echo.kvs").c_str()));
    EXPECT_FALSE(kavla.load(scriptPath("syntax_error.kvs").c_str()));
    // The run is refused for want of a module, and its kNotLoaded text replaces the parse error
    // that the failed load had left.
    EXPECT_FALSE(kavla.exec());
    EXPECT_STREQ(kavla.message, Kavla::kNotLoaded);
}

TEST_F(KavlaTest, RefusedLoadKeepsReasonAndDropsModule)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("quiet.kvs").c_str()));
    // refuseLoad() returns false so that kavla_load can pass its result on as the result of the
    // load.
    EXPECT_FALSE(kavla.refuseLoad("not here!"));
    EXPECT_STREQ(kavla.message, "not here!");
    EXPECT_EQ(kavla.module, nullptr);
    EXPECT_FALSE(kavla.exec());
}

TEST_F(KavlaTest, FailedRunKeepsEngineMessageForError)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("fails.kvs").c_str()));
    EXPECT_FALSE(kavla.exec());
    // Text written before the script failed has already gone out and is not taken back.
    EXPECT_EQ(capturedOutput(), "before ");
    const std::string text = errorText(kavla);
    EXPECT_TRUE(printed);
    EXPECT_NE(text.find("boom in script"), std::string::npos) << text;
}

TEST_F(KavlaTest, SuccessfulRunLeavesNothingToPrint)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("quiet.kvs").c_str()));
    EXPECT_TRUE(kavla.exec());
    EXPECT_EQ(errorText(kavla), "");
    EXPECT_FALSE(printed);
}

TEST_F(KavlaTest, RunsAgainAfterARun)
{
    Kavla kavla;
    ASSERT_TRUE(kavla.load(scriptPath("cgi_echo.kvs").c_str()));
    ASSERT_TRUE(kavla.set("n", std::int64_t{1}));
    ASSERT_TRUE(kavla.exec()) << kavla.message;
    ASSERT_TRUE(kavla.set("m", std::int64_t{2}));
    ASSERT_TRUE(kavla.exec()) << kavla.message;
    // The first run prints one line and the second two, because "n" stays set between runs and "m"
    // joins after it.
    EXPECT_EQ(capturedOutput(), "n=1 (integer)\nn=1 (integer)\nm=2 (integer)\n");
}

TEST_F(KavlaTest, ValuesSetAfterAnotherObjectsRunArrive)
{
    // A run on this thread must not take the values another object was
    // given outside any run.
    Kavla first;
    Kavla second;
    ASSERT_TRUE(first.load(scriptPath("cgi_echo.kvs").c_str()));
    ASSERT_TRUE(second.load(scriptPath("quiet.kvs").c_str()));
    // One value is set before the other object's run and one after it, on the same thread; both
    // must arrive, in that order.
    ASSERT_TRUE(first.set("before", "other run"));
    ASSERT_TRUE(second.exec()) << second.message;
    ASSERT_TRUE(first.set("after", "other run"));
    ASSERT_TRUE(first.exec()) << first.message;
    EXPECT_EQ(capturedOutput(), "before=other run (string)\nafter=other run (string)\n");
}

TEST_F(KavlaTest, ScriptChangesToPhpCgiDoNotOutliveTheRun)
{
    // The script prints the array first and changes it afterwards, so a change that survived would
    // show up in the next run's output.
    const std::string path = writeTemporaryScript(
        "case.kvs", "for (k, v in PHP_CGI) php_write(k + \"=\" + string(v) + \";\");\n"
                    "PHP_CGI.extra = 1;\nPHP_CGI.a = \"changed\";\nphp_write(\"|\");\n");
    Kavla kavla;
    ASSERT_TRUE(kavla.load(path.c_str()));
    ASSERT_TRUE(kavla.set("a", "php"));
    ASSERT_TRUE(kavla.exec()) << kavla.message;
    // No set() comes between the runs. Had the first run's changes lasted, this one would print
    // "a=changed" and an "extra" entry instead of "a=php;|" again.
    ASSERT_TRUE(kavla.exec()) << kavla.message;
    EXPECT_EQ(capturedOutput(), "a=php;|a=php;|");
    std::remove(path.c_str());
    // The folder goes after its file, because a directory can be removed only when it is empty.
    std::remove(path.substr(0, path.rfind('/')).c_str());
}

// The printed form of a message: "\" becomes "/", and a ":" before a "/"
// becomes "/" too; the first character is left as it is.
TEST(KavlaError, SeparatorRule)
{
    const struct {
        const char* message;
        const char* printed;
    } cases[] = {
        {"x.kvs:3: C:\\dir\\file.kvs", "x.kvs:3: C//dir/file.kvs"},
        {"C:\\dir\\file.kvs", "C//dir/file.kvs"},
        {"a\\b\\c", "a/b/c"},
        {"\\first", "\\first"},
        {":\\x", "//x"},
        {"http://host", "http///host"},
        {"no separators: here", "no separators: here"},
        {"x", "x"},
    };
    for (const auto& c : cases) {
        Kavla kavla;
        // The message is written straight into the public buffer, so the rule is tested without a
        // script or a load.
        std::snprintf(kavla.message, sizeof kavla.message, "%s", c.message);
        std::string text;
        EXPECT_TRUE(kavla.error(appendTo(text)));
        EXPECT_EQ(text, c.printed) << c.message;
        EXPECT_STREQ(kavla.message, c.printed) << "the message itself is rewritten";
    }
}

TEST_F(KavlaTest, FailingLoadOfABackslashPathPrintsForwardSlashes)
{
    // On Linux "C:\dir\file.kvs" is one file name; its parse error names it.
    const std::string path = writeTemporaryScript("C:\\dir\\file.kvs", "var x = ;\n");
    // The last "/" ends the folder part, since the backslashes after it belong to the file name.
    const std::string folder = path.substr(0, path.rfind('/'));
    Kavla kavla;
    EXPECT_FALSE(kavla.load(path.c_str()));
    const std::string text = errorText(kavla);
    // The name's ":\" turns into "//" while the ":" before the line number 1 is followed by a
    // digit and stays.
    EXPECT_NE(text.find(folder + "/C//dir/file.kvs:1"), std::string::npos) << text;
    std::remove(path.c_str());
    std::remove(folder.c_str());
}

}  // namespace
