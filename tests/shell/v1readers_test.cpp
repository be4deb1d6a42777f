// The 1.x readers against files from the fixture writer: one table of cases
// {files written, call sequence, expected transcript}, each run with and
// without poison in the bytes the importer does not read.
#include "shell/v1/v1readers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "astro/stringutil.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "shell/winmain.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Relative path, so the fixture writers, the readers and the fs::exists checks must all run in the
// same working directory. The read-only test also relies on the folder lying inside the temporary
// directory that dir_ names.
const std::string kFolder = "v1";
using Transcript = std::vector<std::string>;

// Taking long long keeps both signs and widths apart in a transcript: a uint16_t 65535 prints as
// 65535 and an int -1 as -1. A uint8_t field prints as a number, where streaming it would give a
// character.
std::string Str(const char* prefix, long long value) { return std::string(prefix) + std::to_string(value); }

// Longitude 1.5 is exact in binary, so it comes back as lon100=150. The latitude must stay within
// -1.5708 to 1.5708, or the reader refuses the record as damaged.
LocationFixture Site(const std::string& name) {
    LocationFixture s;
    s.name = name;
    s.longitude = 1.5;
    s.latitude = 0.5;
    return s;
}

// The epoch doubles as a tag: sets of one comet share the id, and the walk transcripts tell them
// apart by the epoch's whole part. Use whole numbers where a transcript prints it.
V1CometFixture Comet(uint16_t id, double epoch, const std::string& name = "C/2001 Q4") {
    V1CometFixture c;
    c.id = id;
    c.epoch = epoch;
    c.name = name;
    c.designation = "2001q4";
    c.reference = "MPC 1234";
    return c;
}

V1MinorPlanetFixture MinorPlanet(uint32_t id, double epoch) {
    V1MinorPlanetFixture m;
    m.id = id;
    m.epoch = epoch;
    m.name = "Planet" + std::to_string(id);
    return m;
}

// The names count records from 0, while the lookups report positions from 1. "Star 2" is therefore
// expected at position 3, and a transcript line shows at once if the two drift apart.
std::vector<V1StarFixture> Stars(const std::vector<uint32_t>& pids) {
    std::vector<V1StarFixture> stars;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        V1StarFixture s;
        s.pid = pids[i];
        s.name = "Star " + std::to_string(i);
        stars.push_back(s);
    }
    return stars;
}

// ---- Call sequences ----

// Opens a 1.x file that reports its record count and starts the transcript
// with "count=N"; nullptr when there is no file, the transcript then being
// just "none".
template <typename Count>
FILE* OpenCounted(FILE* (*open)(Count*), Count& count, Transcript& t) {
    // Count is deduced from both the opener and the variable, so the two must have exactly the
    // same type: uint16_t for sites and lists, uint32_t for the others. Callers preset the
    // variable to something other than the expected count, so an opener that forgot to set it
    // would show.
    FILE* f = open(&count);
    if (!f) {
        t = {"none"};
        return nullptr;
    }
    t.push_back(Str("count=", count));
    return f;
}

// Reads until the reader refuses and does not look at the count, so what ends the walk is the file
// itself. The limit of five only keeps a reader that never stops from looping on.
Transcript ReadLocations() {
    Transcript t;
    uint16_t count = 999;
    FILE* f = OpenCounted(OpenV1Locations, count, t);
    if (!f) return t;
    char name[33];
    for (int i = 0; i < 5; ++i) {
        // Refilled before each read, so that leftovers of the previous name cannot pass for part
        // of the new one.
        std::memset(name, 'x', sizeof name);
        // This reader ends the name inside 33 bytes, so a field with 33 characters and no NUL
        // comes back as its first 32.
        if (!ReadV1Location(f, name)) break;
        t.push_back(name);
    }
    t.push_back("end");
    std::fclose(f);
    return t;
}

// The sites read whole: name, the extra's three bytes and the longitude.
Transcript ReadLocationEntries() {
    Transcript t;
    uint16_t count = 999;
    FILE* f = OpenCounted(OpenV1Locations, count, t);
    if (!f) return t;
    for (int i = 0; i < 5; ++i) {
        LocationStoreEntry e;
        // The fill is not zero, so an extra byte that the reader failed to set would print as 92
        // and not match an expected 0.
        std::memset(&e, 0x5c, sizeof e);
        if (!ReadV1LocationEntry(f, &e)) break;
        // One byte more than the 33-byte field: here the name is kept at full width, so 33
        // characters without a NUL come back as 33, where ReadLocations shows 32.
        char name[34];
        ferrimo::CopyFullWidthField(name, e.record.name);
        const double longitude = e.record.longitude;
        // The longitude is printed as a whole number of hundredths, 1.5 giving 150, which keeps
        // the transcript free of floating-point formatting.
        t.push_back(std::string(name) + Str(" extra=", e.extra.zoneNameCode) + Str(",", e.extra.elevationFeet) +
                    Str(",", e.extra.unused) + Str(" lon100=", static_cast<long long>(longitude * 100)));
    }
    t.push_back("end");
    std::fclose(f);
    return t;
}

Transcript ReadInstruments() {
    Transcript t;
    uint32_t count = 999;
    FILE* f = OpenCounted(OpenV1Instruments, count, t);
    if (!f) return t;
    // Runs one index past the count on purpose, so the last read must fail. With a count of 3 over
    // two records, indexes 2 and 3 both report 0.
    for (uint32_t i = 0; i <= count; ++i) {
        V1InstrumentRecord r;
        if (!ReadV1Instrument(f, &r, i)) {
            t.push_back(Str("read 0 at ", i));
            // The reader takes the index as an argument, so one failed read does not stop the loop
            // and later indexes are still tried.
            continue;
        }
        char name[32], optics[32], eyepiece[32];
        // The bound is the size of the field, and the last place goes to the NUL. A 32-byte name
        // without an end therefore comes out as 31 characters.
        CopyBounded(name, r.name, sizeof r.name);
        CopyBounded(optics, r.main.name, sizeof r.main.name);
        CopyBounded(eyepiece, r.main.eyepieces[0].name, sizeof r.main.eyepieces[0].name);
        const double focal = r.main.eyepieces[0].focalLength;
        t.push_back(std::string(name) + (r.binoculars ? " binoculars " : " telescope ") + optics + " " +
                    std::to_string(r.main.eyepieceCount) + " " + eyepiece + " " + std::to_string(focal));
    }
    std::fclose(f);
    return t;
}

// NextV1ListEntry returns the number of the next live entry counted from 1, 0 when no live entry
// is left, and -1 when the file ends before the count is reached. With entries 2 and 5 of five
// deleted, the walk gives 1, 3, 4 and then 0.
Transcript WalkListIndex() {
    Transcript t;
    uint16_t count = 999;
    FILE* f = OpenCounted(OpenV1ListIndex, count, t);
    if (!f) return t;
    char name[34];
    for (int i = 0; i < 8; ++i) {
        int r = NextV1ListEntry(f, count, name);
        // The name is added for a positive result alone, because name has no contents yet if the
        // first call returns 0 or -1.
        t.push_back(r > 0 ? Str("", r) + " " + name : Str("", r));
        if (r <= 0) break;
    }
    // A rewind starts the walk again.
    t.push_back(Str("rewind=", RewindV1ListIndex(f)));
    // A null name is allowed: the walk still steps on and returns the entry's number without
    // handing out its text.
    t.push_back(Str("", NextV1ListEntry(f, count, nullptr)));
    std::fclose(f);
    return t;
}

// Every entry of the index read whole, deleted ones included, up to the count.
Transcript ReadListEntries() {
    Transcript t;
    uint16_t count = 999;
    FILE* f = OpenCounted(OpenV1ListIndex, count, t);
    if (!f) return t;
    for (int i = 0; i < count; ++i) {
        V1ListIndexEntry e;
        if (!ReadV1ListEntry(f, &e)) {
            t.push_back(Str("read 0 at ", i));
            break;
        }
        char name[34];
        ferrimo::CopyFullWidthField(name, e.name);
        // A deleted entry shows 65535 as its object count: the mark of deletion takes the place of
        // the count, so the 2 given by the fixture does not come back.
        t.push_back(std::string(name) + Str(" n=", e.objectCount));
    }
    std::fclose(f);
    return t;
}

// Opens lists by position from 0, including a deleted one (1), an empty one (3) and a negative
// position. Then it reads index entries directly, past the last one as well.
Transcript OpenLists() {
    Transcript t;
    for (int p : {0, 1, 2, 3, -1}) {
        uint16_t n = 999;
        FILE* list = OpenV1List(p, &n);
        if (!list) {
            t.push_back(Str("list none ", p));
            continue;
        }
        t.push_back(Str("list n=", n));
        // The header has to be passed before the first object is read. The damage tests make the
        // same call on a list file that they open by name.
        t.push_back(Str("skip=", SkipV1ListHeader(list)));
        V1ObjectEntry o;
        while (ReadV1ListObject(list, &o)) {
            const int32_t id = o.objectId;
            const float mag = o.magnitude;
            // Tenths of a magnitude as a whole number: 8.5 prints as 85. The fixtures use
            // magnitudes that a float holds exactly, so the cast does not lose a tenth.
            t.push_back(Str("type=", o.objectType) + Str(" id=", id) + Str(" flags=", o.flags) +
                        Str(" mag10=", static_cast<long long>(mag * 10)));
        }
        std::fclose(list);
    }
    uint16_t count = 0;
    FILE* index = OpenV1ListIndex(&count);
    char name[34];
    // A live entry, a deleted one and one beyond the five. Positions count from 0 here, so Messier
    // is entry 0, while NextV1ListEntry calls it 1.
    for (int p : {0, 1, 5}) {
        // The dash shows whether the call touched the name. The entry past the end must return -1
        // and leave the dash standing.
        std::strcpy(name, "-");
        t.push_back(Str("entry=", ReadV1ListIndexEntry(index, p, name)) + " " + name);
    }
    std::fclose(index);
    return t;
}

// The file and one buffer go through the whole sequence, because each find continues from where
// the last one left off. Asking for the same id again gives its next set, and id 0 gives the first
// set of the next comet.
Transcript WalkComets(std::vector<uint16_t> ids) {
    Transcript t;
    uint32_t count = 0;
    FILE* f = OpenCounted(OpenV1Comets, count, t);
    if (!f) return t;
    V1CometRecord buffer;
    // The buffer starts with bytes that are not zero, so a walk that only worked on a cleared
    // buffer would fail. The rewind has to come before the first find.
    std::memset(&buffer, 0x5c, sizeof buffer);
    t.push_back(Str("rewind=", RewindV1Comets(f, &buffer)));
    for (uint16_t id : ids) {
        // Set to 999 before each call to show that the index is written on failure too. It is the
        // index of the record that ended the run, or 0 when the records ran out.
        uint16_t index = 999;
        int r = FindV1Comet(f, &buffer, &index, id, static_cast<uint16_t>(count));
        // The designation may fill its whole ten-byte field without a NUL, hence the extra byte.
        // The name loses its last character instead, so 29 letters come out as 28.
        char name[29], designation[sizeof buffer.designation + 1];
        CopyBounded(name, buffer.name, sizeof buffer.name);
        ferrimo::CopyFullWidthField(designation, buffer.designation);
        const uint16_t bufferId = buffer.id;
        const double epoch = buffer.epoch;
        t.push_back(Str("find ", id) + Str("=", r) + Str(" index=", index) + Str(" id=", bufferId) +
                    Str(" epoch=", static_cast<long long>(epoch)) + " " + name + " " + designation);
    }
    std::fclose(f);
    return t;
}

// Works like WalkComets, except that rewinds are part of the sequence. A sequence that expects
// finds must start with 99, since the buffer holds only filler until the first rewind.
Transcript WalkMinorPlanets(std::vector<uint32_t> ids) {
    Transcript t;
    uint32_t count = 0;
    FILE* f = OpenCounted(OpenV1MinorPlanets, count, t);
    if (!f) return t;
    SupplementalMinorPlanetRecord buffer;
    std::memset(&buffer, 0x5c, sizeof buffer);
    for (uint32_t id : ids) {
        // This makes 99 a command, so no case can look up a minor planet with that id.
        if (id == 99) {  // a rewind in the sequence
            t.push_back(Str("rewind=", RewindV1MinorPlanets(f, &buffer)));
            continue;
        }
        uint32_t index = 999;
        // The cast keeps the value, because the opener has already refused a count that is
        // negative as a 32-bit number.
        int r = FindV1MinorPlanet(f, &buffer, &index, id, static_cast<int32_t>(count));
        const uint32_t bufferId = buffer.objectId;
        const double epoch = buffer.epoch;
        t.push_back(Str("find ", id) + Str("=", r) + Str(" index=", index) + Str(" id=", bufferId) +
                    Str(" epoch=", static_cast<long long>(epoch)));
    }
    std::fclose(f);
    return t;
}

// A found star returns its own PID and 0 means none, so PID 0 can never be reported as found. The
// lookups may also write us_pid.bin, which is why the last line tells whether the file is there
// and how long it is.
Transcript LookUpStars(std::vector<int32_t> pids) {
    Transcript t;
    uint32_t count = 0;
    FILE* f = OpenCounted(OpenV1Stars, count, t);
    if (!f) return t;
    for (int32_t pid : pids) {
        SupplementalStarRecord r;
        uint32_t position = 999;
        uint32_t got = GetV1StarByPid(f, pid, &r, &position);
        if (got == 0) {
            t.push_back(Str("pid ", pid) + " none");
            continue;
        }
        char name[33];
        CopyBounded(name, r.name, sizeof r.name);
        t.push_back(Str("pid ", pid) + Str(" got=", got) + Str(" position=", position) + " " + name);
    }
    std::fclose(f);
    // The index takes four bytes for the highest PID and four for each PID from 1 up to it. A
    // highest PID of 5 gives 4 * 6 = 24 bytes.
    t.push_back(fs::exists(kFolder + "/us_pid.bin") ? Str("index bytes=", fs::file_size(kFolder + "/us_pid.bin"))
                                                    : "no index");
    return t;
}

// A class index: its counts, then the first id of each chain it says it has.
Transcript ReadLogClassIndex(int logClass) {
    Transcript t;
    FILE* f = OpenV1LogClassIndex(logClass);
    if (!f) return {"none"};
    uint32_t count = 999, chains = 999;
    // Returns how many of the two numbers were read: 0, 1 or 2. A number that could not be read
    // keeps its 999, which the cut-file cases expect to see.
    const int counts = ReadV1LogClassCounts(f, &count, &chains);
    t.push_back(Str("counts=", counts) + Str(" count=", count) + Str(" chains=", chains));
    // Without both numbers, chains would still be 999 and the loop below would run on a
    // meaningless bound.
    if (counts == 2) {
        t.push_back(Str("seek=", SeekV1LogChains(f)));
        for (uint32_t k = 0; k < chains; ++k) {
            uint32_t first = 999;
            if (!ReadV1LogChain(f, &first)) {
                t.push_back(Str("read 0 at ", k));
                break;
            }
            t.push_back(Str("first=", first));
        }
    }
    std::fclose(f);
    return t;
}

// ReadV1LogEntry returns the id of the next entry, so each result is the argument of the following
// call. Six steps bound the walk in case entries point at each other in a circle.
Transcript ReadLogChain(int logClass, int32_t first) {
    Transcript t;
    int32_t id = first;
    for (int guard = 0; guard < 6; ++guard) {
        V1LogEntryFields h;
        // The marker separates a description read as empty, which prints as [], from a text that
        // was never assigned.
        std::string text = "unset";
        uint32_t next = ReadV1LogEntry(logClass, id, &h, &text);
        // Zero is the failure value, so an entry that stores 0 as its next id looks the same as a
        // missing or cut one and is not printed.
        if (next == 0) {
            t.push_back(Str("entry ", id) + " 0");
            break;
        }
        char observer[65], instrument[65], conditions[81], site[33];
        CopyBounded(observer, h.observerName, sizeof h.observerName);
        CopyBounded(instrument, h.instrumentName, sizeof h.instrumentName);
        CopyBounded(conditions, h.conditions, sizeof h.conditions);
        CopyBounded(site, h.site.name, sizeof h.site.name);
        const double jd = h.julianDay;
        const int32_t objectId = h.object.objectId;
        t.push_back(Str("entry ", id) + Str(" jd=", static_cast<long long>(jd)) + " site=" + site + " obs=" + observer +
                    " inst=" + instrument + " cond=" + conditions + Str(" type=", h.object.objectType) +
                    Str(" oid=", objectId) + " text=[" + text + "]");
        // A next id that is negative as a signed number ends the chain. Both 0xFFFFFFFF (-1) and
        // 0xFFFFFFFE (-2) occur in the table.
        if (static_cast<int32_t>(next) < 0) {
            t.push_back("chain end");
            break;
        }
        id = static_cast<int32_t>(next);
    }
    return t;
}

// ---- The table ----

struct ReaderCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    // May write nothing at all: the folder is created beforehand, so such a case tests a missing
    // file and not a missing folder.
    std::function<void(const std::string& folder, bool poison)> write;
    // Takes no arguments, so sequences that need ids or a class are wrapped in a lambda.
    std::function<Transcript()> run;
    // One transcript serves both runs of the case. A reader that lets poisoned bytes through
    // therefore fails the second run while passing the first.
    Transcript expected;
};

// A count given here is written in place of the real number of records, and cutAt is the length in
// bytes to which the file is cut. The defaults leave both as the writer makes them; {} passed for
// the count means the same as leaving it out.
V1FileOptions Opt(bool poison, std::optional<int64_t> count = std::nullopt, int64_t cutAt = -1) {
    V1FileOptions o;
    o.poison = poison;
    o.count = count;
    o.cutAt = cutAt;
    return o;
}

const std::string k33(33, 'N');  // fills a 33-byte field: no NUL
// These three also fill their fields to the last byte: the instrument's name (32), the log's
// observer and instrument (65) and its conditions (81).
const std::string k32(32, 'I');
const std::string k65(65, 'O');
const std::string k81(81, 'C');

V1InstrumentFixture Scope(const std::string& name, uint8_t binoculars) {
    V1InstrumentFixture r;
    r.name = name;
    r.binoculars = binoculars;
    r.main.name = "Main";
    V1EyepieceFixture e;
    e.name = "Plossl 25";
    e.focalLength = 25.0;
    r.main.eyepieces = {e};
    return r;
}

// One deleted list lies between live ones and one stands last. The walk must step over a gap, and
// also finish with 0 when only a deleted entry remains.
std::vector<V1ListFixture> FiveLists() {
    std::vector<V1ListFixture> lists(5);
    const char* names[5] = {"Messier", "Gone", "Doubles", "Comets", "Old"};
    for (int i = 0; i < 5; ++i) lists[i].name = names[i];
    lists[1].deleted = true;
    lists[4].deleted = true;
    // The values run right ascension, declination, flags, magnitude, id, type. The first object is
    // thus read back as type=2 id=31 flags=3 mag10=85.
    lists[0].objects = {{0.1f, 0.2f, 3, 8.5f, 31, 2}, {0.3f, 0.4f, 0, 4.0f, 7, 13}};
    lists[2].objects = {{0.5f, 0.6f, 1, 6.0f, 3, 12}};
    return lists;
}

// next decides how the chain goes on: a positive id continues it, a value with the top bit set
// ends it, and 0 makes the read look failed. The day's fraction .25 is dropped when the transcript
// prints it.
V1LogEntryFixture LogEntry(uint32_t next, const std::string& description) {
    V1LogEntryFixture e;
    e.nextId = next;
    e.julianDay = 2451545.25;
    e.site = Site("Home");
    e.observer = "Ann";
    e.instrument = "Dob";
    e.conditions = "clear";
    e.object = {0.1f, 0.2f, 0, 9.0f, 224, 5};
    e.description = description;
    return e;
}

// Built once and kept, so the index that a test carries as its parameter refers to the same case
// when the suite is sized, named and run.
const std::vector<ReaderCase>& Cases() {
    static const std::vector<ReaderCase> cases = {
        {"SitesWithUnterminatedName",
         [](const std::string& d, bool p) {
             WriteV1Locations(d, {Site("Alpha"), Site(k33)}, Opt(p));
         },
         ReadLocations,
         {"count=2", "Alpha", std::string(32, 'N'), "end"}},
        // A negative count is refused: the file is not opened.
        {"SitesNegativeCountIsRefused",
         [](const std::string& d, bool p) { WriteV1Locations(d, {Site("Alpha")}, Opt(p, -1)); },
         ReadLocations,
         {"none"}},
        {"SitesCutInsideSecondEntry",
         [](const std::string& d, bool p) {
             // Two bytes of count, one whole entry of 135 bytes and 134 of the next: the file ends
             // at 271 bytes, one short of the second site.
             WriteV1Locations(d, {Site("A"), Site("B")}, Opt(p, {}, 2 + 135 + 134));
         },
         ReadLocations,
         {"count=2", "A", "end"}},
        {"SitesCountUnreadable",
         [](const std::string& d, bool p) { WriteV1Locations(d, {}, Opt(p, {}, 1)); },
         ReadLocations,
         {"none"}},
        {"SitesMissing", [](const std::string&, bool) {}, ReadLocations, {"none"}},
        {"SitesReadWhole",
         [](const std::string& d, bool p) {
             LocationFixture b = Site(k33);
             // The three extra bytes differ from each other, so a reader that swapped or repeated
             // them would be seen.
             b.extra[0] = 3;
             b.extra[1] = 1;
             b.extra[2] = 9;
             WriteV1Locations(d, {Site("Alpha"), b, Site("Cut")}, Opt(p, {}, 2 + 135 * 2 + 134));
         },
         ReadLocationEntries,
         {"count=3", "Alpha extra=0,0,0 lon100=150", k33 + " extra=3,1,9 lon100=150", "end"}},

        {"InstrumentsByIndex",
         [](const std::string& d, bool p) {
             // The count claims three records but two are written, so index 2 fails for lack of
             // data and index 3 for lying beyond the count as well.
             WriteV1Instruments(d, {Scope("Dob", 0), Scope(k32, 1)}, Opt(p, 3));
         },
         ReadInstruments,
         {"count=3", "Dob telescope Main 1 Plossl 25 25.000000",
          std::string(31, 'I') + " binoculars Main 1 Plossl 25 25.000000", "read 0 at 2", "read 0 at 3"}},
        {"InstrumentsHeaderShort",
         [](const std::string& d, bool p) { WriteV1Instruments(d, {}, Opt(p, {}, 3)); },
         ReadInstruments,
         {"none"}},

        {"ListIndexSkipsDeleted",
         [](const std::string& d, bool p) { WriteV1ObservingLists(d, FiveLists(), Opt(p)); },
         WalkListIndex,
         {"count=5", "1 Messier", "3 Doubles", "4 Comets", "0", "rewind=1", "1"}},
        {"ListIndexAllDeleted",
         [](const std::string& d, bool p) {
             // With no live entry the very first step gives 0, and it does so again after the
             // rewind.
             WriteV1ListIndex(d, {{"a", 0, true}, {"b", 0, true}}, Opt(p));
         },
         WalkListIndex,
         {"count=2", "0", "rewind=1", "0"}},
        {"ListIndexNegativeCount",
         [](const std::string& d, bool p) {
             WriteV1ListIndex(d, {{"a", 1, false}}, Opt(p, -3));
         },
         WalkListIndex,
         {"none"}},
        {"ListIndexCountBeyondEntries",
         [](const std::string& d, bool p) {
             // The missing third entry gives -1 and not 0, so a cut index can be told from one
             // that has come to its end.
             WriteV1ListIndex(d, {{"a", 1, false}, {k33, 2, false}}, Opt(p, 3));
         },
         WalkListIndex,
         {"count=3", "1 a", "2 " + k33, "-1", "rewind=1", "1"}},
        {"ListEntriesReadWhole",
         [](const std::string& d, bool p) {
             WriteV1ListIndex(d, {{"a", 1, false}, {k33, 2, true}}, Opt(p, 3));
         },
         ReadListEntries,
         {"count=3", "a n=1", k33 + " n=65535", "read 0 at 2"}},
        {"ListFilesAndEntries",
         [](const std::string& d, bool p) { WriteV1ObservingLists(d, FiveLists(), Opt(p)); },
         OpenLists,
         {"list n=2", "skip=1", "type=2 id=31 flags=3 mag10=85", "type=13 id=7 flags=0 mag10=40", "list none 1",
          "list n=1", "skip=1", "type=12 id=3 flags=1 mag10=60", "list n=0", "skip=1", "list none -1",
          "entry=2 Messier", "entry=65535 Gone", "entry=-1 -"}},

        {"CometSetsWalk",
         [](const std::string& d, bool p) {
             // Three sets of comet 7 and then another comet. The fourth find for 7 reads on into
             // record 3, returns 0 and leaves comet 9 in the buffer.
             WriteV1Comets(d, {Comet(7, 1), Comet(7, 2), Comet(7, 3), Comet(9, 4, "C/1995 O1")}, Opt(p));
         },
         [] {
             return WalkComets({7, 7, 7, 7});
         },
         {"count=4", "rewind=1", "find 7=1 index=0 id=7 epoch=1 C/2001 Q4 2001q4",
          "find 7=1 index=1 id=7 epoch=2 C/2001 Q4 2001q4", "find 7=1 index=2 id=7 epoch=3 C/2001 Q4 2001q4",
          "find 7=0 index=3 id=9 epoch=4 C/1995 O1 2001q4"}},
        {"CometNextObjectAndSearch",
         [](const std::string& d, bool p) {
             WriteV1Comets(d, {Comet(7, 1), Comet(7, 2), Comet(9, 3), Comet(4, 5)}, Opt(p));
         },
         [] {
             // Id 0 passes over the remaining sets of the current comet: from record 0 it goes to
             // record 2 and then 3. The fourth call finds nothing and leaves the last record in
             // the buffer.
             return WalkComets({0, 0, 0, 0});
         },
         {"count=4", "rewind=1", "find 0=1 index=0 id=7 epoch=1 C/2001 Q4 2001q4",
          "find 0=1 index=2 id=9 epoch=3 C/2001 Q4 2001q4", "find 0=1 index=3 id=4 epoch=5 C/2001 Q4 2001q4",
          "find 0=0 index=0 id=4 epoch=5 C/2001 Q4 2001q4"}},
        {"CometSearchLaterId",
         [](const std::string& d, bool p) {
             WriteV1Comets(d, {Comet(7, 1), Comet(9, 2), Comet(9, 3)}, Opt(p));
         },
         [] {
             // The first find has to pass over comet 7 to reach record 1. The third runs out of
             // records, so its index is 0, unlike a run ended by another comet.
             return WalkComets({9, 9, 9});
         },
         {"count=3", "rewind=1", "find 9=1 index=1 id=9 epoch=2 C/2001 Q4 2001q4",
          "find 9=1 index=2 id=9 epoch=3 C/2001 Q4 2001q4", "find 9=0 index=0 id=9 epoch=3 C/2001 Q4 2001q4"}},
        {"CometStaleRecordsNotRead",
         [](const std::string& d, bool p) {
             // The third record is in the file but outside the count of 2, so it must not be
             // returned although it matches the id.
             WriteV1Comets(d, {Comet(7, 1), Comet(7, 2), Comet(7, 3)}, Opt(p, 2));
         },
         [] {
             return WalkComets({7, 7, 7});
         },
         {"count=2", "rewind=1", "find 7=1 index=0 id=7 epoch=1 C/2001 Q4 2001q4",
          "find 7=1 index=1 id=7 epoch=2 C/2001 Q4 2001q4", "find 7=0 index=0 id=7 epoch=2 C/2001 Q4 2001q4"}},
        {"CometOnlyInStaleTail",
         [](const std::string& d, bool p) {
             WriteV1Comets(d, {Comet(7, 1), Comet(8, 2)}, Opt(p, 1));
         },
         [] { return WalkComets({8}); },
         {"count=1", "rewind=1", "find 8=0 index=0 id=7 epoch=1 C/2001 Q4 2001q4"}},
        {"CometCountBeyondRecords",
         [](const std::string& d, bool p) {
             // The opposite of stale records: the count promises six where two exist. The walk has
             // to end at the failed read and keep reporting nothing afterwards, also for another
             // id.
             WriteV1Comets(d, {Comet(7, 1), Comet(7, 2)}, Opt(p, 6));
         },
         [] {
             return WalkComets({7, 7, 7, 3});
         },
         {"count=6", "rewind=1", "find 7=1 index=0 id=7 epoch=1 C/2001 Q4 2001q4",
          "find 7=1 index=1 id=7 epoch=2 C/2001 Q4 2001q4", "find 7=0 index=0 id=7 epoch=2 C/2001 Q4 2001q4",
          "find 3=0 index=0 id=7 epoch=2 C/2001 Q4 2001q4"}},
        {"CometUnterminatedDesignation",
         [](const std::string& d, bool p) {
             V1CometFixture c = Comet(5, 1, std::string(29, 'Q'));
             c.designation = "P/1994X123";  // ten characters: the whole field
             WriteV1Comets(d, {c}, Opt(p));
         },
         [] { return WalkComets({5}); },
         {"count=1", "rewind=1", "find 5=1 index=0 id=5 epoch=1 " + std::string(28, 'Q') + " P/1994X123"}},

        {"MinorPlanetSetsWalk",
         [](const std::string& d, bool p) {
             WriteV1MinorPlanets(d, {MinorPlanet(4, 1), MinorPlanet(4, 2), MinorPlanet(8, 3)}, Opt(p));
         },
         [] {
             // The first part stops at record 2, which already holds planet 8, so the rewind has
             // to bring the walk back before 8 is asked for. The zeros then give planet 4 at index
             // 0 and planet 8 at index 2.
             return WalkMinorPlanets({99, 4, 4, 4, 99, 8, 8, 99, 0, 0, 0});
         },
         {"count=3", "rewind=1", "find 4=1 index=0 id=4 epoch=1", "find 4=1 index=1 id=4 epoch=2",
          "find 4=0 index=2 id=8 epoch=3", "rewind=1", "find 8=1 index=2 id=8 epoch=3", "find 8=0 index=0 id=8 epoch=3",
          "rewind=1", "find 0=1 index=0 id=4 epoch=1", "find 0=1 index=2 id=8 epoch=3",
          "find 0=0 index=0 id=8 epoch=3"}},
        {"MinorPlanetNegativeCount",
         [](const std::string& d, bool p) { WriteV1MinorPlanets(d, {MinorPlanet(4, 1)}, Opt(p, 0xFFFFFFFF)); },
         [] {
             return WalkMinorPlanets({99, 4});
         },
         {"none"}},
        {"MinorPlanetsMissing", [](const std::string&, bool) {}, [] { return WalkMinorPlanets({4}); }, {"none"}},

        {"StarsIndexBuilt",
         [](const std::string& d, bool p) {
             WriteV1Stars(d, Stars({3, 3, 5}), Opt(p));
         },
         [] {
             // The lookups cover both stored PIDs, a gap below the highest (4), a PID above it (6)
             // and two that are not positive. PID 3 stands twice in a row and is found at the
             // first of the two.
             return LookUpStars({3, 5, 4, 6, 0, -1});
         },
         {"count=3", "pid 3 got=3 position=1 Star 0", "pid 5 got=5 position=3 Star 2", "pid 4 none", "pid 6 none",
          "pid 0 none", "pid -1 none", "index bytes=24"}},
        {"StarsRepeatedPidIndexedAtLaterRun",
         [](const std::string& d, bool p) {
             // PID 3 has two runs, record 1 and records 3 to 4. The index points at the start of
             // the later run, record 3, which is position 4. The star with PID 0 gets no entry.
             WriteV1Stars(d, Stars({0, 3, 5, 3, 3}), Opt(p));
         },
         [] {
             return LookUpStars({3, 5});
         },
         {"count=5", "pid 3 got=3 position=4 Star 3", "pid 5 got=5 position=3 Star 2", "index bytes=24"}},
        {"StarsHugePidRefusesIndex",
         [](const std::string& d, bool p) {
             // An index up to PID 0x7FFFFFFF would take 4 * 2^31 bytes, or 8 GiB, so none is made
             // and the file is scanned. The scan follows the same rule for repeated PIDs: PID 3 is
             // found in its later run, at position 5.
             WriteV1Stars(d, Stars({3, 3, 0x7FFFFFFF, 5, 3}), Opt(p));
         },
         [] {
             return LookUpStars({3, 5, 0x7FFFFFFF, 4});
         },
         {"count=5", "pid 3 got=3 position=5 Star 4", "pid 5 got=5 position=4 Star 3",
          "pid 2147483647 got=2147483647 position=3 Star 2", "pid 4 none", "no index"}},
        {"StarsStaleIndexOverruled",
         [](const std::string& d, bool p) {
             WriteV1Stars(d, Stars({3, 5, 9}), Opt(p));
             // The lookups must compare the PID in the record that the index points at, and scan
             // when it differs. The size stays at 24 bytes afterwards, where an index up to PID 9
             // would have 40, so the old file is not replaced.
             WriteV1StarPidIndex(d, {5, 0, 0, 1, 0, 0});  // stale: PID 3 points at record 1, no PID 9
         },
         [] {
             return LookUpStars({3, 5, 9, 4});
         },
         {"count=3", "pid 3 got=3 position=1 Star 0", "pid 5 got=5 position=2 Star 1", "pid 9 got=9 position=3 Star 2",
          "pid 4 none", "index bytes=24"}},
        {"StarsCutFileNoIndex",
         [](const std::string& d, bool p) {
             // Two stars under a count of 3: the build cannot read the third, so it leaves no
             // index, yet the scan still finds the stars that are there.
             WriteV1Stars(d, Stars({3, 4}), Opt(p, 3));
         },
         [] {
             return LookUpStars({3, 4, 5});
         },
         {"count=3", "pid 3 got=3 position=1 Star 0", "pid 4 got=4 position=2 Star 1", "pid 5 none", "no index"}},
        {"StarsCountUnreadable",
         [](const std::string& d, bool p) { WriteV1Stars(d, Stars({3}), Opt(p, {}, 1)); },
         [] { return LookUpStars({3}); },
         {"none"}},

        {"LogChainOfThree",
         [](const std::string& d, bool p) {
             WriteV1LogEntry(d, 5, 1, LogEntry(2, "first"), Opt(p));
             // The empty description must come out as [], which shows that the text is cleared and
             // does not stay at its marker.
             WriteV1LogEntry(d, 5, 2, LogEntry(3, ""), Opt(p));
             WriteV1LogEntry(d, 5, 3, LogEntry(0xFFFFFFFF, "third"), Opt(p));
         },
         [] { return ReadLogChain(5, 1); },
         {"entry 1 jd=2451545 site=Home obs=Ann inst=Dob cond=clear type=5 oid=224 text=[first]",
          "entry 2 jd=2451545 site=Home obs=Ann inst=Dob cond=clear type=5 oid=224 text=[]",
          "entry 3 jd=2451545 site=Home obs=Ann inst=Dob cond=clear type=5 oid=224 text=[third]", "chain end"}},
        {"LogUnterminatedTextsAndShortDescription",
         [](const std::string& d, bool p) {
             V1LogEntryFixture e = LogEntry(0xFFFFFFFE, "abcd");
             // The stored length is 10 but four characters follow; the entry is still read, with
             // the text that exists.
             e.descriptionLength = 10;
             e.observer = k65;
             e.instrument = k65;
             e.conditions = k81;
             e.site.name = k33;
             WriteV1LogEntry(d, 11, 7, e, Opt(p));
         },
         [] { return ReadLogChain(11, 7); },
         {"entry 7 jd=2451545 site=" + std::string(32, 'N') + " obs=" + std::string(64, 'O') +
              " inst=" + std::string(64, 'O') + " cond=" + std::string(80, 'C') + " type=5 oid=224 text=[abcd]",
          "chain end"}},
        {"LogNegativeLengthAndZeroNext",
         [](const std::string& d, bool p) {
             // The negative length gives an empty text, though the bytes abcd are in the file, and
             // the chain goes on to entry 9. That one stores 0 as its next id and so reads as a
             // failure.
             V1LogEntryFixture e = LogEntry(9, "abcd");
             e.descriptionLength = -5;
             WriteV1LogEntry(d, 0, 1, e, Opt(p));
             WriteV1LogEntry(d, 0, 9, LogEntry(0, "last"), Opt(p));
         },
         [] { return ReadLogChain(0, 1); },
         {"entry 1 jd=2451545 site=Home obs=Ann inst=Dob cond=clear type=5 oid=224 text=[]", "entry 9 0"}},
        {"LogCutInsideHeader",
         [](const std::string& d, bool p) { WriteV1LogEntry(d, 2, 4, LogEntry(0xFFFFFFFF, "x"), Opt(p, {}, 439)); },
         [] { return ReadLogChain(2, 4); },
         {"entry 4 0"}},
        {"LogMissing", [](const std::string&, bool) {}, [] { return ReadLogChain(3, 1); }, {"entry 1 0"}},
        {"LogClassIndexChains",
         [](const std::string& d, bool p) {
             WriteV1LogClassIndex(d, 4, {7, {{1, 12}, {2, 30}}}, Opt(p));
         },
         [] { return ReadLogClassIndex(4); },
         {"counts=2 count=7 chains=2", "seek=1", "first=12", "first=30"}},
        {"LogClassIndexCutInsideAChain",
         [](const std::string& d, bool p) {
             // The two numbers take 8 bytes and each chain another 8, so this cut leaves the
             // second chain one byte short.
             WriteV1LogClassIndex(d, 4, {7, {{1, 12}, {2, 30}}}, Opt(p, {}, 8 + 8 + 7));
         },
         [] { return ReadLogClassIndex(4); },
         {"counts=2 count=7 chains=2", "seek=1", "first=12", "read 0 at 1"}},
        {"LogClassIndexCutInsideTheChainNumber",
         [](const std::string& d, bool p) {
             // Six bytes hold the whole first number and half of the second, so one is read and
             // chains keeps its preset value.
             WriteV1LogClassIndex(d, 0, {7, {}}, Opt(p, {}, 6));
         },
         [] { return ReadLogClassIndex(0); },
         {"counts=1 count=7 chains=999"}},
        {"LogClassIndexCutInsideTheCount",
         [](const std::string& d, bool p) {
             WriteV1LogClassIndex(d, 0, {7, {}}, Opt(p, {}, 3));
         },
         [] { return ReadLogClassIndex(0); },
         {"counts=0 count=999 chains=999"}},
        {"LogClassIndexMissingOrOutOfRange",
         [](const std::string& d, bool p) {
             WriteV1LogClassIndex(d, 0, {7, {}}, Opt(p));
         },
         [] {
             // A file exists for class 0 alone: class 1 is a valid class without a file, while -1
             // and 12 lie just outside the range 0 to 11.
             Transcript t = ReadLogClassIndex(1);
             for (int c : {-1, 12}) t.push_back(Str("class ", c) + (OpenV1LogClassIndex(c) ? " open" : " none"));
             return t;
         },
         {"none", "class -1 none", "class 12 none"}},
    };
    return cases;
}

// The parameter is the index into Cases() and whether the files are poisoned. Every case thus gets
// two tests that share one expected transcript.
class V1Readers : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {
protected:
    void SetUp() override { SetV1Folder(kFolder.c_str()); }
    // The 1.x folder is kept in the global V1Folder, so it is reset after each test to keep one
    // test's setting from reaching the next.
    void TearDown() override { ResetShellState(); }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it lasts for
    // everything a test does.
    TempWorkDir dir_;
};

TEST_P(V1Readers, Transcript) {
    const ReaderCase& c = Cases()[std::get<0>(GetParam())];
    // Comes before the writer runs, and also for cases whose writer does nothing.
    fs::create_directories(kFolder);
    c.write(kFolder, std::get<1>(GetParam()));
    EXPECT_EQ(c.run(), c.expected);
}

// The range follows the size of the table, so a new case needs no other change to run. Inserting
// one moves the indexes, but the names come from the table and stay the same.
INSTANTIATE_TEST_SUITE_P(Table, V1Readers,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Cases().size()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(Cases()[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "_Poison" : "_Plain");
                         });

}  // namespace

// ---- Files, names and the writer itself ----

namespace {

// For tests that write their own files. Unlike the table's fixture it makes the folder in SetUp,
// since no common test body does it for them.
class V1Files : public ::testing::Test {
protected:
    void SetUp() override {
        SetV1Folder(kFolder.c_str());
        fs::create_directories(kFolder);
    }
    void TearDown() override { ResetShellState(); }
    TempWorkDir dir_;
};

// Puts a little-endian word together from its highest byte down: 05 00 00 00 gives 5. The cast to
// unsigned char keeps a byte of 0x80 or more from spreading its sign over the upper bits. The four
// bytes must exist, so callers check the size first.
uint32_t WordAt(const std::string& bytes, std::size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

// A byte string of size bytes, zero but for the hex runs listed at their offsets.
std::string FromListing(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& listing) {
    std::string bytes(size, '\0');
    for (const auto& [offset, hex] : listing) {
        // Each byte takes three characters, two digits and a space, so i / 3 is its place in the
        // run. The condition needs only the two digits, which lets a run end without a space: "01
        // 01" gives two bytes.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
            bytes[offset + i / 3] = static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Checks the layout itself: word 0 is the highest PID and word p the record, counted from 0, of
// the star with PID p. PID 3 is thus at offset 12 and PID 5 at offset 20.
TEST_F(V1Files, StarIndexBuiltWithItsBytes) {
    WriteV1Stars(kFolder, Stars({3, 3, 5}));
    uint32_t count = 0;
    FILE* stars = OpenV1Stars(&count);
    ASSERT_NE(stars, nullptr);
    uint32_t highest = 0;
    FILE* index = OpenV1StarPidIndex(stars, &highest);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(highest, 5u);
    std::fclose(index);
    std::fclose(stars);
    const std::string bytes = ReadFileBytes(kFolder + "/us_pid.bin");
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(WordAt(bytes, 0), 5u);
    EXPECT_EQ(WordAt(bytes, 12), 0u);  // PID 3: record 0
    EXPECT_EQ(WordAt(bytes, 20), 2u);  // PID 5: record 2
    // PIDs 1, 2 and 4 have no star and their words are 0, the same value as for record 0. The
    // index alone therefore cannot say that a star is missing; the record's own PID has to be
    // compared.
    EXPECT_EQ(bytes.substr(4, 8), std::string(8, '\0'));
    EXPECT_EQ(bytes.substr(16, 4), std::string(4, '\0'));
}

// The index is written through the store layer into a temporary file that
// takes its name only when whole: a failing write, sync or rename leaves no
// index at all, never part of one.
TEST_F(V1Files, AFailedIndexBuildLeavesNoIndex) {
    RunFaultTable({
        {"build",
         [] {
             WriteV1Stars(kFolder, Stars({3, 3, 5, 9}));
         },
         [] {
             uint32_t count = 0, highest = 0;
             UniqueFile stars(OpenV1Stars(&count));
             UniqueFile index(OpenV1StarPidIndex(stars.get(), &highest));
             // Counts as success only with an open index that reaches the highest PID in the file,
             // 9.
             return index && highest == 9 ? 1 : 0;
         },
         [] { return WholeFileState(kFolder + "/us_pid.bin"); }, true},
    });
}

TEST_F(V1Files, StarIndexNeedsAReadableStarFile) {
    uint32_t highest = 7;
    EXPECT_EQ(OpenV1StarPidIndex(nullptr, &highest), nullptr);
    EXPECT_FALSE(fs::exists(kFolder + "/us_pid.bin"));

    // A star file whose count cannot be read leaves no index behind.
    WriteFileBytes(kFolder + "/stellar.bin", std::string(1, '\3'));
    // Opened by name, because OpenV1Stars refuses a file whose count cannot be read and would give
    // no handle to pass on.
    FILE* stars = std::fopen((kFolder + "/stellar.bin").c_str(), "rb");
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(OpenV1StarPidIndex(stars, &highest), nullptr);
    SupplementalStarRecord r;
    EXPECT_EQ(ReadV1StarByPid(stars, 3, &r, nullptr), 0);
    std::fclose(stars);
    EXPECT_FALSE(fs::exists(kFolder + "/us_pid.bin"));
}

TEST_F(V1Files, ShortStarIndexIsDeletedAndRebuilt) {
    WriteV1Stars(kFolder, Stars({2, 4}));
    // Two bytes are too few for the word that holds the highest PID.
    WriteFileBytes(kFolder + "/us_pid.bin", std::string(2, '\0'));
    uint32_t count = 0;
    FILE* stars = OpenV1Stars(&count);
    uint32_t highest = 0;
    // The open that meets the short file deletes it and returns null without rebuilding; the
    // lookup further down is what makes the new index.
    EXPECT_EQ(OpenV1StarPidIndex(stars, &highest), nullptr);
    EXPECT_FALSE(fs::exists(kFolder + "/us_pid.bin"));
    SupplementalStarRecord r;
    uint32_t position = 0;
    EXPECT_EQ(GetV1StarByPid(stars, 4, &r, &position), 4u);
    EXPECT_EQ(position, 2u);
    std::fclose(stars);
    // The highest PID is 4, so the new index has 4 * 5 bytes.
    EXPECT_EQ(fs::file_size(kFolder + "/us_pid.bin"), 20u);
}

// A 1.x folder where "us_pid.bin" cannot be created: every lookup gives the
// answer the index would give, and no file is left. Run in a child process
// without the rights to write the folder (root ignores the folder's mode).
TEST_F(V1Files, ReadOnlyFolderFallsBackToScan) {
    WriteV1Stars(kFolder, Stars({3, 3, 5}));
    // The parent directory must stay open for reading and entering, since the child gives up its
    // rights and still has to reach the folder inside.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(kFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Empties the stdio buffers before the fork, so that the child does not get a second copy of
    // output still waiting in them.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. Exit codes 3 and 4 mean that the setting could not be made, and the parent
        // turns them into a skip.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (FILE* probe = std::fopen((kFolder + "/probe").c_str(), "wb")) {
            std::fclose(probe);
            _exit(4);  // the folder is writable after all
        }
        const Transcript expected = {
            "count=3", "pid 3 got=3 position=1 Star 0", "pid 5 got=5 position=3 Star 2", "pid 4 none", "pid 6 none",
            "no index"};
        const Transcript got = LookUpStars({3, 5, 4, 6});
        // A gtest failure in the child would not reach the parent's results, so the transcript
        // goes to stderr and the verdict into the exit code. _exit also keeps the child from
        // running the destructors of the parent's fixture.
        for (const auto& line : got) std::fprintf(stderr, "  %s\n", line.c_str());
        _exit(got == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot make the folder read-only";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(kFolder + "/us_pid.bin"));
}

TEST_F(V1Files, LongFolderFailsCleanly) {
    SetV1Folder(std::string(2000, 'a').c_str());
    // The folder buffer keeps 1023 characters and the NUL; the rest of the 2000 is dropped.
    EXPECT_EQ(strnlen(V1Folder, sizeof V1Folder), 1023u);
    uint16_t n16 = 0;
    uint32_t n32 = 0;
    EXPECT_EQ(OpenV1Locations(&n16), nullptr);
    EXPECT_EQ(OpenV1ListIndex(&n16), nullptr);
    EXPECT_EQ(OpenV1List(0, &n16), nullptr);
    EXPECT_EQ(OpenV1Instruments(&n32), nullptr);
    EXPECT_EQ(OpenV1Comets(&n32), nullptr);
    EXPECT_EQ(OpenV1MinorPlanets(&n32), nullptr);
    EXPECT_EQ(OpenV1Stars(&n32), nullptr);
    // The null output pointers do no harm here, as the entry's file cannot be opened and nothing
    // is handed out.
    EXPECT_EQ(ReadV1LogEntry(11, 99999999, nullptr, nullptr), 0u);
    // The built name is not cut, although the folder already fills its buffer. Class 11 appears as
    // the letter L, the twelfth from A.
    EXPECT_EQ(BuildV1LogEntryFileName(11, 99999999), std::string(1023, 'a') + "/log/cL/99999999.bin");

    // The writer gets the short folder, while the readers still use the long one. The star file
    // can therefore be opened by hand, but an index would have to go into a folder that does not
    // exist.
    WriteV1Stars(kFolder, Stars({1}));
    FILE* stars = std::fopen((kFolder + "/stellar.bin").c_str(), "rb");
    SupplementalStarRecord r;
    EXPECT_EQ(GetV1StarByPid(stars, 1, &r, nullptr), 1u);  // by scan: the index cannot be made
    std::fclose(stars);
}

// List numbers are padded to three digits and entry ids to eight. A class is a plain number in its
// index name but a letter in the entry path, 2 giving C.
TEST_F(V1Files, FileNames) {
    EXPECT_EQ(BuildV1ListFileName(7), "v1/obs.007");
    EXPECT_EQ(BuildV1ListFileName(123), "v1/obs.123");
    EXPECT_EQ(BuildV1LogClassIndexName(0), "v1/log/class.0");
    EXPECT_EQ(BuildV1LogClassIndexName(11), "v1/log/class.11");
    EXPECT_EQ(BuildV1LogEntryFileName(2, 42), "v1/log/cC/00000042.bin");
    // Classes outside 0..11 would put other characters into the path.
    EXPECT_EQ(BuildV1LogClassIndexName(12), "");
    // Counting letters from A, class -18 would give 65 - 18 = 47, which is a slash and would
    // change the path. The empty name stands for a refused class.
    EXPECT_EQ(BuildV1LogEntryFileName(-18, 1), "");
}

TEST_F(V1Files, NullArgumentsReadNothing) {
    EXPECT_EQ(ReadV1Location(nullptr, nullptr), 0);
    EXPECT_EQ(ReadV1Instrument(nullptr, nullptr, 0), 0);
    // Zero would mean that the list has come to its end, so a null file gives -1, as an index that
    // ends too early does.
    EXPECT_EQ(NextV1ListEntry(nullptr, 3, nullptr), -1);
    EXPECT_EQ(ReadV1ListIndexEntry(nullptr, 0, nullptr), 0);
    EXPECT_EQ(ReadV1LocationEntry(nullptr, nullptr), 0);
    EXPECT_EQ(ReadV1ListEntry(nullptr, nullptr), 0);
    EXPECT_EQ(ReadV1ListObject(nullptr, nullptr), 0);
    uint32_t word = 5;
    EXPECT_EQ(ReadV1LogClassCounts(nullptr, &word, &word), 0);
    EXPECT_EQ(SeekV1LogChains(nullptr), 0);
    EXPECT_EQ(ReadV1LogChain(nullptr, &word), 0);
    // The two log calls must leave the caller's number as it was when they read nothing.
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(RewindV1Comets(nullptr, nullptr), 0);
    uint16_t i16 = 5;
    EXPECT_EQ(FindV1Comet(nullptr, nullptr, &i16, 7, 3), 0);
    // The cursor is different: it sets the index to 0 even when it has no file to read.
    EXPECT_EQ(i16, 0);
    uint32_t i32 = 5;
    EXPECT_EQ(FindV1MinorPlanet(nullptr, nullptr, &i32, 7, 3), 0);
    EXPECT_EQ(GetV1StarByPid(nullptr, 3, nullptr, nullptr), 0u);
}

TEST(V1Writer, SiteBytesAtTheirOffsets) {
    LocationFixture s;
    s.longitude = 1.0;
    s.latitude = 0.5;
    s.elevation = 2.0;
    // This and rhoCos are set to 0 because the listing below names only bytes that are not zero;
    // any other value would have to be listed as well.
    s.cosLatitude = 0;
    s.limitingMagnitude = 6.5;
    s.rhoCos = 0;
    s.zone = -8.0;
    s.startHour = 2.0f;
    s.endHour = 0.0f;
    s.shift = 1.0f;
    s.endWeek = 3;
    s.startMonth = 4;
    s.endMonth = 10;
    s.mode = 2;
    s.name = "Home";
    s.extra[0] = 1;
    s.extra[1] = 1;
    const std::string expected = FromListing(135, {{0, "00 00 00 00 00 00 f0 3f"},
                                                   {8, "00 00 00 00 00 00 e0 3f"},
                                                   {16, "00 00 00 00 00 00 00 40"},
                                                   {48, "00 00 00 00 00 00 1a 40"},
                                                   {72, "00 00 00 00 00 00 20 c0"},
                                                   {80, "00 00 00 40"},
                                                   {88, "00 00 80 3f"},
                                                   {95, "03 04 0a 02"},
                                                   {99, "48 6f 6d 65"},
                                                   {132, "01 01"}});
    EXPECT_EQ(V1LocationEntryBytes(s), expected);
    // With poison, only the name's tail after its NUL changes.
    std::string poisoned = expected;
    // The name's field starts at 99 and is 33 bytes wide. "Home" ends at 102 and its NUL is at
    // 103, so the tail is 104 to 131, and the extra bytes from 132 on stay as they were.
    for (std::size_t i = 104; i < 132; ++i) poisoned[i] = static_cast<char>(kV1Poison);
    EXPECT_EQ(V1LocationEntryBytes(s, true), poisoned);
}

TEST(V1Writer, InstrumentBytesAtTheirOffsets) {
    // An optics block with its numbers cleared, used for both main and finder, so that just the
    // fields set further down show up in the listing.
    V1OpticsFixture zero;
    zero.aperture = zero.focalLength = zero.focalRatio = 0;
    zero.leftRight = zero.upDown = 0;
    zero.limitingMagnitude = zero.maxMagnification = zero.dawesLimit = 0;
    zero.magnification = zero.trueField = 0;
    V1InstrumentFixture r;
    r.systemCount = 2;
    r.displayUnit = 1;
    r.reflexSight = 1;
    r.rings[0] = 1.0f;
    r.ringExtra[0] = 0x11;
    r.defaultEyepiece = 255;
    r.main = zero;
    r.main.aperture = 2.0;
    r.main.leftRight = 1;
    r.main.name = "M";
    V1EyepieceFixture e;
    e.focalLength = 1.0;
    e.apparentField = 0;
    e.barlow = 2.0;
    e.poolId = 0x0203;
    e.name = "E";
    r.main.eyepieces = {e};
    r.main.limitingMagnitude = 0.5;
    r.main.lastByte = 7;
    r.finder = zero;
    r.finder.aperture = 0.5;
    r.finder.name = "F";
    r.finder.lastByte = 9;
    r.name = "Dob";
    // The main block starts at 31 and the finder at 852, 821 bytes later, and their fields keep
    // the same distances: the names are at 57 and 878, 26 bytes in. The instrument's name takes
    // the last 32 bytes, 1673 to 1704.
    const std::string expected = FromListing(1705, {{2, "02 01 00 01"},
                                                    {6, "00 00 80 3f"},
                                                    {18, "11"},
                                                    {30, "ff"},
                                                    {31, "00 00 00 00 00 00 00 40"},   // main aperture
                                                    {55, "01"},                        // main left-right
                                                    {57, "4d"},                        // main name
                                                    {89, "01"},                        // main eyepiece count
                                                    {90, "00 00 00 00 00 00 f0 3f"},   // eyepiece 0 focal length
                                                    {106, "00 00 00 00 00 00 00 40"},  // eyepiece 0 Barlow
                                                    {116, "03 02"},                    // eyepiece 0 pool id
                                                    {118, "45"},                       // eyepiece 0 name
                                                    {810, "00 00 00 00 00 00 e0 3f"},  // main limiting magnitude
                                                    {851, "07"},                       // main last byte
                                                    {852, "00 00 00 00 00 00 e0 3f"},  // finder aperture
                                                    {878, "46"},                       // finder name
                                                    {1672, "09"},                      // finder last byte
                                                    {1673, "44 6f 62"}});              // instrument name
    EXPECT_EQ(V1InstrumentRecordBytes(r), expected);
}

}  // namespace

// ---- Damaged records and refused counts ----

namespace {

// A 1.x record that the 1.x program cannot have written (a control character
// in a text before its end, a number outside what its field holds) is refused
// as a short record is: the records before it read, the reader stops there,
// and the trouble names the file, the record and the reason.
TEST_F(V1Files, DamagedRecordsStopTheReaderWithTheirReason) {
    struct Case {
        const char* what;
        std::function<bool()> write;               // two good records, then a damaged one, then a good one
        // Returns 1 once the file is open and 0 if it never got that far, so a failed open cannot
        // be taken for an empty read. The records read are counted through the pointer.
        std::function<int(int* readBefore)> read;  // reads until a failure; the records read before it
        // Left empty where the case does not compare the path, as for the list that the test opens
        // itself.
        const char* file;
        const char* reason;
    };
    auto site = [](const std::string& name) { return Site(name); };
    const auto readSites = [](int* before) {
        uint16_t count = 0;
        UniqueFile file(OpenV1Locations(&count));
        if (!file) return 0;
        char name[33];
        while (ReadV1Location(file.get(), name)) ++*before;
        return 1;
    };
    const std::vector<Case> cases = {
        {"a site's name with an escape",
         [&] {
             return WriteV1Locations(kFolder, {site("A"), site("B"), site("C\x1b[2J"), site("D")});
         },
         readSites, "loc.bin", "its name holds a control character"},
        {"a site's latitude past the pole",
         [&] {
             LocationFixture bad = site("C");
             bad.latitude = 2.0;
             return WriteV1Locations(kFolder, {site("A"), site("B"), bad, site("D")});
         },
         readSites, "loc.bin", "its latitude 2 is outside -1.5708 to 1.5708"},
        {"a list whose count is negative as an i16",
         [&] {
             // 40000 as a signed 16-bit number is 40000 - 65536 = -25536, the figure in the
             // reason. The mark of a deleted list, 65535, is negative as well but is accepted.
             return WriteV1ListIndex(kFolder, {{"A", 1, false}, {"B", 2, false}, {"C", 40000, false}, {"D", 1, false}});
         },
         [](int* before) {
             uint16_t count = 0;
             UniqueFile file(OpenV1ListIndex(&count));
             if (!file) return 0;
             V1ListIndexEntry entry;
             while (ReadV1ListEntry(file.get(), &entry)) ++*before;
             return 1;
         },
         "obs.idx", "its number of objects -25536 is outside 0 to 32767"},
        {"an object whose right ascension is not a number",
         [&] {
             V1ObjectFixture good;
             good.type = 6;
             good.id = 1;
             V1ObjectFixture bad = good;
             bad.rightAscension = NAN;
             return WriteV1ListFile(kFolder, 0, {good, good, bad, good});
         },
         [](int* before) {
             // Opened by name since this case writes no list index; the header is then passed by
             // hand before the objects.
             UniqueFile file(PlatformFopen((kFolder + "/obs.000").c_str(), "rb"));
             if (!file || !SkipV1ListHeader(file.get())) return 0;
             V1ObjectEntry object;
             while (ReadV1ListObject(file.get(), &object)) ++*before;
             return 1;
         },
         "", "its right ascension nan is outside -6.28319 to 6.28319"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(kFolder);
        fs::create_directories(kFolder);
        ASSERT_TRUE(c.write());
        int before = 0;
        ASSERT_EQ(c.read(&before), 1);
        EXPECT_EQ(before, 2);
        const V1ReadTrouble trouble = TakeV1ReadTrouble();
        if (*c.file) {
            EXPECT_EQ(trouble.path, kFolder + "/" + c.file);
        }
        // Records count from 0, so 2 is the third, and it matches the two that were read before
        // it.
        EXPECT_EQ(trouble.record, 2);
        EXPECT_EQ(trouble.reason, c.reason);
        // Taking the trouble also clears it, which keeps one case's reason from showing up in the
        // next.
        EXPECT_EQ(TakeV1ReadTrouble().reason, "");  // taken once
    }
}

// The comet and minor-planet cursors pass a damaged element set over as if
// it were not in the file, whether it stands first, in the middle or last in
// its object's run: the object's other sets are read, the damaged one is
// handed out with its file, record and reason, and no read counts as failed.
TEST_F(V1Files, TheCursorsPassADamagedElementSetOver) {
    for (int damaged = 0; damaged < 3; ++damaged) {
        SCOPED_TRACE("damaged set " + std::to_string(damaged));
        fs::remove_all(kFolder);
        fs::create_directories(kFolder);
        // Three sets of one comet and then another comet, so a damaged set at any of the three
        // places still has a record after it.
        std::vector<V1CometFixture> comets = {Comet(1, 0.0), Comet(1, 0.1), Comet(1, 0.2), Comet(2, 0.3)};
        comets[static_cast<std::size_t>(damaged)].name = "Bell\a";
        std::vector<V1MinorPlanetFixture> planets = {MinorPlanet(1, 0), MinorPlanet(1, 1), MinorPlanet(1, 2),
                                                     MinorPlanet(2, 3)};
        planets[static_cast<std::size_t>(damaged)].epoch = NAN;
        ASSERT_TRUE(WriteV1Comets(kFolder, comets));
        ASSERT_TRUE(WriteV1MinorPlanets(kFolder, planets));
        std::vector<int64_t> good;
        for (int64_t i = 0; i < 3; ++i)
            if (i != damaged) good.push_back(i);
        // The sets of id 1 that a walk gives, by their index.
        const auto walk = [](auto find) {
            std::vector<int64_t> read;
            // Collects indexes until find gives a negative one. With set 1 damaged this yields 0
            // and 2: a set that is passed over still counts in the numbering of those after it.
            for (int64_t index = -1; (index = find()) >= 0;) read.push_back(index);
            return read;
        };
        uint32_t count = 0;
        UniqueFile cometFile(OpenV1Comets(&count));
        ASSERT_TRUE(cometFile);
        V1CometRecord set;
        RewindV1Comets(cometFile.get(), &set);
        EXPECT_EQ(walk([&] {
                      uint16_t index = 0;
                      // Success and index are folded into one number for the walk, with -1 for a
                      // failed find, because index 0 is a valid result.
                      return FindV1Comet(cometFile.get(), &set, &index, 1, static_cast<uint16_t>(count)) ? index : -1;
                  }),
                  good);
        const uint16_t next = set.id;
        EXPECT_EQ(next, 2);  // the walk stopped at the next comet
        UniqueFile planetFile(OpenV1MinorPlanets(&count));
        ASSERT_TRUE(planetFile);
        SupplementalMinorPlanetRecord planet;
        RewindV1MinorPlanets(planetFile.get(), &planet);
        EXPECT_EQ(walk([&] {
                      uint32_t index = 0;
                      return FindV1MinorPlanet(planetFile.get(), &planet, &index, 1, static_cast<int32_t>(count))
                                 ? static_cast<int64_t>(index)
                                 : -1;
                  }),
                  good);
        EXPECT_EQ(TakeV1ReadTrouble().reason, "");
        // Both cursors add to the same list in the order in which they ran, so the comet's trouble
        // comes first and the minor planet's second.
        const std::vector<V1ReadTrouble> passed = TakeV1PassedOver();
        ASSERT_EQ(passed.size(), 2u);
        EXPECT_EQ(passed[0].path, kFolder + "/comet.bin");
        EXPECT_EQ(passed[0].record, damaged);
        EXPECT_EQ(passed[0].reason, "its name holds a control character");
        EXPECT_EQ(passed[1].path, kFolder + "/mp.bin");
        EXPECT_EQ(passed[1].record, damaged);
        EXPECT_EQ(passed[1].reason, "its epoch is not a number");
        EXPECT_TRUE(TakeV1PassedOver().empty());  // taken once
    }
}

// Asked for, each record reader tells a damaged record from a short one:
// a walk passes the damaged record over and reads the good one after it;
// at the end of the file the flag stays clear.
TEST_F(V1Files, AWalkPassesADamagedRecordOverAndReadsTheRecordsAfterIt) {
    struct Case {
        const char* what;
        std::function<bool()> write;  // a good record, a damaged one, two good ones
        // One step of the walk: 1 read, 0 not (damaged says why).
        std::function<int(FILE* file, int step, bool* damaged)> read;
        std::function<FILE*()> open;
    };
    V1ObjectFixture object;
    object.type = 6;
    object.id = 1;
    // Works on a copy, so the objects of the list differ in their type alone.
    const auto objectOfType = [object](uint8_t type) {
        V1ObjectFixture o = object;
        o.type = type;
        return o;
    };
    const std::vector<Case> cases = {
        {"sites",
         [] {
             return WriteV1Locations(kFolder, {Site("A"), Site("B\a"), Site("C"), Site("D")});
         },
         [](FILE* file, int, bool* damaged) {
             char name[33];
             return ReadV1Location(file, name, damaged);
         },
         [] {
             uint16_t count = 0;
             return OpenV1Locations(&count);
         }},
        {"instruments",
         [] {
             V1InstrumentFixture good, bad;
             good.name = "Good";
             // Thirteen eyepieces are more than the reader accepts, which makes the record damaged
             // although its size is right.
             bad.main.eyepieceCount = 13;
             return WriteV1Instruments(kFolder, {good, bad, good, good});
         },
         [](FILE* file, int step, bool* damaged) {
             V1InstrumentRecord record;
             // Instruments are read by index, so the step number is needed here. The other readers
             // move on through the file by themselves and ignore it.
             return ReadV1Instrument(file, &record, static_cast<uint32_t>(step), damaged);
         },
         [] {
             uint32_t count = 0;
             return OpenV1Instruments(&count);
         }},
        {"list index entries",
         [] {
             return WriteV1ListIndex(kFolder,
                                     {{"A", 1, false}, {"B", 0x8000, false}, {"C", 1, false}, {"D", 1, false}});
         },
         [](FILE* file, int, bool* damaged) {
             V1ListIndexEntry entry;
             return ReadV1ListEntry(file, &entry, damaged);
         },
         [] {
             uint16_t count = 0;
             return OpenV1ListIndex(&count);
         }},
        {"live list entries",
         [] {
             return WriteV1ListIndex(kFolder, {{"A", 1, false}, {"B\a", 1, false}, {"C", 1, false}, {"D", 1, false}});
         },
         [](FILE* file, int, bool* damaged) {
             char name[34];
             const int next = NextV1ListEntry(file, 4, name, damaged);
             // Folds the results 0 and -1 into "not read"; the damaged flag then tells a refused
             // entry from the end of the list.
             return next > 0 ? 1 : 0;
         },
         [] {
             uint16_t count = 0;
             return OpenV1ListIndex(&count);
         }},
        {"list objects (types 0 and 15 to 20 are read, 23 is no kind of object)",
         [&] {
             return WriteV1ListFile(kFolder, 0,
                                    {objectOfType(19), objectOfType(23), objectOfType(0), objectOfType(20)});
         },
         [](FILE* file, int, bool* damaged) {
             V1ObjectEntry entry;
             return ReadV1ListObject(file, &entry, damaged);
         },
         [] {
             FILE* file = PlatformFopen((kFolder + "/obs.000").c_str(), "rb");
             if (file && !SkipV1ListHeader(file)) {
                 std::fclose(file);
                 // The lambda's return type is deduced, so both returns must be of type FILE*; a
                 // bare nullptr would not compile.
                 return static_cast<FILE*>(nullptr);
             }
             return file;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(kFolder);
        fs::create_directories(kFolder);
        ASSERT_TRUE(c.write());
        UniqueFile file(c.open());
        ASSERT_TRUE(file);
        std::vector<std::string> steps;
        // Five steps over four records, so the last one must meet the end of the file.
        for (int step = 0; step < 5; ++step) {
            // Starts as true, so a reader has to clear it itself; one that left it alone would
            // report "damaged" at the end of the file.
            bool damaged = true;
            const int read = c.read(file.get(), step, &damaged);
            steps.push_back(read ? "read" : damaged ? "damaged" : "end");
        }
        EXPECT_EQ(steps, (std::vector<std::string>{"read", "damaged", "read", "read", "end"}));
    }
}

// Log entries keep tabs and line breaks in their free texts (the import
// strips them from the names); other control characters damage the entry.
TEST_F(V1Files, ALogEntryWithAControlCharacterIsRefused) {
    V1LogEntryFixture entry;
    // This tab and the line break in the conditions stay in place for both entries. The second is
    // refused for its instrument alone, and the reason names that field.
    entry.observer = "Ann\tSmith";
    entry.instrument = "Dob";
    entry.conditions = "clear\r\nsteady";
    entry.site = Site("Home");
    ASSERT_TRUE(WriteV1LogEntry(kFolder, 0, 1, entry));
    V1LogEntryFields header;
    EXPECT_NE(ReadV1LogEntry(0, 1, &header, nullptr), 0u);
    entry.instrument = "Dob\x1b]0;x\a";
    ASSERT_TRUE(WriteV1LogEntry(kFolder, 0, 2, entry));
    EXPECT_EQ(ReadV1LogEntry(0, 2, &header, nullptr), 0u);
    const V1ReadTrouble trouble = TakeV1ReadTrouble();
    EXPECT_EQ(trouble.path, BuildV1LogEntryFileName(0, 2));
    // A log entry has a file of its own, so there is no record number to give and the value is -1.
    EXPECT_EQ(trouble.record, -1);
    EXPECT_EQ(trouble.reason, "its instrument's name holds a control character");
}

// A negative count is refused with its reason; a count cut short and a file
// that ends early say where the file ends.
TEST_F(V1Files, CountsThatAreRefusedSayWhy) {
    // Low byte first, fb ff is 0xfffb, which is 65531 - 65536 = -5 as a signed 16-bit number.
    ASSERT_TRUE(WriteFileBytes(kFolder + "/loc.bin", std::string("\xfb\xff", 2)));  // -5
    uint16_t count = 7;
    EXPECT_EQ(OpenV1Locations(&count), nullptr);
    V1ReadTrouble trouble = TakeV1ReadTrouble();
    EXPECT_EQ(trouble.path, kFolder + "/loc.bin");
    EXPECT_EQ(trouble.record, -1);
    EXPECT_EQ(trouble.reason, "its count -5 is negative");

    ASSERT_TRUE(WriteFileBytes(kFolder + "/loc.bin", ""));
    EXPECT_EQ(OpenV1Locations(&count), nullptr);
    EXPECT_EQ(TakeV1ReadTrouble().reason, "it ends after 0 bytes");

    // The length is given because the bytes contain NULs, at which a plain C string would end. The
    // first four are 0x80000000, the lowest 32-bit value.
    ASSERT_TRUE(WriteFileBytes(kFolder + "/mp.bin", std::string("\x00\x00\x00\x80\0\0\0\0", 8)));
    uint32_t planets = 0;
    EXPECT_EQ(OpenV1MinorPlanets(&planets), nullptr);
    EXPECT_EQ(TakeV1ReadTrouble().reason, "its count -2147483648 is negative");

    // A missing file is no trouble.
    fs::remove(kFolder + "/loc.bin");
    // The absent file gives null just as the refused ones did, so the empty reason is what tells
    // the two apart.
    EXPECT_EQ(OpenV1Locations(&count), nullptr);
    EXPECT_EQ(TakeV1ReadTrouble().reason, "");
}

// An open that fails is reported with the reason it failed for, also when
// the file can be read by the time the line is written (no "it ends after").
TEST_F(V1Files, AFailedOpenKeepsItsOwnReason) {
    WriteV1Locations(kFolder, {Site("A")});
    const std::string path = kFolder + "/loc.bin";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The file is the child's own, so that it can make it readable again
        // itself once it has dropped root's rights.
        if (chmod(".", 0777) != 0 || chmod(kFolder.c_str(), 0777) != 0) _exit(77);
        // The file is handed to the user that the child becomes and loses its permissions. Its
        // owner cannot open it then, but may still change its mode.
        if (chown(path.c_str(), 65534, 65534) != 0 || chmod(path.c_str(), 0) != 0) _exit(77);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        uint16_t count = 0;
        if (OpenV1Locations(&count) != nullptr) _exit(77);  // rights not dropped after all
        // Made readable before the trouble is taken: a reason worked out only at that point would
        // find a readable file and miss the refusal.
        if (chmod(path.c_str(), 0644) != 0) _exit(3);
        const V1ReadTrouble trouble = TakeV1ReadTrouble();
        // Here 77 is the code that skips the test, while 3 and 4 are failures. In the read-only
        // test above, 3 and 4 are the ones that skip.
        _exit(trouble.path == path && trouble.reason == "Permission denied" ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root's rights";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
