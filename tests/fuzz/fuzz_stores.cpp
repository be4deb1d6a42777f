// The user database's stores: the first input byte picks one, the rest is
// its file (parts where a store has several). Each is opened and read whole
// the way the dialogs do, searched, then changed (append, delete, backup and
// restore), so that a damaged file meets the write paths too.
#include <cstdlib>
#include <cstring>

#include "astro/location.h"
#include "dialogs/instruments.h"
#include "stores/charts.h"
#include "stores/horizons.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "stores/observers.h"
#include "stores/preferences.h"
#include "stores/schemes.h"
#include "stores/settings.h"
#include "tests/fixtures/prefs_writer.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

// The order is a contract: each value is the row of that store in the table of Files() and the
// first byte of its seeds. A store added in the middle shifts the later ones, so inputs already
// saved would open another store. kStoreCount has to stay last, since it sizes the table and is
// the divisor that brings an input's byte into range.
enum Store : uint8_t {
    kStoreLocations,
    kStoreObservers,
    kStoreInstruments,
    kStoreCharts,
    kStoreSchemes,
    kStoreRegistry,
    kStoreEyepiecePool,
    kStoreTelescopes,
    kStoreHorizons,
    kStoreSettings,
    kStorePreferences,
    kStoreCount
};

// The name is cut to 32 characters and its terminator by the size of the buffer, and the record is
// zeroed before InitLocation fills it.
LocationRecord Site(const char* name) {
    LocationRecord site{};
    char text[33];
    std::snprintf(text, sizeof text, "%s", name);
    InitLocation(&site, 1.2, 0.7, 300.0, 6.0, -1.0, text);
    return site;
}

// The name scan ends at the first read that fails, so a count larger than the file holds costs one
// failed read. The search comes before the changes and so sees the input's own records; the
// append, the replacement and the deletion then work on the same open stream.
void Locations() {
    uint16_t count = 0;
    StoreStream file = OpenLocationStore(&count);
    if (!file) return;
    char name[33];
    for (int i = 0; i < count && ReadNextLocationName(file.get(), name); ++i) {}
    LocationRecord record;
    LocationExtra extra;
    // The last index may be out of range on purpose of the input: a count of 0 gives -1, and a
    // count of 40000 gives 39999, which as int16_t becomes -25537. ReadLocation therefore has to
    // cope with negative indexes.
    for (int i : {0, 1, count - 1}) ReadLocation(file.get(), static_cast<int16_t>(i), &record, &extra);
    LocationRecord query = Site("Backyard");
    uint16_t index = 0;
    FindLocationByName(file.get(), &query, &extra, &index);
    LocationExtra mine{1, 0, 0};
    AppendLocation(file.get(), &query, &mine);
    if (ReadLocation(file.get(), 0, &record, &extra)) ReplaceLocation(file.get(), 0, &record, &extra, nullptr);
    DeleteLocation(file.get(), 0);
    // The stream is given up before the backup and the restore, so neither runs while this
    // function still holds the store open. The restore follows only a backup that reports success.
    file.reset();
    if (BackupLocationStore()) RestoreLocationStore();
}

// Records that can be read are written back to their own index, which takes damaged fields through
// the write path. With a count of 1 both indexes are 0 and the record is rewritten twice; with a
// count of 0 the second index is -1. The query's name, age and pupil are those of the first
// observer in the seed.
void Observers() {
    uint16_t count = 0;
    StoreStream file = OpenObserverStore(&count);
    if (!file) return;
    char name[64];
    for (int i = 0; i < count && ReadNextObserverName(file.get(), name); ++i) {}
    ObserverRecord record;
    for (int i : {0, count - 1})
        if (ReadObserver(file.get(), static_cast<int16_t>(i), &record))
            WriteObserver(file.get(), static_cast<int16_t>(i), &record);
    ObserverRecord query{};
    std::strcpy(query.name, "Ann");
    query.age = 30;
    query.pupil = 7.0;
    uint16_t index = 0;
    FindObserverByName(file.get(), &query, &index);
    AppendObserver(file.get(), &query);
    DeleteObserver(file.get(), 0);
    file.reset();
    if (BackupObserverStore()) RestoreObserverStore();
}

// One heap record serves the whole function, and each read may overwrite it.
void Instruments() {
    uint32_t count = 0;
    StoreStream file = OpenInstrumentStore(&count);
    if (!file) return;
    auto record = std::make_unique<InstrumentRecord>();
    for (uint32_t i = 0; i < count && ReadInstrument(file.get(), record.get(), i); ++i) {}
    FindInstrumentById(file.get(), record.get(), 2);
    uint32_t index = 0;
    // Record 0 is read again because the scan and the search by identifier used the same buffer;
    // the name search and the append are to start from this record. The count is the one from
    // opening, so its last use comes before the append. A count above 2147483647 turns negative in
    // the cast: 4294967295 becomes -1.
    if (ReadInstrument(file.get(), record.get(), 0)) {
        FindInstrumentByName(file.get(), record.get(), static_cast<int32_t>(count), &index);
        MoveInstrument(file.get(), 0, static_cast<int32_t>(count), 1);
        AppendInstrument(file.get(), record.get());
    }
    DeleteInstrument(file.get(), 0);
    file.reset();
    if (BackupInstrumentStore()) RestoreInstrumentStore();
}

// The first chart is written back in place and then appended from the same buffer, so both writes
// carry whatever the input put in it. If it cannot be read, both are skipped, but the deletion is
// still tried.
void Charts() {
    uint32_t count = 0;
    StoreStream file = OpenChartStore(&count);
    if (!file) return;
    auto record = std::make_unique<ChartRecord>();
    for (uint32_t i = 0; i < count && ReadChart(file.get(), record.get(), i); ++i) {}
    if (ReadChart(file.get(), record.get(), 0)) {
        WriteChart(file.get(), record.get(), 0);
        AppendChart(file.get(), record.get());
    }
    DeleteChart(file.get(), 0);
    file.reset();
}

// Settings are read only for a scheme whose name could be read, and a count of zero or less skips
// the loop.
void Schemes() {
    StoreStream file = OpenSchemeStore(0);
    if (!file) return;
    int count = GetSchemeCount(file.get());
    char name[46];
    auto settings = std::make_unique<uint8_t[]>(kSchemeSettingsSize);
    for (int i = 0; i < count && ReadSchemeName(file.get(), i, name); ++i)
        ReadSchemeSettings(file.get(), settings.get(), i);
    // The buffer is filled anew so that the settings put do not depend on the last scheme read.
    // The name "Evening" is also in the seed, so there the put meets a name the store already has.
    std::memset(settings.get(), 7, kSchemeSettingsSize);
    PutScheme(file.get(), settings.get(), "Evening");
    DeleteScheme(file.get(), 0);
    file.reset();
}

// The first lookup runs before anything is registered and so meets the input's own registry. The
// last one asks for a name just registered and passes no stamp.
void Registry() {
    uint32_t stamp[2] = {1, 2};
    FindRegisteredScheme("Evening", stamp);
    RegisterScheme("Evening", stamp, 1);
    RegisterScheme("Morning", stamp, 0);
    FindRegisteredScheme("Morning", nullptr);
}

// These calls take an index or an identifier and no stream, and none hands back a count. The scan
// therefore ends at the first failed read, or after 70000 entries if none fails.
void EyepiecePool() {
    char name[kEyepiecePoolNameSize];
    double focal = 0, field = 0;
    for (int32_t i = 0; i < 70000 && ReadEyepieceByIndex(i, name, &focal, &field); ++i) {}
    FindEyepieceById(3, name, &focal, &field);
    WriteEyepieceByIndex(0, "Plossl 10", 10.0, 52.0);
    AppendEyepiece("Wide 20", 20.0, 82.0);
    DeleteEyepiece(1);
    if (BackupEyepiecePool()) RestoreEyepiecePool();
}

// The catalog is only read here. It comes as a plain FILE*, which has to be closed by hand, and
// strlen walks each name up to its terminating zero.
void Telescopes() {
    uint32_t count = 0;
    FILE* file = OpenTelescopeCatalog(&count);
    if (!file) return;
    TelescopeCatalogRecord record;
    for (uint32_t i = 0; i < count && ReadTelescopeCatalogRecord(file, i, &record); ++i) (void)std::strlen(record.name);
    std::fclose(file);
}

// The site's name has to stay "Home", the name of the one profile file that Files() puts in place
// for this store.
void Horizons() {
    LocationRecord site = Site("Home");
    HorizonPoint points[kHorizonPointCount];
    if (LoadHorizonProfile(&site, points)) {
        for (double declination : {-1.5, -0.3, 0.0, 0.4, 1.2}) {
            double rise = 0, set = 0;
            FindHorizonRiseSet(&site, declination, points, 0.5, 21.0, &rise, &set);
            FindHorizonRise(&site, declination, points, -2.0, 3.0, &rise);
            FindHorizonSet(&site, declination, points, 3.0, 0.0, &set);
            IsAboveHorizonAtHourAngle(&site, declination, points, 1.0);
            IsAboveHorizonProfile(&site, -0.5, declination, 0.3, points);
        }
    }
    // The raw table is read even when the profile above could not be loaded, so input refused
    // there still reaches these two functions.
    if (StoreStream file = OpenHorizonFile("Home")) {
        ReadHorizonTable(file.get(), points, 1);
        ComputeHorizonDeclinations(file.get(), &site);
        file.reset();
    }
}

// A file that fails the check ends the function before any block is touched. The stream is closed
// before the calls that take none. The seed holds blocks 1 and 3, so with it the search for 9
// finds nothing, block 1 is replaced and block 2 is new. The sizes passed must stay within the 64
// bytes of the buffer.
void Settings() {
    if (!CheckSettingsBlockFile()) return;
    if (StoreStream file = OpenSettingsBlockFile()) {
        SettingsBlockHeader header;
        FindSettingsBlock(file.get(), 9, &header);
        file.reset();
    }
    uint8_t block[64] = {};
    GetSettingsBlock(block, 16, 1);
    PutSettingsBlock(block, 16, 1);
    PutSettingsBlock(block, 24, 2);
    DeleteSettingsBlock(3);
}

// The name is copied because a string_view need not end in a zero, which c_str() supplies. Only
// its first 80 bytes count, and a zero byte among them ends the name earlier. The new backup is
// made whether or not the restore worked.
void Preferences(std::string_view name) {
    std::string backup(name.substr(0, 80));
    RestorePreferences("backups", backup.c_str());
    BackupPreferences("backups", "again");
    DeletePreferencesSafetyCopy();
}

// Where each store's parts go.
const std::vector<std::string>& Files(Store store) {
    // Rows follow the order of the enum, and a path's place in its row is the number of the input
    // part it receives. The last row starts with an empty path because that part is a backup's
    // name, handed to Preferences() as parts[0].
    static const std::vector<std::string> files[kStoreCount] = {
        {"user/loc.bin", "loc.bak"},
        {"user/observer.bin", "user/observer.bak"},
        {"user/instr.bin", "user/instr.bak"},
        {"user/charts.bin", "charts.bin"},
        {"user/ms.bin"},
        {"user/schemeregistry.bin", "user/ms.bin", "user/msp.bin"},
        {"user/eyep.bin", "eyep.bin", "eyep.bak"},
        {"scopes.bin"},
        {"user/horizons/Home.bin"},
        {"user/dds.bin"},
        {"", "backups/noctivue backup Evening/prefs/loc.bin", "backups/noctivue backup Evening/prefs/dds.bin"},
    };
    return files[store];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The remainder makes every byte valid: with 11 stores, 13 picks number 2, the instruments,
    // while a seed's byte picks its own store.
    Store store = static_cast<Store>(data[0] % kStoreCount);
    const std::vector<std::string>& files = Files(store);
    const std::vector<std::string_view> parts = PutInputParts(files, data + 1, size - 1, {"user/.keep"});
    switch (store) {
        case kStoreLocations: Locations(); break;
        case kStoreObservers: Observers(); break;
        case kStoreInstruments: Instruments(); break;
        case kStoreCharts: Charts(); break;
        case kStoreSchemes: Schemes(); break;
        case kStoreRegistry: Registry(); break;
        case kStoreEyepiecePool: EyepiecePool(); break;
        case kStoreTelescopes: Telescopes(); break;
        case kStoreHorizons: Horizons(); break;
        case kStoreSettings: Settings(); break;
        default: Preferences(parts[0]); break;
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    // The callback has to write to paths in the store's row of Files(), since those are the ones
    // packed behind the store's byte.
    auto add = [&](const char* name, Store store, const std::function<void()>& write) {
        seeds.push_back({name, std::string(1, static_cast<char>(store)) + PackWritten(Files(store), write)});
    };
    add("locations", kStoreLocations, [] {
        WriteLocationStoreFile("user/loc.bin", 2,
                               {SiteFixture("Backyard", 97.7, 30.3, 150.0, 5.0, -6.0),
                                SiteFixture("Ranch", 105.5, 32.9, 2225.0, 7.0, -7.0)});
    });
    add("observers", kStoreObservers, [] {
        WriteObserverStoreFile("user/observer.bin", 2, {{"Ann", 30, 7.0, 0.5}, {"*", 50, 5.5, 1.0}});
    });
    add("instruments", kStoreInstruments, [] {
        WriteInstrumentStoreFile("user/instr.bin", 3, 2, {{1, 0, "SCOPE", 0x5a}, {3, 1, "BINOCS", 0}});
    });
    add("charts", kStoreCharts, [] { WriteChartStoreFile("user/charts.bin", 1, {{"Chart", 1, 2, 2, 0x33}}); });
    // This fills the second path of the row and leaves the one below "user" unwritten, so opening
    // starts without a user's file.
    add("charts-seeded", kStoreCharts, [] { WriteShippedCharts("charts.bin"); });
    add("schemes", kStoreSchemes, [] { WriteSchemeStoreFile("user/ms.bin", 2, {{"Evening", 1}, {"Deep", 2}}); });
    add("registry", kStoreRegistry, [] {
        WriteSchemeRegistryFile("user/schemeregistry.bin", 2, {{"Evening", 0, 1, 2}, {"Morning", 1, 3, 4}});
        WriteSchemeStoreFile("user/ms.bin", 1, {{"Evening", 1}});
        WriteSchemeStoreFile("user/msp.bin", 1, {{"Morning", 2}});
    });
    add("eyepiece-pool", kStoreEyepiecePool, [] { WriteEyepiecePool("user/eyep.bin", DefaultEyepiecePool()); });
    add("eyepiece-shipped", kStoreEyepiecePool, [] { WriteEyepiecePool("eyep.bin", DefaultEyepiecePool()); });
    add("telescopes", kStoreTelescopes, [] { WriteTelescopeCatalog("scopes.bin", DefaultTelescopeCatalog()); });
    add("horizons", kStoreHorizons, [] {
        WriteHorizonProfileFile("user/horizons/Home.bin",
                                ProfilePoints({5,  10, 15, 20, 25, 30, 20, 10, 5,  0,  0, 0, 0, 0, 0, 5, 5, 5, 5, 5,
                                               10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                                               2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
                                              40.0, -0.01));
    });
    add("settings", kStoreSettings, [] {
        WriteSettingsFile("user/dds.bin", {{1, BlockData(16, 1), -1}, {3, BlockData(40, 3), -1}});
    });
    // The backup's name is the first part.
    std::string preferences = PackWritten(Files(kStorePreferences), [] {
        WriteLocationStoreFile("backups/noctivue backup Evening/prefs/loc.bin", 1,
                               {SiteFixture("Backyard", 97.7, 30.3, 150.0, 5.0, -6.0)});
        WriteSettingsFile("backups/noctivue backup Evening/prefs/dds.bin", {{1, BlockData(16, 1), -1}});
    });
    // The empty first path leaves the first part empty, so text put in front of the packed parts
    // becomes that part's content. "Evening" has to match the end of the backup folder's name
    // above.
    seeds.push_back({"preferences", std::string(1, static_cast<char>(kStorePreferences)) + "Evening" + preferences});
    return seeds;
}
