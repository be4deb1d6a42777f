// Places of the user minor planets ("user/mp.bin") and user comets
// ("user/comet.bin") at any time, each from the object's element set whose
// epoch lies nearest to the time, and the filtered passes over the two
// stores (one object per call, with progress marks) on the blocks of the
// built-in catalogs' passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "astro/orbits.h"
#include "astro/timecontext.h"
#include "catalogs/smallbodies.h"

// The magnitude of a user comet without magnitude parameters (g = k = 0).
constexpr double kNoCometMagnitude = 99.9;
// The tail parameter of a user comet whose stored tail parameter is 0.
constexpr double kUserCometDefaultTail = 0.002;

// The place of user minor planet `id` at the context's time, with the set of
// the object (its consecutive records from its first one) whose epoch is
// nearest to T(TT); on equal distance the set read first.
// Given: store (open); context (T(TT)); id (>= 1); position: a hint, the
// record index + 1 of the object's first set (0: not known), or null. A hint
// whose record is not the object's first set (another identifier, or the
// record before bears the identifier too) is not taken: the object is looked
// up (ReadSupplementalMinorPlanetById) and the hint filled in again.
// Returned: name (kSupplementalMinorPlanetNameSize bytes), RA, Dec (J2000
// geocentric, rad), r and delta (AU), elongation (rad), magnitude (H, G),
// the epoch of the set used (Julian centuries); null outputs are skipped.
// The orbit is set up in work. 1; 0 (the outputs untouched) for a null
// store, context or work record, no record bearing id, a failed read,
// elements InitOrbitRecord refuses, or planet series not loaded.
int ComputeSupplementalMinorPlanetPosition(FILE* store, const TimeContext* context, uint32_t id, char* name, double* ra,
                                           double* dec, double* r, double* delta, double* elongation, double* magnitude,
                                           double* epoch, OrbitRecord* work, uint32_t* position);

// The place and tail of user comet `id`, as the minor-planet position.
// position: a hint, the 0-based record index of the comet's first set (0:
// not known, so a comet at index 0 is looked up each time), or null; the
// look-up reads the records from the first. g and k are taken as stored;
// without them (both 0) the magnitude is 99.9.
// Returned: designation text (FormatCometDesignation, designationSize
// bytes), RA, Dec, r, delta, elongation, magnitude, tail scale (tail
// parameter / delta, the stored value x 1e-6 or 0.002 for a stored 0), tail
// length and position angle (ComputeCometTail; all three 0 for a delta of 0
// or less), the epoch of the set used. Results as the minor-planet position.
int ComputeSupplementalCometPosition(FILE* store, const TimeContext* context, uint16_t id, char* designation,
                                     std::size_t designationSize, double* ra, double* dec, double* r, double* delta,
                                     double* elongation, double* magnitude, double* tailScale, double* tailLength,
                                     double* tailPositionAngle, double* epoch, OrbitRecord* work, int32_t* position);

// The next user minor planet that passes the filters of a block opened by
// OpenMinorPlanetScan on "user/mp.bin", with its nearest set: its object
// identifier, with RA, Dec (rad), delta (AU) and magnitude. The first call
// reads the count and the first record; progress every count / 20 objects'
// records (at least 1): -10 at a checkpoint, after which the same object
// comes next. 0 after the last object, when the cancel flag is set, on a
// failed read (the object in hand is still examined), for a null block or a
// block of the built-in catalog, or when the planet series are not loaded.
// Objects whose elements describe no orbit, and records without an
// identifier, are passed over. The orbit is set up in work (null: a local
// one).
int64_t NextSupplementalMinorPlanetScanMatch(MinorPlanetScan* scan, double* ra, double* dec, double* delta,
                                             double* magnitude, OrbitRecord* work);

// The same over a block opened by OpenCometScan on "user/comet.bin": the
// comet identifier, with the designation text (designationSize bytes; null
// skips it). A comet without magnitude parameters has magnitude 99.9.
int32_t NextSupplementalCometScanMatch(CometScan* scan, char* designation, std::size_t designationSize, double* ra,
                                       double* dec, double* delta, double* magnitude, OrbitRecord* work);
