// The pair conjunctions of a standing Moon-Jupiter set against the
// reference's topocentric minima of their separation, at a site at 50
// degrees north over the first 60 days of 2000.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "events/drivers.h"
#include "objects/identity.h"
#include "tests/events/driver_fixtures.h"
#include "tests/events_ref/reference.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

// Runs a standing Moon-Jupiter set through the event driver and recomputes its conjunctions
// independently, as minima of the topocentric separation over the same 60 days. The two lists are
// paired by index, so they must have the same order and length before times and separations are
// compared.
constexpr double kMinute = 1.0 / 1440.0;

class DriversReference : public DriverFolders {};

TEST_F(DriversReference, MoonJupiterConjunctionsAtTheTopocentricMinima) {
    const double start = JulianDayFromDate(1, 1, 2000, 0.0), span = 60.0;  // as the head's
    EventFileHead head = MoonJupiterHead(6.0);
    ASSERT_GE(ComputeEvents(&head, nullptr, nullptr), 1);
    const std::vector<EventRecord> records = StoredRecords(head);

    const ref::Body moon{ref::Kind::kMoon}, jupiter{ref::Kind::kPlanet, 5};
    const LocationRecord site = site_;
    auto separation = [&](double ut) { return ref::TopocentricSeparation(moon, jupiter, site, ut); };
    std::vector<double> minima;
    // The search steps ten minutes at a time, and minima wider than 6 degrees are dropped, the
    // same figure as is passed to MoonJupiterHead; a different limit on either side would upset
    // the count below.
    for (double t : ref::FindMinima(separation, start, start + span, 10.0 * kMinute))
        if (separation(t) <= 6.0 * kDegToRad) minima.push_back(t);
    ASSERT_EQ(records.size(), minima.size());
    double worstTime = 0.0, worstSeparation = 0.0;
    for (std::size_t k = 0; k < minima.size(); ++k) {
        const double time = records[k].time, found = records[k].subEvents[0].value1;
        // The recorded separation is held against the reference at the reference's own minimum,
        // not at the record's time.
        const double dt = std::fabs(time - minima[k]), ds = std::fabs(found - separation(minima[k]));
        worstTime = std::max(worstTime, dt);
        worstSeparation = std::max(worstSeparation, ds);
        EXPECT_LT(dt, kMinute) << "conjunction " << k;
        EXPECT_LT(ds, 15.0 * kArcsecToRad) << "conjunction " << k;
    }
    RecordProperty("worst_minutes", std::to_string(worstTime / kMinute));
    RecordProperty("worst_arcsec", std::to_string(worstSeparation / kArcsecToRad));
}

}  // namespace
