// Writer of the files of a 1.x installation for the tests and the demo. It lays
// the bytes out at the documented offsets with the fixtures' own little-endian
// helpers (never through the readers' packed structs), so a wrong offset on
// either side shows up. Every writer takes plain descriptions and the options
// below: poison in every byte the importer does not read, a count that differs
// from the records given (a smaller count leaves stale records after the
// counted ones), and a file cut at byte k. A text of its field's full width is
// written without its NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "astro/location.h"
#include "tools/writers/store_writer.h"

namespace ferrimo::test {

constexpr uint8_t kV1Poison = 0xA5;

struct V1FileOptions {
    bool poison = false;           // 0xA5 (else 0) in every byte the importer does not read
    std::optional<int64_t> count;  // written in place of the number of records given
    int64_t cutAt = -1;            // the file keeps only its first cutAt bytes (-1: whole)
};

// "<folder>/<name>".
std::string V1FilePath(const std::string& folder, const std::string& name);

// "charts.bin": the file whose presence marks a 1.x folder (u16 count 0).
bool WriteV1Charts(const std::string& folder);

// ---- "loc.bin": i16 count, 135-byte entries (record and extra) ----
std::string V1LocationEntryBytes(const LocationFixture& site, bool poison = false);
// A site with the values the site initialiser derives from its coordinates
// (degrees, longitude west positive), elevation (m), limiting magnitude and
// zone (hours); the daylight-saving rule is the initialiser's default.
LocationFixture SiteFixture(const std::string& name, double longitudeDegrees, double latitudeDegrees, double elevation,
                            double limitingMagnitude, double zone);
// The fixture of a site record as it stands, field by field (name within its
// field), with the given extra bytes.
LocationFixture FixtureOfSite(const LocationRecord& site, const uint8_t extra[3] = nullptr);
bool WriteV1Locations(const std::string& folder, const std::vector<LocationFixture>& sites,
                      const V1FileOptions& options = {});

// ---- "instr.bin": u16 not used, u16 count, 1,705-byte records ----
struct V1EyepieceFixture {
    double focalLength = 25.0;    // mm
    double apparentField = 0.87;  // radians
    double barlow = 1.0;
    uint8_t mirrorDiagonal = 0;
    uint16_t poolId = 0;
    std::string name;  // up to 32 bytes
};
struct V1OpticsFixture {
    double aperture = 200.0, focalLength = 1200.0, focalRatio = 6.0;
    uint8_t leftRight = 1, upDown = 1;
    std::string name;                          // up to 32 bytes
    std::vector<V1EyepieceFixture> eyepieces;  // up to 12
    std::optional<uint8_t> eyepieceCount;      // written in place of the number given
    double limitingMagnitude = 14.0, maxMagnification = 400.0, dawesLimit = 0.58;
    uint8_t currentEyepiece = 0;
    double magnification = 48.0, trueField = 0.018;
    uint8_t lastByte = 0;
};
struct V1InstrumentFixture {
    uint8_t systemCount = 1;  // 2 with a finder
    uint8_t displayUnit = 0;
    uint8_t binoculars = 0;
    uint8_t reflexSight = 0;
    float rings[3] = {0.0f, 0.0f, 0.0f};
    uint8_t ringExtra[12] = {};
    uint8_t defaultEyepiece = 255;
    V1OpticsFixture main, finder;  // the finder block is not read with one system
    std::string name;              // up to 32 bytes
};
std::string V1InstrumentRecordBytes(const V1InstrumentFixture& instrument, bool poison = false);
bool WriteV1Instruments(const std::string& folder, const std::vector<V1InstrumentFixture>& instruments,
                        const V1FileOptions& options = {});

// ---- Observing lists: "obs.idx" (i16 count, 35-byte entries), "obs.%03d" ----
struct V1ObjectFixture {
    float rightAscension = 0, declination = 0;  // radians
    uint8_t flags = 0;
    float magnitude = 0;
    int32_t id = 0;
    uint8_t type = 0;
};
std::string V1ObjectEntryBytes(const V1ObjectFixture& object, bool poison = false);
struct V1ListIndexFixture {
    std::string name;          // up to 33 bytes
    uint16_t objectCount = 0;  // written as 0xFFFF when deleted
    bool deleted = false;
};
bool WriteV1ListIndex(const std::string& folder, const std::vector<V1ListIndexFixture>& entries,
                      const V1FileOptions& options = {});
// The list file of position: a 44-byte header, then 83-byte objects
// (options.count is not used: a list file has no count).
bool WriteV1ListFile(const std::string& folder, int position, const std::vector<V1ObjectFixture>& objects,
                     const V1FileOptions& options = {});
struct V1ListFixture {
    std::string name;
    std::vector<V1ObjectFixture> objects;
    bool deleted = false;
    std::optional<bool> writeFile;  // default: a file for every live list
};
// The index of all lists (position = place in the vector) and their files.
bool WriteV1ObservingLists(const std::string& folder, const std::vector<V1ListFixture>& lists,
                           const V1FileOptions& options = {});

// ---- "comet.bin": u16 count, 2 bytes not read, 101-byte records ----
struct V1CometFixture {
    uint16_t periodicNumber = 0;
    char typeLetter = 'C';
    std::string name;         // up to 29 bytes
    std::string designation;  // up to 10 bytes
    uint16_t id = 0;
    double perihelionTime = 0, epoch = 0;                            // Julian centuries
    float elements[7] = {1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 5.0f, 4.0f};  // q, e, w, node, i, g, k
    int16_t scaledParameter = 0;
    std::string reference;  // up to 11 bytes
};
std::string V1CometRecordBytes(const V1CometFixture& comet, bool poison = false);
bool WriteV1Comets(const std::string& folder, const std::vector<V1CometFixture>& comets,
                   const V1FileOptions& options = {});

// ---- "mp.bin": u32 count, u32 not read, 116-byte records ----
struct V1MinorPlanetFixture {
    std::string name;  // up to 33 bytes
    uint32_t number = 0;
    double perihelionTime = 0, epoch = 0, q = 2.0, a = 2.5, e = 0.2;
    float inclination = 0.1f, argPerihelion = 0.2f, node = 0.3f, h = 12.0f, g = 0.15f;
    uint32_t id = 0;
    float brightest = 14.0f;
    std::string source;  // up to 11 bytes
};
std::string V1MinorPlanetRecordBytes(const V1MinorPlanetFixture& minorPlanet);
bool WriteV1MinorPlanets(const std::string& folder, const std::vector<V1MinorPlanetFixture>& minorPlanets,
                         const V1FileOptions& options = {});

// ---- "stellar.bin": u16 count, 4 bytes not read, 47-byte records ----
// (V1StarFixture and V1StarRecordBytes: tools/writers/record_bytes.h)
bool WriteV1Stars(const std::string& folder, const std::vector<V1StarFixture>& stars,
                  const V1FileOptions& options = {});
// "us_pid.bin" as given, word by word (word 0 the highest PID, word p the
// record index of PID p): for the stale-index cases.
bool WriteV1StarPidIndex(const std::string& folder, const std::vector<uint32_t>& words);

// ---- Observing log: "log/class.%d" and "log/c%c/%08u.bin" ----
struct V1LogChainFixture {
    uint32_t flags = 0;  // not read
    uint32_t firstId = 0;
};
struct V1LogClassFixture {
    uint32_t count = 0;  // written to the import log only
    std::vector<V1LogChainFixture> chains;
};
// One class index; options.count stands in for the number of chains.
bool WriteV1LogClassIndex(const std::string& folder, int logClass, const V1LogClassFixture& index,
                          const V1FileOptions& options = {});
// All twelve class indexes: classes beyond the vector get no chains.
bool WriteV1LogClassIndexes(const std::string& folder, const std::vector<V1LogClassFixture>& classes,
                            const V1FileOptions& options = {});
struct V1LogEntryFixture {
    uint32_t nextId = 0xFFFFFFFFu;  // negative as i32: the end of the chain
    double julianDay = 2451545.0;
    LocationFixture site;
    V1ObjectFixture object;
    std::string observer, instrument;  // up to 65 bytes each
    std::string conditions;            // up to 81 bytes
    std::string description;
    std::optional<int16_t> descriptionLength;  // written in place of the description's length
};
std::string V1LogEntryBytes(const V1LogEntryFixture& entry, bool poison = false);
// "log/c<'A' + class>/<id, 8 digits>.bin" (options.count is not used).
bool WriteV1LogEntry(const std::string& folder, int logClass, uint32_t id, const V1LogEntryFixture& entry,
                     const V1FileOptions& options = {});

}  // namespace ferrimo::test
