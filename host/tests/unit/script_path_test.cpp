// The rules by which kvw chooses its script file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "registration.h"
#include "script_path.h"

namespace {

// Checks how the script path is derived from the command line and how a path is split into folder,
// name and extension. The tests build on each other: swapping an .exe ending comes first, then
// choosing between the argument and the program path, then finding a bare program name along a
// search path. That last test works on real files in a temporary folder.
struct ExeCase {
    const char* path;
    const char* expected;
    bool changed;
};

TEST(ReplaceExeExtension, FollowsTheTable)
{
    const ExeCase cases[] = {
        {"C:\\tools\\Show.EXE", "C:\\tools\\Show.kvs", true},
        {"run.exe", "run.kvs", true},
        {"demo.Exe", "demo.kvs", true},
        {"demo.eXE", "demo.kvs", true},
        {".exe", ".kvs", true},            // exactly four characters
        {"exe", "exe", false},             // fewer than four
        {"a.e", "a.e", false},
        {"", "", false},
        {"demo.kvs", "demo.kvs", false},
        {"demo.exe.bak", "demo.exe.bak", false},
        {"demoexe", "demoexe", false},     // no dot before the letters
        {"demo.ex", "demo.ex", false},
        {"/opt/x/tool.exe", "/opt/x/tool.kvs", true},
    };
    for (const ExeCase& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails
        // for renamed and unchanged paths alike.
        bool changed = !c.changed;
        EXPECT_EQ(replaceExeExtension(c.path, changed), c.expected) << c.path;
        EXPECT_EQ(changed, c.changed) << c.path;
    }
}

TEST(ChooseScriptPath, ArgumentWinsAndIsOnlyRenamedFromExe)
{
    const char* withExe[] = {"/usr/bin/kvw", "demo.Exe"};
    EXPECT_EQ(chooseScriptPath(2, withExe, "/usr/bin"), "demo.kvs");
    const char* withKvs[] = {"/usr/bin/kvw", "demo.kvs", "ignored.exe"};
    EXPECT_EQ(chooseScriptPath(3, withKvs, "/usr/bin"), "demo.kvs");
    const char* shortPath[] = {"/usr/bin/kvw", "a.k"};
    EXPECT_EQ(chooseScriptPath(2, shortPath, "/usr/bin"), "a.k");
    // An argument without an extension is kept as given, whereas a program path without .exe gets
    // .kvs appended.
    const char* noExtension[] = {"/usr/bin/kvw", "script"};
    EXPECT_EQ(chooseScriptPath(2, noExtension, "/usr/bin"), "script");
}

TEST(ChooseScriptPath, ProgramPathNeverNamesTheProgramItself)
{
    const char* renamedWindowsName[] = {"/opt/x/Tool.EXE"};
    EXPECT_EQ(chooseScriptPath(1, renamedWindowsName, nullptr), "/opt/x/Tool.kvs");
    // Without the appended .kvs the result would be the path of the running program.
    const char* plainLinuxName[] = {"/opt/x/tool"};
    EXPECT_EQ(chooseScriptPath(1, plainLinuxName, nullptr), "/opt/x/tool.kvs");
    const char* relative[] = {"./Tool.exe"};
    EXPECT_EQ(chooseScriptPath(1, relative, nullptr), "./Tool.kvs");
    // With argc 0 the program path counts as empty, which leaves just the extension.
    const char* nothing[] = {nullptr};
    EXPECT_EQ(chooseScriptPath(0, nothing, nullptr), ".kvs");
}

TEST(ProgramPathFromArgv0, FindsABareNameAlongThePath)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path root = fs::temp_directory_path() / ("kvw-path-" + std::to_string(getpid()));
    fs::create_directories(root / "empty");
    fs::create_directories(root / "bin");
    const fs::path program = root / "bin" / "Tool";
    std::ofstream(program) << "#!/bin/sh\n";
    chmod(program.c_str(), 0755);
    // This folder comes first in the search path and holds a Tool without execute permission, so a
    // lookup that tested only for existence would stop here instead of going on to bin.
    const fs::path notExecutable = root / "empty" / "Tool";
    std::ofstream(notExecutable) << "text\n";

    const std::string searchPath = (root / "empty").string() + ":" + (root / "bin").string();
    EXPECT_EQ(programPathFromArgv0("Tool", searchPath.c_str()), program.string());
    const char* bare[] = {"Tool"};
    EXPECT_EQ(chooseScriptPath(1, bare, searchPath.c_str()), program.string() + ".kvs");
    // A name with a slash is taken as given; an unknown name stays as it is.
    EXPECT_EQ(programPathFromArgv0("./Tool", searchPath.c_str()), "./Tool");
    EXPECT_EQ(programPathFromArgv0("Missing", searchPath.c_str()), "Missing");
    EXPECT_EQ(programPathFromArgv0("Tool", nullptr), "Tool");
    fs::remove_all(root);
}

// The count is exact, so adding or removing a table row means changing the number here.
TEST(Registration, ProvidesTheFunctionsBuiltSoFar)
{
    // Every row of the table.
    EXPECT_EQ(registeredGuiPrimitiveCount(), 87);
}

TEST(SplitScriptPath, OnlySlashSeparates)
{
    // Slashes before the name are dropped from the folder ("/a//b.txt" gives "/a") unless nothing
    // else is left, as "//b.txt" gives "/". The extension follows the last dot, but a leading dot
    // belongs to the name. Bytes that are not valid UTF-8 must come through unchanged.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    } cases[] = {
        {"", "", "", ""},
        {"/home/user/notes.txt", "/home/user", "notes", "txt"},
        {"/data/a\\b.txt", "/data", "a\\b", "txt"},
        {"C:\\data\\run.kvs", "", "C:\\data\\run", "kvs"},
        {"//server/share/f.txt", "//server/share", "f", "txt"},
        {"/a//b.txt", "/a", "b", "txt"},
        {"/b.txt", "/", "b", "txt"},
        {"//b.txt", "/", "b", "txt"},
        {"dir/", "dir", "", ""},
        {"relative/dir/archive.tar.gz", "relative/dir", "archive.tar", "gz"},
        {"home/.profile", "home", ".profile", ""},
        {"noext", "", "noext", ""},
        {"name.", "", "name", ""},
        {"caf\xe9/x\xff.dat", "caf\xe9", "x\xff", "dat"},
    };
    for (const auto& c : cases) {
        const SplitPathParts parts = splitScriptPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

}  // namespace
