// Misuse and failure that must not corrupt a run or pass as success: calls
// back into a running site, files that cannot be written, and values that
// turn into no finite number.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::dataLines;
using test::ForcingSpec;
using test::forcingText;
using test::readText;
using test::RecordingCallback;
using test::TestSite;
using test::writeText;

// Calls input, initialize and model on its own site at the first "day".
class ReentrantCallback : public RecordingCallback {
public:
    Site* site = nullptr;
    std::string otherForcing, dir;
    std::vector<bool> results;
    std::vector<std::string> errors;
    void day(int dayOfYear) override {
        RecordingCallback::day(dayOfYear);
        if (days.size() != 1) return;
        results.push_back(site->input(otherForcing));
        errors.push_back(site->error);
        results.push_back(site->initialize(dir));
        errors.push_back(site->error);
        results.push_back(site->model());
        errors.push_back(site->error);
    }
};

TEST(Safety, CallsBackIntoARunningSiteAreRefused) {
    const std::string dir = test::freshFolder("reentrant");
    writeText(dir + "short.txt", forcingText(ForcingSpec{2, 3600}));
    writeText(dir + "long.txt", forcingText(ForcingSpec{5, 1800}));
    Site site;
    auto callback = std::make_unique<ReentrantCallback>();
    ReentrantCallback* calls = callback.get();
    calls->site = &site;
    calls->otherForcing = dir + "long.txt";
    calls->dir = dir;
    site.callback = std::move(callback);
    ASSERT_TRUE(site.input(dir + "short.txt"));
    ASSERT_TRUE(site.initialize(dir));
    ASSERT_TRUE(site.model()) << site.error;
    ASSERT_EQ(calls->results.size(), 3u);
    const char* names[] = {"input", "initialize", "model"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(calls->results[i]) << names[i];
        EXPECT_EQ(calls->errors[i], std::string("Error: ") + names[i] +
                                        " called while model runs; input, initialize and model cannot be "
                                        "called from the site's callback.");
    }
    // nothing changed: the records, and every record line in every file
    EXPECT_EQ(site.records.size(), 49u);
    EXPECT_EQ(dataLines(dir + "site.csv").size(), 48u);
    EXPECT_EQ(dataLines(dir + "soil.csv").size(), 48u);
    EXPECT_EQ(dataLines(dir + "root.coarse.csv").size(), 48u);
    EXPECT_EQ(calls->days.size(), 3u);  // the nested model sent no day of its own
    // once the run is over the site takes calls again
    EXPECT_TRUE(site.input(dir + "long.txt"));
    EXPECT_EQ(site.records.size(), 241u);
}

// A stream that takes no byte: the file system is full.
void fillUp(std::ofstream& stream) {
    stream.close();
    stream.clear();
    stream.open("/dev/full");
    ASSERT_TRUE(stream.is_open());
}

TEST(Safety, AFullOutputFileEndsTheRun) {
    const char* files[] = {"site.csv", "tree.csv", "tree.foliage.csv", "tree.leaf.csv", "tree.stem.csv",
                           "soil.csv", "root.fine.csv", "root.coarse.csv"};
    for (const char* file : files) {
        TestSite t(std::string("full-") + file);
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
        ASSERT_TRUE(t.site.initialize(t.dir));
        Site& s = t.site;
        const std::string name = file;
        std::ofstream& stream = name == "site.csv"           ? s.outputFile
                                : name == "tree.csv"         ? s.tree.outputFile
                                : name == "tree.foliage.csv" ? s.tree.foliage.outputFile
                                : name == "tree.leaf.csv"    ? s.tree.foliage.leaf.outputFile
                                : name == "tree.stem.csv"    ? s.tree.stem.outputFile
                                : name == "soil.csv"         ? s.soil.outputFile
                                : name == "root.fine.csv"    ? s.soil.fine.outputFile
                                                             : s.soil.coarse.outputFile;
        fillUp(stream);
        EXPECT_FALSE(s.model()) << file;
        EXPECT_EQ(s.error, "Failed to write " + t.dir + file);
        // the run stopped at the first record
        EXPECT_EQ(dataLines(t.dir + "site.csv").size(), 0u) << file;
    }
}

// Lets no file grow past a few bytes while alive: a write past that fails
// with EFBIG, as on a full disk, without a device (which the checked open
// refuses) or a mount.
struct TinyFileLimit {
    rlimit saved{};
    void (*savedHandler)(int);
    TinyFileLimit() {
        getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~TinyFileLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
};

TEST(Safety, AFullFolderFailsTheTitlesAndTheParameterFiles) {
    // the first parameter or title lines initialize writes cannot be written
    TestSite t("full-titles");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    {
        TinyFileLimit full;
        EXPECT_FALSE(t.site.initialize(t.dir));
    }
    EXPECT_EQ(t.site.error.rfind("Failed to write " + t.dir, 0), 0u) << t.site.error;

    // a parameter file that is a link to a device is refused where it is
    // opened, and nothing is written through it
    const char* files[] = {"site.par", "tree.par", "tree.foliage.par", "tree.leaf.par", "tree.stem.par",
                           "soil.par", "root.fine.par", "root.coarse.par"};
    for (const char* file : files) {
        TestSite p(std::string("full-par-") + file);
        ASSERT_TRUE(p.site.input(p.dir + "forcing.txt"));
        ASSERT_TRUE(p.site.initialize(p.dir));
        std::filesystem::remove(p.dir + file);
        std::filesystem::create_symlink("/dev/full", p.dir + file);
        EXPECT_FALSE(p.site.model()) << file;
        EXPECT_EQ(p.site.error.rfind("Failed to open " + p.dir + file, 0), 0u) << p.site.error;
    }
}

TEST(Safety, ValuesThatBecomeNoNumberStopTheRun) {
    // A carboxylation rate of 1e300 passes its check but gives no finite
    // rate: the run stops in the first sub-step with light, the leaf solver
    // naming the layer, the pass and the time, before anything that is not
    // a number is written.
    TestSite t("vmax");
    writeText(t.dir + "tree.leaf.par", "_vmax 1e300\n");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir));
    EXPECT_FALSE(t.site.model());
    EXPECT_EQ(t.site.error.rfind("Leaf iterate method failed to converge: tree layer, shaded pass, day 180 ", 0), 0u)
        << t.site.error;
    for (const char* file : {"site.csv", "tree.csv", "tree.foliage.csv", "tree.leaf.csv", "soil.csv"}) {
        const std::string text = readText(t.dir + file);
        EXPECT_EQ(text.find("nan"), std::string::npos) << file;
        EXPECT_EQ(text.find("inf"), std::string::npos) << file;
    }
}

TEST(Safety, AHugeParameterKeyIsQuotedShort) {
    // a day key of a megabyte of binary bytes: a short printable excerpt
    TestSite t("hugekey");
    writeText(t.dir + "tree.foliage.par", "_lai" + std::string(1 << 20, '\x02') + " 1\n");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    EXPECT_FALSE(t.site.initialize(t.dir));
    const std::string start = t.dir + "tree.foliage.par: Bad day number in key _lai";
    EXPECT_EQ(t.site.error.rfind(start, 0), 0u);
    EXPECT_EQ(t.site.error, start + std::string(76, '?') + "....");
}

TEST(Safety, ThousandsOfThinSoilLayers) {
    // 5,000 layers of 1 mm
    TestSite t("thinlayers");
    std::string par = "Parameters:\n";
    for (int i = 1; i <= 5000; ++i) par += "_dz" + std::to_string(i) + " 0.001\n";
    writeText(t.dir + "soil.par", par);
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir));
    // The layers' water goes to no number within the first record: the run
    // stops there instead of writing it on.
    EXPECT_FALSE(t.site.model());
    EXPECT_NE(t.site.error.find(" is not a finite number at day 180 1:00."), std::string::npos) << t.site.error;
    const std::string text = readText(t.dir + "soil.csv");
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
}

}  // namespace
}  // namespace ecfx
