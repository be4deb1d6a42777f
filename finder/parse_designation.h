// The designation parser: one free-text designation, as a user types it or
// as the older release stored it ('HR 7001', 'NGC 224', 'Alpha Cen A',
// '(433) Eros', 'Sirius'), becomes found objects through the find dispatch:
// its prefix chooses the type and naming scheme, else the name look-ups of
// the types are tried in turn. Also the object type of a cross-table class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"

// Answers of the cross-entry service besides a class (0 ... 255).
inline constexpr int32_t kCrossEntryNone = -1;     // no entry, or it does not read
inline constexpr int32_t kCrossTableMissing = -2;  // the cross table cannot be opened

// Size of a constellation name that the name service writes (with its NUL).
inline constexpr std::size_t kParsedConstellationNameSize = 21;

// The parser's calls that touch files; DefaultDesignationServices() gives
// the real ones.
struct DesignationServices {
    // FindObjectsByDesignation.
    std::function<int32_t(int32_t type, int32_t kind, char component, uint32_t number, const char* text,
                          double altitude, LocationRecord* location, TimeContext* time, ObjectRecord records[3])>
        find;
    // The CrossIndexClass of Messier (kind 2), NGC (3) or IC (4) number n
    // with letter index k (NGC and IC only): the table opened, read and
    // closed. A class, kCrossEntryNone or kCrossTableMissing.
    std::function<int32_t(int32_t kind, int32_t number, uint32_t letterIndex)> crossEntry;
    // FindObjectByCommonName: 1 with the class of the first deep-sky common
    // name that begins with the text, 0 none, -1 when its cross table cannot
    // be opened.
    std::function<int(const char* text, uint32_t* crossClass)> commonName;
    // FindPnByDesignation: the planetary nebula of a discovery designation,
    // -1 for none.
    std::function<int32_t(const char* text)> planetaryNebula;
    // The name of ConstellationPart p from the constellation name table into
    // name (kParsedConstellationNameSize bytes): 1, or 0 when it cannot be
    // opened or read.
    std::function<int(int32_t part, char* name)> constellationName;
};

const DesignationServices& DefaultDesignationServices();

// Reads the designation and finds its objects into the three records, which
// are cleared first; the altitude, site and time go unchanged to every find.
// Only the first 63 characters count; the text is read once and never
// written. Returns the number found (1 to 3), 0 when nothing was found (an
// empty text, blanks only, a text beginning with '*', or no match), -1 for a
// text of the NGC form whose cross table cannot be opened. Null text or
// records give 0.
int32_t ParseDesignation(const char* text, double altitude, LocationRecord* location, TimeContext* time,
                         ObjectRecord records[3]);

// The same with the services given.
int32_t ParseDesignationWith(const char* text, double altitude, LocationRecord* location, TimeContext* time,
                             ObjectRecord records[3], const DesignationServices& services);

// The ObjectType of a CrossIndexClass: 0 open cluster 10, 1 globular 11,
// 2 diffuse nebula 9, 3 planetary nebula 8, 4 galaxy 6, 5 quasar 7, 6 galaxy
// group 16, 7 dark nebula 17; -1 for any other value.
int32_t ObjectTypeFromCrossIndexClass(int32_t crossClass);
