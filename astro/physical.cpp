// Physical ephemerides of the Sun, Moon and planets.
#include "astro/physical.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/lunarargs.h"
#include "astro/numeric.h"
#include "astro/photometry.h"
#include "astro/precession.h"

namespace {

// Inclination of the mean lunar equator to the ecliptic, 1.54242 degrees.
constexpr double kLunarEquatorInclination = 1.54242 * kDegToRad;
// Inclination of the solar equator, 7.25 degrees, and the Sun's sidereal
// rotation period in days.
constexpr double kSolarEquatorInclination = 7.25 * kDegToRad;
constexpr double kSolarRotationDays = 25.38;
// Constant of aberration, 0.005693 degree.
constexpr double kAberrationDeg = 0.005693;
// Kilometres to AU.
constexpr double kAuPerKm = 1.0 / 149597870.0;

// Meridians and most position angles go through here to be stored within one turn, so -10 degrees
// becomes 350. Signed quantities such as the latitudes must not, or a southern latitude would read
// as nearly a full turn.
double Reduce(double x) { return NormalizeAngle(x, kTwoPi); }

// Heliocentric latitude of the Sun's direction seen from the body's pole
// (alpha0, delta0): the latitude on the body of the sub-solar point.
double SubSolarLatitude(double alpha0, double delta0, double alphaS, double deltaS) {
    // The heliocentric place points from the Sun to the body, while the sub-solar point lies in
    // the opposite direction, hence the minus sign. Only the angle between pole and direction
    // enters, so any frame serves as long as both pairs share it: ComputeMarsPhysical passes
    // ecliptic longitudes and latitudes, the other callers equatorial ones.
    return -SafeAsin(std::sin(delta0) * std::sin(deltaS) +
                     std::cos(delta0) * std::cos(deltaS) * std::cos(alpha0 - alphaS));
}

}  // namespace

/* ComputeCentralMeridian: W - K, K = atan2(sin d0 cos d cos(a0 - a) - cos d0 sin d,
 * cos d sin(a0 - a)) (Meeus ch. 41/42 general method). */
double ComputeCentralMeridian(double w, double alpha, double delta, double alpha0, double delta0) {
    // K is the angle along the body's equator from its node on the reference equator to the
    // observed direction, and W the angle from that node to the prime meridian. With the pole at
    // declination 90 degrees K reduces to 90 - (alpha0 - alpha) degrees. The difference is
    // returned unreduced, so a caller can subtract further terms before wrapping it.
    return w -
           SafeAtan2(std::sin(delta0) * std::cos(delta) * std::cos(alpha0 - alpha) - std::cos(delta0) * std::sin(delta),
                     std::cos(delta) * std::sin(alpha0 - alpha));
}

/* ComputePlanetocentricDeclination: -asin(sin d0 sin d + cos d0 cos d cos(a0 - a)). */
double ComputePlanetocentricDeclination(double alpha, double delta, double alpha0, double delta0) {
    // The minus sign turns the direction from observer to body into the one from body to observer.
    // For a pole at declination 90 degrees and a body at +10 the result is -10: the observer
    // stands south of the body's equator.
    return -SafeAsin(std::sin(delta) * std::sin(delta0) +
                     std::cos(delta) * std::cos(delta0) * std::cos(alpha0 - alpha));
}

/* ComputeRotationGeometry: the pole precessed from J2000 to the date (FK5),
 * the Sun's direction from the heliocentric place, meridians and latitudes
 * from the geometric place of date, then the pole with nutation for the
 * position angles on the apparent place. */
void ComputeRotationGeometry(const TimeContext* context, BodyPosition* body, EclipticPosition earth, double alpha0,
                             double delta0, double w) {
    if (!context || !body) return;
    PrecessionRecord precession;
    // The rotation elements give the pole for J2000 but the body's places are of date. Both must
    // be in one frame before any angle between them is taken. The pole arguments are passed by
    // value, so the changes here stay local.
    InitPrecession(&precession, kEpochJ2000, context->centuriesTt, kFrameFk5, kFrameFk5);
    ApplyPrecession(&precession, &alpha0, &delta0, 0.0, 0.0, 0);

    double alphaS = 0.0, deltaS = 0.0;
    // The mean place is used because the pole carries only precession at this point; nutation in
    // one of the two alone would shift the meridian and latitude.
    ConvertEclipticToEquatorial(context, &alphaS, &deltaS, body->helioLongitude, body->helioLatitude, kMeanPlace);
    body->subSolarMeridian = Reduce(ComputeCentralMeridian(w, alphaS, deltaS, alpha0, delta0));
    body->sunLatitude = SubSolarLatitude(alpha0, delta0, alphaS, deltaS);

    // The direction from the Earth again pairs the un-nutated place with the un-nutated pole, as
    // for the Sun above.
    const double alpha = body->rightAscension;
    const double delta = body->declination;
    body->centralMeridian = Reduce(ComputeCentralMeridian(w, alpha, delta, alpha0, delta0));
    body->earthLatitude = ComputePlanetocentricDeclination(alpha, delta, alpha0, delta0);

    // This overwrites the pole, so it must follow the meridians and latitudes, which need the pole
    // without nutation. The position angles below compare it with the apparent place, which is the
    // one they are measured on.
    ApplyNutationToEquatorial(context, &alpha0, &delta0, 1);
    const double ra = body->apparentRightAscension;
    const double dec = body->apparentDeclination;
    // The body comes first and the pole second, since the angle is that of the second point seen
    // from the first; swapping the pairs would give the direction from pole to body.
    body->axisPositionAngle = Reduce(ComputePositionAngle(ra, dec, alpha0, delta0));
    body->brightLimbAngle = ComputeSunPositionAngle(context, ra, dec, earth);
}

/* Rotation elements of the IAU working group (degrees; d days from J2000). */
void ComputeMercuryPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    // Two time units are in use: the pole drifts per century (t), the prime meridian turns per day
    // (d). At 6.1385025 degrees a day one rotation takes 360 / 6.1385025 = 58.65 days.
    const double t = context->centuriesTt;
    const double d = kDaysPerCentury * t;
    ComputeRotationGeometry(context, body, earth, (281.01 - 0.033 * t) * kDegToRad, (61.45 - 0.005 * t) * kDegToRad,
                            (329.71 + 6.1385025 * d) * kDegToRad);
}

void ComputeVenusPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    // The pole is taken as fixed, so only the meridian needs the time. Its negative rate means
    // retrograde rotation, one turn in 360 / 1.4813596 = 243.02 days.
    const double d = kDaysPerCentury * context->centuriesTt;
    ComputeRotationGeometry(context, body, earth, 272.72 * kDegToRad, 67.15 * kDegToRad,
                            (160.26 - 1.4813596 * d) * kDegToRad);
}

void ComputeUranusPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    // The negative rate makes W decrease with time, one turn in 360 / 501.1600928 = 0.718 day. W
    // grows to many turns and is wrapped only after K has been subtracted in
    // ComputeRotationGeometry.
    const double d = kDaysPerCentury * context->centuriesTt;
    ComputeRotationGeometry(context, body, earth, 257.43 * kDegToRad, -15.10 * kDegToRad,
                            (203.81 - 501.1600928 * d) * kDegToRad);
}

void ComputeNeptunePhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    const double t = context->centuriesTt;
    const double d = kDaysPerCentury * t;
    // The pole circles slowly about a mean position: this angle advances 52.316 degrees a century,
    // a full cycle in about 688 years. The same angle enters W because a shift of the pole in
    // right ascension moves the node from which W is counted, by 0.70 sin(43.46 degrees) = 0.48
    // degree.
    const double n = (357.85 + 52.316 * t) * kDegToRad;
    ComputeRotationGeometry(context, body, earth, (299.36 + 0.70 * std::sin(n)) * kDegToRad,
                            (43.46 - 0.51 * std::cos(n)) * kDegToRad,
                            (253.18 + 536.3128492 * d - 0.48 * std::sin(n)) * kDegToRad);
}

void ComputePlutoPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    // The fixed pole and the negative daily rate give a retrograde turn in 360 / 56.3623195 =
    // 6.387 days.
    const double d = kDaysPerCentury * context->centuriesTt;
    ComputeRotationGeometry(context, body, earth, 313.02 * kDegToRad, 9.09 * kDegToRad,
                            (236.77 - 56.3623195 * d) * kDegToRad);
}

/* ComputeMarsPhysical (Meeus ch. 41, 1991): pole in ecliptic coordinates of
 * date, the Sun's direction corrected for the light time from the Sun, W with
 * the light time to the Earth. */
void ComputeMarsPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    const double t = context->centuriesTt;
    const double lambda0 = (352.9065 + 1.17330 * t) * kDegToRad;
    const double beta0 = (63.2818 - 0.00394 * t) * kDegToRad;
    // Both the pole and the planet's place are ecliptic here, which the formula allows because it
    // depends only on their separation. No conversion to the equator is needed for the latitude.
    body->earthLatitude = ComputePlanetocentricDeclination(body->geoLongitude, body->geoLatitude, lambda0, beta0);

    const double n = (49.5581 + 0.7721 * t) * kDegToRad;
    const double l = body->helioLongitude, b = body->helioLatitude, r = body->helioRadius;
    // The shift is divided by r, so it shrinks with distance from the Sun: at r = 1.5 AU the
    // longitude moves back by 0.00697 / 1.5 = 0.00465 degree. r must not be zero.
    const double l0 = l - 0.00697 * kDegToRad / r;
    const double b0 = b - 0.000225 * kDegToRad * std::cos(l - n) / r;
    body->sunLatitude = SubSolarLatitude(lambda0, beta0, l0, b0);

    // The rotation is wanted for the moment the light left the planet, not for its arrival. At 1
    // AU light takes about 499 seconds, in which Mars turns by about 2.03 degrees, so leaving this
    // out would visibly shift the central meridian.
    const double jde = kDaysPerCentury * (t - body->geoDistance * kLightTimeCenturiesPerAu) + kJulianDayJ2000;
    const double w = (11.504 + 350.89200025 * (jde - 2433282.5)) * kDegToRad;

    double alpha0 = 0.0, delta0 = 0.0, alphaS = 0.0, deltaS = 0.0;
    ConvertEclipticToEquatorial(context, &alpha0, &delta0, lambda0, beta0, kMeanPlace);
    ConvertEclipticToEquatorial(context, &alphaS, &deltaS, l0, b0, kApparentPlace);
    body->subSolarMeridian = Reduce(ComputeCentralMeridian(w, alphaS, deltaS, alpha0, delta0));
    body->centralMeridian = Reduce(ComputeCentralMeridian(w, body->rightAscension, body->declination, alpha0, delta0));

    // The pole variables are reused and overwritten, so this conversion has to stay below the two
    // meridians, which use the mean-place pole. The position angles that follow work on the
    // apparent place.
    ConvertEclipticToEquatorial(context, &alpha0, &delta0, lambda0, beta0, kApparentPlace);
    const double ra = body->apparentRightAscension;
    const double dec = body->apparentDeclination;
    body->axisPositionAngle = Reduce(ComputePositionAngle(ra, dec, alpha0, delta0));
    body->brightLimbAngle = ComputeSunPositionAngle(context, ra, dec, earth);
}

/* ComputeJupiterPhysical (Meeus ch. 42, 1991): System II meridian, the pole
 * of date, the light time of the rotation and the correction for the phase. */
void ComputeJupiterPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    const double t = context->centuriesTt;
    const double jde = kDaysPerCentury * t + kJulianDayJ2000;
    const double dPrime = jde - 2433282.5;
    // The pole's drift is counted in centuries from the same starting day as the rotation angle,
    // not from J2000, so t1 and t must not be interchanged.
    const double t1 = dPrime / kDaysPerCentury;
    double alpha0 = (268.00 + 0.1061 * t1) * kDegToRad;
    double delta0 = (64.50 - 0.0164 * t1) * kDegToRad;
    // Reducing W2 here keeps the later differences small; after 18000 days the unreduced angle
    // would exceed 15 million degrees.
    const double w2 = Reduce((16.838 + 870.27003539 * dPrime) * kDegToRad);

    double alphaS = 0.0, deltaS = 0.0;
    ConvertEclipticToEquatorial(context, &alphaS, &deltaS, body->helioLongitude, body->helioLatitude, kMeanPlace);
    body->sunLatitude = SubSolarLatitude(alpha0, delta0, alphaS, deltaS);
    body->subSolarMeridian = ComputeCentralMeridian(w2, alphaS, deltaS, alpha0, delta0);

    const double alpha = body->rightAscension;
    const double delta = body->declination;
    body->earthLatitude = ComputePlanetocentricDeclination(alpha, delta, alpha0, delta0);

    const double distance = body->geoDistance;
    // W2 is evaluated for the instant of observation, so the turn during the light time is taken
    // off afterwards. The factor is 870.27 degrees a day times about 0.0057755 day per AU, or
    // 5.026 degrees per AU; at 4.2 AU that is about 21.1 degrees.
    const double omega = Reduce(ComputeCentralMeridian(w2, alpha, delta, alpha0, delta0) -
                                5.02626 * kDegToRad * distance);
    // earth.radius is the Sun-observer side of the triangle, and the three distances must share
    // one unit.
    const double k = ComputeIlluminatedFraction(body->helioRadius, earth.radius, distance);
    body->illuminatedFraction = k;
    // 1 - k equals the squared sine of half the phase angle and is used directly as radians. At a
    // phase angle of 12 degrees it is 0.0109, a shift of about 0.63 degree. The sign depends on
    // which side of the Earth's heliocentric longitude the planet lies.
    double correction = 1.0 - k;
    if (std::sin(body->helioLongitude - earth.longitude) < 0.0) correction = -correction;
    body->centralMeridian = omega + correction;

    // The pole without nutation has served the latitudes and meridians by now, so it can be
    // replaced for the position angles on the apparent place.
    ApplyNutationToEquatorial(context, &alpha0, &delta0, 1);
    const double ra = body->apparentRightAscension;
    const double dec = body->apparentDeclination;
    body->axisPositionAngle = Reduce(ComputePositionAngle(ra, dec, alpha0, delta0));
    body->brightLimbAngle = ComputeSunPositionAngle(context, ra, dec, earth);
}

/* ComputeSaturnRing (Meeus ch. 44, 1991): the ring plane's inclination i and
 * node, B from the geocentric place, B' and delta U from the heliocentric
 * place corrected for the light time from the Sun, the ring pole and the
 * aberrated place of Saturn with nutation for the position angles. */
void ComputeSaturnRing(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    const double t = context->centuriesTt;
    const double i = (28.075216 - 0.012998 * t + 0.000004 * t * t) * kDegToRad;
    const double node = (169.508470 + 1.394681 * t + 0.000412 * t * t) * kDegToRad;
    const double sinI = std::sin(i), cosI = std::cos(i);
    // No meridians are computed for Saturn. The value -1 lies outside the range of a reduced angle
    // and so cannot be mistaken for a longitude.
    body->centralMeridian = -1.0;
    body->subSolarMeridian = -1.0;

    const double lambda = body->geoLongitude, beta = body->geoLatitude;
    // The ring plane is described by its tilt and node on the ecliptic, so the ecliptic place can
    // be used directly. A positive B means the Earth is on the north side of the ring plane.
    body->earthLatitude = SafeAsin(sinI * std::cos(beta) * std::sin(lambda - node) - cosI * std::sin(beta));

    const double n = (113.6655 + 0.8771 * t) * kDegToRad;
    const double l = body->helioLongitude, b = body->helioLatitude, r = body->helioRadius;
    // The correction falls off with distance: at r = 9.5 AU the longitude moves back by 0.01759 /
    // 9.5 = 0.00185 degree. The corrected pair is used for the Sun's elevation and for u1 below.
    const double lPrime = l - 0.01759 * kDegToRad / r;
    const double bPrime = b - 0.000764 * kDegToRad * std::cos(l - n) / r;
    body->sunLatitude = SafeAsin(sinI * std::cos(bPrime) * std::sin(lPrime - node) - cosI * std::sin(bPrime));

    // This is the longitude measured in the ring plane from its node, for the direction from the
    // Sun; u2 repeats it for the direction from the Earth.
    const double u1 = SafeAtan2(sinI * std::sin(bPrime) + cosI * std::cos(bPrime) * std::sin(lPrime - node),
                                std::cos(bPrime) * std::cos(lPrime - node));
    // The absolute difference from u1 goes into the magnitude field only as an intermediate value
    // in radians. ComputePlanetMagnitude reads it there and replaces it with the real magnitude,
    // so nothing may write that field between the two calls.
    const double u2 = SafeAtan2(sinI * std::sin(beta) + cosI * std::cos(beta) * std::sin(lambda - node),
                                std::cos(beta) * std::cos(lambda - node));
    // The two longitudes lie in (-pi, pi]: their difference is reduced into
    // the same range first, or a pair on either side of pi would read as
    // nearly a full turn apart.
    body->magnitude = std::fabs(std::remainder(u1 - u2, kTwoPi));

    // The pole of a plane lies 90 degrees behind its ascending node, at a latitude of 90 degrees
    // minus the inclination; with i near 28.08 degrees that is about 61.92.
    const double lambda0 = node - kHalfPi;
    const double beta0 = kHalfPi - i;
    const double aberration = kAberrationDeg * kDegToRad;
    // Both corrections start from the uncorrected lambda, so their order does not matter. The
    // division by cos(beta) requires a place away from the ecliptic poles, which holds for
    // Saturn's small latitudes.
    double lambdaA = lambda + aberration * std::cos(earth.longitude - lambda) / std::cos(beta);
    const double betaA = beta + aberration * std::sin(earth.longitude - lambda) * std::sin(beta);
    // Nutation in longitude is added to the planet and to the ring pole alike. Adding it to just
    // one would tilt the axis angle measured between them.
    lambdaA += context->nutationLongitude;
    const double lambda0N = lambda0 + context->nutationLongitude;

    double ra = 0.0, dec = 0.0, alpha0 = 0.0, delta0 = 0.0;
    ConvertEclipticToEquatorial(context, &ra, &dec, lambdaA, betaA, kApparentPlace);
    ConvertEclipticToEquatorial(context, &alpha0, &delta0, lambda0N, beta0, kApparentPlace);
    body->axisPositionAngle = Reduce(ComputePositionAngle(ra, dec, alpha0, delta0));
    body->brightLimbAngle = ComputeSunPositionAngle(context, ra, dec, earth);
}

/* ComputeSunPhysical (Meeus ch. 28): theta, the node K of the solar equator,
 * P = x + y, B0 and L0; the Sun's longitude is taken as L + pi (no aberration). */
void ComputeSunPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    // deltaT is added straight to a Julian day and must therefore be in days.
    const double jde = context->date.julianDay + context->deltaT;
    // theta is the Sun's own rotation, 360 / 25.38 = 14.1844 degrees a day. It is left unreduced
    // because only the final difference with eta is wrapped.
    const double theta = (jde - 2398220.0) * (360.0 / kSolarRotationDays) * kDegToRad;
    const double k = (73.6667 + 1.3958333 * (jde - 2396758.0) / kDaysPerCentury) * kDegToRad;
    const double lambda = earth.longitude + kPi;
    const double lambdaPrime = body->geoLongitude + context->nutationLongitude;

    // x is the tilt between the celestial equator and the ecliptic at the Sun's place, y the tilt
    // between the ecliptic and the solar equator. Both arctangents stay within a quarter turn, so
    // a plain atan suffices. Their sum can be negative and is stored wrapped, -10 degrees as 350.
    const double x = std::atan(-std::cos(lambdaPrime) * std::tan(context->meanObliquity));
    const double y = std::atan(-std::cos(lambda - k) * std::tan(kSolarEquatorInclination));
    body->axisPositionAngle = Reduce(x + y);
    // The product bounds this latitude to 7.25 degrees either side of zero, reached when the Sun
    // is a quarter turn from the node.
    body->earthLatitude = SafeAsin(std::sin(lambda - k) * std::sin(kSolarEquatorInclination));
    // Both arguments are negated to turn the result by half a circle: lambda points from the Earth
    // to the Sun, but the disk's centre faces back towards the Earth. Cancelling the two signs
    // would put the meridian on the far side.
    const double eta = SafeAtan2(-std::sin(lambda - k) * std::cos(kSolarEquatorInclination), -std::cos(lambda - k));
    body->centralMeridian = Reduce(eta - theta);
}

/* CarringtonRotationStart (Meeus 28.2 with the periodic terms in M). */
double CarringtonRotationStart(int32_t c) {
    // Worked for c = 1699: the mean start is 2398140.2270 + 27.2752316 x 1699 = 2444480.845, m
    // reduces to 235.29 degrees and the periodic terms add -0.123, giving 2444480.723.
    const double m = (281.96 + 26.882476 * c) * kDegToRad;
    return 2398140.2270 + 27.2752316 * c + 0.1454 * std::sin(m) - 0.0085 * std::sin(2.0 * m) -
           0.0141 * std::cos(2.0 * m);
}

/* CarringtonRotationNumber: the mean rotation, the periodic terms of its
 * start removed from the day, then the mean rotation again. */
int32_t CarringtonRotationNumber(double julianDay) {
    // For day 2444480.80 the mean formula gives 1698.998 and hence 1698. The periodic terms for
    // that rotation move the day to about 2444480.884, and the second pass gives 1699.001, so
    // 1699. Their signs are the reverse of those in CarringtonRotationStart because they are being
    // removed.
    const double c0 = std::floor((julianDay - 2398140.227) / 27.2752316);
    const double m = (281.96 + 26.882476 * c0) * kDegToRad;
    const double adjusted = julianDay - 0.1454 * std::sin(m) + 0.0085 * std::sin(2.0 * m) + 0.0141 * std::cos(2.0 * m);
    const double c = std::floor((adjusted - 2398140.227) / 27.2752316);
    // Converting a double outside the int32_t range is undefined behaviour, so the range is tested
    // first. Written as a negated conjunction, the test also catches not-a-number, for which every
    // comparison is false. The 0 returned then is also a valid rotation number.
    if (!(c > -2147483648.0 && c < 2147483647.0)) return 0;
    return static_cast<int32_t>(c);
}

/* ComputeMoonPhysicalLibration (Meeus 51.1): the physical librations rho,
 * sigma, tau; coefficients in degrees. */
void ComputeMoonPhysicalLibration(double t, double omega, double d, double mPrime, double m, double f, double e,
                                  double* rho, double* sigma, double* tau) {
    // Nothing is written when an output is null, so a caller's initial values remain.
    if (!rho || !sigma || !tau) return;
    const double k1 = (119.75 + 131.849 * t) * kDegToRad;
    const double k2 = (72.56 + 20.186 * t) * kDegToRad;
    const double mp = mPrime;
    using std::cos;
    using std::sin;
    const double r = -0.02752 * cos(mp) - 0.02245 * sin(f) + 0.00684 * cos(mp - 2 * f) - 0.00293 * cos(2 * f) -
                     0.00085 * cos(2 * f - 2 * d) - 0.00054 * cos(mp - 2 * d) - 0.00020 * sin(mp + f) -
                     0.00020 * cos(mp + 2 * f) - 0.00020 * cos(mp - f) + 0.00014 * cos(mp + 2 * f - 2 * d);
    const double s = -0.02816 * sin(mp) + 0.02244 * cos(f) - 0.00682 * sin(mp - 2 * f) - 0.00279 * sin(2 * f) -
                     0.00083 * sin(2 * f - 2 * d) + 0.00069 * sin(mp - 2 * d) + 0.00040 * cos(mp + f) -
                     0.00025 * sin(2 * mp) - 0.00023 * sin(mp + 2 * f) + 0.00020 * cos(mp - f) + 0.00019 * sin(mp - f) +
                     0.00013 * sin(mp + 2 * f - 2 * d) - 0.00010 * cos(mp - 3 * f);
    // The factor e scales only the leading term in the Sun's anomaly m. The sums are kept in
    // degrees and converted once on output, while every angle going into the sines and cosines is
    // in radians.
    const double u = 0.02520 * e * sin(m) + 0.00473 * sin(2 * mp - 2 * f) - 0.00467 * sin(mp) + 0.00396 * sin(k1) +
                     0.00276 * sin(2 * mp - 2 * d) + 0.00196 * sin(omega) - 0.00183 * cos(mp - f) +
                     0.00115 * sin(mp - 2 * d) - 0.00096 * sin(mp - d) + 0.00046 * sin(2 * f - 2 * d) -
                     0.00039 * sin(mp - f) - 0.00032 * sin(mp - m - 2 * d) + 0.00027 * sin(2 * mp - m - 2 * d) +
                     0.00023 * sin(k2) - 0.00014 * sin(2 * d) + 0.00014 * cos(2 * mp - 2 * f) -
                     0.00012 * sin(mp - 2 * f) - 0.00012 * sin(2 * mp) + 0.00011 * sin(2 * mp - 2 * m - 2 * d);
    *rho = r * kDegToRad;
    *sigma = s * kDegToRad;
    *tau = u * kDegToRad;
}

/* ComputeMoonPhysical (Meeus ch. 51 and 46): optical and physical librations,
 * the position angle of the axis, the phase angle from the elongation, and
 * the bright limb from the Sun's apparent place. */
void ComputeMoonPhysical(const TimeContext* context, BodyPosition* moon, EclipticPosition sun) {
    if (!context || !moon) return;
    ComputeApparentDiameters(context, moon);

    const double t = context->centuriesTt;
    const double dPsi = context->nutationLongitude;
    const double lambda = moon->geoLongitude + dPsi;
    const double beta = moon->geoLatitude;
    double omega = 0.0, d = 0.0, m = 0.0, mp = 0.0, f = 0.0, e = 0.0;
    // The Sun's anomaly m comes before the Moon's mp here, but ComputeMoonPhysicalLibration takes
    // mp first. All are doubles, so the compiler cannot detect a swap.
    ComputeLunarArguments(t, &omega, &d, &m, &mp, &f, &e);

    const double inc = kLunarEquatorInclination;
    // The nutation included in lambda is removed again, because omega is the mean node and the
    // angle must be measured from it in the same frame.
    const double w = lambda - dPsi - omega;
    const double a = SafeAtan2(std::sin(w) * std::cos(beta) * std::cos(inc) - std::sin(beta) * std::sin(inc),
                               std::cos(w) * std::cos(beta));
    // a comes from an arctangent and f from a mean argument, so their difference can be off by a
    // full turn. With a = -170 and f = 185 degrees it is -355, which wraps to the actual libration
    // of 5 degrees.
    const double lOptical = WrapAngleSigned(a - f);
    const double bOptical = SafeAsin(-std::sin(w) * std::cos(beta) * std::sin(inc) - std::sin(beta) * std::cos(inc));

    double rho = 0.0, sigma = 0.0, tau = 0.0;
    ComputeMoonPhysicalLibration(t, omega, d, mp, m, f, e, &rho, &sigma, &tau);
    const double lPhysical = -tau + (rho * std::cos(a) + sigma * std::sin(a)) * std::tan(bOptical);
    const double bPhysical = sigma * std::cos(a) - rho * std::sin(a);
    // The libration in longitude is stored within a full turn, so -5 degrees appears as 355, while
    // the latitude below keeps its sign.
    moon->centralMeridian = Reduce(lOptical + lPhysical);
    const double b = WrapAngleSigned(bOptical + bPhysical);
    moon->earthLatitude = b;

    const double eps = context->meanObliquity + context->nutationObliquity;
    // Dividing by sin(inc), about 0.0269, turns the small libration sigma into a shift of the
    // equator's node some 37 times larger. inc must therefore not be zero.
    const double v = omega + dPsi + sigma / std::sin(inc);
    const double x = std::sin(inc + rho) * std::sin(v);
    const double y = std::sin(inc + rho) * std::cos(v) * std::cos(eps) - std::cos(inc + rho) * std::sin(eps);
    const double om = SafeAtan2(x, y);
    // The arcsine leaves this angle signed, within a quarter turn of north, unlike the axis angles
    // of the planets, which are wrapped to a positive turn. b must already include the physical
    // libration.
    moon->axisPositionAngle = SafeAsin(std::sqrt(x * x + y * y) * std::cos(moon->apparentRightAscension - om) /
                                       std::cos(b));

    const double psi = SafeAcos(std::cos(beta) * std::cos(lambda - sun.longitude));
    // The Moon's distance is held in kilometres and the Sun's in AU; the triangle below needs both
    // in one unit.
    const double delta = moon->topoDistance * kAuPerKm;
    // psi lies between 0 and pi, so its sine is not negative and a negative quotient means a
    // negative denominator. Adding pi then selects the obtuse angle. Near full Moon the angle is
    // close to 0; near new Moon the arctangent is slightly negative and becomes nearly pi.
    double i = std::atan(sun.radius * std::sin(psi) / (delta - sun.radius * std::cos(psi)));
    if (i < 0.0) i += kPi;
    moon->phaseAngle = i;
    moon->illuminatedFraction = (1.0 + std::cos(i)) / 2.0;

    // This slot of the satellite table carries the Moon's elongation in longitude from the Sun: 0
    // at new Moon, a quarter turn at first quarter, half a turn at full Moon.
    moon->satellites[0][0] = Reduce(moon->geoLongitude - sun.longitude);

    double sunRa = 0.0, sunDec = 0.0;
    ConvertEclipticToEquatorial(context, &sunRa, &sunDec, sun.longitude + dPsi, sun.latitude, kApparentPlace);
    const double ra = moon->apparentRightAscension;
    const double dec = moon->apparentDeclination;
    // The Sun's converted apparent place is used directly, rather than the Earth's heliocentric
    // place as for the planets. The angle is kept signed instead of wrapped to a positive turn.
    moon->brightLimbAngle = WrapAngleSigned(
        SafeAtan2(std::cos(sunDec) * std::sin(sunRa - ra),
                  std::sin(sunDec) * std::cos(dec) - std::cos(sunDec) * std::sin(dec) * std::cos(sunRa - ra)));
    moon->magnitude = -12.74;
}

/* ComputeBodyMagnitude: fixed magnitudes of the Sun, Earth, Moon and shadow;
 * the planets from the illuminated fraction, phase angle and Meeus ch. 40. */
void ComputeBodyMagnitude(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    switch (body->body) {
        case kBodySun: body->magnitude = -26.8; return;
        case kBodyEarth: body->magnitude = 0.0; return;
        case kBodyMoon: body->magnitude = -12.74; return;
        case kBodyEarthShadow: body->magnitude = -10.0; return;
        // The ring geometry must be fresh here, since it leaves delta U in the magnitude field and
        // B in earthLatitude for ComputePlanetMagnitude. Recomputing it lets this function be
        // called on its own, or again after an earlier magnitude has replaced delta U.
        case kBodySaturn: ComputeSaturnRing(context, body, earth); break;
        case kBodyMercury:
        case kBodyVenus:
        case kBodyMars:
        case kBodyJupiter:
        case kBodyUranus:
        case kBodyNeptune:
        case kBodyPluto: break;
        default: return;
    }
    const double k = ComputeIlluminatedFraction(body->helioRadius, earth.radius, body->geoDistance);
    body->illuminatedFraction = k;
    // This inverts k = (1 + cos i) / 2: k = 1 gives 0 and k = 0.5 gives a right angle. It has to
    // be set before ComputePlanetMagnitude, whose phase terms read it.
    body->phaseAngle = SafeAcos(2.0 * k - 1.0);
    ComputePlanetMagnitude(body);
}

/* ComputePhysicalEphemeris: dispatch by body. */
void ComputePhysicalEphemeris(const TimeContext* context, BodyPosition* body, EclipticPosition earth) {
    if (!context || !body) return;
    const int number = body->body;
    switch (number) {
        case kBodyEarth: return;
        case kBodyMoon: {
            // The Moon's routine expects the Sun as seen from the Earth, whereas the others take
            // the Earth's heliocentric place. It sets magnitude and diameters itself, so this case
            // returns without the common steps below.
            const EclipticPosition sun = ComputeSunSeenFrom(&earth);
            ComputeMoonPhysical(context, body, sun);
            return;
        }
        case kBodyEarthShadow:
            body->earthLatitude = 0.0;
            body->centralMeridian = 0.0;
            body->phaseAngle = 0.0;
            body->illuminatedFraction = 0.0;
            body->magnitude = -10.0;
            return;
        case kBodySun: ComputeSunPhysical(context, body, earth); break;
        case kBodyMercury: ComputeMercuryPhysical(context, body, earth); break;
        case kBodyVenus: ComputeVenusPhysical(context, body, earth); break;
        case kBodyMars: ComputeMarsPhysical(context, body, earth); break;
        case kBodyJupiter: ComputeJupiterPhysical(context, body, earth); break;
        case kBodySaturn: ComputeSaturnRing(context, body, earth); break;
        case kBodyUranus:
        case kBodyNeptune:
            if (number == kBodyUranus)
                ComputeUranusPhysical(context, body, earth);
            else
                ComputeNeptunePhysical(context, body, earth);
            body->brightLimbAngle = ComputeSunPositionAngle(context, body->apparentRightAscension,
                                                            body->apparentDeclination, earth) +
                                    kPi;
            break;
        case kBodyPluto: ComputePlutoPhysical(context, body, earth); break;
        default: return;
    }
    // The magnitude step also fills the illuminated fraction and phase angle of the planets. For
    // Saturn it repeats the ring calculation, and the diameters, done last, store the ring tilt in
    // earthLatitude once more.
    ComputeBodyMagnitude(context, body, earth);
    ComputeApparentDiameters(context, body);
}
