// The cosine series sums: every kernel the processor runs against the scalar
// loop, on short runs that end in partial vector groups and on the committed
// series.
#include "astro/seriessum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/places.h"
#include "astro/series.h"
#include "tests/astro/context_fixtures.h"

namespace {

// The tests loop over this list, so a kernel is checked only if it is listed here. The test of the
// fastest kernel also compares these values as numbers, a larger one standing for a faster kernel.
constexpr SeriesKernel kKernels[] = {SeriesKernel::Scalar, SeriesKernel::Sse2, SeriesKernel::Avx2};

// Runs body once with each kernel the processor has, then restores the fastest.
template <typename Body>
void ForEachKernel(Body body) {
    for (SeriesKernel kernel : kKernels) {
        // SelectSeriesKernel refuses a kernel the processor lacks; skipping it lets the same test
        // pass on a machine without AVX2, with that kernel untested there.
        if (!SelectSeriesKernel(kernel)) continue;
        SCOPED_TRACE(static_cast<int>(kernel));
        body(kernel);
    }
    // A failed ASSERT inside body returns only from the lambda, so this line is still reached and
    // later tests do not inherit a slower kernel.
    ResetSeriesKernel();
}

TEST(SeriesSum, EveryCountOfTermsAsTheScalarLoop) {
    // Counts around the two vector widths and the two-group passes: the last
    // group is partial. One segment, then three of them weighted by 1, tau
    // and tau^2.
    std::vector<double> a, b, c;
    // Nineteen terms make four whole groups of four and a rest of three. No two terms are alike,
    // so a lane skipped or read twice changes the sum.
    for (int k = 0; k < 19; ++k) {
        a.push_back(1.0 / (k + 1));
        b.push_back(0.3 * k + 0.1);
        c.push_back(1000.0 * k + 17.0);
    }
    ForEachKernel([&](SeriesKernel) {
        for (std::size_t n = 0; n <= a.size(); ++n) {
            for (double tau : {0.0, -0.15, 0.2371}) {
                const double expected = SumCosineTermsScalar(a.data(), b.data(), c.data(), n, tau);
                const std::size_t begin = 0;
                // A vector kernel may add the terms in another order than the scalar loop and so
                // round differently, hence a tolerance and not equality.
                EXPECT_NEAR(SumCosineSeries(a.data(), b.data(), c.data(), &begin, &n, 1, tau), expected, 1e-14)
                    << n << " " << tau;
                // The segments may overlap and need not start at multiples of four: for n = 19
                // they are terms 0 to 8, 9 to 18 and 6 to 14. Since n / 3 + n / 2 never exceeds n,
                // none runs past the columns.
                const std::size_t begins[3] = {0, n / 2, n / 3};
                const std::size_t counts[3] = {n / 2, n - n / 2, n / 2};
                double weighted = 0.0, power = 1.0;
                for (int p = 0; p < 3; ++p, power *= tau)
                    weighted += power * SumCosineTermsScalar(a.data() + begins[p], b.data() + begins[p],
                                                             c.data() + begins[p], counts[p], tau);
                EXPECT_NEAR(SumCosineSeries(a.data(), b.data(), c.data(), begins, counts, 3, tau), weighted, 1e-14)
                    << n << " " << tau;
            }
        }
    });
    const std::size_t begin = 0, count = 3;
    // A missing column or a segment count of 0 must give a sum of exactly 0.
    EXPECT_EQ(SumCosineSeries(nullptr, b.data(), c.data(), &begin, &count, 1, 0.1), 0.0);
    EXPECT_EQ(SumCosineSeries(a.data(), b.data(), c.data(), &begin, &count, 0, 0.1), 0.0);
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
    // The reference is computed first, while the scalar loop is selected; ForEachKernel changes
    // the selection afterwards.
    SelectSeriesKernel(SeriesKernel::Scalar);
    for (int record = 0; record < kSeriesRecords; ++record) {
        for (double t : ts) {
            EclipticPosition p{};
            ASSERT_EQ(ComputeVsopPosition(record, t, &p), 1);
            expected.push_back(p);
        }
    }
    ForEachKernel([&](SeriesKernel) {
        // next steps through expected in the order it was filled, records outside and times
        // inside, so both pairs of loops must keep the same order.
        std::size_t next = 0;
        double worst = 0.0;
        for (int record = 0; record < kSeriesRecords; ++record) {
            for (double t : ts) {
                EclipticPosition p{};
                ASSERT_EQ(ComputeVsopPosition(record, t, &p), 1);
                const EclipticPosition& e = expected[next++];
                // Longitudes wrap at 2 pi: the remainder brings a difference such as 6.2830 to
                // about -0.0002, so two places on either side of zero count as close.
                worst = std::fmax(worst, std::fabs(std::remainder(p.longitude - e.longitude, kTwoPi)));
                worst = std::fmax(worst, std::fabs(p.latitude - e.latitude));
                worst = std::fmax(worst, std::fabs(p.radius - e.radius) / e.radius);
            }
        }
        EXPECT_LT(worst, 1e-10);  // the rounding of tau times the 6,000 rad of L1
    });
}

// The columns of every record: the file's terms in order, each pair padded
// with terms of A = 0 to whole groups of four, on aligned storage.
TEST_F(CommittedSeries, ColumnsInWholeAlignedGroups) {
    for (int record = 0; record < kSeriesRecords; ++record) {
        SCOPED_TRACE(record);
        SeriesIndexRecord index{};
        std::size_t count = 0;
        const SeriesTerm* terms = GetPlanetSeries(record, &index, &count);
        ASSERT_NE(terms, nullptr);
        for (const SeriesColumns* columns : {GetPlanetSeriesColumns(record), GetPlanetLeadingColumns(record)}) {
            ASSERT_NE(columns, nullptr);
            for (const SeriesColumn* column : {&columns->a, &columns->b, &columns->c})
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(column->data()) % kSeriesColumnAlignment, 0u);
            for (int v = 0; v < kSeriesVariables; ++v) {
                for (int p = 0; p < kSeriesPowers; ++p) {
                    EXPECT_EQ(columns->begin[v][p] % kSeriesLanes, 0u);
                    EXPECT_EQ(columns->count[v][p] % kSeriesLanes, 0u);
                }
            }
        }
        const SeriesColumns& all = *GetPlanetSeriesColumns(record);
        std::size_t next = 0;
        for (int v = 0; v < kSeriesVariables; ++v) {
            for (int p = 0; p < kSeriesPowers; ++p) {
                const std::size_t n = static_cast<std::size_t>(index.pairs[v][p].count);
                // Padding fills a pair only up to the next whole group, so 5 terms take 8 places
                // and 0 terms take none. The subtraction is unsigned: a count below n wraps to a
                // huge value and fails here too.
                ASSERT_LT(all.count[v][p] - n, kSeriesLanes);
                for (std::size_t k = 0; k < all.count[v][p]; ++k) {
                    // at is the place in the padded columns, next + k the place in the file's
                    // terms, which carry no padding.
                    const std::size_t at = all.begin[v][p] + k;
                    if (k < n) {
                        ASSERT_EQ(all.a[at], terms[next + k].a);
                        ASSERT_EQ(all.b[at], terms[next + k].b);
                        ASSERT_EQ(all.c[at], terms[next + k].c);
                    } else {
                        ASSERT_EQ(all.a[at], 0.0);
                    }
                }
                next += n;
            }
        }
        EXPECT_EQ(next, count);
    }
}

// The apparent places of the Sun and the planets as the scalar loop gives
// them (the sums as they were made before the vector loops), to 1e-9 rad, by
// every kernel.
TEST_F(CommittedSeries, ApparentPlacesAsTheScalarLoop) {
    const LocationRecord site = ferrimo::test::MakeSite(71.0, 42.0, 100.0);
    auto places = [&]() {
        std::vector<double> out;
        // The step is ten Julian years plus 0.1234 day, which gives 40 dates over 400 years and
        // moves the time of day by about 15 hours from one to the next.
        for (double jd = 2378496.5; jd < 2524593.5; jd += 3652.5 + 0.1234) {
            const TimeContext context = ferrimo::test::ContextAtJd(site, jd);
            const EclipticPosition earth = ComputeEarthPosition(&context);
            for (int body = kBodySun; body <= kBodyPluto; ++body) {
                if (body == kBodyEarth) continue;
                BodyPosition p{};
                p.body = static_cast<int16_t>(body);
                EXPECT_EQ(ComputeGeocentricPlace(&context, earth, &p), 1);
                // This works on the p that ComputeGeocentricPlace has just been given to fill, so
                // the two calls must stay in this order.
                ComputeApparentPlace(&site, &context, &p);
                // The unary plus makes a temporary copy; push_back takes a reference, which cannot
                // bind to a misaligned field of a packed struct.
                out.push_back(+p.apparentRightAscension);
                out.push_back(+p.apparentDeclination);
            }
        }
        return out;
    };
    SelectSeriesKernel(SeriesKernel::Scalar);
    const std::vector<double> expected = places();
    ForEachKernel([&](SeriesKernel) {
        const std::vector<double> found = places();
        ASSERT_EQ(found.size(), expected.size());
        double worst = 0.0;
        // Right ascensions and declinations alternate in the lists. The remainder matters for the
        // first, which wrap at 2 pi, and leaves small differences in the second unchanged.
        for (std::size_t i = 0; i < found.size(); ++i)
            worst = std::fmax(worst, std::fabs(std::remainder(found[i] - expected[i], kTwoPi)));
        EXPECT_LT(worst, 1e-9);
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
        // The sizes count the padding as well. With 300 leading terms, for example, the whole
        // series must have more than 3,000.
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
    // Record 9 and record -1 have no leading series: the position call reports 0 and the column
    // call a null pointer.
    EXPECT_EQ(ComputeVsopLeadingPosition(9, 0.0, &out), 0);
    EXPECT_EQ(GetPlanetLeadingColumns(-1), nullptr);
}

}  // namespace
