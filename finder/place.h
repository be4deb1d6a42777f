// The places of a found object: its apparent place of date with the values
// derived from it (altitude, azimuth, hour angle, airmass, ecliptic and
// galactic coordinates), its J2000 place as seen at the date, the place of a
// moving object at any moment, and the star-atlas chart references of its
// catalog place. Angles are radians; distances AU; the epoch of a place of
// date is T(UT) of the time context.
#pragma once

#include <cstdint>

#include "astro/body.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"

// Apparent place of date (0, 8) from the catalog place (16, 24) and proper
// motion (112, 116): FK5 precession from J2000 to T(UT) with the proper
// motion added over the interval, nutation and annual aberration (with the
// eccentricity terms), and for a non-zero distance the parallax of the site;
// then ComputePlaceDerivedValues.
// Given: site; time (sidereal times of the site); distance in AU, 0 for
// objects outside the solar system. Nothing when a pointer is null.
void ComputeApparentObjectPlace(const LocationRecord* location, const TimeContext* time, double distance,
                                ObjectRecord* record);

// The values derived from a place of date already in the record (0, 8) and
// its catalog place (16, 24): altitude with refraction, kept below the
// horizon (80); 2 pi minus the horizontal azimuth (88); the hour angle from
// the local mean sidereal time and the catalog RA, in (-pi, pi] (96); the
// airmass, 0 below the horizon (104); ecliptic coordinates of the catalog
// place with the mean obliquity of date (48, 56) and its galactic
// coordinates (64, 72). For bodies whose place of date comes from the
// ephemeris. Nothing when a pointer is null.
void ComputePlaceDerivedValues(const LocationRecord* location, const TimeContext* time, ObjectRecord* record);

// J2000 place of the object at the date (32, 40): the catalog place carried
// to T(UT) with its proper motion, given the site's parallax when a site is
// given and the distance is not 0, and carried back to J2000 without proper
// motion. Given: site or null; time; distance in AU. Nothing for a null time
// or record.
void PrecessCatalogPlace(const LocationRecord* location, const TimeContext* time, double distance,
                         ObjectRecord* record);

// The Sun, the Moon, a planet or the Earth's shadow (identifier 0 ... 11)
// at the moment of the time context: its body record with the geocentric
// place and, with a site, the apparent topocentric place (78, 86) and for the
// Moon and the shadow the topocentric distance (54, km). Returns 1 placed; 0
// for the Earth, an identifier out of range, missing ephemeris data or a null
// time or record.
int32_t ComputeSolarSystemBodyPlace(const LocationRecord* location, const TimeContext* time, uint32_t id,
                                    BodyPosition* body);

// Place of a moving object at the moment of the time context. Type 2 (the
// Sun, the Moon, a planet, the Earth's shadow) gives the apparent topocentric
// place of the body, or its place of date without a site. A built-in comet
// (3) or minor planet (4; clamped elements count as placed), a user star
// (12), a user comet (13, from its element set nearest the date), a user
// minor planet (14, likewise) or a user deep-sky object (18) gives the J2000
// place of its routine or store carried to T(UT) without proper motion, made
// apparent and, for the comets and minor planets seen from a site, given the
// parallax at their geocentric distance. The Earth, an identifier out of its
// type's range, missing ephemeris data, a store, file or record that does
// not read and every other type give 0. Returns 1 placed, 0 not.
int32_t ComputeMovingObjectPlace(const LocationRecord* location, const TimeContext* time, int32_t type, uint32_t id,
                                 double* rightAscension, double* declination);

// Chart references of the catalog place (16, 24), also when it is -1: atlas A
// into 212, B into 210, C into 216, D and E into 220. Returns the value
// stored at 220, or 0 for a null record.
uint32_t ComputeChartReferences(ObjectRecord* record);

// high << 16 | low.
uint32_t PackChartReference(uint32_t low, uint32_t high);

// low = value & 0xffff, high = value >> 16; a null output is not written.
void UnpackChartReference(uint32_t value, uint32_t* low, uint32_t* high);
