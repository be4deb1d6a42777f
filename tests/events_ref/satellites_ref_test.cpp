// The satellite finders against brute-force scans: the satellite values on a
// fine grid (no library computes the satellites), with the planet's place,
// distance and disc from the reference where the search depends on them.
// These check the searches (the stepping, the refinement, the drive, the
// disc test, the contact estimate, the keep and drop rules), not the theory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "events/galilean.h"
#include "events/moonsearch.h"
#include "tests/events/moon_fixtures.h"
#include "tests/events_ref/reference.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;

class SatellitesReference : public MoonFolders {};

std::string Day(double jd) {
    char text[32];
    std::snprintf(text, sizeof text, "JD %.5f", jd);
    return text;
}

// ---- Elongations ------------------------------------------------------------

struct Maximum {
    double time;
    double positionAngle;
};

// The maxima of the separation of each of a planet's satellites over
// [t0, t1]: a 20-minute grid of all satellites at once brackets them, each
// is refined to a second (golden section: a minute grid and finer).
std::vector<std::vector<Maximum>> SeparationMaxima(const LocationRecord& site, int planet, int satellites, double t0,
                                                   double t1) {
    const double grid = 20.0 * kMinute;
    std::vector<double> times;
    std::vector<BodyPosition> bodies;
    for (double t = t0; t <= t1; t += grid) {
        times.push_back(t);
        bodies.push_back(PlanetWithSatellites(site, planet, t));
    }
    std::vector<std::vector<Maximum>> maxima(static_cast<std::size_t>(satellites));
    for (int k = 0; k < satellites; ++k) {
        auto negativeSeparation = [&](double t) {
            return -PlanetWithSatellites(site, planet, t, k + 1).satellites[kSatEarthSeparation][k];
        };
        for (std::size_t i = 1; i + 1 < bodies.size(); ++i) {
            const double a = bodies[i - 1].satellites[kSatEarthSeparation][k];
            const double b = bodies[i].satellites[kSatEarthSeparation][k];
            const double c = bodies[i + 1].satellites[kSatEarthSeparation][k];
            if (!(b > a && b >= c)) continue;
            const double t = ref::RefineMinimum(negativeSeparation, times[i - 1], times[i + 1],
                                                10.0 * ref::kTenthSecond);
            maxima[k].push_back(
                {t, PlanetWithSatellites(site, planet, t, k + 1).satellites[kSatEarthPositionAngle][k]});
        }
    }
    return maxima;
}

// The kind's boundaries lie at 45 degrees from north, east, south and west.
bool NearKindBoundary(double positionAngle) {
    const double v = NormalizeAngle(positionAngle, kTwoPi) / kHalfPi;
    return std::fabs(v - std::floor(v) - 0.5) < 1.0 / 90.0;  // within 1 degree
}

TEST_F(SatellitesReference, ElongationsAreTheMaximaOfTheSeparation) {
    LoadSyntheticUranians();
    const LocationRecord site = MakeSite(-11.6, 48.1, 520.0, 1.0);
    const double start = 2460390.5;  // 2024 March 21
    const double span = 20.0;
    EventFileHead head = MakeMoonHead(site, kEventSetElongations, kAllElongationBits);
    const TimeContext begin = StartAt(site, start);
    int added = -1;
    const std::vector<EventRecord> records = RunEventFinder(&head, &added, [&](EventFileHead* h, FILE* file) {
        return FindPlanetaryMoonElongations(h, file, nullptr, &begin, span, 2, nullptr, nullptr);
    });
    ASSERT_EQ(static_cast<int>(records.size()), added);

    for (const PlanetSatellites& row : kPlanetSatelliteTable) {
        // A record lies between the start and the step at which its fall
        // was noticed, before the end.
        const std::vector<std::vector<Maximum>> all = SeparationMaxima(
            site, static_cast<int>(row.planet), static_cast<int>(row.count), start - kHour, start + span + kHour);
        for (uint32_t i = 0; i < row.count; ++i) {
            SCOPED_TRACE("planet " + std::to_string(row.planet) + " satellite " + std::to_string(i));
            double period = 0.0;
            ASSERT_EQ(GetUsableSatellitePeriod(row.planet, i, &period), 1);
            const double step = period / 12.0;
            std::vector<const EventRecord*> mine;
            for (const EventRecord& r : records)
                if (r.body1Id == row.planet && r.body2Id == i) mine.push_back(&r);
            // Every maximum well inside the period is recorded once; every
            // record is one of the maxima, none before the start.
            const std::vector<Maximum>& maxima = all[i];
            for (const Maximum& m : maxima) {
                if (m.time < start + 2.0 * step || m.time > start + span - 2.0 * step) continue;
                SCOPED_TRACE(Day(m.time));
                int matches = 0;
                for (const EventRecord* r : mine) {
                    if (std::fabs(r->time - m.time) > 0.2 * kHour) continue;
                    ++matches;
                    const int32_t kind = r->subEvents[0].kind;
                    if (!NearKindBoundary(m.positionAngle)) {
                        EXPECT_EQ(kind, MoonElongationKindOf(m.positionAngle));
                    }
                }
                EXPECT_EQ(matches, 1);
            }
            for (const EventRecord* r : mine) {
                SCOPED_TRACE(Day(r->time));
                const double time = r->time;
                EXPECT_GE(time, start);
                const bool known = std::any_of(maxima.begin(), maxima.end(), [&](const Maximum& m) {
                    return std::fabs(r->time - m.time) <= 0.2 * kHour;
                });
                EXPECT_TRUE(known);
            }
        }
    }
}

// ---- Galilean phenomena ---------------------------------------------------------

constexpr double kTenSeconds = 10.0 / 86400.0;
// Jupiter's equatorial radius, km.
constexpr double kJupiterRadiusKm = 71492.0;

// Jupiter and its four great moons at an instant: the system's place and
// satellite theory, with the distance and the disc from the reference.
struct JovianState {
    double earthAngle[4], sunAngle[4];  // orbital phases
    double x[4], y[4];                  // Earth-seen components
    double sx[4], sy[4];                // the shadow's (Sun-seen)
    double radius;                      // equatorial radius of the disc
};

// Jupiter's geocentric distance from the reference (AU), at knots 6 hours
// apart and interpolated between them (three points): the distance moves
// too smoothly for the interpolation to show in the disc's size.
class JupiterDistance {
public:
    JupiterDistance(double t0, double t1) : t0_(t0 - kKnot) {
        for (double t = t0_; t <= t1 + 2.0 * kKnot; t += kKnot) {
            const ref::Vec v = ref::Astrometric(ref::Body{ref::Kind::kPlanet, 5}, ref::TtOfUt(t));
            knots_.push_back(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        }
    }
    double operator()(double t) const {
        const double u = (t - t0_) / kKnot;
        const std::size_t k = std::clamp<std::size_t>(static_cast<std::size_t>(std::lround(u)), 1, knots_.size() - 2);
        const double p = u - static_cast<double>(k);
        const double a = knots_[k - 1], b = knots_[k], c = knots_[k + 1];
        return b + 0.5 * p * (c - a) + 0.5 * p * p * (c - 2.0 * b + a);
    }

private:
    static constexpr double kKnot = 0.25;
    double t0_;
    std::vector<double> knots_;
};

JovianState JovianAt(const LocationRecord& site, const JupiterDistance& distance, double jd) {
    TimeContext time = StartAt(site, jd);
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    body.body = kBodyJupiter;
    const EclipticPosition earth = ComputeEarthPosition(&time);
    ComputeGeocentricPlace(&time, earth, &body);
    ComputeApparentPlace(&site, &time, &body);
    ComputePhysicalEphemeris(&time, &body, earth);
    body.geoDistance = distance(jd);
    body.equatorialDiameter = 2.0 * kJupiterRadiusKm / (body.geoDistance * kKmPerAu);
    ComputePlanetSatellites(&time, &body, 0);
    JovianState s{};
    s.radius = body.equatorialDiameter * 0.5;
    for (int i = 0; i < 4; ++i) {
        s.earthAngle[i] = body.satellites[kSatEarthAngle][i];
        s.sunAngle[i] = body.satellites[kSatSunAngle][i];
        s.x[i] = body.satellites[kSatComponentX][i];
        s.y[i] = body.satellites[kSatComponentY][i];
        const double sep = body.satellites[kSatSunSeparation][i];
        const double pa = body.satellites[kSatSunPositionAngle][i];
        s.sx[i] = sep * std::sin(pa);
        s.sy[i] = -sep * std::cos(pa);
    }
    return s;
}

bool FromSun(int family) { return family == 1 || family == 3; }
double Target(int family) { return family <= 1 ? kPi : 0.0; }

// The angle still to go to the family's conjunction, (-pi, pi].
double ToGo(const JovianState& s, int moon, int family) {
    return WrapAngleSigned((FromSun(family) ? s.sunAngle[moon] : s.earthAngle[moon]) - Target(family));
}
// The offset of the disc test, and how far inside the (flattened) disc.
double Offset(const JovianState& s, int moon, int family) { return FromSun(family) ? s.sy[moon] : s.y[moon]; }
double InsideDisc(const JovianState& s, int moon, int family) {
    const double x = FromSun(family) ? s.sx[moon] : s.x[moon];
    const double y = kJupiterDiscFlattening * Offset(s, moon, family);
    return x * x + y * y - s.radius * s.radius;
}

double Bisect(const std::function<double(double)>& f, double a, double b, double resolution) {
    const bool negativeAtA = f(a) < 0.0;
    while (b - a > resolution) {
        const double m = 0.5 * (a + b);
        if ((f(m) < 0.0) == negativeAtA)
            a = m;
        else
            b = m;
    }
    return 0.5 * (a + b);
}

struct Phenomenon {
    int moon, family;
    double middle, ingress, egress;
    bool graze;
};

// Every conjunction of every moon and family over [t0, t1] whose offset lies
// on the disc, with its middle (to 0.1 s) and its contacts (to 10 s): a
// 5-minute grid brackets the conjunctions and the disc crossings.
std::vector<Phenomenon> BruteForcePhenomena(const LocationRecord& site, double t0, double t1) {
    const double grid = 5.0 * kMinute;
    const JupiterDistance distance(t0, t1);
    std::vector<double> times;
    std::vector<JovianState> states;
    for (double t = t0; t <= t1; t += grid) {
        times.push_back(t);
        states.push_back(JovianAt(site, distance, t));
    }
    std::vector<Phenomenon> found;
    for (int moon = 0; moon < 4; ++moon)
        for (int family = 0; family < 4; ++family) {
            auto togo = [&](double t) { return ToGo(JovianAt(site, distance, t), moon, family); };
            auto inside = [&](double t) { return InsideDisc(JovianAt(site, distance, t), moon, family); };
            for (std::size_t k = 0; k + 1 < states.size(); ++k) {
                // The angle decreases: the conjunction where it passes its
                // target from above.
                const double a = ToGo(states[k], moon, family), b = ToGo(states[k + 1], moon, family);
                if (!(a >= 0.0 && b < 0.0 && a - b < 1.0)) continue;
                Phenomenon p{moon, family, Bisect(togo, times[k], times[k + 1], ref::kTenthSecond), 0.0, 0.0, false};
                const JovianState mid = JovianAt(site, distance, p.middle);
                const double offset = std::fabs(kJupiterDiscFlattening * Offset(mid, moon, family));
                if (offset >= mid.radius) continue;
                p.graze = offset > 0.8 * mid.radius;
                std::size_t before = k, after = k + 1;
                while (before > 0 && InsideDisc(states[before], moon, family) < 0.0) --before;
                while (after + 1 < states.size() && InsideDisc(states[after], moon, family) < 0.0) ++after;
                if (InsideDisc(states[before], moon, family) < 0.0 || InsideDisc(states[after], moon, family) < 0.0)
                    continue;  // cut by the scan's ends
                p.ingress = Bisect(inside, times[before], before == k ? p.middle : times[before + 1], kTenSeconds);
                p.egress = Bisect(inside, after == k + 1 ? p.middle : times[after - 1], times[after], kTenSeconds);
                found.push_back(p);
            }
        }
    return found;
}

TEST_F(SatellitesReference, JupitersPlaceInTheGeometry) {
    const LocationRecord site = MakeSite(71.06, 42.36, 150.0, -5.0);
    MoonSearch search;
    for (double jd = 2460597.5; jd < 2460627.5; jd += 3.37) {
        const TimeContext at = StartAt(site, jd);
        ASSERT_EQ(OpenGalileanSearch(&search, &site, nullptr, &at, 1.0, 1e-4, nullptr, kBodyJupiter, 0, 0, nullptr), 1);
        ASSERT_EQ(ComputeMoonGeometry(&search), 1);
        const ref::Place place = ref::TopocentricApparent(ref::Body{ref::Kind::kPlanet, 5}, site, jd);
        const ref::Place mine{search.body.apparentRightAscension, search.body.apparentDeclination, 0.0};
        EXPECT_LT(ref::Separation(place, mine), 1.0 * kArcsecToRad) << Day(jd);
    }
}

TEST_F(SatellitesReference, GalileanPhenomenaAreThoseOfTheBruteForceScan) {
    const LocationRecord site = MakeSite(-2.3, 51.5, 50.0);
    const double start = 2460597.5;  // 2024 October 15
    const double span = 30.0;
    EventFileHead head = MakeMoonHead(site, kEventSetGalilean, kAllGalileanBits, kAllFamilies);
    const TimeContext begin = StartAt(site, start);
    int added = -1;
    const std::vector<EventRecord> records = RunEventFinder(&head, &added, [&](EventFileHead* h, FILE* file) {
        return FindGalileanPhenomena(h, file, nullptr, &begin, span, 3, nullptr, nullptr);
    });
    ASSERT_EQ(static_cast<int>(records.size()), added);
    ASSERT_GT(added, 100);

    const std::vector<Phenomenon> reference = BruteForcePhenomena(site, start - 0.2, start + span + 2.0);
    auto same = [](const Phenomenon& p, const EventRecord& r) {
        const int32_t kind = r.subEvents[0].kind;
        const double middle = r.subEvents[0].time;
        return r.body2Id == static_cast<uint32_t>(p.moon) && kind == 3 * p.family + 1 &&
               std::fabs(middle - p.middle) <= 2.0 * kMinute;
    };
    for (const Phenomenon& p : reference) {
        if (p.graze || p.middle < start + 10.0 * kMinute || p.middle > start + span - 10.0 * kMinute) continue;
        SCOPED_TRACE("moon " + std::to_string(p.moon) + " family " + std::to_string(p.family) + " " + Day(p.middle));
        const auto n = std::count_if(records.begin(), records.end(), [&](const EventRecord& r) { return same(p, r); });
        EXPECT_EQ(n, 1);
    }
    for (const EventRecord& r : records) {
        const int32_t kind = r.subEvents[0].kind;
        const double middle = r.subEvents[0].time;
        const uint32_t moon = r.body2Id;
        SCOPED_TRACE("moon " + std::to_string(moon) + " kind " + std::to_string(kind) + " " + Day(middle));
        const auto match = std::find_if(reference.begin(), reference.end(),
                                        [&](const Phenomenon& p) { return same(p, r); });
        ASSERT_NE(match, reference.end());
        if (match->graze) continue;
        const int32_t count = r.subEventCount;
        // Without criteria every contact tried is kept: both for transits.
        if (match->family <= 1) {
            EXPECT_EQ(count, 3);
        }
        EXPECT_GE(count, 2);
        for (int32_t k = 1; k < count; ++k) {
            const int32_t contact = r.subEvents[k].kind;
            const double time = r.subEvents[k].time;
            const double expected = contact == kind + 1 ? match->ingress : match->egress;
            EXPECT_NEAR(time, expected, 3.0 * kMinute) << "contact " << contact;
        }
    }
}

}  // namespace
