// Test suites over one generated year of hourly forcing, made once a suite.
#ifndef SLVX_TEST_YEAR_FIXTURE_H
#define SLVX_TEST_YEAR_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "SlvxForcing.h"

class SlvxYearForcing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { forcing = new std::vector<double>(makeSlvxForcing(8760)); }
    static void TearDownTestSuite() {
        delete forcing;
        forcing = nullptr;
    }
    static inline std::vector<double>* forcing = nullptr;
};

#endif
