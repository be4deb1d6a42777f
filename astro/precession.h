// Precession between epochs in the FK5 (IAU 1976) or FK4 (Newcomb) frame,
// with conversion between the frames (equinox correction, E-terms of
// aberration) and proper motion; nutation and annual aberration in right
// ascension and declination (mean place of date to apparent place and back).
// Epochs are Julian centuries from J2000.0; angles radians; proper motions
// radians per year. Formulas of Meeus, Astronomical Algorithms (chs. 20-22).
#pragma once

#include <cstddef>
#include <cstdint>

#include "astro/timecontext.h"

// Catalogue frames.
enum ReferenceFrame : uint16_t {
    kFrameFk5 = 1,
    kFrameFk4 = 2,
};

// Epochs that callers pass: J2000, B1900.0 and the 1875 epoch of the
// constellation boundaries (JD 2405889.5), Julian centuries from J2000.
constexpr double kEpochJ2000 = 0.0;
constexpr double kEpochB1900 = -0.9999914168377778;
constexpr double kEpochB1875 = -1.2499794661190966;

// Julian centuries to tropical centuries (FK4 intervals).
constexpr double kTropicalCenturyFactor = 1.0000213584301634;

#pragma pack(push, 1)

// Precession set-up between two epochs (60 bytes); filled once, applied to
// many positions.
struct PrecessionRecord {
    double startEpoch;     // 0: Julian centuries from J2000
    double endEpoch;       // 8
    double interval;       // 16: end - start; tropical centuries for FK4 angles
    uint16_t outputFrame;  // 24: ReferenceFrame of the result
    uint16_t angleFrame;   // 26: ReferenceFrame of the angles
    double z;              // 28: rad
    double zeta;           // 36: rad
    double sinTheta;       // 44
    double cosTheta;       // 52
};

#pragma pack(pop)

static_assert(sizeof(PrecessionRecord) == 60);
static_assert(offsetof(PrecessionRecord, startEpoch) == 0);
static_assert(offsetof(PrecessionRecord, endEpoch) == 8);
static_assert(offsetof(PrecessionRecord, interval) == 16);
static_assert(offsetof(PrecessionRecord, outputFrame) == 24);
static_assert(offsetof(PrecessionRecord, angleFrame) == 26);
static_assert(offsetof(PrecessionRecord, z) == 28);
static_assert(offsetof(PrecessionRecord, zeta) == 36);
static_assert(offsetof(PrecessionRecord, sinTheta) == 44);
static_assert(offsetof(PrecessionRecord, cosTheta) == 52);

// Fills the record for precession from start to end: Newcomb angles for
// angleFrame 2, IAU 1976 angles for any other value (Meeus 21.2, 21.3).
// Given: startEpoch, endEpoch, Julian centuries from J2000; angleFrame;
// outputFrame (ReferenceFrame of the result).
// Returned: the record. Returns 1, or 0 for a null record.
int InitPrecession(PrecessionRecord* record, double startEpoch, double endEpoch, int angleFrame, uint16_t outputFrame);

// IAU 1976 angles zeta, z, theta (Meeus 21.2).
// Given: startEpoch, endEpoch, Julian centuries from J2000.
// Returned: the record's angles (radians), epochs, interval and angle frame 1.
// Returns 1, or 0 for a null record.
int ComputeFk5PrecessionAngles(PrecessionRecord* record, double startEpoch, double endEpoch);

// Newcomb's angles in tropical centuries from B1900.0 (Meeus 21.3).
// Given: startEpoch, endEpoch, Julian centuries from J2000.
// Returned: the record's angles (radians), epochs, tropical interval and
// angle frame 2. Returns 1, or 0 for a null record.
int ComputeFk4PrecessionAngles(PrecessionRecord* record, double startEpoch, double endEpoch);

// Precesses the place in place with its proper motion over the interval.
// Mixed frames convert between FK4 and FK5.
// Given: record; right ascension, declination at the start epoch, radians;
// proper motions, radians per year; motionAfter 0 applies the motion before
// the rotation, any other value after it.
// Returned: right ascension, declination at the end epoch in the output
// frame, radians. An interval of exactly 0 changes nothing (no motion, no
// frame change). Returns 1, or 0 for a null pointer.
int ApplyPrecession(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
                    double properMotionDec, int motionAfter);

// The rotation by the record's angles with proper motion (Meeus 21.4); the
// two are the same computation.
// Given/returned: as ApplyPrecession, within one frame.
// Returns 1, or 0 for a null pointer.
int PrecessFk5(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
               double properMotionDec, int motionAfter);
int PrecessFk4(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
               double properMotionDec, int motionAfter);

// FK5 angles with FK4 output: equinox correction of the end epoch removed,
// rotation, E-terms subtracted.
// Given/returned: as ApplyPrecession (FK5 in, FK4 out).
// Returns 1, or 0 for a null pointer.
int PrecessFk5ToFk4(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
                    double properMotionDec, int motionAfter);

// FK4 angles with FK5 output: E-terms added, rotation, equinox correction of
// the end epoch added (the rotated place is FK4 of the end epoch).
// Given/returned: as ApplyPrecession (FK4 in, FK5 out).
// Returns 1, or 0 for a null pointer.
int PrecessFk4ToFk5(const PrecessionRecord* record, double* rightAscension, double* declination, double properMotionRa,
                    double properMotionDec, int motionAfter);

// Sets only the interval and the output frame.
// Given: startEpoch, endEpoch, Julian centuries from J2000; frame (2: the
// interval in tropical centuries); outputFrame.
// Returned: the record's epochs, interval and output frame. Returns 1, or 0
// for a null record.
int SetPrecessionInterval(PrecessionRecord* record, double startEpoch, double endEpoch, int frame,
                          uint16_t outputFrame);

// Adds the proper motion over the record's interval.
// Given: record (interval); right ascension, declination, radians; proper
// motions, radians per year.
// Returned: right ascension (into [0, 2pi]) and declination, radians; an
// interval of 0 changes nothing. Returns 1, or 0 for a null pointer.
int ApplyProperMotion(const PrecessionRecord* record, double* rightAscension, double* declination,
                      double properMotionRa, double properMotionDec);

// Nutation in right ascension and declination (Meeus 23.1). Within 1.54 rad
// of the equator's poles it goes through ecliptic coordinates.
// Given: context (mean obliquity, nutation in longitude and obliquity); right
// ascension, declination, radians; addFlag non-zero adds, 0 removes.
// Returned: right ascension (not reduced), declination, radians. Nothing when
// a pointer is null.
void ApplyNutationToEquatorial(const TimeContext* context, double* rightAscension, double* declination, int addFlag);

// The Sun's true longitude and the eccentricity of the Earth's orbit
// (Meeus 25.2 - 25.4).
// Given: context (T, TT, Julian centuries from J2000).
// Returned: sunLongitude, radians, not reduced; eccentricity. Nothing when a
// pointer is null.
void ComputeSunLongitudeAndEccentricity(const TimeContext* context, double* sunLongitude, double* eccentricity);

// Annual aberration in right ascension and declination (Meeus 23.3).
// Given: context; right ascension, declination, radians; eccentricityFlag 1
// with the eccentricity terms; addFlag non-zero adds, 0 removes.
// Returned: right ascension, declination, radians. Places within 1' of a pole
// are left unchanged. Nothing when a pointer is null.
void ApplyAberration(const TimeContext* context, double* rightAscension, double* declination, int eccentricityFlag,
                     int addFlag);

// Mean place of date to apparent place: nutation added, then aberration added.
// Given/returned: context; right ascension, declination, radians (mean of
// date in, apparent out); eccentricityFlag as ApplyAberration.
void ConvertMeanToApparent(const TimeContext* context, double* rightAscension, double* declination,
                           int eccentricityFlag);

// Apparent place to mean place of date: aberration removed, then nutation removed.
// Given/returned: as ConvertMeanToApparent, apparent in, mean of date out.
void ConvertApparentToMean(const TimeContext* context, double* rightAscension, double* declination,
                           int eccentricityFlag);

// FK4 to FK5 equinox correction, (0.0775 + 0.085 T) seconds of time.
// Given: epoch T, Julian centuries from J2000.
// Returned: radians.
double ComputeEquinoxCorrection(double epoch);

// E-terms of aberration (FK4 places), in place.
// Given: mode 2 adds them, any other mode subtracts; right ascension,
// declination, radians.
// Returned: right ascension, declination, radians. Nothing when a pointer is
// null.
void ApplyETerms(int mode, double* rightAscension, double* declination);
