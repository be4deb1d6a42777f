#include "events/galilean.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/planetsats.h"

namespace {

constexpr double kInverseTwoPi = 0.15915494309189535;  // 1 / 2pi
constexpr int kMaxCorrections = 50;
// After a conjunction the search skips this part of a period.
constexpr double kSkipPeriods = 0.9;
// The finder's tolerance, days (ten seconds).
constexpr double kGalileanTolerance = 0.0001157407;
constexpr int kGalileanMoons = 4;
constexpr int kFamilies = 4;

// Transits (of the moon or its shadow) drive the angle to pi, occultations
// and eclipses to 0; the shadow's families use what the Sun sees.
bool InFront(uint32_t family) { return family == kFamilyTransit || family == kFamilyShadowTransit; }
bool SeenFromSun(uint32_t family) { return family == kFamilyShadowTransit || family == kFamilyEclipse; }

double FamilyAngle(const MoonSearch* search) {
    return MoonSatelliteValue(search, SeenFromSun(search->family) ? kSatSunAngle : kSatEarthAngle);
}

// The shadow's y: minus the Sun-seen separation times the cosine of the
// Sun-seen position angle.
double ShadowOffset(const MoonSearch* search) {
    return -MoonSatelliteValue(search, kSatSunSeparation) * std::cos(MoonSatelliteValue(search, kSatSunPositionAngle));
}

// The offset of the disc test: the moon's y, or its shadow's.
double FamilyOffset(const MoonSearch* search) {
    return SeenFromSun(search->family) ? ShadowOffset(search) : MoonSatelliteValue(search, kSatComponentY);
}

// The driving correction of an angle still to go (radians), days: the angle
// decreases by 2pi in one period.
double Correction(double angle, double period) { return kInverseTwoPi * angle * period; }

SubEvent MakeSubEvent(int32_t kind, double time, const MoonSky& sky, uint8_t marked) {
    SubEvent e{};
    e.kind = kind;
    e.time = time;
    e.value1 = 0.0;
    e.value2 = sky.darkness;
    e.value3 = sky.altitude;
    e.rating = sky.rating;
    e.marked = marked;
    return e;
}

// Steps 5 to 7 of a phenomenon whose conjunction passed the disc test at the
// current time: the middle, the contacts tried and kept, the keep-or-drop
// rule. Writes the record's sub-events and time; the number kept (0 dropped).
int32_t JudgePhenomenon(MoonSearch* search, EventRecord* record, double offset) {
    const uint32_t family = search->family;
    const int32_t base = static_cast<int32_t>(3 * family);
    const double t0 = search->current.date.julianDay;
    const MoonSky middleSky = RateMoonSky(search, t0);

    SubEvent kept[3];
    int32_t count = 0;
    double magnitude = 0.0;
    double halfTime = 0.0;
    bool middlePasses = false;
    bool tryIngress = true, tryEgress = true;
    if (InFront(family)) {
        magnitude = family == kFamilyTransit ? MoonSatelliteValue(search, kSatMagnitude) : search->body.magnitude;
        kept[count++] = MakeSubEvent(base + 1, t0, middleSky, MoonSkyVerdict(middleSky, magnitude));
        middlePasses = MoonSkyPassesCriteria(search, middleSky);
        ComputeMoonGeometry(search);
        halfTime = DiscCrossingHalfTime(search,
                                        family == kFamilyTransit ? MoonSatelliteValue(search, kSatComponentY) : offset);
    } else {
        magnitude = MoonSatelliteValue(search, kSatMagnitude);
        halfTime = DiscCrossingHalfTime(search, offset);
        kept[count++] = MakeSubEvent(base + 1, t0, middleSky, 0);
        const bool clear = ShadowClearOfDisc(search, offset);
        bool side = false;
        if (family == kFamilyOccultation) {
            const double sunAngle = MoonSatelliteValue(search, kSatSunAngle);
            side = sunAngle > 0.0 && sunAngle < kPi;
            tryIngress = clear || side;
            tryEgress = clear || !side;
        } else {
            const double angle = MoonSatelliteValue(search, kSatEarthAngle);
            side = angle < 0.0 || angle > kPi;
            tryIngress = clear || !side;
            tryEgress = clear || side;
        }
    }

    // Each contact is rated where Jupiter stands at the middle; the hour
    // angle, when the criteria need one, is that of the middle too.
    bool contact = false;
    auto tryContact = [&](int32_t kind, double time) {
        const MoonSky sky = RateMoonSky(search, time);
        if (!MoonSkyPassesCriteria(search, sky)) return;
        kept[count++] = MakeSubEvent(kind, time, sky, MoonSkyVerdict(sky, magnitude));
        if (!contact) record->time = time;
        contact = true;
    };
    if (tryIngress) tryContact(base + 2, t0 - halfTime);
    if (tryEgress) tryContact(base + 3, t0 + halfTime);

    if (!contact) {
        if (!InFront(family) || !middlePasses) count = 0;
        record->time = t0;
    }
    for (int32_t k = 0; k < kMaxSubEvents; ++k) {
        if (k < count) {
            record->subEvents[k] = kept[k];
        } else {
            record->subEvents[k] = SubEvent{};
            record->subEvents[k].kind = -1;
        }
    }
    record->subEventCount = count;
    return count;
}

}  // namespace

int OpenGalileanSearch(MoonSearch* search, const LocationRecord* site, const HorizonPoint* profile,
                       const TimeContext* start, double spanDays, double toleranceDays,
                       const ObservingCriteria* criteria, uint32_t planet, uint32_t satellite, uint32_t family,
                       int* cancel) {
    if (!InitMoonSearch(search, site, profile, start, spanDays, toleranceDays, criteria, planet, satellite, cancel))
        return 0;
    search->family = family;
    return 1;
}

int NextGalileanPhenomenon(MoonSearch* search, EventRecord* record) {
    if (!search || !record) return 0;
    double period = 0.0;
    // The disc and shadow geometry is Jupiter's, of its four great moons.
    if (search->planet != kBodyJupiter || search->satellite >= kGalileanMoons || search->family >= kFamilies ||
        !GetUsableSatellitePeriod(search->planet, search->satellite, &period))
        return 0;
    const bool front = InFront(search->family);
    while (search->current.centuriesTt < search->end) {
        if (search->cancel && *search->cancel) return -1;
        if (!ComputeMoonGeometry(search)) {
            search->end = search->current.centuriesTt;
            return 0;
        }
        record->subEventCount = 0;

        // Drive the angle to its conjunction.
        double angle = FamilyAngle(search);
        if (front) {
            angle -= kPi;
            if (angle < 0.0) angle += kTwoPi;
        }
        double delta = Correction(angle, period);
        for (int corrections = 0; std::fabs(delta) > search->tolerance && corrections < kMaxCorrections;
             ++corrections) {
            AdvanceMoonSearch(search, delta);
            ComputeMoonGeometry(search);
            angle = FamilyAngle(search);
            if (front)
                angle -= kPi;
            else if (angle > kPi)
                angle -= kTwoPi;
            delta = Correction(angle, period);
        }

        // The disc test: transits with the geometry of the last correction,
        // occultations and eclipses with that of the time they reach.
        double offset = 0.0;
        if (front) {
            offset = FamilyOffset(search);
            AdvanceMoonSearch(search, delta);
        } else {
            AdvanceMoonSearch(search, delta);
            ComputeMoonGeometry(search);
            offset = FamilyOffset(search);
        }
        int32_t count = 0;
        if (std::fabs(kJupiterDiscFlattening * offset) < search->body.equatorialDiameter * 0.5)
            count = JudgePhenomenon(search, record, offset);

        AdvanceMoonSearch(search, kSkipPeriods * period);
        if (count != 0) return count;
    }
    return 0;
}

int FindGalileanPhenomena(EventFileHead* head, FILE* file, const HorizonPoint* profile, const TimeContext* start,
                          double spanDays, int criteriaIndex, int* cancel, void (*progress)(int)) {
    if (!head || !file || !start || criteriaIndex < 0 || criteriaIndex > 3) return 0;
    if (!std::isfinite(spanDays) || !(spanDays > 0.0)) return 0;
    const TimeContext begin = *start;
    const LocationRecord site = head->site;
    const ObservingCriteria criteria = head->criteria[criteriaIndex];
    const uint32_t moons = head->satellites >> kEventSatGalileanFirstBit;
    const uint32_t families = head->galileanFamilies;

    int count = 0;
    for (int i = 0; i < kGalileanMoons; ++i) count += (moons >> i) & 1u;
    MoonProgress ticks(progress, count);

    EventRecord record;
    ClearMoonRecord(&record, kEventGalilean, kBodyJupiter);
    int added = 0;
    for (uint32_t i = 0; i < kGalileanMoons; ++i) {
        if (!((moons >> i) & 1u)) continue;
        ticks.Tick();
        for (uint32_t family = 0; family < kFamilies; ++family) {
            if (!((families >> family) & 1u)) continue;
            MoonSearch search;
            if (!OpenGalileanSearch(&search, &site, profile, &begin, spanDays, kGalileanTolerance, &criteria,
                                    kBodyJupiter, i, family, cancel))
                return 0;
            while (NextGalileanPhenomenon(&search, &record) > 0) {
                record.body2Id = i;
                if (InsertEventRecord(file, head, &record) == 1) ++added;
            }
        }
    }
    return added;
}
