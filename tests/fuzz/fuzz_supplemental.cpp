// The supplemental star and deep-sky catalogs of the user database: the two
// text imports into an empty store, run step by step to their end, and the
// two stores with their name and identifier indexes (opened, every record
// read, looked up by names and identifiers, listed, one object added, one
// replaced, one deleted, then compacted and passed through with the radius
// and magnitude filters), so that a damaged store or index meets the write
// paths too.
// Input: the first byte picks a group: 0 and 1 the star and the deep-sky
// import (the rest is the text file), 2 and 3 the star and the deep-sky
// store (parts: typed names one a line, the store, its name index, its
// identifier index).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "astro/timecontext.h"
#include "catalogs/supplemental.h"
#include "catalogs/supplemental_import.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/text_lines.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

// Runs one of four tests on the user database, picked by the first input byte modulo kGroupCount.
// The entry point lays the rest of the input out as the files that Files lists for the group, then
// hands over to Import or to StoreOperations, which reaches either record type through StarStore
// or DeepSkyStore. The order of the values matters: they index the rows in Files, and the entry
// point takes each group below kStarStore for an import. The tests share no variables; what one
// step leaves for the next is in the files on disk.
enum Group : uint8_t { kStarImport, kDeepSkyImport, kStarStore, kDeepSkyStore, kGroupCount };

// Bounds the import calls and the records read, so that a text that never ends or a huge count in
// a damaged store cannot hold up a run. The scans get four times as much, 1200 matches.
constexpr int kMaxRun = 300;
constexpr char kTextFile[] = "import.txt";

// The rows stand in the order of Group. The store groups begin with an empty name because their
// first part is no file: it holds the typed names, which are taken from memory as parts[0].
const std::vector<std::string>& Files(Group group) {
    static const std::vector<std::string> files[kGroupCount] = {
        {kTextFile},
        {kTextFile},
        {"", "user/stellar.bin", "user/us_alpha.bin", "user/us_pid.bin"},
        {"", "user/uds.bin", "user/uds_alpha.bin", "user/uds_pid.bin"},
    };
    return files[group];
}

// The four fixed names go in after the typed ones, so the list is never empty, even for empty
// text. StoreOperations depends on this when it takes names.front().
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines = TextLines(text, 8, 60);
    for (const char* name : {"", "v", "Vega", "M 31"}) lines.emplace_back(name);
    return lines;
}

// A fixed instant and site, so that the same input takes the same way through the scan on each
// run.
TimeContext Context() { return ferrimo::test::ContextAtTT(2457000.5, ferrimo::test::GeocentricSite()); }

void Import(bool deepSky) {
    // Both step values must start from nothing: objects left by the first run could be replaced
    // instead of added in the second, and the comparison of the store's count with added would
    // then fail.
    for (int32_t steps : {0, 3}) {
        // Into an empty store each time.
        for (const char* path : {"user/stellar.bin", "user/uds.bin", "user/us_alpha.bin", "user/us_pid.bin",
                                 "user/uds_alpha.bin", "user/uds_pid.bin"})
            std::remove(path);
        SupplementalTextImport state;
        // An import that does not begin is not ended either; the loop goes on to the next step
        // value.
        if (!(deepSky ? BeginSupplementalDeepSkyImport(&state, kTextFile, steps)
                      : BeginSupplementalStarImport(&state, kTextFile, steps)))
            continue;
        // Set to zero once for the run and not before each call, because the check below needs the
        // total over all calls.
        uint32_t added = 0, replaced = 0, errors = 0;
        // A return of zero ends the import. One that still has more to do after kMaxRun calls is
        // stopped here, and what it has added so far is checked all the same.
        for (int k = 0; k < kMaxRun; ++k) {
            const int more = deepSky ? ImportSupplementalDeepSkyLines(&state, &added, &replaced, &errors)
                                     : ImportSupplementalStarLines(&state, &added, &replaced, &errors);
            if (!more) break;
        }
        // Has to come before the store is opened again, and also runs when the loop stopped at its
        // bound.
        deepSky ? EndSupplementalDeepSkyImport(&state) : EndSupplementalStarImport(&state);
        // What was imported reads back.
        uint32_t count = 0;
        StoreStream store = deepSky ? OpenSupplementalDeepSkyStore(&count) : OpenSupplementalStarStore(&count);
        // Replacements do not enter the sum, since they leave the number of records as it was:
        // with Vega, Vega and Altair, where the second Vega replaces the first, added is 2,
        // replaced is 1 and the store must count 2. An import that began but added nothing must
        // still leave a store that opens, with count 0.
        if (!store || count != added) __builtin_trap();
    }
}

// The operations of one store, written once over both record types.
struct StarStore {
    using Record = SupplementalStarRecord;
    static StoreStream Open(uint32_t* count) { return OpenSupplementalStarStore(count); }
    static int Read(FILE* s, Record* r, int32_t i) { return ReadSupplementalStarRecord(s, r, i); }
    static int Write(FILE* s, const Record* r, int32_t i) { return WriteSupplementalStarRecord(s, r, i); }
    static int Append(FILE* s, Record* r) { return AppendSupplementalStar(s, r); }
    static int AddOrReplace(FILE* s, Record* r) { return AddOrReplaceSupplementalStar(s, r); }
    static int Delete(FILE* s, int32_t i) { return DeleteSupplementalStar(s, i); }
    static int DeleteById(FILE* s, uint32_t id) { return DeleteSupplementalStarById(s, id); }
    static int Compact(const uint8_t* f, uint32_t n) { return CompactSupplementalStarStore(f, n); }
    static int Find(FILE* s, const char* name, Record* r) { return LookupSupplementalStarByName(s, name, r); }
    static StoreStream NameIndex(FILE* s, uint32_t* n) { return OpenSupplementalStarNameIndex(s, n); }
    static StoreStream IdIndex(FILE* s, uint32_t* n) { return OpenSupplementalStarIdIndex(s, n); }
    static int ReadById(FILE* s, uint32_t id, Record* r, uint32_t* p) { return ReadSupplementalStarById(s, id, r, p); }
    static uint32_t GetById(FILE* s, uint32_t id, Record* r, uint32_t* p) {
        return GetSupplementalStarById(s, id, r, p);
    }
    // The id is 64 bits wide so that -1, which the listing passes instead of an id, stays distinct
    // from the identifier 0xFFFFFFFF.
    static int Entry(FILE* s, uint32_t count, int64_t id, char* name, uint32_t* out) {
        return ReadSupplementalStarEntry(s, count, id, name, out);
    }
    // The values are dropped; only the call and its writes into the local buffers matter here.
    static int Values(FILE* s, uint32_t id) {
        char name[kSupplementalStarNameSize];
        double ra, dec, magnitude;
        return GetSupplementalStarPosition(s, id, name, &ra, &dec, &magnitude);
    }
    // The record is zeroed before packing, so no field is left undefined when it is written to the
    // store.
    static Record Sample(const char* name) {
        Record r{};
        PackSupplementalStar(&r, name, 1.0, 0.3, 5.5);
        return r;
    }
    static void Pass(const TimeContext& time) {
        auto scan = std::make_unique<SupplementalStarScan>();
        if (!BeginSupplementalStarScan(scan.get(), &time, 1.0, 0.3, 2.0, -5.0, 12.0, nullptr, nullptr, 0,
                                       kScanWithinRadius, nullptr))
            return;
        char name[kSupplementalStarNameSize];
        double ra, dec, magnitude;
        // Stops at the first call without a match or after 1200 matches, whichever comes first;
        // the scan is ended either way.
        for (int k = 0; k < 4 * kMaxRun && NextSupplementalStarScanMatch(scan.get(), name, &ra, &dec, &magnitude);
             ++k) {}
        EndSupplementalStarScan(scan.get());
    }
};

struct DeepSkyStore {
    using Record = SupplementalDeepSkyRecord;
    static StoreStream Open(uint32_t* count) { return OpenSupplementalDeepSkyStore(count); }
    static int Read(FILE* s, Record* r, int32_t i) { return ReadSupplementalDeepSkyRecord(s, r, i); }
    static int Write(FILE* s, const Record* r, int32_t i) { return WriteSupplementalDeepSkyRecord(s, r, i); }
    static int Append(FILE* s, Record* r) { return AppendSupplementalDeepSky(s, r); }
    static int AddOrReplace(FILE* s, Record* r) { return AddOrReplaceSupplementalDeepSky(s, r); }
    static int Delete(FILE* s, int32_t i) { return DeleteSupplementalDeepSky(s, i); }
    static int DeleteById(FILE* s, uint32_t id) { return DeleteSupplementalDeepSkyById(s, id); }
    static int Compact(const uint8_t* f, uint32_t n) { return CompactSupplementalDeepSkyStore(f, n); }
    static int Find(FILE* s, const char* name, Record* r) { return LookupSupplementalDeepSkyByName(s, name, r); }
    static StoreStream NameIndex(FILE* s, uint32_t* n) { return OpenSupplementalDeepSkyNameIndex(s, n); }
    static StoreStream IdIndex(FILE* s, uint32_t* n) { return OpenSupplementalDeepSkyIdIndex(s, n); }
    static int ReadById(FILE* s, uint32_t id, Record* r, uint32_t* p) {
        return ReadSupplementalDeepSkyById(s, id, r, p);
    }
    static uint32_t GetById(FILE* s, uint32_t id, Record* r, uint32_t* p) {
        return GetSupplementalDeepSkyById(s, id, r, p);
    }
    static int Entry(FILE* s, uint32_t count, int64_t id, char* name, uint32_t* out) {
        return ReadSupplementalDeepSkyEntry(s, count, id, name, out);
    }
    static int Values(FILE* s, uint32_t id) {
        uint32_t type;
        char name[kSupplementalStarNameSize];
        double ra, dec, magnitude, major, minor, angle;
        return GetSupplementalDeepSkyFields(s, id, &type, name, &ra, &dec, &magnitude, &major, &minor, &angle);
    }
    // Uses the same 1.0 and 0.3 that Pass hands to its scan, and a magnitude of 9.5, between the
    // -5.0 and 15.0 given there.
    static Record Sample(const char* name) {
        Record r{};
        PackSupplementalDeepSky(&r, 7, name, 1.0, 0.3, 9.5, 12.0, 4.0, 35.0);
        return r;
    }
    static void Pass(const TimeContext& time) {
        auto scan = std::make_unique<SupplementalDeepSkyScan>();
        if (!BeginSupplementalDeepSkyScan(scan.get(), &time, 1.0, 0.3, 2.0, -5.0, 15.0, 0.5, 1000.0, nullptr, nullptr,
                                          0, kScanWithinRadius, nullptr))
            return;
        uint32_t type;
        char name[kSupplementalStarNameSize];
        double ra, dec, magnitude, major, minor, angle;
        for (int k = 0; k < 4 * kMaxRun && NextSupplementalDeepSkyScanMatch(scan.get(), &type, name, &ra, &dec,
                                                                            &magnitude, &major, &minor, &angle);
             ++k) {}
        EndSupplementalDeepSkyScan(scan.get());
    }
};

template <class Store>
void StoreOperations(const std::vector<std::string>& names) {
    using Record = typename Store::Record;
    uint32_t count = 0;
    StoreStream store = Store::Open(&count);
    // A store that does not open ends the test, since everything below works on this stream.
    if (!store) return;
    Record record;
    // The count comes from the file and may be far larger than what the file holds, so the loops
    // over records use this capped number.
    const uint32_t records = std::min<uint32_t>(count, kMaxRun);
    // Four fixed identifiers, up to the largest 32-bit value, whatever the store holds. The loop
    // below adds at most eight from the records, up to twelve. It tests the size after the read,
    // so reading goes on when the list is full.
    std::vector<uint32_t> ids = {0, 1, 2, 0xFFFFFFFFu};
    for (uint32_t i = 0; i < records; ++i)
        // Records come back as stored: a name may fill its field.
        if (Store::Read(store.get(), &record, static_cast<int32_t>(i)) && ids.size() < 12) ids.push_back(record.id);
    // The positions just outside both ends: one before the first record and, on the next line, one
    // past the last.
    Store::Read(store.get(), &record, -1);
    Store::Read(store.get(), &record, static_cast<int32_t>(count));
    // The indexes, as the finders open them.
    uint32_t entries = 0, highest = 0;
    // The returned stream is dropped at once, which closes the index again before the lookups
    // below.
    Store::NameIndex(store.get(), &entries);
    Store::IdIndex(store.get(), &highest);
    for (const std::string& name : names) Store::Find(store.get(), name.c_str(), &record);
    for (uint32_t id : ids) {
        uint32_t position = 0;
        Store::ReadById(store.get(), id, &record, &position);
        Store::GetById(store.get(), id, &record, &position);
        Store::Values(store.get(), id);
        char name[kSupplementalStarNameSize];
        uint32_t found = 0;
        // The name is checked only after a successful call, because the buffer is not initialized
        // and may hold nothing otherwise.
        if (Store::Entry(store.get(), count, id, name, &found)) CheckTerminated(name, sizeof name);
    }
    // The listing from the first record on.
    if (Store::Read(store.get(), &record, 0)) {
        char name[kSupplementalStarNameSize];
        uint32_t found = 0;
        for (uint32_t k = 0; k < records && Store::Entry(store.get(), count, -1, name, &found); ++k) {}
    }
    // An add, a replacement of the first record's name, a rewrite and a delete.
    Record added = Store::Sample("Fuzz Object");
    Store::AddOrReplace(store.get(), &added);
    if (Store::Read(store.get(), &record, 0)) {
        // AddOrReplace takes a record it may change, so it gets a copy, and the rewrite at
        // position 0 puts back the record as it was read.
        Record again = record;
        Store::AddOrReplace(store.get(), &again);
        Store::Write(store.get(), &record, 0);
    }
    Record appended = Store::Sample(names.front().c_str());
    Store::Append(store.get(), &appended);
    Store::DeleteById(store.get(), added.id);
    Store::Delete(store.get(), 0);
    uint32_t after = 0;
    // Closed and opened again to get the count after the changes, then closed once more, because
    // Compact takes no stream and works on the store by itself.
    store.reset();
    store = Store::Open(&after);
    if (!store) return;
    store.reset();
    // Compaction without every other record (flags for a count the file
    // cannot hold are not made: such a store is refused), then a pass.
    std::vector<uint8_t> flags(std::min<uint32_t>(after, 1u << 16));
    // Marks positions 0, 2, 4 and so on; the vector starts as zeros, so five records give 1, 0, 1,
    // 0, 1.
    for (std::size_t i = 0; i < flags.size(); i += 2) flags[i] = 1;
    const uint32_t flagCount = static_cast<uint32_t>(flags.size());
    Store::Compact(flags.data(), flagCount);
    // The same flags again with one fewer. With no flags the number stays 0, because 0 - 1 would
    // wrap to 4294967295 and claim flags that do not exist.
    Store::Compact(flags.data(), flagCount ? flagCount - 1 : 0);
    Store::Pass(Context());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no group to pick.
    if (size == 0) return 0;
    const Group group = static_cast<Group>(data[0] % kGroupCount);
    const std::vector<std::string>& files = Files(group);
    // An empty store or index part is a file that does not exist yet.
    const std::vector<std::string_view> parts = PutInputParts(files, data + 1, size - 1, {"user/.keep"},
                                                              group < kStarStore ? kEveryPart : 0);
    switch (group) {
        case kStarImport: Import(false); break;
        case kDeepSkyImport: Import(true); break;
        case kStarStore: StoreOperations<StarStore>(Lines(parts[0])); break;
        // The modulo leaves no other value than kDeepSkyStore here.
        default: StoreOperations<DeepSkyStore>(Lines(parts[0])); break;
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    // The parts must come in the order of the group's row in Files.
    auto add = [&](const char* name, Group group, std::vector<std::string> parts) {
        seeds.push_back(GroupSeed(name, group, parts));
    };
    // The name starts in column 2 and the fields in column 35, so the seed with 40 letters runs
    // into the place of the fields.
    auto star = [](const std::string& name, const std::string& fields) {
        return LineWithColumns({{0, "S"}, {2, name}, {35, fields}});
    };
    auto deepSky = [](const std::string& prefix, const std::string& name, const std::string& fields) {
        return LineWithColumns({{0, prefix}, {3, name}, {35, fields}});
    };
    // Ends in a space so that the magnitude and sizes can follow directly; the M 45 line adds
    // nothing and so has no magnitude.
    const std::string place = "0:42:44 +41:16:09 J2000 ";
    add("star-import", kStarImport,
        {JoinTextLines({"header line", star("Vega", "18:36:56 +38:47:01 J2000 0.03"),
                        star("Vega", "18:36:56 +38:47:01 B1950 0.05"), star("Altair", "19:50:47 +08:52:06 2000.0 0.77"),
                        star("Bad", "25:00:00 +95:00:00 J2000 x"), star(std::string(40, 'L'), "1:0:0 +1:0:0 J2000 1"),
                        std::string(300, 'x')})});
    add("star-import-crlf", kStarImport,
        {JoinTextLines({star("Deneb", "20:41:26 +45:16:49 J2000 1.25"), star("", "1:0:0 +1:0:0 J2000 1")}, true,
                       false)});
    // Prefixes in upper and lower case, an odd one, and from none to four numbers after the
    // position.
    add("deepsky-import", kDeepSkyImport,
        {JoinTextLines({deepSky("G", "Andromeda", place + "3.4 190 60 35"), deepSky("GG", "Stephan", place + "13"),
                        deepSky("gc", "Omega", place + "3.9 36.3"), deepSky("Q", "3C 273", place + "12.9"),
                        deepSky("pn", "Ring", place + "8.8 1.4 1.0 -60"), deepSky("NE", "Orion", place + "4 85 60"),
                        deepSky("DN", "Coal", place + "99"), deepSky("OC", "M 45", place),
                        deepSky("XX", "Nothing", place + "1")})});
    // Two stars share identifier 5 while 3 and 4 are absent, and the names include one of 33
    // letters and an empty one.
    const std::vector<V1StarFixture> stars = {
        {1, 1000, 2000, 3, "Vega"}, {2, -5, 7, 77, "altair"}, {5, 0, 0, 0, std::string(33, 'N')}, {5, 1, 1, 1, ""}};
    std::vector<std::string> starNames;
    std::vector<uint32_t> starIds;
    // Both lists are filled in the order of the store's records, so the two indexes built from
    // them fit that store.
    for (const V1StarFixture& s : stars) starNames.push_back(s.name), starIds.push_back(s.pid);
    // The typed names are beginnings of stored ones in another case, such as "veg" for "Vega" and
    // "ALT" for "altair".
    add("star-store", kStarStore,
        {"veg\nALT\nNNN", SupplementalStarStoreBytes(5, stars), NameIndexBytes(starNames), IdIndexBytes(starIds, 5)});
    // The empty index parts mean no index files, so lookups start from a store alone.
    add("star-store-no-indexes", kStarStore, {"Vega", SupplementalStarStoreBytes(9, stars, 6), "", ""});
    std::vector<DeepSkyFixture> objects = {{1, 100, 200, 340, 350, "M 31", 6, 19000, 6000},
                                           {3, -100, 50, 900, 0, "Ring", 10, 140, 100},
                                           {4, 0, 0, 0, 0, std::string(33, 'D'), 17, 0, 0},
                                           {7, 0, 0, 0, 0, "Bad type", 3, 0, 0}};
    std::vector<std::string> objectNames;
    std::vector<uint32_t> objectIds;
    for (const DeepSkyFixture& o : objects) objectNames.push_back(o.name), objectIds.push_back(o.id);
    add("deepsky-store", kDeepSkyStore,
        {"m 3\nring", SupplementalDeepSkyStoreBytes(7, objects), NameIndexBytes(objectNames),
         IdIndexBytes(objectIds, 7)});
    return seeds;
}
