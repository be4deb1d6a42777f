// The user minor-planet and comet stores: the first input byte picks one,
// the rest is its files ("user/mp.bin", "user/mpn.bin", "user/mp_alpha.bin",
// "user/mpid.bin"; or "user/comet.bin"; an empty part is a file that is not
// there). Every lookup and reader of the store runs, positions are computed
// with the committed ephemeris and the filtered pass walks the store; then
// an add (and for the minor planets a sort) meets the damaged file.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "astro/timecontext.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/user_positions.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::fuzz;
using namespace ferrimo::test;

namespace {

// The values are also the first byte of a seed, and kStoreCount is the divisor that brings any
// input byte into range: 7 % 2 gives 1, the comets. A new store belongs before kStoreCount.
enum Store : uint8_t { kMinorPlanets, kComets, kStoreCount };

// Calls of a walk over a store: a damaged count must not make a run long.
constexpr int kMaxWalk = 300;

// The order of the names is the order of the parts after the selector byte. The lists are static,
// so the returned reference stays valid.
const std::vector<std::string>& Files(Store store) {
    static const std::vector<std::string> minorPlanets = {"user/mp.bin", "user/mpn.bin", "user/mp_alpha.bin",
                                                          "user/mpid.bin"};
    static const std::vector<std::string> comets = {"user/comet.bin"};
    return store == kMinorPlanets ? minorPlanets : comets;
}

// Filled once and then used by both stores, so every input is computed at the same instant and a
// finding can be repeated.
TimeContext g_context{};

// Returns a value only so that it can initialize a static, which makes it run once per process.
bool Prepare() {
    LoadEphemerisData(((SourceFolder() / "data" / "ephemeris").string() + "/").c_str());
    std::memset(&g_context, 0, sizeof g_context);
    // Julian day 2455197.5 is the start of 2010, so the two date fields agree. They have to be set
    // before the context is computed from them.
    g_context.date.julianDay = 2455197.5;
    g_context.date.decimalYear = 2010.0;
    ComputeTimeContext(&g_context, 0.0);
    return true;
}

// Reads come first, on the file as the input left it, because the add and the sort at the end
// change it. The filtered scan then runs on the changed file.
void MinorPlanets() {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalMinorPlanetStore(&count);
    // A store that does not open ends the run, since the calls below need its stream and count.
    if (!store) return;
    SupplementalMinorPlanetRecord r;
    char name[kSupplementalMinorPlanetNameSize];
    uint32_t number = 0, id = 0;

    // Lookups.
    for (uint32_t n : {1u, 7u, 65535u, 70000u})
        for (double epoch : {0.0, 0.1}) FindSupplementalMinorPlanetByNumber(store.get(), count, n, epoch, &r);
    for (const char* text : {"Ceres", "c", "", "*"})
        FindSupplementalMinorPlanetByName(store.get(), count, text, 0.1, &r);
    // The optional selectors are passed by pointer, with null for one not given, so the number
    // needs a variable whose address can be taken.
    const uint32_t seven = 7;
    FindSupplementalMinorPlanet(store.get(), "Iris", nullptr, &r);
    FindSupplementalMinorPlanet(store.get(), nullptr, &seven, &r);
    // The seeds use identifiers from 1 up, so 0 is one that no set of theirs carries.
    for (uint32_t i = 0; i <= 3; ++i) {
        uint32_t position = 0;
        ReadSupplementalMinorPlanetById(store.get(), i, &r, &position);
        LookupSupplementalMinorPlanetSet(store.get(), &i, nullptr, nullptr, 0.0, &r);
    }
    LookupSupplementalMinorPlanetSet(store.get(), nullptr, "Ida", nullptr, 0.0, &r);
    LookupSupplementalMinorPlanetSet(store.get(), nullptr, nullptr, &seven, 0.1, &r);

    // Entries in sequence and by identifier, the index readers, the cursor.
    if (FirstSupplementalMinorPlanet(store.get(), &r)) {
        // The read of the first record sets the stream's place, and -1 then goes on from there. An
        // empty store fails that first read and skips the walk.
        for (int i = 0; i < kMaxWalk && ReadSupplementalMinorPlanetEntry(store.get(), -1, name, &number, count, &id);
             ++i) {}
    }
    // The index is 64 bits wide, so 0xFFFFFFFF arrives as a large position; in 32 signed bits it
    // would be -1, the code for the next entry.
    for (int64_t i : {int64_t{1}, int64_t{2}, int64_t{0xFFFFFFFF}})
        ReadSupplementalMinorPlanetEntry(store.get(), i, name, &number, count, &id);
    uint32_t distinct = 0, highest = 0;
    // The open reports the highest number, which every slot read needs as its bound. The index is
    // used together with the store's own stream, which must stay open as well.
    if (StoreStream numbers = OpenSupplementalMinorPlanetNumberIndex(store.get(), &distinct, &highest)) {
        for (int i = 0; i < kMaxWalk; ++i)
            if (!ReadSupplementalMinorPlanetByNumberSlot(store.get(), numbers.get(), -1, highest, &number, name)) break;
        ReadSupplementalMinorPlanetByNumberSlot(store.get(), numbers.get(), 6, highest, &number, name);
        numbers.reset();
    }
    uint32_t entries = 0;
    if (StoreStream names = OpenSupplementalMinorPlanetNameIndex(store.get(), &entries)) {
        for (int i = 0; i < kMaxWalk; ++i)
            if (!ReadSupplementalMinorPlanetByNamePosition(store.get(), names.get(), -1, entries, &number, name)) break;
        ReadSupplementalMinorPlanetByNamePosition(store.get(), names.get(), 1, entries, nullptr, name);
        names.reset();
    }
    // Each mode starts over: the first record is read again and the index returns to 0, or the
    // second walk would begin where the first one stopped.
    for (uint32_t which : {0u, 1u}) {
        int32_t index = 0;
        FirstSupplementalMinorPlanet(store.get(), &r);
        for (int i = 0; i < kMaxWalk && NextSupplementalMinorPlanet(store.get(), &r, &index, which, count); ++i) {}
    }

    // Positions, with a hint that is right, wrong or past the end.
    OrbitRecord work;
    double v[7];
    for (uint32_t object = 1; object <= 3; ++object) {
        // The hint goes in by address and may come back changed. A nonzero value replaces it
        // before the call, so the three calls start from 0, 1 and 0xFFFFFFFF whatever the call
        // before left in it.
        uint32_t hint = 0;
        for (uint32_t given : {0u, 1u, 0xFFFFFFFFu}) {
            if (given) hint = given;
            ComputeSupplementalMinorPlanetPosition(store.get(), &g_context, object, name, &v[0], &v[1], &v[2], &v[3],
                                                   &v[4], &v[5], &v[6], &work, &hint);
        }
    }

    // An add and the sort.
    SupplementalMinorPlanetRecord added = MinorPlanetRecordOf(MinorPlanetSet(7, "Iris", 0, 0.1, 0.3));
    // The add takes the count by address, and the sort below uses the count as the add leaves it.
    AddSupplementalMinorPlanet(store.get(), &added, &count);
    uint32_t lastId = 0;
    SortSupplementalMinorPlanetStore(store.get(), count, &lastId);
    // Closed before the scan opens the same file by its name, so that the scan reads what the add
    // and the sort wrote.
    store.reset();

    if (MinorPlanetScan* scan = OpenMinorPlanetScan(nullptr, &g_context, "user/mp.bin", 0, 0, 1, -99, 99, 0, 100, 0,
                                                    100, 0, 100, 0, kScanMagnitude | kScanPerihelion, nullptr)) {
        // The scan has no site and is walked by the reader for user stores, not by the one for the
        // built-in table.
        for (int i = 0; i < kMaxWalk && NextSupplementalMinorPlanetScanMatch(scan, &v[0], &v[1], &v[2], &v[3], &work);
             ++i) {}
        CloseMinorPlanetScan(scan);
    }
}

// Same plan as for the minor planets: lookups, walks, positions, then the add and a scan of the
// changed file. There is no sort and no index file here.
void Comets() {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    if (!store) return;
    CometRecord r;
    // Two widths, because the lookups take some selectors as pointers to 32-bit values and the
    // record lookup takes its first as a pointer to a 16-bit one.
    const uint32_t two = 2;
    const uint16_t one = 1;
    FindSupplementalComet(store.get(), "Enc", nullptr, nullptr, &r);
    FindSupplementalComet(store.get(), nullptr, "1995", nullptr, &r);
    FindSupplementalComet(store.get(), nullptr, nullptr, &two, &r);
    FindSupplementalCometRecord(store.get(), &one, nullptr, nullptr, nullptr, &r);
    // Several selectors at once, with the name in lower case and only partly given, where the
    // calls above pass one each.
    FindSupplementalCometRecord(store.get(), nullptr, "hale", "1995 O1", &two, &r);

    char type = 0, name[kCometNameSize], designation[kCometDesignationFieldSize], text[kCometDesignationTextSize];
    uint32_t number = 0, position = 0;
    uint16_t id = 0;
    if (FirstSupplementalComet(store.get(), &r)) {
        for (int i = 0; i < kMaxWalk && ReadSupplementalCometEntry(store.get(), -1, &type, name, designation, &number,
                                                                   text, sizeof text, count, &position, &id);
             ++i) {}
    }
    // Direct reads of the first two entries and of 65535, the largest 16-bit value, far past the
    // end of a small store.
    for (int32_t which : {1, 2, 65535})
        ReadSupplementalCometEntry(store.get(), which, &type, name, designation, &number, text, sizeof text, count,
                                   &position, &id);
    for (uint16_t which : {0, 1}) {
        uint16_t index = 0;
        FirstSupplementalComet(store.get(), &r);
        for (int i = 0;
             i < kMaxWalk && NextSupplementalComet(store.get(), &r, &index, which, static_cast<uint16_t>(count)); ++i) {
        }
    }

    OrbitRecord work;
    double v[10];
    for (uint16_t comet = 1; comet <= 3; ++comet) {
        // As with the minor planets the calls start from fixed hints, here 0, 1 and 70000; the
        // last is beyond what 16 bits can hold.
        int32_t hint = 0;
        for (int32_t given : {0, 1, 70000}) {
            if (given) hint = given;
            ComputeSupplementalCometPosition(store.get(), &g_context, comet, text, sizeof text, &v[0], &v[1], &v[2],
                                             &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &work, &hint);
        }
    }

    // The seeds hold a comet of the same name and designation, so on their files the add meets an
    // entry that is already there.
    CometRecord added = CometRecordOf(CometSet(0, 'C', "Hale-Bopp", "1995 O1", 0, 0.02));
    AddSupplementalComet(store.get(), &added);
    // Releases the file so that the scan below, which opens it by name, sees the added comet.
    store.reset();

    if (CometScan* scan = OpenCometScan(nullptr, &g_context, "user/comet.bin", 0, 0, 1, 0, 100, 100, -99, 99, 0, 1, 0,
                                        kScanMagnitude | kScanEpoch, nullptr)) {
        for (int i = 0;
             i < kMaxWalk && NextSupplementalCometScanMatch(scan, text, sizeof text, &v[0], &v[1], &v[2], &v[3], &work);
             ++i) {}
        CloseCometScan(scan);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    // The selector byte must exist before it is read. An input of one byte is allowed and leaves
    // nothing for the files.
    if (size == 0) return 0;
    const Store store = static_cast<Store>(data[0] % kStoreCount);
    const std::vector<std::string>& files = Files(store);
    // The selector is cut off first, so the parts begin at the second byte.
    PutInputParts(files, data + 1, size - 1, {"user/"});
    if (store == kMinorPlanets)
        MinorPlanets();
    else
        Comets();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    // Puts the selector byte in front of the packed files, the same layout the entry point takes
    // apart. The files are packed in the order of Files(store), so a seed cannot drift from the
    // format when that list changes.
    auto add = [&](const char* name, Store store, const std::function<void()>& write) {
        seeds.push_back({name, std::string(1, static_cast<char>(store)) + PackWritten(Files(store), write)});
    };
    // Five sets under four identifiers: Ceres has two sets with different epochs. "Idaho" stands
    // before "IDA", so a search for "Ida" meets a longer name with that beginning before the one
    // that differs only in case.
    const std::vector<V1MinorPlanetFixture> sets = {
        MinorPlanetSet(1, "Ceres", 1, 0.1), MinorPlanetSet(1, "Ceres", 1, 0.05), MinorPlanetSet(7, "Iris", 2, 0.1),
        MinorPlanetSet(0, "Idaho", 3, 0.1), MinorPlanetSet(0, "IDA", 4, 0.1),
    };
    add("minor-planets", kMinorPlanets, [&] { WriteMinorPlanetStore(4, sets); });
    add("minor-planets-indexed", kMinorPlanets, [&] {
        WriteMinorPlanetStore(4, sets);
        // The three indexes describe the five sets in their stored order: numbers 1, 1, 7, 0, 0
        // and identifiers 1, 1, 2, 3, 4, with zero for the two sets without a number.
        WriteFileBytes("user/mpn.bin", MinorPlanetNumberIndexBytes({1, 1, 7, 0, 0}));
        WriteFileBytes("user/mp_alpha.bin", MinorPlanetNameIndexBytes({"Ceres", "Ceres", "Iris", "Idaho", "IDA"}));
        WriteFileBytes("user/mpid.bin", IdIndexBytes({1, 1, 2, 3, 4}, 4));
    });
    add("minor-planets-stale-indexes", kMinorPlanets, [&] {
        WriteMinorPlanetStore(4, sets, 9);
        // These indexes no longer match the store: two numbers for five sets, one name, and
        // identifiers in falling order, so the readers cannot rely on an index and its store
        // agreeing.
        WriteFileBytes("user/mpn.bin", MinorPlanetNumberIndexBytes({7, 1}));
        WriteFileBytes("user/mp_alpha.bin", MinorPlanetNameIndexBytes({"Iris"}));
        WriteFileBytes("user/mpid.bin", IdIndexBytes({4, 3}, 4));
    });
    // Encke has two sets under one identifier with the later epoch first, so a search by epoch
    // cannot count on rising order.
    add("comets", kComets, [] {
        WriteCometStore(
            3, {CometSet(2, 'P', "Encke", "", 1, 0.03), CometSet(2, 'P', "Encke", "", 1, 0.01),
                CometSet(0, 'C', "Hale-Bopp", "1995 O1", 2, 0.02), CometSet(0, 'D', "Gone", "1990 D1", 3, 0.0)});
    });
    add("comets-cut", kComets, [] { WriteCometStore(2, {CometSet(1, 'P', "Halley", "", 1, 0.0)}, 40); });
    return seeds;
}
