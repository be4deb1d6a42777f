/*
 * Builds store files from fixtures: sites, observers, instruments, charts, supplemental stars and
 * deep-sky objects, with their indexes and backup folder. Most follow one path: a record function
 * lays a fixture out at fixed offsets, a header with the count goes in front, and the joined bytes
 * are written as one file. Default charts take another: they are filled in through ChartRecord and
 * its initialisers, then copied out as raw bytes. Counts and last ids that a caller passes are not
 * checked against the records.
 */
#include "tools/writers/store_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "astro/constants.h"
#include "stores/charts.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

namespace {

// Bytes that a fixture does not name: a pattern that differs per record.
std::string Filled(std::size_t size, uint8_t seed) {
    std::string bytes(size, '\0');
    // 31 is odd, so the pattern repeats only after 256 bytes: seed 0 gives 0, 31, 62 and, at byte
    // 9, 279 - 256 = 23.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((seed + i * 31) & 0xff);
    return bytes;
}

}  // namespace

bool WriteRecordsFile(const std::string& path, std::string header, const std::vector<std::string>& records) {
    for (const std::string& r : records) header += r;
    return WriteFileBytes(path, header);
}

std::string CountHeader(uint16_t count) {
    std::string b;
    PutU16(b, 0, count);
    return b;
}

// ---- Locations ----

bool WriteLocationStoreFile(const std::string& path, int16_t count, const std::vector<LocationFixture>& entries) {
    return WriteRecordsFile(path, CountHeader(static_cast<uint16_t>(count)), entries, LocationEntryBytes);
}

// ---- Observers ----

std::string ObserverRecordBytes(const ObserverFixture& r) {
    std::string b(84, '\0');
    PutText(b, 0, 64, r.name);
    PutU32(b, 64, static_cast<uint32_t>(r.age));
    PutF64(b, 68, r.pupil);
    PutF64(b, 76, r.experience);
    return b;
}

bool WriteObserverStoreFile(const std::string& path, int16_t count, const std::vector<ObserverFixture>& records) {
    return WriteRecordsFile(path, CountHeader(static_cast<uint16_t>(count)), records, ObserverRecordBytes);
}

// ---- Instruments ----

namespace {

// Offsets are relative to at. The last double ends at 4342, while the two blocks of an instrument
// lie 4374 - 31 = 4343 bytes apart, so one byte after each keeps what the record held.
void PutOptics(std::string& b, std::size_t at, const OpticsFixture& o) {
    PutU8(b, at + 0, o.type);
    PutF64(b, at + 1, o.aperture);
    PutF64(b, at + 9, o.focalLength);
    PutF64(b, at + 17, o.focalRatio);
    PutU8(b, at + 25, o.leftRight);
    PutU8(b, at + 26, o.upDown);
    PutF64(b, at + 27, o.condition);
    PutText(b, at + 35, 65, o.name);
    PutU8(b, at + 100, o.eyepieceCount);
    // The 70 slots end at 101 + 70 * 60 = 4301, where limitingMagnitude begins. Slots beyond the
    // list are not touched, and eyepieceCount is not derived from it.
    for (std::size_t k = 0; k < o.eyepieces.size() && k < 70; ++k) {
        const EyepieceFixture& e = o.eyepieces[k];
        const std::size_t slot = at + 101 + 60 * k;
        PutF64(b, slot + 0, e.focalLength);
        PutF64(b, slot + 8, e.apparentField);
        PutF64(b, slot + 16, e.barlow);
        PutU8(b, slot + 24, e.mirrorDiagonal);
        PutU8(b, slot + 25, 0);
        PutU16(b, slot + 26, e.poolId);
        PutText(b, slot + 28, 32, e.name);
    }
    PutF64(b, at + 4301, o.limitingMagnitude);
    PutF64(b, at + 4309, o.maxMagnification);
    PutF64(b, at + 4317, o.dawesLimit);
    if (o.currentEyepiece) PutU8(b, at + 4325, *o.currentEyepiece);
    PutF64(b, at + 4326, o.magnification);
    PutF64(b, at + 4334, o.trueField);
}

}  // namespace

std::string InstrumentRecordBytes(const InstrumentFixture& r) {
    // The background comes first and the fields go over it. An unset optional leaves its byte
    // alone: with filler 0 and no opticsCount, byte 2 stays 62, not 0.
    std::string b = r.zeroed ? std::string(8750, '\0') : Filled(8750, r.filler);
    PutU16(b, 0, r.id);
    PutU8(b, 4, r.kind);
    PutText(b, 8718, 32, r.name);
    if (r.opticsCount) PutU8(b, 2, *r.opticsCount);
    if (r.displayUnit) PutU8(b, 3, *r.displayUnit);
    if (r.reflexSight) PutU8(b, 5, *r.reflexSight);
    if (r.rings)
        for (std::size_t i = 0; i < 3 && i < r.rings->size(); ++i) PutF32(b, 6 + 4 * i, (*r.rings)[i]);
    if (r.defaultEyepiece) PutU8(b, 30, *r.defaultEyepiece);
    if (r.mainOptics) PutOptics(b, 31, *r.mainOptics);
    if (r.finderOptics) PutOptics(b, 4374, *r.finderOptics);
    if (r.mount) PutU8(b, 8717, *r.mount);
    return b;
}

bool WriteInstrumentStoreFile(const std::string& path, uint16_t lastId, uint16_t count,
                              const std::vector<InstrumentFixture>& records) {
    std::string header;
    PutU16(header, 0, lastId);
    PutU16(header, 2, count);
    return WriteRecordsFile(path, header, records, InstrumentRecordBytes);
}

// ---- Charts ----

std::string ChartRecordBytes(const ChartFixture& r) {
    std::string b = Filled(13569, r.filler);
    PutText(b, 0, 64, r.name);
    PutU8(b, 97, r.instrumentId);
    PutU8(b, 98, r.eyepieceSlot);
    PutU8(b, 99, r.blockCount);
    return b;
}

bool WriteChartStoreFile(const std::string& path, uint16_t count, const std::vector<ChartFixture>& records) {
    return WriteRecordsFile(path, CountHeader(count), records, ChartRecordBytes);
}

// Goes through the program's own struct and initialisers, not through offsets, so the bytes follow
// ChartRecord's layout in memory.
std::string DefaultChartBytes(const std::string& name, uint8_t blocks, double fieldDegrees, double limitingMagnitude) {
    // Everything the initialisers do not name is zero.
    auto record = std::make_unique<ChartRecord>();
    // The whole object is copied out below, so a byte left unset, padding included, could make the
    // output vary from run to run.
    std::memset(record.get(), 0, sizeof(ChartRecord));
    unsigned char piece170[170] = {};
    InitChartRecord(record.get(), name.c_str(), blocks, 2, 0.0, fieldDegrees * kDegToRad, piece170);
    ChartBlockTrailer trailer;
    InitChartBlockTrailer(&trailer, 1, 0, 0, 1, 1, 0, 0);
    static const unsigned char piece1388[1388] = {};
    for (int k = 0; k < blocks && k < 3; ++k) {
        // Each further block gets a smaller field and a fainter limit: 3 blocks with 1 degree and
        // magnitude 13 give fields of 1, 1/2 and 1/3 degree and limits of 13, 14 and 15.
        double field = fieldDegrees * kDegToRad / (k + 1);
        InitChartKindBlock(&record->blocks[k], static_cast<uint8_t>(k), limitingMagnitude + k, field, field / 1.5, 0, 0,
                           0, 1, 0, 0.0, 0.0, piece1388, &trailer);
    }
    record->eyepieceSlot = 255;
    return std::string(reinterpret_cast<const char*>(record.get()), sizeof(ChartRecord));
}

bool WriteShippedCharts(const std::string& path) {
    // Three default charts: a wide sky atlas, a finder-sized view and an
    // eyepiece-sized view.
    std::string bytes;
    PutU16(bytes, 0, 3);
    bytes += DefaultChartBytes("Sky Atlas", 1, 60.0, 6.5);
    bytes += DefaultChartBytes("Finder View", 2, 6.0, 9.0);
    bytes += DefaultChartBytes("Eyepiece View", 3, 1.0, 13.0);
    return WriteFileBytes(path, bytes);
}

std::string ScopeChartTemplateBytes() { return DefaultChartBytes("Telescope View", 3, 8.0, 10.0); }
std::string BinocularChartTemplateBytes() { return DefaultChartBytes("Binocular View", 3, 20.0, 8.0); }

// Each template is one bare chart record, without the count that a chart store begins with.
bool WriteChartTemplates(const std::string& folder) {
    return WriteFileBytes(folder + "/scopec.bin", ScopeChartTemplateBytes()) &&
           WriteFileBytes(folder + "/binocc.bin", BinocularChartTemplateBytes());
}

// ---- Supplemental catalogs ----

std::string SupplementalStarStoreBytes(uint32_t lastId, const std::vector<V1StarFixture>& stars, int64_t count) {
    std::string b;
    // Only 16 bits here, against 32 in the deep-sky store: a count of 65537 is stored as 1. The
    // last id follows at offset 2, so this header has 6 bytes, not 8.
    PutU16(b, 0, static_cast<uint16_t>(count < 0 ? stars.size() : static_cast<std::size_t>(count)));
    PutU32(b, 2, lastId);
    for (const V1StarFixture& s : stars) b += V1StarRecordBytes(s);
    return b;
}

bool WriteSupplementalStarStore(uint32_t lastId, const std::vector<V1StarFixture>& stars, int64_t count,
                                const std::string& path) {
    return WriteFileBytes(path, SupplementalStarStoreBytes(lastId, stars, count));
}

std::string DeepSkyRecordBytes(const DeepSkyFixture& o) {
    std::string b(54, '\0');
    PutU32(b, 0, o.id);
    PutU32(b, 4, static_cast<uint32_t>(o.rightAscension));
    PutU32(b, 8, static_cast<uint32_t>(o.declination));
    PutU16(b, 12, static_cast<uint16_t>(o.magnitude));
    PutU16(b, 14, static_cast<uint16_t>(o.positionAngle));
    PutText(b, 16, 33, o.name);
    PutU8(b, 49, o.type);
    PutU16(b, 50, static_cast<uint16_t>(o.majorAxis));
    PutU16(b, 52, static_cast<uint16_t>(o.minorAxis));
    return b;
}

std::string SupplementalDeepSkyStoreBytes(uint32_t lastId, const std::vector<DeepSkyFixture>& objects, int64_t count) {
    std::string b;
    PutU32(b, 0, static_cast<uint32_t>(count < 0 ? objects.size() : static_cast<std::size_t>(count)));
    PutU32(b, 4, lastId);
    for (const DeepSkyFixture& o : objects) b += DeepSkyRecordBytes(o);
    return b;
}

bool WriteSupplementalDeepSkyStore(uint32_t lastId, const std::vector<DeepSkyFixture>& objects, int64_t count,
                                   const std::string& path) {
    return WriteFileBytes(path, SupplementalDeepSkyStoreBytes(lastId, objects, count));
}

// Maps upper-case names to their positions in names, as sorted 37-byte entries after a u32 count.
// From vega, an empty name and Altair it makes two entries: ALTAIR with 2 and VEGA with 0.
std::string NameIndexBytes(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // At most 32 characters, so that the 33-byte field keeps a NUL at its end.
        std::string upper = names[i].substr(0, 32);
        upper = upper.substr(0, std::strlen(upper.c_str()));
        // A skipped name still uses up its i, so the numbers stay positions in the full list.
        if (upper.empty()) continue;
        for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        entries.emplace_back(upper, static_cast<uint32_t>(i));
    }
    // Stable, so equal names keep the order of their positions.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string b;
    PutU32(b, 0, static_cast<uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PutText(b, 4 + 37 * i, 33, entries[i].first);
        PutU32(b, 4 + 37 * i + 33, entries[i].second);
    }
    return b;
}

// A table addressed by id: the u32 at 4 * id is the position in ids, and slot 0 holds the highest
// id entered. The ids 3, 3, 5 with lastId 5 give 24 bytes: slot 0 is 5, slot 3 is 0 and slot 5 is
// 2. Slot 4 is 0 too, so a gap looks the same as position 0.
std::string IdIndexBytes(const std::vector<uint32_t>& ids, uint32_t lastId) {
    std::string b(4, '\0');
    uint32_t highest = 0, previous = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const uint32_t id = ids[i];
        // Id 0 would hit the head slot, and an id above lastId is left out. In a run of equal ids
        // the first position counts, but an id that returns after a different one overwrites its
        // slot.
        if (id != 0 && id != previous && id <= lastId) {
            PutU32(b, 4 * static_cast<std::size_t>(id), static_cast<uint32_t>(i));
            highest = std::max(highest, id);
        }
        previous = id;
    }
    b.resize(4 + 4 * static_cast<std::size_t>(highest));
    PutU32(b, 0, highest);
    return b;
}

bool WriteSupplementalBackup(const std::string& base, const std::string& date,
                             const std::vector<std::pair<std::string, std::string>>& files) {
    const std::filesystem::path folder = std::filesystem::path(base) / ("noctivue backup " + date) / "supp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    // An empty list still leaves the supp folder behind and returns true; a failed write ends the
    // loop and keeps the files before it.
    for (const auto& [name, bytes] : files) {
        if (!WriteFileBytes(folder / name, bytes)) return false;
    }
    return true;
}

}  // namespace ferrimo::test
