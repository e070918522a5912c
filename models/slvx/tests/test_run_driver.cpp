// The run driver over real files: spin-up passes over one year of records,
// the output pass, console progress, the header lines and the output rows.
#include <cmath>

#include "SlvxRunFixture.h"

namespace {

TEST_F(SlvxRun, SpinsUpOverOneYearThenWritesARowPerRecord) {
    const std::size_t n = 8760 + 5;
    writeInput(makeSlvxForcing(n));
    SlvxModel model;
    model.spinup = 2.5;  // passes at 2.5, 1.5 and 0.5
    const auto progress = run(model);
    EXPECT_EQ(model.spinup, -0.5);
    ASSERT_EQ(progress.size(), 3 * 8760 + n);
    EXPECT_EQ(progress[0], "2.5 2001, 1, 0");
    EXPECT_EQ(progress[8759], "2.5 2001, 365, 23");
    EXPECT_EQ(progress[8760], "1.5 2001, 1, 0");
    EXPECT_EQ(progress[2 * 8760], "0.5 2001, 1, 0");
    EXPECT_EQ(progress[3 * 8760], "-0.5 2001, 1, 0");
    EXPECT_EQ(progress.back(), "-0.5 2002, 1, 4");

    const auto out = outputLines();
    ASSERT_EQ(out.size(), n + 2);
    EXPECT_EQ(out[0], kHeader);
    EXPECT_EQ(out[1], kUnits);
    EXPECT_EQ(out[2].substr(0, 12), "2001, 1, 0, ");
    EXPECT_EQ(out[2][12], '-');  // night: net long-wave loss
    for (std::size_t i = 2; i < out.size(); ++i) {
        std::istringstream row(out[i]);
        std::string field;
        int fields = 0;
        while (std::getline(row, field, ',')) ++fields;
        ASSERT_EQ(fields, 13) << out[i];
    }
    EXPECT_EQ(out.back().substr(0, 11), "2002, 1, 4,");
    EXPECT_FALSE(model.input.is_open());
    EXPECT_FALSE(model.output.is_open());
}

TEST_F(SlvxRun, AYearIs17520RecordsAtHalfHourSteps) {
    // the test forcing's hours, one every half hour
    std::vector<double> records = makeSlvxForcing(17520);
    for (std::size_t i = 0; i < 17520; ++i) {
        records[i * 11 + 0] = 2001;
        records[i * 11 + 1] = static_cast<double>(i / 48 + 1);
        records[i * 11 + 2] = static_cast<double>(i % 48) / 2;
    }
    writeInput(records);
    SlvxModel model;
    model.dt = 1800;
    model.spinup = 1;
    const auto progress = run(model);
    EXPECT_EQ(model.spinup, 0);
    EXPECT_EQ(progress.size(), 2u * 17520);
    EXPECT_EQ(progress[17519].substr(0, 2), "1 ");
    EXPECT_EQ(progress[17520].substr(0, 2), "0 ");
    EXPECT_EQ(outputLines().size(), 17520u + 2);
}

TEST_F(SlvxRun, WithoutSpinUpOnePassWritesEveryRecordAndSetsRoughness) {
    writeInput(makeSlvxForcing(30));
    SlvxModel model;
    model.spinup = 0;
    model.rough_u = 2;
    const auto progress = run(model);
    EXPECT_EQ(progress.size(), 30u);
    EXPECT_EQ(progress[29], "0 2001, 2, 5");
    EXPECT_EQ(outputLines().size(), 32u);
    EXPECT_EQ(model.rough_u, 4);
}

TEST_F(SlvxRun, AFurtherRunContinuesFromTheStateTheFirstLeft) {
    const auto records = makeSlvxForcing(48);
    SlvxModel once, twice;
    once.spinup = twice.spinup = 0;
    std::vector<double> first(records.begin(), records.begin() + 24 * 11);
    std::vector<double> second(records.begin() + 24 * 11, records.end());

    writeInput(records);
    run(once);
    const auto together = outputLines();

    writeInput(first);
    run(twice);
    writeInput(second);
    run(twice);
    const auto split = outputLines();
    ASSERT_EQ(split.size(), 24u + 2);
    EXPECT_EQ(split[2].substr(0, 11), "2001, 2, 0,");
    // the soil stores restart from the moisture fractions one step behind,
    // so the continued run matches closely but not bit for bit
    EXPECT_NEAR(twice.c_u, once.c_u, 1e-6);
    EXPECT_NEAR(twice.t_d, once.t_d, 0.05);
}

// A further run starts from the water the last one left, not from the
// moisture fractions (which lag a step behind): split after an hour of
// 50 mm, two runs keep the soil's water of one run to the last bit, and
// write its rows (the set-up takes the top layer's heat capacity with the
// litter of the step's end, a millionth of it, which moves H in the 6th digit).
TEST_F(SlvxRun, AFurtherRunStartsFromTheWaterTheLastOneLeft) {
    std::vector<double> records = makeSlvxForcing(72);
    const std::size_t splits[] = {24, 47};
    for (std::size_t split : splits) {
        SCOPED_TRACE(split);
        records[(split - 1) * 11 + 8] = 50;  // mm in the last hour of the first run
        SlvxModel once, twice;
        once.spinup = twice.spinup = 0;
        writeInput(records);
        run(once);
        const auto togetherRows = outputRows();

        writeInput(std::vector<double>(records.begin(), records.begin() + split * 11));
        run(twice);
        const double left = twice.w_g + twice.w_d;  // mm
        SlvxModel next;
        static_cast<SlvxModelValues&>(next) = twice;
        next.setUp();
        EXPECT_EQ(next.w_g + next.w_d, left);
        writeInput(std::vector<double>(records.begin() + split * 11, records.end()));
        run(twice);
        const auto splitRows = outputRows();
        ASSERT_EQ(splitRows.size(), 72 - split);
        for (std::size_t r = 0; r < splitRows.size(); ++r)
            for (int j = 0; j < 13; ++j)
                ASSERT_NEAR(splitRows[r][j], togetherRows[r + split][j], 1e-5 * (1 + std::fabs(togetherRows[r + split][j])))
                    << "row " << r << " column " << j;
        EXPECT_NEAR(twice.w_g + twice.w_d, once.w_g + once.w_d, 1e-6);  // mm
        EXPECT_NEAR(twice.c_lu, once.c_lu, 1e-9);  // kg C/m2
    }
}

}  // namespace
