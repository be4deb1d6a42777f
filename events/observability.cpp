/*
 * Rates how well an object can be observed from a site and finds the time when it is best placed.
 * ComputeSkyState gathers the Sun, Moon and object for an instant, and RateSkyConditions turns
 * them into a darkness and an altitude fraction, packed as two bytes. ComputeNightDarknessProfile
 * samples the darkness from noon to noon, so that ScoreAt can look it up instead of computing the
 * Sun and Moon at each step. FindBestObservingTime moves the context's time through the period and
 * hands each maximum to RefineBestObservingTime; both score through one ObservingScore, whose
 * class and limits must be set before the blend.
 */
#include "events/observability.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "finder/riseset.h"
#include "finder/sunmoon.h"
#include "objects/identity.h"

namespace {

// The bounds of the sky rating (radians, and the factor 1 / 19 degrees).
constexpr double kSunDark = -0.3141592653589793;  // -18 degrees
constexpr double kSunDay = 0.008726646259971648;  // 0.5 degrees
// The Sun's ramp counts from -18 degrees in units of 19 degrees: at -9 degrees it gives 9 / 19 =
// 0.474 and at its upper bound of 0.5 degrees 18.5 / 19 = 0.974; above that the day value 1
// applies.
constexpr double kSunRampPerRadian = 3.0155673427938066;
constexpr double kMoonFull = 0.7853981633974483;      // 45 degrees
constexpr double kMoonDown = -0.06981317007977318;    // -4 degrees
constexpr double kMoonLow = 0.017453292519943295;     // 1 degree
constexpr double kMoonLowSpan = 0.08726646259971647;  // 5 degrees
constexpr double kMoonHighSpan = 0.767944870877505;   // 44 degrees
constexpr double kMoonBelowFactor = 0.875;
constexpr double kMoonlightWeight = 0.6;
constexpr double kRefractionLimit = 0.17453292519943295;  // 10 degrees
// Above this darkness the night profile takes the sky as dark until the
// morning twilight or the moonrise.
constexpr double kDarkSky = 0.988;

// The weights of darkness and altitude by visibility class.
constexpr int kVisibilityClassCount = 9;
// Each row holds the weight of darkness, then of altitude. The pairs add up to 1, so two inputs
// within 0 ... 1 give a score within 0 ... 1. Higher classes lean on altitude, and class 8 ignores
// darkness apart from its least value.
constexpr double kBlendWeights[kVisibilityClassCount][2] = {
    {1.0, 0.0}, {0.95, 0.05}, {0.9, 0.1}, {0.75, 0.25}, {0.5, 0.5}, {0.25, 0.75}, {0.15, 0.85}, {0.1, 0.9}, {0.0, 1.0},
};

// The refinement of a peak.
constexpr double kRefineBack = 1.75;
constexpr double kRefineShrink = 0.3333333333333333;
constexpr int kRefinePoints = 11;
// One minute: the passes end when the best time moves by no more than this.
constexpr double kRefineTolerance = 0.0006944442;  // day
constexpr int kRefinePasses = 50;
// Lies below every score that BlendVisibilityScore gives for finite input, so the first point of a
// pass is taken even when it scores 0.
constexpr double kRefineFloor = -9999.0;

// A slot or point index from a truncated or rounded value: values that are
// not finite give 0 and the rest is kept well inside the int range, so that
// no conversion overflows.
int32_t ToIndex(double x) {
    if (!std::isfinite(x)) return 0;
    return static_cast<int32_t>(std::clamp(x, -1.0e9, 1.0e9));
}

// An altitude past the zenith, which added refraction can produce, is folded back, so the fraction
// falls again beyond 90 degrees. With a dip of 0, 45 degrees gives 0.5.
double AltitudeFraction(double altitude, double dip) {
    const double span = kHalfPi + dip;
    return altitude > kHalfPi ? (kPi - altitude) / span : altitude / span;
}

// The Sun's or the Moon's apparent topocentric place at an instant.
void ComputeBodySky(const LocationRecord* site, const TimeContext* time, EclipticPosition earth, BodyPosition* body,
                    int number) {
    // The callers pass uninitialised records, so the record is cleared and given its body number
    // before the place computations use it. The apparent place builds on the geocentric one and
    // has to come second.
    std::memset(body, 0, sizeof *body);
    body->body = static_cast<int16_t>(number);
    ComputeGeocentricPlace(time, earth, body);
    ComputeApparentPlace(site, time, body);
}

// Lets callers pass null for each output they do not need.
void Store(double* out, double value) {
    if (out) *out = value;
}

// The score of the context's current time (steps b and c of the search).
double ScoreAt(EphemerisContext* c, ObservingScore* s, BodyPosition* body, double* values) {
    ComputeEphemerisPosition(c, body, values, nullptr, nullptr, &s->skyRa, &s->skyDec);
    const LocationRecord* site = c->location;
    double darkness = 0.0, fraction = 0.0;
    // Without a night profile the Sun and Moon are computed in full for this instant; no horizon
    // profile is consulted on this path.
    if (!s->nightProfile) {
        RateSkyAtInstant(site, c->time.date.julianDay, s->skyRa, s->skyDec, &darkness, nullptr, &fraction, nullptr);
    } else {
        const int32_t n = s->points;
        const double hour = WrapMorningHour(c->time.date.localHours);
        // The profile's n points span 24 hours from noon, so they lie 24 / (n - 1) hours apart:
        // with 97 points, hour 18 reads point 6 x 96 / 24 = 24. The clamp keeps rounding and odd
        // hours inside the array.
        const int32_t k = std::clamp(ToIndex(std::round((hour - 12.0) * (n - 1) / 24.0)), 0, n - 1);
        darkness = s->nightProfile[k] / 255.0;
        const double hourAngle = ComputeHourAngle(&c->time, s->skyRa, kApparentPlace);
        double altitude = ComputeAltitude(site, hourAngle, s->skyDec);
        if (std::fabs(altitude) < kRefractionLimit) altitude += ComputeRefractionFromTrueAltitude(altitude);
        // An object that is below the horizon or hidden by the site's profile gets altitude 0. Its
        // fraction is then 0, which BlendVisibilityScore rejects because the fraction must exceed
        // a limit that is at least 0.
        if (altitude < 0.0) altitude = 0.0;
        if (s->horizon && altitude != 0.0 && !IsAboveHorizonProfile(site, hourAngle, s->skyDec, altitude, s->horizon))
            altitude = 0.0;
        fraction = AltitudeFraction(altitude, site->horizonDip);
    }
    // The magnitude of a moving object changes along the period, so its class and limits are
    // renewed before each blend. For other types FindBestObservingTime has set them once.
    if (s->perStepClass) {
        const double magnitude = values[kEphemerisMagnitude];
        s->visibilityClass = ComputeVisibilityClass(c->objectType, magnitude);
        ComputeVisibilityLimits(magnitude, &s->minAltitudeFraction, &s->minDarkness);
    }
    return BlendVisibilityScore(darkness, fraction, s->minAltitudeFraction, s->minDarkness, s->visibilityClass);
}

bool IsMovingType(uint32_t type) {
    return type == kObjectSolarSystem || type == kObjectComet || type == kObjectMinorPlanet ||
           type == kObjectUserComet || type == kObjectUserMinorPlanet;
}

}  // namespace

// Returns the darkness in the high byte and the altitude in the low byte: full darkness with an
// altitude fraction of 0.5 gives 255 x 256 + 128 = 65408. A null site counts as a dip of 0.
SkyRating RateSkyConditions(const LocationRecord* site, double sunAltitude, double sunSeparation, double moonAltitude,
                            double moonFraction, double moonSeparation, double objectAltitude, double* darkness,
                            double* altitudeFraction) {
    const double dip = site ? site->horizonDip : 0.0;

    // The altitude: its fraction of the way from the dip to the zenith.
    double fraction = -1.0;
    // An object not above the dip keeps fraction -1 and byte 0. The value -1 also tells the Moon's
    // part below that no object is up.
    int score = 0;
    if (objectAltitude > dip) {
        fraction = AltitudeFraction(objectAltitude, dip);
        // The fraction 1.0 would give 256 and spill into the darkness byte, hence the limit of
        // 255.
        score = ToIndex(std::clamp(std::trunc(fraction * 256.0), 0.0, 255.0));
    }

    // The Sun: dark below -18 degrees, day above 0.5 degrees, a ramp between
    // that weighs less far from the object.
    double sun = 0.0, sunFactor = 1.0;
    if (sunAltitude < kSunDark) {
        sun = 0.0;
    } else if (sunAltitude > kSunDay) {
        sun = 1.0;
    } else {
        sun = (sunAltitude - kSunDark) * kSunRampPerRadian;
        // The separation is at most half a turn, so the factor stays within 0.5 ... 1. In full
        // daylight it remains 1, as the whole sky is bright.
        sunFactor = 1.0 - sunSeparation / kTwoPi;
    }

    // The Moon: nothing below -4 degrees, three quarters at 1 degree, all
    // from 45 degrees.
    double moon = 0.0;
    if (moonAltitude > kMoonFull) {
        moon = 1.0;
    } else if (moonAltitude < kMoonDown) {
        moon = 0.0;
    } else if (moonAltitude < kMoonLow) {
        moon = 0.75 * (moonAltitude - kMoonDown) / kMoonLowSpan;
    } else {
        moon = 0.75 + 0.25 * (moonAltitude - kMoonLow) / kMoonHighSpan;
    }
    double moonFactor = 1.0;
    // With no object above the dip the separation has no use, and a fixed factor stands in for it.
    if (moon > 0.0) moonFactor = fraction <= 0.0 ? kMoonBelowFactor : 1.0 - moonSeparation / kTwoPi;

    // A full Moon above 45 degrees and 90 degrees from the object, with the Sun far down, gives 1
    // x 0.75 x 1 x 0.6 = 0.45, so the darkness is 0.55 and its byte 140. The upper limit of 1
    // keeps twilight and moonlight together from making the darkness negative.
    const double brightness = std::min(sun * sunFactor + moon * moonFactor * moonFraction * kMoonlightWeight, 1.0);
    const double dark = 1.0 - brightness;
    Store(darkness, dark);
    Store(altitudeFraction, fraction);
    // A damaged place gives no darkness rather than an undefined byte.
    const int byte = std::isfinite(dark) ? ToIndex(std::clamp(std::round(255.0 * dark), 0.0, 255.0)) : 0;
    return static_cast<SkyRating>(byte * 256 + score);
}

void ComputeSkyState(const LocationRecord* site, double julianDay, double rightAscension, double declination,
                     double* sunAltitude, double* sunSeparation, double* moonAltitude, double* moonFraction,
                     double* moonSeparation, double* objectAltitude, double* meridianFraction) {
    if (!site) return;
    TimeContext time{};
    SetTimeContextJulianDay(site, &time, julianDay);
    const EclipticPosition earth = ComputeEarthPosition(&time);
    BodyPosition sun, moon;
    ComputeBodySky(site, &time, earth, &sun, kBodySun);
    ComputeBodySky(site, &time, earth, &moon, kBodyMoon);
    ComputePhysicalEphemeris(&time, &moon, earth);

    const double sunAlt = ComputeObjectAltitude(site, &time, sun.apparentRightAscension, sun.apparentDeclination);
    const double moonAlt = ComputeObjectAltitude(site, &time, moon.apparentRightAscension, moon.apparentDeclination);
    Store(sunAltitude, sunAlt);
    Store(moonAltitude, moonAlt);
    Store(moonFraction, moon.illuminatedFraction);
    // A declination of pi or more cannot be a real place and means that the caller wants the sky
    // alone. The object's altitude is then not written and keeps the caller's value.
    if (declination >= kPi) {
        // No object: the separations from the zenith.
        Store(sunSeparation, kHalfPi - sunAlt);
        Store(moonSeparation, kHalfPi - moonAlt);
    } else {
        Store(sunSeparation,
              AngularDistance(rightAscension, declination, sun.apparentRightAscension, sun.apparentDeclination));
        Store(moonSeparation,
              AngularDistance(rightAscension, declination, moon.apparentRightAscension, moon.apparentDeclination));
        Store(objectAltitude, ComputeObjectAltitude(site, &time, rightAscension, declination));
    }
    if (meridianFraction) {
        const double latitude = site->latitude;
        // The altitude at upper transit, folded back when the object crosses on the far side of
        // the zenith. At latitude 50 a declination of 20 degrees gives 60 degrees and the fraction
        // 0.667; an object that stays below the horizon gives a negative one.
        double a = kHalfPi - latitude + declination;
        if (a > kHalfPi) a = kPi - a;
        *meridianFraction = a * 2.0 / kPi;
    }
}

SkyRating RateSkyAtInstant(const LocationRecord* site, double julianDay, double rightAscension, double declination,
                           double* darkness, double* altitude, double* altitudeFraction, double* meridianFraction) {
    if (!site) return 0;
    double sunAltitude = 0.0, sunSeparation = 0.0, moonAltitude = 0.0, moonFraction = 0.0, moonSeparation = 0.0;
    // Stays in place when ComputeSkyState is asked for the sky without an object, so that
    // RateSkyConditions treats the object as down.
    double objectAltitude = -kHalfPi;
    ComputeSkyState(site, julianDay, rightAscension, declination, &sunAltitude, &sunSeparation, &moonAltitude,
                    &moonFraction, &moonSeparation, &objectAltitude, meridianFraction);
    Store(altitude, objectAltitude);
    return RateSkyConditions(site, sunAltitude, sunSeparation, moonAltitude, moonFraction, moonSeparation,
                             objectAltitude, darkness, altitudeFraction);
}

double ComputeObjectAltitude(const LocationRecord* site, const TimeContext* time, double rightAscension,
                             double declination) {
    const double hourAngle = ComputeHourAngle(time, rightAscension, kApparentPlace);
    double altitude = ComputeAltitude(site, hourAngle, declination);
    if (altitude < kRefractionLimit) altitude += ComputeRefractionFromTrueAltitude(altitude);
    return altitude;
}

double WrapNightHour(double hour) { return WrapEveningHour(hour); }

// Narrows the night between the twilights to its moonless part: moonset can only move the start
// later and moonrise can only move the end earlier. The wrap puts the hours of both days on one
// scale, without which these comparisons would fail across midnight.
int ComputeDarkWindow(const double* sunMoonTimes, double* start, double* end) {
    if (!sunMoonTimes || !start || !end) return 0;
    double from = WrapNightHour(sunMoonTimes[kEveningTwilight]);
    double to = WrapNightHour(sunMoonTimes[kMorningTwilight]);
    const double moonset = WrapNightHour(sunMoonTimes[kMoonset]);
    const double moonrise = WrapNightHour(sunMoonTimes[kMoonrise]);
    if (moonset > from) from = moonset;
    if (moonrise < to) to = moonrise;
    *start = from;
    *end = to;
    return from != to ? 1 : 0;
}

// Divides the 24 hours from noon into n slots of equal width and truncates, unlike HourToSlot,
// which rounds to one of n points. With 48 slots, wrapped hours 18 and 23.25 give slots 12 and 22.
// Both hours 0 select the whole range, and n below 1 gives the empty range 0 ... -1.
void MapIntervalToSlots(int32_t n, double startHour, double endHour, int32_t* first, int32_t* last) {
    int32_t a = 0, b = -1;
    if (n >= 1) {
        if (startHour == 0.0 && endHour == 0.0) {
            b = n - 1;
        } else {
            const double width = 24.0 / n;
            a = std::max(ToIndex(std::trunc((WrapMorningHour(startHour) - 12.0) / width)), 0);
            b = std::min(ToIndex(std::trunc((WrapMorningHour(endHour) - 12.0) / width)), n - 1);
        }
    }
    if (first) *first = a;
    if (last) *last = b;
}

// Expects an hour already wrapped to the scale that starts at noon, and does not limit the result
// to the array; callers must do that.
int32_t HourToSlot(double hour, int32_t n) {
    if (n < 2) return 0;
    return ToIndex(std::round((hour - 12.0) / (24.0 / (n - 1))));
}

int ComputeNightDarknessProfile(const LocationRecord* site, const DateRecord* date, uint8_t* profile, int32_t n) {
    // Fewer than two points have no spacing.
    if (!profile || !site || !date || n < 2) return 0;
    // In days: the first point is noon and the last one the next noon.
    const double spacing = 1.0 / (n - 1);
    // The local noon before the date, and the Sun and Moon times of the
    // night that it opens.
    TimeContext noon{};
    if (!SetDateRecord(&noon.date, site, date->month, date->day, date->year, -12.0, kTimeLocal)) return 0;
    SetTimeContextJulianDay(site, &noon, noon.date.julianDay);
    // The times are computed on copies, so the site and the noon that the profile counts from stay
    // as they are.
    LocationRecord location = *site;
    TimeContext night = noon;
    SunMoonTimes times;
    ComputeSunMoonTimes(&location, &night, times);
    std::memset(profile, 0, static_cast<std::size_t>(n));

    const double start = noon.date.julianDay;
    // Shared state: each call of rate overwrites it, and the tests in the loop and in computeUntil
    // read the value of the point computed last.
    double darkness = 0.0;
    // The darkness byte of point k (the sky without an object).
    auto rate = [&](int32_t k) {
        const SkyRating rating = RateSkyAtInstant(site, start + k * spacing, 0.0, kPi, &darkness, nullptr, nullptr,
                                                  nullptr);
        return static_cast<uint8_t>(rating >> 8);
    };
    // The point of a clock hour, at most the last and never before point i.
    auto pointOf = [&](double hour, int32_t i) {
        const int32_t k = std::min(HourToSlot(WrapMorningHour(hour), n), n - 1);
        // An event before point i is already over and cannot end the current stretch, so the
        // stretch runs to the last point. The result thus lies within i ... n - 1, which keeps the
        // fills below inside the profile.
        return k < i ? n - 1 : k;
    };
    auto isTime = [](double hour) { return hour != -1.0 && hour != 0.0; };
    // Points from k on, each computed, until one passes the test; returns the
    // last point written.
    auto computeUntil = [&](int32_t k, auto differs) {
        int32_t last = k - 1;
        for (; k < n; ++k) {
            profile[k] = rate(k);
            last = k;
            // The point that passes the test is itself stored, so the main loop resumes after it.
            if (differs()) break;
        }
        return last;
    };

    bool daylightSkipped = false;
    for (int32_t i = 0; i < n;) {
        const uint8_t byte = rate(i);
        int32_t last = i;
        // Daylight up to sunset is filled with one computed byte, and points are then computed
        // until the sky starts to darken. This shortcut is taken once; later points of zero
        // darkness are computed singly.
        if (darkness == 0.0 && isTime(times[kSunrise]) && isTime(times[kSunset]) && !daylightSkipped) {
            daylightSkipped = true;
            const int32_t s = pointOf(times[kSunset], i);
            std::fill(profile + i, profile + s + 1, byte);
            last = computeUntil(s + 1, [&] { return darkness != 0.0; });
            last = std::max(last, s);
        } else if (darkness > kDarkSky && ((times[kMorningTwilight] != 0.0 && times[kEveningTwilight] != 0.0) ||
                                           (times[kMoonrise] != -1.0 && times[kMoonset] != -1.0))) {
            // The dark stretch ends at whichever comes first, morning twilight or moonrise. From
            // there on points are computed until the darkness drops to the limit or below.
            const int32_t s = std::min(pointOf(times[kMorningTwilight], i), pointOf(times[kMoonrise], i));
            std::fill(profile + i, profile + s + 1, byte);
            last = computeUntil(s + 1, [&] { return !(darkness > kDarkSky); });
            last = std::max(last, s);
        } else {
            profile[i] = byte;
        }
        // Each branch leaves last at i or beyond, so the loop advances and ends.
        i = last + 1;
    }
    return 1;
}

// The class is the row of kBlendWeights. Brighter objects get higher classes because they bear a
// bright sky better and gain more from altitude. A magnitude that is not a number fails each
// comparison and gets the faintest class of its group.
VisibilityClass ComputeVisibilityClass(uint32_t type, double m) {
    switch (type) {
        case kObjectConstellation: return 4;
        case kObjectSolarSystem:
        case kObjectMinorPlanet:
        case kObjectStar:
        case kObjectQuasar:
        case kObjectUserStar:
        case kObjectUserMinorPlanet:
            if (m < -6.0) return 8;
            if (m < -3.0) return 7;
            if (m < 2.0) return 6;
            if (m < 6.0) return 5;
            if (m < 10.0) return 4;
            return 3;
        case kObjectComet:
        case kObjectGalaxy:
        case kObjectPlanetaryNebula:
        case kObjectDiffuseNebula:
        case kObjectUserComet:
        case kObjectGalaxyGroup:
        case kObjectDarkNebula:
        case kObjectUserDeepSky: return m < 10.0 ? 3 : 2;
        case kObjectOpenCluster:
        case kObjectGlobularCluster:
            if (m < 10.0) return 4;
            if (m < 13.0) return 3;
            return 2;
        case kObjectFixedPosition: return 8;
        default: return kNoVisibilityClass;
    }
}

void ComputeVisibilityLimits(double m, double* minAltitudeFraction, double* minDarkness) {
    // The least altitude grows by 0.875 degree per magnitude from -4 on, up to 10 degrees, as a
    // fraction of 90: magnitude 4 needs 7 degrees, or 0.078.
    Store(minAltitudeFraction, std::clamp(0.875 * (m + 4.0), 0.0, 10.0) / 90.0);
    double darkness = 0.6;
    if (m < -10.0) {
        darkness = 0.0;
    } else if (!(m > 8.0)) {
        // Magnitude 0 needs a darkness of 0.138. At magnitude 8 the curve gives 0.599 and so meets
        // the constant 0.6 for fainter objects. The branch for magnitudes below -10 keeps the base
        // of the power from being negative.
        darkness = std::pow(m + 10.0, 2.5) * 0.000436;
    }
    Store(minDarkness, darkness);
}

double BlendVisibilityScore(double d, double a, double minAltitudeFraction, double minDarkness,
                            VisibilityClass visibilityClass) {
    // The altitude must exceed its limit while the darkness may equal its own. The negated
    // comparison also rejects an altitude that is not a number.
    if (!(a > minAltitudeFraction) || d < minDarkness) return 0.0;
    if (visibilityClass < 0 || visibilityClass >= kVisibilityClassCount) return 0.0;
    const double* w = kBlendWeights[visibilityClass];
    return w[0] * d + w[1] * a;
}

double ScoreSkyRating(SkyRating rating, uint32_t type, double magnitude) {
    // With limits of 0 an altitude byte of 0 still scores 0, since the altitude has to exceed its
    // limit.
    return BlendVisibilityScore((rating >> 8) / 255.0, (rating & 0xFF) / 255.0, 0.0, 0.0,
                                ComputeVisibilityClass(type, magnitude));
}

// Each pass samples around the best time so far with a third of the last spacing. The outputs hold
// the best point of the last pass and stay untouched if no score compares above the floor. The
// context's time is restored and its step is not changed, but body, values and score keep the
// state of the last sample.
void RefineBestObservingTime(EphemerisContext* context, ObservingScore* score, BodyPosition* body, double* values,
                             double* bestJulianDay, double* bestScore) {
    if (!context || !score) return;
    const TimeContext kept = context->time;
    double step = context->step;
    double bestTime = kept.date.julianDay;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        const double centre = bestTime;
        double jd = centre - kRefineBack * step;
        step *= kRefineShrink;
        double passBest = kRefineFloor;
        for (int i = 0; i < kRefinePoints; ++i) {
            SetTimeContextJulianDay(context->location, &context->time, jd);
            const double s = ScoreAt(context, score, body, values);
            // Of equal scores the earliest point is kept.
            if (s > passBest) {
                passBest = s;
                bestTime = jd;
                Store(bestJulianDay, jd);
                Store(bestScore, s);
            }
            jd += step;
        }
        if (!(std::fabs(bestTime - centre) > kRefineTolerance)) break;
    }
    context->time = kept;
}

// Returns 0 with the result outputs unset when the score never falls after a rise, as with an
// object that scores 0 throughout. On success the context's time is left at the best time.
int FindBestObservingTime(EphemerisContext* context, BodyPosition* body, double* values, double* bestJulianDay,
                          double* ra, double* dec, const uint8_t* nightProfile, int32_t points, double* darkness,
                          double* altitudeFraction, double* meridianFraction, SkyRating* rating) {
    if (!context || !context->location) return 0;
    EphemerisContext& c = *context;
    const LocationRecord* site = c.location;
    BodyPosition localBody;
    std::memset(&localBody, 0, sizeof localBody);
    if (!body) body = &localBody;
    double localValues[kEphemerisValueCount] = {0.0, 0.0, 0.0, 0.0, kNoMagnitudeValue};
    if (!values) values = localValues;

    // The site's horizon profile; its first value stays -1.0 when there is none.
    HorizonProfile horizon;
    std::memset(horizon, 0, sizeof horizon);
    horizon[0].azimuth = -1.0;
    const bool hasHorizon = LoadHorizonProfile(site, horizon) != 0;

    ObservingScore score;
    // A profile of fewer than two points has no spacing: it counts as none.
    if (nightProfile && points >= 2) {
        score.nightProfile = nightProfile;
        score.points = points;
    }
    score.horizon = hasHorizon ? horizon : nullptr;
    if (IsMovingType(c.objectType)) {
        score.perStepClass = true;
    } else {
        ComputeEphemerisPosition(&c, body, values, nullptr, nullptr, &score.skyRa, &score.skyDec);
        score.visibilityClass = ComputeVisibilityClass(c.objectType, values[kEphemerisMagnitude]);
        ComputeVisibilityLimits(values[kEphemerisMagnitude], &score.minAltitudeFraction, &score.minDarkness);
    }

    double best = -1.0, bestTime = 0.0;
    double previous = 0.0;
    bool rising = false;
    while (c.time.centuriesTt <= c.end) {
        const double s = ScoreAt(&c, &score, body, values);
        // An equal score counts as rising, so a plateau is refined only when the score drops. As
        // previous starts at 0, a first sample of 0 or more also counts as rising, and a maximum
        // at the very start is noticed.
        const bool nowRising = s - previous >= 0.0;
        if (!nowRising && rising) {
            double refinedTime = c.time.date.julianDay, refinedScore = kRefineFloor;
            RefineBestObservingTime(&c, &score, body, values, &refinedTime, &refinedScore);
            // Of several maxima in the period the highest wins, and the earlier one on a tie.
            if (refinedScore > best) {
                best = refinedScore;
                bestTime = refinedTime;
            }
        }
        rising = nowRising;
        previous = s;
        SetTimeContextJulianDay(site, &c.time, c.time.date.julianDay + c.step);
    }
    if (best == -1.0) return 0;

    SetTimeContextJulianDay(site, &c.time, bestTime);
    double skyRa = score.skyRa, skyDec = score.skyDec;
    // The refinement left body and values at its last sample, so they are computed again for the
    // best time. The rating comes from the full sky computation, not from the night profile, and
    // its darkness can differ slightly from the one scored.
    ComputeEphemerisPosition(&c, body, values, ra, dec, &skyRa, &skyDec);
    const SkyRating found = RateSkyAtInstant(site, bestTime, skyRa, skyDec, darkness, nullptr, altitudeFraction,
                                             meridianFraction);
    Store(bestJulianDay, bestTime);
    if (rating) *rating = found;
    return 1;
}
