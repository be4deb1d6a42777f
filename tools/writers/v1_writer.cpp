/*
 * Builds each file in memory as a byte string, with the fields at fixed offsets, and writes it out
 * through WriteFileBytes. The functions that return bytes make one record; the file writers put
 * the header first, append the records in the order given and, where they take options, end in
 * Finish, which applies the cut. Since records are appended, each must have exactly its format's
 * length, or those after it shift. Writers of several files stop at the first failure and leave
 * the earlier files on disk.
 */
#include "tools/writers/v1_writer.h"

#include <cstdio>
#include <cstring>

#include "astro/constants.h"
#include "astro/location.h"

#include "tools/writers/testdir.h"

namespace ferrimo::test {

namespace {

uint8_t Fill(bool poison) { return poison ? kV1Poison : 0; }

// A text field of width bytes: the text (at most width bytes, so a text of the
// full width has no NUL), its NUL, then the fill byte.
void PutV1Text(std::string& b, std::size_t offset, std::size_t width, const std::string& text, uint8_t fill) {
    // Grows the string when needed but never shrinks it, so a field can also be laid over a record
    // that is already built, as the site names are.
    if (b.size() < offset + width) b.resize(offset + width, '\0');
    std::size_t n = text.size() < width ? text.size() : width;
    for (std::size_t i = 0; i < width; ++i) {
        // With width 33 and the text "M 31", bytes 0 to 3 hold the text, byte 4 the NUL and bytes
        // 5 to 32 the fill. A longer text is cut at the width.
        char c = i < n ? text[i] : (i == n ? '\0' : static_cast<char>(fill));
        b[offset + i] = c;
    }
}

void FillRange(std::string& b, std::size_t offset, std::size_t size, uint8_t fill) {
    if (b.size() < offset + size) b.resize(offset + size, '\0');
    for (std::size_t i = 0; i < size; ++i) b[offset + i] = static_cast<char>(fill);
}

// The file's count: the one the options give, or the number of records.
int64_t CountOf(const V1FileOptions& options, std::size_t records) {
    // The value stays 64 bits wide here and the callers narrow it to their header field: in a
    // 16-bit count -1 becomes 0xFFFF and 65,537 becomes 1.
    return options.count ? *options.count : static_cast<int64_t>(records);
}

bool Finish(const std::string& path, std::string bytes, const V1FileOptions& options) {
    // A cut at or past the end changes nothing, and a cut at 0 leaves an empty file. The sign is
    // tested first because the cast would turn -1 into a huge size.
    if (options.cutAt >= 0 && static_cast<std::size_t>(options.cutAt) < bytes.size())
        bytes.resize(static_cast<std::size_t>(options.cutAt));
    return WriteFileBytes(path, bytes);
}

}  // namespace

std::string V1FilePath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool WriteV1Charts(const std::string& folder) {
    std::string b;
    PutU16(b, 0, 0);
    return WriteFileBytes(V1FilePath(folder, "charts.bin"), b);
}

// ---- Sites ----

std::string V1LocationEntryBytes(const LocationFixture& site, bool poison) {
    std::string b = LocationEntryBytes(site);
    // Lays the name field, bytes 99 to 131, over the one already in the entry, so that a 33-byte
    // name goes without its NUL and the bytes after a shorter one get the fill.
    PutV1Text(b, 99, 33, site.name, Fill(poison));
    return b;
}

LocationFixture SiteFixture(const std::string& name, double longitudeDegrees, double latitudeDegrees, double elevation,
                            double limitingMagnitude, double zone) {
    LocationRecord r;
    std::memset(&r, 0, sizeof r);
    char text[33] = {};
    // Copies at most 32 bytes into a zeroed buffer of 33, so the text keeps its NUL and a longer
    // name is cut.
    std::strncpy(text, name.c_str(), 32);
    InitLocation(&r, longitudeDegrees * kDegToRad, latitudeDegrees * kDegToRad, elevation, limitingMagnitude, zone,
                 text);
    return FixtureOfSite(r);
}

LocationFixture FixtureOfSite(const LocationRecord& r, const uint8_t extra[3]) {
    LocationFixture s;
    s.longitude = r.longitude;
    s.latitude = r.latitude;
    s.elevation = r.elevation;
    s.sinLatitude = r.sinLatitude;
    s.cosLatitude = r.cosLatitude;
    s.dip = r.horizonDip;
    s.limitingMagnitude = r.limitingMagnitude;
    s.rhoSin = r.rhoSinPhi;
    s.rhoCos = r.rhoCosPhi;
    s.zone = r.zone;
    s.startHour = r.dst.startHour;
    s.endHour = r.dst.endHour;
    s.shift = r.dst.shift;
    s.startWeekday = r.dst.startWeekday;
    s.endWeekday = r.dst.endWeekday;
    s.startWeek = r.dst.startWeek;
    s.endWeek = r.dst.endWeek;
    s.startMonth = r.dst.startMonth;
    s.endMonth = r.dst.endMonth;
    s.mode = r.dst.mode;
    // The length is bounded by the field, because a name that fills it has no NUL to stop at.
    s.name = std::string(r.name, strnlen(r.name, sizeof r.name));
    // Without extra bytes the fixture keeps its own initial ones; otherwise the pointer must reach
    // as many bytes as the fixture's array holds.
    if (extra) std::memcpy(s.extra, extra, sizeof s.extra);
    return s;
}

bool WriteV1Locations(const std::string& folder, const std::vector<LocationFixture>& sites,
                      const V1FileOptions& options) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(CountOf(options, sites.size())));
    for (const auto& s : sites) b += V1LocationEntryBytes(s, options.poison);
    return Finish(V1FilePath(folder, "loc.bin"), b, options);
}

// ---- Instruments ----

namespace {

// Writes one optical system, 821 bytes from at. The twelve eyepiece slots have a fixed size, so
// the fields after them stay in place however many eyepieces there are.
void PutV1Optics(std::string& b, std::size_t at, const V1OpticsFixture& o, uint8_t fill) {
    PutF64(b, at + 0, o.aperture);
    PutF64(b, at + 8, o.focalLength);
    PutF64(b, at + 16, o.focalRatio);
    PutU8(b, at + 24, o.leftRight);
    PutU8(b, at + 25, o.upDown);
    PutV1Text(b, at + 26, 32, o.name, fill);
    // The count byte can disagree with the slots filled below, which follow the vector alone.
    PutU8(b, at + 58, o.eyepieceCount ? *o.eyepieceCount : static_cast<uint8_t>(o.eyepieces.size()));
    for (std::size_t k = 0; k < 12; ++k) {
        // Slot 2 of the main system (at = 31) starts at 31 + 59 + 120 = 210. An eyepiece past the
        // twelfth gets no slot.
        std::size_t slot = at + 59 + 60 * k;
        if (k >= o.eyepieces.size()) {
            FillRange(b, slot, 60, fill);  // free slots are not read
            continue;
        }
        const V1EyepieceFixture& e = o.eyepieces[k];
        PutF64(b, slot + 0, e.focalLength);
        PutF64(b, slot + 8, e.apparentField);
        PutF64(b, slot + 16, e.barlow);
        PutU8(b, slot + 24, e.mirrorDiagonal);
        PutU8(b, slot + 25, 0);
        PutU16(b, slot + 26, e.poolId);
        PutV1Text(b, slot + 28, 32, e.name, fill);
    }
    // 59 + 12 * 60 = 779: these fields begin right after the last slot.
    PutF64(b, at + 779, o.limitingMagnitude);
    PutF64(b, at + 787, o.maxMagnification);
    PutF64(b, at + 795, o.dawesLimit);
    PutU8(b, at + 803, o.currentEyepiece);
    PutF64(b, at + 804, o.magnification);
    PutF64(b, at + 812, o.trueField);
    PutU8(b, at + 820, o.lastByte);
}

}  // namespace

std::string V1InstrumentRecordBytes(const V1InstrumentFixture& r, bool poison) {
    const uint8_t fill = Fill(poison);
    // The record starts out full of the fill byte, at its final length: 31 bytes of header, two
    // systems of 821 and a name of 32 make 1,705.
    std::string b(1705, static_cast<char>(fill));
    FillRange(b, 0, 2, fill);  // not used
    PutU8(b, 2, r.systemCount);
    PutU8(b, 3, r.displayUnit);
    PutU8(b, 4, r.binoculars);
    PutU8(b, 5, r.reflexSight);
    for (int i = 0; i < 3; ++i) PutF32(b, 6 + 4 * i, r.rings[i]);
    for (int i = 0; i < 12; ++i) PutU8(b, 18 + i, r.ringExtra[i]);
    PutU8(b, 30, r.defaultEyepiece);
    PutV1Optics(b, 31, r.main, fill);
    // The finder block takes its 821 bytes in either case, since the name must stay at 852 + 821 =
    // 1673.
    if (r.systemCount >= 2)
        PutV1Optics(b, 852, r.finder, fill);
    else
        FillRange(b, 852, 821, fill);
    PutV1Text(b, 1673, 32, r.name, fill);
    return b;
}

bool WriteV1Instruments(const std::string& folder, const std::vector<V1InstrumentFixture>& instruments,
                        const V1FileOptions& options) {
    std::string b;
    FillRange(b, 0, 2, Fill(options.poison));
    PutU16(b, 2, static_cast<uint16_t>(CountOf(options, instruments.size())));
    for (const auto& r : instruments) b += V1InstrumentRecordBytes(r, options.poison);
    return Finish(V1FilePath(folder, "instr.bin"), b, options);
}

// ---- Observing lists ----

std::string V1ObjectEntryBytes(const V1ObjectFixture& o, bool poison) {
    // Bytes 8 to 15, 17 to 21 and 31 to 82 are not set below and so keep the fill.
    std::string b(83, static_cast<char>(Fill(poison)));
    PutF32(b, 0, o.rightAscension);
    PutF32(b, 4, o.declination);
    PutU8(b, 16, o.flags);
    PutF32(b, 22, o.magnitude);
    // The cast keeps the bits of a negative id, which reads back unchanged as a signed value.
    PutU32(b, 26, static_cast<uint32_t>(o.id));
    PutU8(b, 30, o.type);
    return b;
}

bool WriteV1ListIndex(const std::string& folder, const std::vector<V1ListIndexFixture>& entries,
                      const V1FileOptions& options) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(CountOf(options, entries.size())));
    for (std::size_t p = 0; p < entries.size(); ++p) {
        // After the 2-byte count, entry 2 starts at 2 + 70 = 72.
        std::size_t at = 2 + 35 * p;
        PutV1Text(b, at, 33, entries[p].name, Fill(options.poison));
        // A deleted list keeps its entry and its name, so the lists after it keep their positions,
        // which also number their files.
        PutU16(b, at + 33, entries[p].deleted ? 0xFFFF : entries[p].objectCount);
    }
    return Finish(V1FilePath(folder, "obs.idx"), b, options);
}

bool WriteV1ListFile(const std::string& folder, int position, const std::vector<V1ObjectFixture>& objects,
                     const V1FileOptions& options) {
    std::string b(44, static_cast<char>(Fill(options.poison)));  // the header is not read
    for (const auto& o : objects) b += V1ObjectEntryBytes(o, options.poison);
    char name[16];
    // Position 2 gives "obs.002". The 16 bytes hold even the longest int with its sign and the
    // NUL.
    std::snprintf(name, sizeof name, "obs.%03d", position);
    return Finish(V1FilePath(folder, name), b, options);
}

bool WriteV1ObservingLists(const std::string& folder, const std::vector<V1ListFixture>& lists,
                           const V1FileOptions& options) {
    std::vector<V1ListIndexFixture> entries;
    for (const auto& l : lists) entries.push_back({l.name, static_cast<uint16_t>(l.objects.size()), l.deleted});
    if (!WriteV1ListIndex(folder, entries, options)) return false;
    // The list files take over only the poison. A false count or a cut in the options therefore
    // damages the index alone.
    V1FileOptions fileOptions;
    fileOptions.poison = options.poison;
    for (std::size_t p = 0; p < lists.size(); ++p) {
        // An explicit writeFile wins over the default, so a live list can lack its file and a
        // deleted one can have it. The position counts deleted lists too: with the second of three
        // deleted, the default files are obs.000 and obs.002.
        bool write = lists[p].writeFile ? *lists[p].writeFile : !lists[p].deleted;
        if (write && !WriteV1ListFile(folder, static_cast<int>(p), lists[p].objects, fileOptions)) return false;
    }
    return true;
}

// ---- Comets ----

std::string V1CometRecordBytes(const V1CometFixture& c, bool poison) {
    const uint8_t fill = Fill(poison);
    // The fields below cover all 101 bytes without a gap, so the poison shows only after the NUL
    // of the name and of the reference.
    std::string b(101, '\0');
    PutU16(b, 0, c.periodicNumber);
    PutU8(b, 2, static_cast<uint8_t>(c.typeLetter));
    PutV1Text(b, 3, 29, c.name, fill);
    PutText(b, 32, 10, c.designation);  // copied as ten bytes: no poison
    PutU16(b, 42, c.id);
    PutF64(b, 44, c.perihelionTime);
    PutF64(b, 52, c.epoch);
    for (int i = 0; i < 7; ++i) PutF32(b, 60 + 4 * i, c.elements[i]);
    PutU16(b, 88, static_cast<uint16_t>(c.scaledParameter));
    PutV1Text(b, 90, 11, c.reference, fill);
    return b;
}

bool WriteV1Comets(const std::string& folder, const std::vector<V1CometFixture>& comets, const V1FileOptions& options) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(CountOf(options, comets.size())));
    FillRange(b, 2, 2, Fill(options.poison));
    for (const auto& c : comets) b += V1CometRecordBytes(c, options.poison);
    return Finish(V1FilePath(folder, "comet.bin"), b, options);
}

// ---- Minor planets ----

std::string V1MinorPlanetRecordBytes(const V1MinorPlanetFixture& m) {
    // Takes no poison: the fields cover the 116 bytes completely, the last being the source at 105
    // to 115.
    std::string b(116, '\0');
    PutText(b, 0, 33, m.name);
    PutU32(b, 33, m.number);
    PutF64(b, 37, m.perihelionTime);
    PutF64(b, 45, m.epoch);
    PutF64(b, 53, m.q);
    PutF64(b, 61, m.a);
    PutF64(b, 69, m.e);
    PutF32(b, 77, m.inclination);
    PutF32(b, 81, m.argPerihelion);
    PutF32(b, 85, m.node);
    PutF32(b, 89, m.h);
    PutF32(b, 93, m.g);
    PutU32(b, 97, m.id);
    PutF32(b, 101, m.brightest);
    PutText(b, 105, 11, m.source);
    return b;
}

bool WriteV1MinorPlanets(const std::string& folder, const std::vector<V1MinorPlanetFixture>& minorPlanets,
                         const V1FileOptions& options) {
    std::string b;
    // This count has 32 bits, unlike the 16-bit ones of the comets and stars, so with the filler
    // the records start at byte 8.
    PutU32(b, 0, static_cast<uint32_t>(CountOf(options, minorPlanets.size())));
    FillRange(b, 4, 4, Fill(options.poison));
    for (const auto& m : minorPlanets) b += V1MinorPlanetRecordBytes(m);
    return Finish(V1FilePath(folder, "mp.bin"), b, options);
}

// ---- Stars ----

bool WriteV1Stars(const std::string& folder, const std::vector<V1StarFixture>& stars, const V1FileOptions& options) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(CountOf(options, stars.size())));
    FillRange(b, 2, 4, Fill(options.poison));
    for (const auto& s : stars) b += V1StarRecordBytes(s);
    return Finish(V1FilePath(folder, "stellar.bin"), b, options);
}

bool WriteV1StarPidIndex(const std::string& folder, const std::vector<uint32_t>& words) {
    std::string b;
    // The words go out unchecked and without a header, so word i sits at byte 4 * i and an empty
    // vector makes an empty file.
    for (std::size_t i = 0; i < words.size(); ++i) PutU32(b, 4 * i, words[i]);
    return WriteFileBytes(V1FilePath(folder, "us_pid.bin"), b);
}

// ---- Observing log ----

bool WriteV1LogClassIndex(const std::string& folder, int logClass, const V1LogClassFixture& index,
                          const V1FileOptions& options) {
    std::string b;
    // Two separate numbers: the class's own count, written as given, and the number of chains,
    // which the options can replace.
    PutU32(b, 0, index.count);
    PutU32(b, 4, static_cast<uint32_t>(CountOf(options, index.chains.size())));
    for (std::size_t j = 0; j < index.chains.size(); ++j) {
        // Poison hides the fixture's flags but never the first id. Chain 1 has its flags at byte
        // 16 and its id at byte 20.
        PutU32(b, 8 + 8 * j, options.poison ? 0xA5A5A5A5u : index.chains[j].flags);
        PutU32(b, 12 + 8 * j, index.chains[j].firstId);
    }
    // The class number is not padded (class 4 gives "log/class.4"). WriteFileBytes creates the log
    // folder if it is not there yet.
    return Finish(V1FilePath(folder, "log/class." + std::to_string(logClass)), b, options);
}

bool WriteV1LogClassIndexes(const std::string& folder, const std::vector<V1LogClassFixture>& classes,
                            const V1FileOptions& options) {
    // Writes twelve files whatever the vector's size: a missing class gets zero counts, and an
    // element past the twelfth is ignored.
    for (int c = 0; c < 12; ++c) {
        V1LogClassFixture empty;
        const V1LogClassFixture& index = static_cast<std::size_t>(c) < classes.size() ? classes[c] : empty;
        if (!WriteV1LogClassIndex(folder, c, index, options)) return false;
    }
    return true;
}

std::string V1LogEntryBytes(const V1LogEntryFixture& e, bool poison) {
    const uint8_t fill = Fill(poison);
    // 440 bytes is the fixed part; the description follows it, so the whole length varies with the
    // text.
    std::string b(440, '\0');
    PutU32(b, 0, e.nextId);
    PutF64(b, 4, e.julianDay);
    std::string site = LocationEntryBytes(e.site);
    PutV1Text(site, 99, 33, e.site.name, fill);
    // Only the first 132 bytes of the site go in, up to the end of its name; the extra bytes of a
    // "loc.bin" entry are left out. Equal lengths on both sides keep the later offsets valid.
    b.replace(12, 132, site, 0, 132);
    // The object entry is the same 83 bytes as in a list file, so a change to V1ObjectEntryBytes
    // alters both formats; another length would also shift the fields from 227 on.
    b.replace(144, 83, V1ObjectEntryBytes(e.object, poison));
    PutV1Text(b, 227, 65, e.observer, fill);
    PutV1Text(b, 292, 65, e.instrument, fill);
    PutV1Text(b, 357, 81, e.conditions, fill);
    // A given length changes only this field, and the description is still appended whole. Length
    // 5 with a text of 17 bytes leaves 12 bytes past the stated end, and -1 is stored as 0xFFFF.
    int16_t length = e.descriptionLength ? *e.descriptionLength : static_cast<int16_t>(e.description.size());
    PutU16(b, 438, static_cast<uint16_t>(length));
    b += e.description;
    return b;
}

bool WriteV1LogEntry(const std::string& folder, int logClass, uint32_t id, const V1LogEntryFixture& entry,
                     const V1FileOptions& options) {
    char name[40];
    // Class 4 with id 1 gives "log/cE/00000001.bin". The classes 0 to 11 map to the letters A to
    // L.
    std::snprintf(name, sizeof name, "log/c%c/%08u.bin", static_cast<char>('A' + logClass), id);
    return Finish(V1FilePath(folder, name), V1LogEntryBytes(entry, options.poison), options);
}

}  // namespace ferrimo::test
