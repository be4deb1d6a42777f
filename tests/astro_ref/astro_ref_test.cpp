// Checks of the calendar, the site record and the numeric toolkit against two
// independent references: the ERFA library and libnova.
#include <gtest/gtest.h>

#include <erfa.h>
#include <libnova/libnova.h>

#include <cmath>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/location.h"
#include "astro/numeric.h"

namespace {

struct Date {
    int year, month, day;
    double hours;
};

// Dates from -4712 to 3000, spread over months, days and hours (away from
// midnight, where the date conversion's nudge of 0.001 s may move the day),
// with the days around the calendar reform.
std::vector<Date> DateTable() {
    std::vector<Date> dates;
    int i = 0;
    for (int year = -4712; year <= 3000; year += 37, ++i) {
        int month = 1 + i % 12;
        int day = 1 + (i * 7) % 28;
        double hours = 0.5 + std::fmod(i * 3.37, 23.0);
        dates.push_back({year, month, day, hours});
    }
    const Date fixed[] = {
        {1582, 10, 3, 0.0001}, {1582, 10, 15, 0.0001}, {1582, 10, 4, 23.5},  {1582, 10, 15, 12.0}, {1583, 1, 1, 6.0},
        {2000, 1, 1, 12.0},    {2000, 2, 29, 18.0},    {1900, 2, 28, 3.0},   {1600, 12, 31, 20.0}, {-4712, 1, 2, 12.0},
        {0, 2, 29, 9.0},       {-1, 12, 31, 14.0},     {2999, 12, 31, 23.0}, {1957, 10, 4, 19.44},
    };
    for (const Date& d : fixed) dates.push_back(d);
    return dates;
}

TEST(AstroReferenceTest, JulianDayAndDateAgainstLibnova) {
    for (const Date& d : DateTable()) {
        // libnova already counts 1582 October 4 as a Gregorian date (its
        // switch lies ten days early); that day, the last Julian one, is
        // checked against its known Julian day in the calendar tests.
        if (d.year == 1582 && d.month == 10 && d.day >= 4 && d.day < 15) continue;
        ln_date ln{};
        ln.years = d.year;
        ln.months = d.month;
        ln.days = d.day;
        double whole = std::floor(d.hours);
        double minutes = (d.hours - whole) * 60.0;
        ln.hours = static_cast<int>(whole);
        ln.minutes = static_cast<int>(std::floor(minutes));
        ln.seconds = (minutes - std::floor(minutes)) * 60.0;
        double jd = ln_get_julian_day(&ln);
        EXPECT_NEAR(JulianDayFromDate(d.month, d.day, d.year, d.hours), jd, 1e-8)
            << d.year << "-" << d.month << "-" << d.day;

        DateRecord r{};
        r.julianDay = jd;
        DateRecordFromJulianDay(nullptr, &r);
        ln_date back{};
        ln_get_date(jd, &back);
        EXPECT_EQ(+r.year, back.years) << jd;
        EXPECT_EQ(+r.month, back.months) << jd;
        EXPECT_EQ(+r.day, back.days) << jd;
        double hours = back.hours + back.minutes / 60.0 + back.seconds / 3600.0;
        EXPECT_NEAR(+r.localHours, hours, 1e-5) << jd;

        ln_date midnight = ln;
        midnight.hours = midnight.minutes = 0;
        midnight.seconds = 0.0;
        EXPECT_EQ(static_cast<unsigned>(GetDayOfWeek(JulianDayFromDate(d.month, d.day, d.year, 0.0))),
                  ln_get_day_of_week(&midnight))
            << d.year << "-" << d.month << "-" << d.day;
    }
}

TEST(AstroReferenceTest, GregorianJulianDaysAgainstErfa) {
    for (const Date& d : DateTable()) {
        bool gregorian = d.year > 1582 || (d.year == 1582 && (d.month > 10 || (d.month == 10 && d.day >= 15)));
        if (!gregorian) continue;
        double djm0 = 0.0, djm = 0.0;
        ASSERT_EQ(eraCal2jd(d.year, d.month, d.day, &djm0, &djm), 0);
        EXPECT_NEAR(JulianDayFromDate(d.month, d.day, d.year, 0.0), djm0 + djm, 1e-8)
            << d.year << "-" << d.month << "-" << d.day;
    }
}

TEST(AstroReferenceTest, GeocentricTermsAgainstErfa) {
    const double a = 6378140.0, f = 1.0 / 298.257;
    for (int latDeg = -90; latDeg <= 90; latDeg += 5) {
        for (double height : {0.0, 250.0, 1000.0, 2500.0, 5000.0}) {
            double phi = latDeg * kDegToRad;
            LocationRecord site;
            char name[] = "ref";
            ASSERT_EQ(InitLocation(&site, 0.3, phi, height, 6.5, 0.0, name), 1);
            double xyz[3];
            ASSERT_EQ(eraGd2gce(a, f, 0.3, phi, height, xyz), 0);
            EXPECT_NEAR(+site.rhoSinPhi, xyz[2] / a, 1e-12) << latDeg << " " << height;
            EXPECT_NEAR(+site.rhoCosPhi, std::hypot(xyz[0], xyz[1]) / a, 1e-12) << latDeg << " " << height;
        }
    }
}

TEST(AstroReferenceTest, AngularDistanceAgainstErfa) {
    // A grid of places; pairs within a few arc-minutes of antipodal are left
    // out, where any arc-sine form loses digits.
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 24; ++j) {
            double ra1 = i * 0.27, dec1 = -1.5 + i * 0.13;
            double ra2 = j * 0.41 + 0.05, dec2 = 1.45 - j * 0.127;
            double reference = eraSeps(ra1, dec1, ra2, dec2);
            if (reference > kPi - 1e-3) continue;
            EXPECT_NEAR(AngularDistance(ra1, dec1, ra2, dec2), reference, 1e-12) << i << " " << j;
        }
    }
}

TEST(AstroReferenceTest, RotationsAgainstErfa) {
    const double v[3] = {0.3, -1.2, 0.8};
    for (double angle = -3.0; angle <= 3.0; angle += 0.25) {
        double c = std::cos(angle), s = std::sin(angle);
        double ours[3], theirs[3], m[3][3];
        double p[3] = {v[0], v[1], v[2]};
        // ERFA turns the frame, so the vector turns by the opposite angle.
        eraIr(m);
        eraRx(-angle, m);
        eraRxp(m, p, theirs);
        RotateAboutX(v, c, s, ours);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], theirs[k], 1e-15) << angle;
        eraIr(m);
        eraRz(-angle, m);
        eraRxp(m, p, theirs);
        RotateAboutZ(v, c, s, ours);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], theirs[k], 1e-15) << angle;
    }
}

TEST(AstroReferenceTest, KeplerAgainstLibnova) {
    for (double e : {0.0, 0.05, 0.2, 0.5, 0.8, 0.95, 0.97, 0.98, 0.99}) {
        for (double M = -6.0; M <= 6.5; M += 0.37) {
            double ours = SolveKepler(M, e);
            double theirs = ln_solve_kepler(e, M * kRadToDeg) * kDegToRad;
            double diff = std::remainder(ours - theirs, kTwoPi);
            EXPECT_NEAR(diff, 0.0, 1e-8) << "e " << e << " M " << M;
        }
    }
}

}  // namespace
