// The built-in minor-planet and comet catalogs of the data disc: where their
// files lie ("noctivue.ini" lines 7 and 8) and how a file kind becomes a path;
// and the element-set record of the user minor-planet store (the 1.x "mp.bin"
// holds the same records).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kSmallBodyFolderSize = 64;     // 63 characters and the NUL
constexpr std::size_t kSmallBodyFolderMaxText = 62;  // longest text accepted (room for the '/')

// File kinds of the minor-planet folder.
enum SmallBodyFileKind : int {
    kSmallBodyData = 0,         // "mp_data"
    kSmallBodyNames = 1,        // "mp_names"
    kSmallBodyAlpha = 2,        // "mp_alpha"
    kSmallBodyComets = 3,       // "comets"
    kSmallBodyCometNames = 4,   // "cnames"
    kSmallBodyLimits = 5        // "limits"
};

// Sets the minor-planet folder and the elements folder: every '\' becomes '/'
// and a '/' is appended when a folder is empty or does not end in one; the
// catalogs become available. A null text or one longer than 62 characters
// leaves both folders unset and the catalogs unavailable.
void SetMinorPlanetFolders(const char* minorPlanetFolder, const char* elementsFolder);

// In place: every '\' becomes '/'.
void ReplaceBackslashes(char* text);

// "<minor-planet folder><name of kind>.bin" in one static buffer that the
// next call overwrites; an empty text for a kind outside 0..5.
const char* BuildSmallBodyFilePath(int kind);

// The two folder prefixes (empty while unset) and the "available" flag.
const char* GetMinorPlanetFolder();
const char* GetMinorPlanetElementsFolder();
int IsSmallBodyCatalogAvailable();

// Returns the folder state to its start (unset, unavailable). For tests.
void ResetMinorPlanetFolders();

#pragma pack(push, 1)

// One element set of a user minor planet (116 bytes). All sets of one object
// bear the same object identifier.
struct SupplementalMinorPlanetRecord {
    char name[33];          // 0   NUL-terminated, at most 32 characters (may be empty when numbered)
    uint32_t number;        // 33  minor-planet number, 0 = unnumbered
    double perihelionTime;  // 37  Julian centuries from J2000
    double epoch;           // 45  epoch of the elements, Julian centuries from J2000
    double perihelionDistance;  // 53  q (AU)
    double semiMajorAxis;   // 61  a (AU)
    double eccentricity;    // 69  e
    float inclination;      // 77  radians
    float argPerihelion;    // 81  radians
    float ascendingNode;    // 85  radians
    float absoluteMagnitude;  // 89  H
    float slope;            // 93  G
    uint32_t objectId;      // 97  1 or more; 0 = not given yet
    float brightestMagnitude;  // 101 magnitude at r = q, delta = |q - 1|, phase 0
    char source[11];        // 105 NUL-terminated, at most 10 characters
};

#pragma pack(pop)

static_assert(sizeof(SupplementalMinorPlanetRecord) == 116);
static_assert(offsetof(SupplementalMinorPlanetRecord, name) == 0);
static_assert(offsetof(SupplementalMinorPlanetRecord, number) == 33);
static_assert(offsetof(SupplementalMinorPlanetRecord, perihelionTime) == 37);
static_assert(offsetof(SupplementalMinorPlanetRecord, epoch) == 45);
static_assert(offsetof(SupplementalMinorPlanetRecord, perihelionDistance) == 53);
static_assert(offsetof(SupplementalMinorPlanetRecord, semiMajorAxis) == 61);
static_assert(offsetof(SupplementalMinorPlanetRecord, eccentricity) == 69);
static_assert(offsetof(SupplementalMinorPlanetRecord, inclination) == 77);
static_assert(offsetof(SupplementalMinorPlanetRecord, argPerihelion) == 81);
static_assert(offsetof(SupplementalMinorPlanetRecord, ascendingNode) == 85);
static_assert(offsetof(SupplementalMinorPlanetRecord, absoluteMagnitude) == 89);
static_assert(offsetof(SupplementalMinorPlanetRecord, slope) == 93);
static_assert(offsetof(SupplementalMinorPlanetRecord, objectId) == 97);
static_assert(offsetof(SupplementalMinorPlanetRecord, brightestMagnitude) == 101);
static_assert(offsetof(SupplementalMinorPlanetRecord, source) == 105);
