// Precession, proper motion, nutation and aberration of a place.
#include "astro/precession.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"

namespace {

// Within this distance (1') of a pole the annual aberration is not applied.
constexpr double kAberrationPoleBand = 0.0002908882086657216;
// Beyond this declination the nutation goes through ecliptic coordinates.
constexpr double kNutationPolarDeclination = 1.54;

// E-terms of aberration: 168.75 deg, 0.3405", 0.341" and 0.029".
constexpr double kETermsAngle = 2.945243112740431;
// These three are the arc-second values already turned into radians: 0.3405 / 206264.8 =
// 1.6508e-6. They apply to the right ascension advanced by kETermsAngle, not to the right
// ascension itself.
constexpr double kETermsRa = 1.6507905841779702e-06;
constexpr double kETermsDecCos = 1.6532146525835177e-06;
constexpr double kETermsDecConst = 1.4059596752176545e-07;

// Shared rotation of PrecessFk5 and PrecessFk4.
void Rotate(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
            double properMotionDec, int motionAfter) {
    // For FK4 angles the interval is in tropical centuries, so this counts tropical years; for FK5
    // angles it counts Julian years. The sign follows the interval, so precessing backwards also
    // runs the proper motion backwards.
    const double years = record->interval * 100.0;
    double delta = *declination;
    double a;
    // With the motion before the rotation, the proper motions act along the axes of the start
    // epoch and have to be in a and delta before the sines are taken. With the motion after it,
    // they act along the axes of the end epoch.
    if (motionAfter == 0) {
        a = NormalizeAngle(*rightAscension + properMotionRa * years + record->zeta, kTwoPi);
        delta += properMotionDec * years;
    } else {
        a = NormalizeAngle(*rightAscension + record->zeta, kTwoPi);
    }
    const double sinT = record->sinTheta;
    const double cosT = record->cosTheta;
    const double sinD = std::sin(delta);
    const double cosD = std::cos(delta);
    // The rotation has three steps: zeta is already in a, theta tilts the pole, and z turns to the
    // new equinox. With theta = 0 the arctangent gives back a, so the result is right ascension +
    // zeta + z. From the north pole (cosD near 0) with a positive theta it gives a direction of pi
    // + z and a declination whose sine is cosT. The cosD factor stays in both arguments so that
    // the quadrant comes out right.
    double alpha = SafeAtan2(std::sin(a) * cosD, cosT * cosD * std::cos(a) - sinT * sinD) + record->z;
    alpha = NormalizeAngle(alpha, kTwoPi);
    // A full turn and 0 are the same direction; folding one onto the other leaves a single form
    // for it.
    if (alpha >= kTwoPi) alpha = 0.0;
    double dec = SafeAsin(cosT * sinD + sinT * cosD * std::cos(a));
    if (motionAfter != 0) {
        alpha = NormalizeAngle(alpha + properMotionRa * years, kTwoPi);
        dec += properMotionDec * years;
    }
    *rightAscension = alpha;
    *declination = dec;
}

}  // namespace

// The record's angle frame ends up as 1 or 2 whatever was passed, because the function that
// computes the angles writes its own value. ApplyPrecession relies on this when it chooses the
// conversion.
int InitPrecession(PrecessionRecord* record, double startEpoch, double endEpoch, int angleFrame, uint16_t outputFrame) {
    if (!record) return 0;
    if (angleFrame == kFrameFk4) {
        ComputeFk4PrecessionAngles(record, startEpoch, endEpoch);
    } else {
        ComputeFk5PrecessionAngles(record, startEpoch, endEpoch);
    }
    // Neither angle function sets the output frame, so code that calls one of them directly must
    // fill this field itself before ApplyPrecession reads it.
    record->outputFrame = outputFrame;
    return 1;
}

// IAU 1976 precession angles. Given: start epoch T and end epoch (Julian
// centuries from J2000); t = end - start. Arc-seconds converted to radians.
int ComputeFk5PrecessionAngles(PrecessionRecord* record, double startEpoch, double endEpoch) {
    if (!record) return 0;
    const double T = startEpoch;
    const double t = endEpoch - startEpoch;
    // The part linear in t is common to zeta and z; the two differ only from the t squared term
    // on. For T = 0 and t = 0.5, zeta is about 1153.187", z about 1153.385" and theta about
    // 1002.044".
    const double w = 2306.2181 + (1.39656 - 0.000139 * T) * T;
    const double zeta = (w + ((0.30188 - 0.000344 * T) + 0.017998 * t) * t) * t;
    const double z = (w + ((1.09468 + 0.000066 * T) + 0.018203 * t) * t) * t;
    const double theta = ((2004.3109 + (-0.85330 - 0.000217 * T) * T) +
                          ((-0.42665 - 0.000217 * T) - 0.041833 * t) * t) *
                         t;
    record->startEpoch = startEpoch;
    record->endEpoch = endEpoch;
    // Kept in Julian centuries here, unlike the Newcomb record; code that reads the interval
    // depends on which function filled it.
    record->interval = t;
    record->angleFrame = kFrameFk5;
    record->zeta = zeta * kArcsecToRad;
    record->z = z * kArcsecToRad;
    // The rotation needs theta only through its sine and cosine, so they are computed once here
    // and reused for each position. Zeta and z are added to angles and are stored as they are.
    record->sinTheta = std::sin(theta * kArcsecToRad);
    record->cosTheta = std::cos(theta * kArcsecToRad);
    return 1;
}

// Newcomb's precession angles. Given: epochs in Julian centuries from J2000;
// the interval and the start are taken in tropical centuries (from B1900.0).
int ComputeFk4PrecessionAngles(PrecessionRecord* record, double startEpoch, double endEpoch) {
    if (!record) return 0;
    const double t = (endEpoch - startEpoch) * kTropicalCenturyFactor;
    // The start is counted from B1900.0 while the epochs come in from J2000. A start at
    // kEpochB1875 gives (-1.24998 + 0.99999) x 1.0000214, about -0.25 tropical centuries.
    const double t0 = (startEpoch - kEpochB1900) * kTropicalCenturyFactor;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double zeta = (2304.250 + 1.396 * t0) * t + 0.302 * t2 + 0.018 * t3;
    // Built on zeta, so a change to zeta's coefficients moves z as well.
    const double z = zeta + 0.791 * t2 + 0.001 * t3;
    const double theta = (2004.682 - 0.853 * t0) * t - 0.426 * t2 - 0.042 * t3;
    // The epochs are stored as passed, in Julian centuries, although the interval below is
    // tropical. ComputeEquinoxCorrection takes endEpoch in that Julian form.
    record->startEpoch = startEpoch;
    record->endEpoch = endEpoch;
    record->interval = t;
    record->angleFrame = kFrameFk4;
    record->zeta = zeta * kArcsecToRad;
    record->z = z * kArcsecToRad;
    record->sinTheta = std::sin(theta * kArcsecToRad);
    record->cosTheta = std::cos(theta * kArcsecToRad);
    return 1;
}

// The pair of angle frame and output frame picks the routine. Equal frames need the rotation
// alone; mixed frames add the equinox correction and the E-terms around it.
int ApplyPrecession(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
                    double properMotionDec, int motionAfter) {
    if (!record || !rightAscension || !declination) return 0;
    if (record->interval == 0.0) return 1;
    const int output = record->outputFrame;
    const int angles = record->angleFrame;
    if (output == kFrameFk5 && angles == kFrameFk5)
        return PrecessFk5(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
    if (output == kFrameFk4 && angles == kFrameFk4)
        return PrecessFk4(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
    if (angles == kFrameFk4 && output == kFrameFk5)
        return PrecessFk4ToFk5(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
    // This is the fallback for every pair not matched above, so an output frame that is neither 1
    // nor 2 also ends here and is treated as FK4.
    return PrecessFk5ToFk4(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
}

int PrecessFk5(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
               double properMotionDec, int motionAfter) {
    if (!record || !rightAscension || !declination) return 0;
    Rotate(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
    return 1;
}

int PrecessFk4(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
               double properMotionDec, int motionAfter) {
    // The frames differ only in the angles held by the record. The angle frame is not checked
    // here, so the rotation follows whatever angles the record holds.
    return PrecessFk5(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
}

int PrecessFk5ToFk4(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
                    double properMotionDec, int motionAfter) {
    if (!record || !rightAscension || !declination) return 0;
    *rightAscension = *rightAscension - ComputeEquinoxCorrection(record->endEpoch);
    // The subtraction above can leave the right ascension slightly negative; the rotation reduces
    // it again.
    Rotate(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
    // The E-terms belong to the FK4 place of the end epoch, so they are evaluated at the rotated
    // position. The right ascension is not reduced afterwards and can fall slightly below 0.
    ApplyETerms(1, rightAscension, declination);
    return 1;
}

int PrecessFk4ToFk5(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
                    double properMotionDec, int motionAfter) {
    if (!record || !rightAscension || !declination) return 0;
    // The input is still the FK4 place of the start epoch, where its E-terms have to be evaluated;
    // after the rotation they would be taken at the wrong position.
    ApplyETerms(2, rightAscension, declination);
    Rotate(record, rightAscension, declination, properMotionRa, properMotionDec, motionAfter);
    // After the rotation the place is FK4 of the end epoch: that epoch's
    // equinox correction takes it to FK5 (as FK5 to FK4 takes it off).
    *rightAscension = *rightAscension + ComputeEquinoxCorrection(record->endEpoch);
    // The sum is not reduced: a right ascension just under 2pi can come out slightly above it.
    return 1;
}

// The angles and the angle frame keep whatever they held, so a record set up only here suits
// ApplyProperMotion, which reads nothing but the interval. The rotation routines need
// InitPrecession.
int SetPrecessionInterval(PrecessionRecord* record, double startEpoch, double endEpoch, int frame,
                          uint16_t outputFrame) {
    if (!record) return 0;
    double t = endEpoch - startEpoch;
    if (frame == kFrameFk4) t *= kTropicalCenturyFactor;
    record->interval = t;
    record->outputFrame = outputFrame;
    return 1;
}

int ApplyProperMotion(const PrecessionRecord* record, double* rightAscension, double* declination,
                      double properMotionRa, double properMotionDec) {
    if (!record || !rightAscension || !declination) return 0;
    const double years = record->interval * 100.0;
    // Returning here also leaves the right ascension unreduced, whereas a non-zero interval brings
    // it into one turn.
    if (years == 0.0) return 1;
    *rightAscension = NormalizeAngle(*rightAscension + properMotionRa * years, kTwoPi);
    *declination = *declination + properMotionDec * years;
    return 1;
}

// Nutation in RA and Dec. Given: context (mean obliquity, nutation), place,
// add flag. Near the poles through ecliptic coordinates.
void ApplyNutationToEquatorial(const TimeContext* context, double* rightAscension, double* declination, int addFlag) {
    if (!context || !rightAscension || !declination) return;
    const double dpsi = context->nutationLongitude;
    const double deps = context->nutationObliquity;
    // The formulas below contain tan(declination), which is about 32 at 1.54 rad and grows without
    // limit towards the pole, where a first-order correction in right ascension no longer holds.
    // In ecliptic coordinates the nutation in longitude is a plain addition.
    if (std::fabs(*declination) >= kNutationPolarDeclination) {
        double lon = 0.0, lat = 0.0;
        const int from = addFlag != 0 ? kMeanPlace : kApparentPlace;
        const int to = addFlag != 0 ? kApparentPlace : kMeanPlace;
        ConvertEquatorialToEcliptic(context, *rightAscension, *declination, &lon, &lat, from);
        // Only dpsi is applied by hand. The change of obliquity is carried by converting in with
        // one place type and out with the other, which is why from and to swap with the flag.
        lon += addFlag != 0 ? dpsi : -dpsi;
        ConvertEclipticToEquatorial(context, rightAscension, declination, lon, lat, to);
        return;
    }
    const double e = context->meanObliquity;
    const double sinE = std::sin(e);
    const double cosE = std::cos(e);
    const double sinA = std::sin(*rightAscension);
    const double cosA = std::cos(*rightAscension);
    const double tanD = std::tan(*declination);
    double dAlpha = (cosE + sinE * sinA * tanD) * dpsi - cosA * tanD * deps;
    double dDelta = sinE * cosA * dpsi + sinA * deps;
    // Removal evaluates the same first-order terms at the place given, here the apparent one, and
    // flips their sign. Adding and then removing therefore returns the start only to first order.
    if (addFlag == 0) {
        dAlpha = -dAlpha;
        dDelta = -dDelta;
    }
    *rightAscension = *rightAscension + dAlpha;
    *declination = *declination + dDelta;
}

// The Sun's true longitude and the eccentricity of the Earth's orbit.
// Given: context with T(TT). Returned: radians (not reduced); eccentricity.
void ComputeSunLongitudeAndEccentricity(const TimeContext* context, double* sunLongitude, double* eccentricity) {
    if (!context || !sunLongitude || !eccentricity) return;
    const double t = context->centuriesTt;
    const double l0 = (280.46646 + 36000.76983 * t + 0.0003032 * t * t) * kDegToRad;
    const double m = (357.5291 + 35999.05028 * t - 0.0001561 * t * t) * kDegToRad;
    const double e = 0.016708617 - 0.00004204 * t - 0.0000001236 * t * t;
    // The equation of the centre as a series in the eccentricity, in radians, with m the mean
    // anomaly. At t = 0 the first coefficient is 2 x 0.016708617 less a tiny cubic term, 0.0334161
    // rad or about 1.9146 degrees.
    const double c = (2.0 * e - e * e * e / 4.0) * std::sin(m) + 1.25 * e * e * std::sin(2.0 * m) +
                     1.0833333333 * e * e * e * std::sin(3.0 * m);
    *sunLongitude = l0 + c;
    *eccentricity = e;
}

// Annual aberration in RA and Dec (Meeus 23.3) with the constant 20.49552".
void ApplyAberration(const TimeContext* context, double* rightAscension, double* declination, int eccentricityFlag,
                     int addFlag) {
    if (!context || !rightAscension || !declination) return;
    const double alpha = *rightAscension;
    const double delta = *declination;
    // The right ascension term divides by cos(declination), which vanishes at the pole.
    if (std::fabs(kHalfPi - std::fabs(delta)) < kAberrationPoleBand) return;
    double sun = 0.0, e = 0.0;
    ComputeSunLongitudeAndEccentricity(context, &sun, &e);
    double c = std::cos(sun);
    double s = std::sin(sun);
    // Only the value 1 turns these terms on; other non-zero values do not. Subtracting e times the
    // perihelion direction from the Sun's direction puts both parts of the aberration through the
    // same two formulas below.
    if (eccentricityFlag == 1) {
        const double t = context->centuriesTt;
        const double perihelion = (102.93735 + 1.71954 * t + 0.00046 * t * t) * kDegToRad;
        c -= e * std::cos(perihelion);
        s -= e * std::sin(perihelion);
    }
    const double eps = context->meanObliquity;
    const double sinE = std::sin(eps);
    const double cosE = std::cos(eps);
    const double sinA = std::sin(alpha);
    const double cosA = std::cos(alpha);
    const double sinD = std::sin(delta);
    const double cosD = std::cos(delta);
    // Both shifts are computed with the sign opposite to the aberration, so adding it means
    // subtracting them, as the branches below do.
    const double dAlpha = kAberration * (sinA * s + cosA * c * cosE) / cosD;
    const double dDelta = kAberration * (cosA * sinD * s + (sinE * cosD - sinA * sinD * cosE) * c);
    if (addFlag != 0) {
        *rightAscension = alpha - dAlpha;
        *declination = delta - dDelta;
    } else {
        *rightAscension = alpha + dAlpha;
        *declination = delta + dDelta;
    }
}

void ConvertMeanToApparent(const TimeContext* context, double* rightAscension, double* declination,
                           int eccentricityFlag) {
    // The order matters: ConvertApparentToMean undoes these steps in reverse, so a change here has
    // to be mirrored there.
    ApplyNutationToEquatorial(context, rightAscension, declination, 1);
    ApplyAberration(context, rightAscension, declination, eccentricityFlag, 1);
}

void ConvertApparentToMean(const TimeContext* context, double* rightAscension, double* declination,
                           int eccentricityFlag) {
    ApplyAberration(context, rightAscension, declination, eccentricityFlag, 0);
    ApplyNutationToEquatorial(context, rightAscension, declination, 0);
}

// FK4 to FK5 equinox correction. Given: epoch, Julian centuries from J2000.
// Returned: radians (seconds of time x 15").
double ComputeEquinoxCorrection(double epoch) { return (0.0775 + 0.085 * epoch) * 15.0 * kArcsecToRad; }

// E-terms of aberration. Given: mode (2 adds, else subtracts); place.
void ApplyETerms(int mode, double* rightAscension, double* declination) {
    if (!rightAscension || !declination) return;
    const double a = *rightAscension + kETermsAngle;
    const double delta = *declination;
    // The shifts are taken at the incoming place in both modes, before either coordinate is
    // changed.
    const double dAlpha = kETermsRa * std::sin(a) / std::cos(delta);
    // On the equator the first term vanishes and the shift is the constant 0.029" alone.
    const double dDelta = kETermsDecCos * std::cos(a) * std::sin(delta) + kETermsDecConst * std::cos(delta);
    if (mode == 2) {
        *rightAscension = *rightAscension + dAlpha;
        *declination = delta + dDelta;
    } else {
        *rightAscension = *rightAscension - dAlpha;
        *declination = delta - dDelta;
    }
}
