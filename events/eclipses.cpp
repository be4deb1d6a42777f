#include "events/eclipses.h"

#include <cmath>
#include <cstring>

#include "astro/body.h"
#include "astro/coords.h"
#include "astro/places.h"
#include "events/criteria.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "objects/identity.h"

namespace {

// The main search: the plain separation of the centres, with the discs
// worked out for the overlap test.
constexpr uint32_t kMainSeparationMode = 255;
// Event codes of NextContactEvent.
constexpr int32_t kProgressMark = -10;
constexpr int32_t kFirstOverlapCode = 3;

// One contact search around the middle: its window and function.
struct ContactWindow {
    double length;  // days
    bool before;    // the window ends at the middle, else starts there
    uint32_t mode;  // ContactSeparationMode
};
constexpr ContactWindow kWindows[9] = {
    {0.0, false, 0},  // the middle: not searched
    {0.1, true, kContactOuter},
    {0.1, true, kContactInner},
    {0.1, false, kContactInner},
    {0.1, false, kContactOuter},
    {0.15, true, kContactPenumbral},
    {0.15, true, kContactPenumbraVisible},
    {0.15, false, kContactPenumbraVisible},
    {0.15, false, kContactPenumbral},
};
// A contact search steps through its window in fiftieths and reports a
// minimum only once the function rises again: a contact within a step of
// the middle is not seen, and the refinement around it may reach the
// contact on the other side. Where the contact must be there, shorter
// windows follow, each this much shorter, down to the shortest.
constexpr double kWindowShrink = 16.0;
constexpr double kShortestWindow = 2.0 / 86400.0;

// The site the contacts are searched from: the Earth's centre for a lunar
// eclipse, whose contacts are instants of the Moon's entry into the Earth's
// shadow, the same for every site; the site itself for the others.
const LocationRecord* ContactSite(const EclipseSearch& s) {
    return s.kind == kEclipseSearchLunar ? nullptr : s.location;
}

bool BothSolarSystem(const EclipseSearch& s) {
    return s.objectType[0] == kObjectSolarSystem && s.objectType[1] == kObjectSolarSystem;
}

// The places, magnitudes and instant of a search's last reported minimum.
ContactPoint FoundPoint(const ContactSearch& search, double julianDay, const double* magnitudes) {
    ContactPoint p;
    p.julianDay = julianDay;
    for (int k = 0; k < 2; ++k) {
        p.ra[k] = search.foundRa[k];
        p.dec[k] = search.foundDec[k];
        p.magnitude[k] = magnitudes[k];
    }
    return p;
}

// The contact radius of window c's function (radians) from the discs of the
// main search at the middle: the contact lies on both sides of the middle
// when the centres' separation there is below it.
double ContactRadius(const ContactSearch& main, int c) {
    const double* d = main.firstDiameter;
    const double* p = main.secondDiameter;
    switch (kWindows[c].mode) {
        case kContactOuter: return (d[0] + d[1]) / 2.0;
        case kContactInner: return std::fabs(d[0] - d[1]) / 2.0;
        case kContactPenumbral: return (p[0] + p[1]) / 2.0;
        default:  // kContactPenumbraVisible
            return 0.825 * (p[0] + p[1]) / 2.0;
    }
}

// The first minimum of window c's function in the window of the given
// length at the middle: 1 with the point's instant, places and magnitudes,
// 0 when there is none, -1 when the search cannot be opened.
int SearchWindow(EclipseSearch* s, int c, double middle, double length, const int* cancel, ContactPoint* point) {
    const ContactWindow& w = kWindows[c];
    const LocationRecord* site = ContactSite(*s);
    TimeContext time = *s->start;
    SetTimeContextJulianDay(site, &time, w.before ? middle - length : middle);
    ContactSearch sub;
    if (!OpenContactSearch(&sub, site, &time, length, kContactTolerance, 0.0, s->objectType[0], s->objectId[0],
                           s->objectType[1], s->objectId[1], kContactApparent, w.mode, 0.0, 0.0, cancel))
        return -1;
    double julianDay = 0.0, value = 0.0, magnitudes[2] = {0.0, 0.0};
    int32_t r;
    do {
        r = NextContactEvent(&sub, site, &julianDay, &value, magnitudes);
    } while (r == kProgressMark);
    if (r != 0) *point = FoundPoint(sub, julianDay, magnitudes);
    CloseContactSearch(&sub);
    return r != 0 ? 1 : 0;
}

// The contact of window c: 1 with the point filled, 0 when no window holds
// it, -1 when a search cannot be opened. A minimum on the wrong side of the
// middle is not the contact; where the contact must be there (the middle's
// separation below its radius) shorter windows are tried.
int FindContact(EclipseSearch* s, int c, double middle, double middleSeparation, const int* cancel,
                ContactPoint* point) {
    const ContactWindow& w = kWindows[c];
    const bool mustExist = middleSeparation < ContactRadius(s->main, c);
    for (double length = w.length; length >= kShortestWindow; length /= kWindowShrink) {
        const int found = SearchWindow(s, c, middle, length, cancel, point);
        if (found < 0) return -1;
        if (found && (w.before ? point->julianDay <= middle : point->julianDay >= middle)) {
            point->separation = AngularDistance(point->ra[0], point->dec[0], point->ra[1], point->dec[1]);
            if (s->kind != kEclipseSearchPair || BothSolarSystem(*s)) {
                point->kind = static_cast<uint8_t>(c + 3);
            } else {
                point->kind = c == 1 ? kContactEntry : kContactExit;
            }
            return 1;
        }
        if (!mustExist || (cancel && *cancel)) break;
    }
    return 0;
}

// The places of a lunar eclipse's contact point seen from the site: the
// contacts are found from the Earth's centre, but whether the Moon is up, and
// how high, is the site's.
void PlacesSeenFromSite(const EclipseSearch& s, ContactPoint* p) {
    TimeContext time{};
    SetTimeContextJulianDay(s.location, &time, p->julianDay);
    const EclipticPosition earth = ComputeEarthPosition(&time);
    for (int k = 0; k < 2; ++k) {
        BodyPosition body;
        std::memset(&body, 0, sizeof body);
        body.body = static_cast<int16_t>(s.objectId[k]);
        if (!ComputeGeocentricPlace(&time, earth, &body)) continue;
        ComputeApparentPlace(s.location, &time, &body);
        p->ra[k] = body.apparentRightAscension;
        p->dec[k] = body.apparentDeclination;
    }
}

// The sub-event of a contact point when it passes the criteria: 1 with sub
// filled, else 0.
int RateContact(const EventFileHead* head, const ObservingCriteria* criteria, int32_t horizonFlag,
                const HorizonPoint* profile, const EclipseSearch& search, const ContactPoint& p, int rated,
                bool occultation, SubEvent* sub) {
    const LocationRecord* site = &head->site;
    const double ra = p.ra[rated], dec = p.dec[rated];
    double sunAltitude = 0.0, sunSeparation = 0.0, moonAltitude = 0.0, moonFraction = 0.0, moonSeparation = 0.0;
    double altitude = 0.0, meridianFraction = 0.0, darkness = 0.0, altitudeFraction = 0.0;
    ComputeSkyState(site, p.julianDay, ra, dec, &sunAltitude, &sunSeparation, &moonAltitude, &moonFraction,
                    &moonSeparation, &altitude, &meridianFraction);
    const SkyRating rating = RateSkyConditions(site, sunAltitude, sunSeparation, moonAltitude, moonFraction,
                                               moonSeparation, altitude, &darkness, &altitudeFraction);
    double hourAngle = 0.0;
    if (horizonFlag) {
        TimeContext time{};
        SetTimeContextJulianDay(site, &time, p.julianDay);
        hourAngle = ComputeHourAngle(&time, ra, kApparentPlace);
    }
    if (!PassesObservingCriteria(site, criteria, profile, dec, hourAngle, meridianFraction, darkness, altitudeFraction))
        return 0;

    // Worth observing when both bodies score: in an eclipse body 1 against
    // the limits of its magnitude, in an occultation both with no limits.
    const double d = (rating >> 8) / 255.0, a = (rating & 0xff) / 255.0;
    double minAltitude = 0.0, minDarkness = 0.0;
    if (!occultation) ComputeVisibilityLimits(p.magnitude[0], &minAltitude, &minDarkness);
    bool marked = BlendVisibilityScore(d, a, minAltitude, minDarkness,
                                       ComputeVisibilityClass(search.objectType[0], p.magnitude[0])) > 0.0;
    if (marked)
        marked = BlendVisibilityScore(d, a, 0.0, 0.0, ComputeVisibilityClass(search.objectType[1], p.magnitude[1])) >
                 0.0;

    sub->kind = p.kind;
    sub->time = p.julianDay;
    sub->value1 = p.separation;
    sub->value2 = darkness;
    sub->value3 = altitude;
    sub->rating = rating;
    sub->marked = marked ? 1 : 0;
    return 1;
}

// The loop of both finders over the events of an open search.
int32_t WriteEvents(EventFileHead* head, FILE* file, int32_t horizonFlag, const HorizonPoint* profile,
                    int32_t criteriaIndex, EclipseSearch* search, const int* cancel, void (*progress)(int),
                    bool occultations) {
    const ObservingCriteria criteria = head->criteria[criteriaIndex];
    int32_t count = 0;
    ContactPoint points[kMaxContactPoints];
    int32_t code = 0;
    for (;;) {
        const int n = NextEclipse(search, &code, points, cancel, progress);
        if (n <= 0) break;
        EventRecord record;
        std::memset(&record, 0, sizeof record);
        for (SubEvent& sub : record.subEvents) sub.kind = -1;
        record.body1Type = search->objectType[0];
        record.body1Id = search->objectId[0];
        record.body2Type = search->objectType[1];
        record.body2Id = search->objectId[1];
        record.sortColumn = 0;
        int rated = 0;
        if (occultations) {
            record.type = code == 3 || code == 13 ? kEventOccultation : kEventTransit;
            rated = code > 10 ? 1 : 0;
        } else {
            record.type = search->kind == kEclipseSearchSolar ? kEventSolarEclipse : kEventLunarEclipse;
            rated = 0;
        }
        record.firstNamed = occultations ? static_cast<uint32_t>(rated) : 1u;
        int32_t kept = 0;
        for (int i = 0; i < n; ++i) {
            SubEvent sub;
            if (!RateContact(head, &criteria, horizonFlag, profile, *search, points[i], rated, occultations, &sub))
                continue;
            if (kept == 0) record.time = sub.time;
            record.subEvents[kept++] = sub;
        }
        record.subEventCount = kept;
        if (kept > 0 && InsertEventRecord(file, head, &record) == 1) ++count;
    }
    return count;
}

// The checks both finders share: 1 when the arguments can be searched.
bool CanSearch(const EventFileHead* head, const FILE* file, const TimeContext* start, int32_t criteriaIndex) {
    return head && file && start && criteriaIndex >= 0 && criteriaIndex < 4;
}

}  // namespace

int OpenEclipseSearch(const LocationRecord* site, const TimeContext* start, EclipseSearch* search, double spanDays,
                      uint8_t kind, const uint32_t* types, const uint32_t* ids, const int* cancel) {
    if (!search || !site || !start) return 0;
    search->location = site;
    search->start = start;
    search->span = spanDays;
    search->kind = kind;
    switch (kind) {
        case kEclipseSearchSolar:
            search->objectType[0] = search->objectType[1] = kObjectSolarSystem;
            search->objectId[0] = kBodySun;
            search->objectId[1] = kBodyMoon;
            break;
        case kEclipseSearchLunar:
            search->objectType[0] = search->objectType[1] = kObjectSolarSystem;
            search->objectId[0] = kBodyMoon;
            search->objectId[1] = kBodyEarthShadow;
            break;
        case kEclipseSearchPair:
            if (!types || !ids) return 0;
            for (int k = 0; k < 2; ++k) {
                search->objectType[k] = types[k];
                search->objectId[k] = ids[k];
            }
            break;
        default: return 0;
    }
    return OpenContactSearch(&search->main, ContactSite(*search), start, spanDays, kContactTolerance, 0.0,
                             search->objectType[0], search->objectId[0], search->objectType[1], search->objectId[1],
                             kContactApparent, kMainSeparationMode, 0.0, 0.0, cancel);
}

int NextEclipse(EclipseSearch* search, int32_t* code, ContactPoint* points, const int* cancel, void (*progress)(int)) {
    if (!search || !points) return 0;
    double julianDay = 0.0, value = 0.0, magnitudes[2] = {0.0, 0.0};
    int32_t r;
    for (;;) {
        r = NextContactEvent(&search->main, ContactSite(*search), &julianDay, &value, magnitudes);
        if (code) *code = r;
        if (r == 0) {
            CloseContactSearch(&search->main);
            return 0;
        }
        if (r == kProgressMark) {
            if (progress) progress(0);
        } else if (r >= kFirstOverlapCode) {
            break;
        }
    }

    ContactPoint& middle = points[0];
    middle = FoundPoint(search->main, julianDay, magnitudes);
    middle.separation = value;
    if (search->kind != kEclipseSearchPair) {
        middle.kind = kContactGreatestEclipse;
    } else {
        middle.kind = r == 3 || r == 13 ? kContactMidOccultation : kContactMidTransit;
    }
    int count = 1;
    const int last = search->kind == kEclipseSearchLunar ? 8 : 4;
    for (int c = 1; c <= last; ++c) {
        if ((c == 2 || c == 3) && !BothSolarSystem(*search)) continue;
        const int found = FindContact(search, c, middle.julianDay, middle.separation, cancel, &points[count]);
        if (found < 0) {
            CloseContactSearch(&search->main);
            return -1;
        }
        count += found;
    }
    if (search->kind == kEclipseSearchLunar) {
        for (int i = 0; i < count; ++i) PlacesSeenFromSite(*search, &points[i]);
    }
    return count;
}

int32_t FindEclipses(EventFileHead* head, FILE* file, int32_t horizonFlag, const HorizonPoint* profile,
                     const TimeContext* start, double spanDays, int32_t criteriaIndex, const int* cancel) {
    if (!CanSearch(head, file, start, criteriaIndex)) return 0;
    const TimeContext copy = *start;
    const uint8_t kind = head->pairEvent == kPairSolarEclipses ? kEclipseSearchSolar : kEclipseSearchLunar;
    EclipseSearch search;
    if (!OpenEclipseSearch(&head->site, &copy, &search, spanDays, kind, nullptr, nullptr, cancel)) return 0;
    const int32_t count = WriteEvents(head, file, horizonFlag, profile, criteriaIndex, &search, cancel, nullptr, false);
    CloseContactSearch(&search.main);
    return count;
}

int32_t FindOccultations(EventFileHead* head, FILE* file, int32_t horizonFlag, const HorizonPoint* profile,
                         const TimeContext* start, double spanDays, int32_t criteriaIndex, const int* cancel,
                         void (*progress)(int)) {
    if (!CanSearch(head, file, start, criteriaIndex)) return 0;
    const TimeContext copy = *start;
    const uint32_t types[2] = {head->body1Type, head->body2Type};
    const uint32_t ids[2] = {head->body1Id, head->body2Id};
    EclipseSearch search;
    if (!OpenEclipseSearch(&head->site, &copy, &search, spanDays, kEclipseSearchPair, types, ids, cancel)) return 0;
    const int32_t count = WriteEvents(head, file, horizonFlag, profile, criteriaIndex, &search, cancel, progress, true);
    CloseContactSearch(&search.main);
    return count;
}
