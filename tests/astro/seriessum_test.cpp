// The cosine series sums: every kernel the processor runs against the scalar
// loop, on short runs that end in partial vector groups and on the committed
// series.
#include "astro/seriessum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/series.h"
#include "tests/astro/context_fixtures.h"

namespace {

constexpr SeriesKernel kKernels[] = {SeriesKernel::Scalar, SeriesKernel::Sse2, SeriesKernel::Avx2};

// Runs body once with each kernel the processor has, then restores the fastest.
template <typename Body>
void ForEachKernel(Body body) {
    for (SeriesKernel kernel : kKernels) {
        if (!SelectSeriesKernel(kernel)) continue;
        SCOPED_TRACE(static_cast<int>(kernel));
        body(kernel);
    }
    ResetSeriesKernel();
}

TEST(SeriesSum, EveryCountOfTermsAsTheScalarLoop) {
    // Counts around the two vector widths: the last group is partial.
    std::vector<double> a, b, c;
    for (int k = 0; k < 11; ++k) {
        a.push_back(1.0 / (k + 1));
        b.push_back(0.3 * k + 0.1);
        c.push_back(1000.0 * k + 17.0);
    }
    ForEachKernel([&](SeriesKernel) {
        for (std::size_t n = 0; n <= a.size(); ++n) {
            for (double tau : {0.0, -0.15, 0.2371}) {
                const double expected = SumCosineTermsScalar(a.data(), b.data(), c.data(), n, tau);
                EXPECT_NEAR(SumCosineTerms(a.data(), b.data(), c.data(), n, tau), expected, 1e-14)
                    << n << " " << tau;
            }
        }
    });
    EXPECT_EQ(SumCosineTerms(nullptr, b.data(), c.data(), 3, 0.1), 0.0);
}

TEST(SeriesSum, TheProcessorsFastestKernelIsInUse) {
    ResetSeriesKernel();
    const SeriesKernel active = ActiveSeriesKernel();
    for (SeriesKernel kernel : kKernels) {
        if (static_cast<int>(kernel) > static_cast<int>(active)) {
            EXPECT_FALSE(SelectSeriesKernel(kernel));
        }
    }
    ResetSeriesKernel();
    EXPECT_EQ(ActiveSeriesKernel(), active);
}

class CommittedSeries : public ferrimo::test::CommittedEphemeris {};

TEST_F(CommittedSeries, EveryRecordAsTheScalarLoop) {
    std::vector<double> ts;
    for (double t = -4.0; t <= 2.0; t += 0.173) ts.push_back(t);
    std::vector<EclipticPosition> expected;
    SelectSeriesKernel(SeriesKernel::Scalar);
    for (int record = 0; record < kSeriesRecords; ++record) {
        for (double t : ts) {
            EclipticPosition p{};
            ASSERT_EQ(ComputeVsopPosition(record, t, &p), 1);
            expected.push_back(p);
        }
    }
    ForEachKernel([&](SeriesKernel) {
        std::size_t next = 0;
        double worst = 0.0;
        for (int record = 0; record < kSeriesRecords; ++record) {
            for (double t : ts) {
                EclipticPosition p{};
                ASSERT_EQ(ComputeVsopPosition(record, t, &p), 1);
                const EclipticPosition& e = expected[next++];
                worst = std::fmax(worst, std::fabs(std::remainder(p.longitude - e.longitude, kTwoPi)));
                worst = std::fmax(worst, std::fabs(p.latitude - e.latitude));
                worst = std::fmax(worst, std::fabs(p.radius - e.radius) / e.radius);
            }
        }
        EXPECT_LT(worst, 1e-10);  // the rounding of tau times the 6,000 rad of L1
    });
}

// The leading terms of the committed series: a few hundred per planet,
// within a few 1e-5 of the whole series.
TEST_F(CommittedSeries, LeadingTermsFollowTheWholeSeries) {
    for (int record = 1; record < kSeriesRecords; ++record) {
        SCOPED_TRACE(record);
        const SeriesColumns* all = GetPlanetSeriesColumns(record);
        const SeriesColumns* leading = GetPlanetLeadingColumns(record);
        ASSERT_TRUE(all && leading);
        EXPECT_GT(leading->a.size(), 30u);
        EXPECT_LT(leading->a.size(), 400u);
        EXPECT_LT(leading->a.size() * 10, all->a.size());
        for (double t = -2.0; t <= 2.0; t += 0.0917) {
            EclipticPosition whole{}, lead{};
            ASSERT_EQ(ComputeVsopPosition(record, t, &whole), 1);
            ASSERT_EQ(ComputeVsopLeadingPosition(record, t, &lead), 1);
            EXPECT_NEAR(lead.radius / whole.radius, 1.0, 3e-5);
            EXPECT_NEAR(std::remainder(lead.longitude - whole.longitude, kTwoPi), 0.0, 3e-5);
            EXPECT_NEAR(lead.latitude, whole.latitude, 3e-5);
        }
    }
    EclipticPosition out{};
    EXPECT_EQ(ComputeVsopLeadingPosition(9, 0.0, &out), 0);
    EXPECT_EQ(GetPlanetLeadingColumns(-1), nullptr);
}

}  // namespace
