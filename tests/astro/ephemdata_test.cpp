// Loading of the ephemeris tables from synthetic files: offsets, truncations,
// foreign values, the once-only load and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "astro/timecontext.h"
#include "astro/uranussats.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/ephemeris_files.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

// Valid Moon and Pluto tables with recognisable first rows.
struct Tables {
    // The array sizes fix the file sizes used by the truncation cases: the Moon table takes 1440 +
    // 1200 = 2640 bytes, Pluto 258 + 2064 = 2322, nutation 62 * 9 * 2 = 1116 and the Uranian
    // satellites 253 * 8 = 2024.
    int32_t moonLr[60][6] = {};
    int32_t moonB[60][5] = {};
    int16_t plutoArgs[43][3] = {};
    double plutoCoef[43][6] = {};
    int16_t nutation[62][9] = {};
    double uranian[253] = {};
    Tables() {
        // Columns 0 to 3 hold the multipliers of D, M, M' and F, and column 4 the sum. The sums
        // grow with the row, so a value read back tells which row it came from: row 59 gives 1059.
        for (int k = 0; k < 60; ++k) {
            moonLr[k][2] = 1;
            moonLr[k][4] = 1000 + k;
            moonB[k][3] = 1;
            moonB[k][4] = 2000 + k;
        }
        for (int k = 0; k < 43; ++k) {
            plutoArgs[k][2] = 1;
            // The last row starts with 10 + 42 = 52, the value expected back as longitudeA.
            plutoCoef[k][0] = 10.0 + k;
        }
        for (int k = 0; k < 62; ++k) nutation[k][4] = 1;
        for (int k = 0; k < 253; ++k) uranian[k] = 0.5 * k;
    }
};

// The loaded tables and the remembered folder outlive a single test, so the fixture releases them
// on both sides of each one. Every test gets its own temporary folder and its own editable copy of
// the tables.
class EphemerisFiles : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEphemerisData();
        folder_ = dir_.path() / "eph";
        fs::create_directories(folder_);
        // The loader takes a prefix rather than a folder name, hence the closing separator: a file
        // name can follow it directly.
        prefix_ = folder_.string() + "/";
    }
    void TearDown() override { FreeEphemerisData(); }

    // Writes the files of all five tables from the current tables_, replacing whatever a test has
    // cut or spoiled. Changes to tables_ must therefore come before this call.
    void WriteAll() {
        ASSERT_TRUE(WritePlanetFiles(folder_, ConstantSeriesRecords(1.0, 0.1, 2.0)));
        ASSERT_TRUE(WriteMoonTable(folder_, tables_.moonLr, tables_.moonB));
        ASSERT_TRUE(WritePlutoTable(folder_, tables_.plutoArgs, tables_.plutoCoef));
        ASSERT_TRUE(WriteNutationFile(folder_ / "nutcon.bin", tables_.nutation, 62));
        ASSERT_TRUE(WriteUranianTable(folder_, tables_.uranian));
    }

    // Cuts a file to its first n bytes (or pads it with zero bytes).
    void Resize(const char* name, std::size_t n) {
        std::string bytes = ReadFileBytes(folder_ / name);
        bytes.resize(n, '\0');
        ASSERT_TRUE(WriteFileBytes(folder_ / name, bytes));
    }

    // Looks at each planet record as well as the flags, because the planet flag is already down
    // when a single record is missing and would not show that others are still held.
    static bool NothingLoaded() {
        for (int k = 0; k < kSeriesRecords; ++k)
            if (GetPlanetSeries(k, nullptr, nullptr)) return false;
        return !IsPlanetSeriesLoaded() && !IsMoonTableLoaded() && !IsPlutoTableLoaded() && !IsNutationTableLoaded() &&
               !IsUranianSatelliteTableLoaded();
    }

    TempWorkDir dir_;
    fs::path folder_;
    std::string prefix_;
    Tables tables_;
};

TEST_F(EphemerisFiles, LoadsEveryTableOnceAndAgainAfterTheRelease) {
    WriteAll();
    ASSERT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
    ASSERT_NE(GetMoonLongitudeTable(), nullptr);
    EXPECT_EQ(GetMoonLongitudeTable()[59].sumL, 1059);
    EXPECT_EQ(GetMoonLatitudeTable()[0].sumB, 2000);
    EXPECT_EQ(GetPlutoCoefficients()[42].longitudeA, 52.0);
    // 0.5 * 252 = 126, so the last value of the table has been read from its proper place.
    EXPECT_EQ(GetUranianSatelliteTable()[252], 126.0);

    // With everything in memory no file is opened: the folder may be gone.
    fs::remove_all(folder_);
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
    EXPECT_NE(GetPlanetSeries(8, nullptr, nullptr), nullptr);

    FreeEphemerisData();
    EXPECT_TRUE(NothingLoaded());
    // The folder is gone, so this load has to fail, which shows that the release really emptied
    // the memory. The failure must not stick either: the same prefix succeeds once the files are
    // back.
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 0);
    WriteAll();
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
}

// A reader that simply went through the file in record order would pass with the usual tightly
// packed files. Here record 5 lies before record 4 and both lie away from record 3, so only a
// reader that follows the first indices finds the right terms.
TEST_F(EphemerisFiles, RecordsPlacedApartAreReadAtTheirOwnOffsets) {
    std::vector<SeriesRecordFixture> records = ConstantSeriesRecords(1.0, 0.1, 2.0);
    records[4].firstIndex = 200;  // far after record 3, with garbage between
    records[4].terms[2][0] = {SeriesTerm{4.5, 0.25, 7.0}};
    records[4].terms[2][3] = {SeriesTerm{-1.5, 0.5, 3.0}, SeriesTerm{2.5, 0.75, 1.0}};
    records[5].firstIndex = 100;  // before record 4
    records[5].terms[0][1] = {SeriesTerm{5.5, 1.0, 2.0}};
    ASSERT_TRUE(WritePlanetFiles(folder_, records));
    // Only the planet files exist in this test, so the folder is set and the planet loader called
    // directly instead of through LoadEphemerisData.
    SetEphemerisFolder(prefix_.c_str());
    ASSERT_EQ(LoadPlanetSeries(), 1);

    SeriesIndexRecord index;
    std::size_t count = 0;
    const SeriesTerm* terms = GetPlanetSeries(4, &index, &count);
    ASSERT_NE(terms, nullptr);
    // Record 4 has one term each for L0, B0 and R0 and two for R3, which makes five. They are
    // stored in the order L, B, R and by rising power, so R0 is element 2 and R3 starts at element
    // 3.
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(terms[2].a, 4.5);   // R0
    EXPECT_EQ(terms[3].a, -1.5);  // R3, first of two
    EXPECT_EQ(terms[4].c, 1.0);
    EXPECT_EQ(index.pairs[2][3].count, 2);
    terms = GetPlanetSeries(5, &index, &count);
    // The added L1 term comes between L0 and B0 and moves B0 from element 1 to element 2.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(terms[0].a, 1.0);  // L0
    EXPECT_EQ(terms[1].a, 5.5);  // L1
    EXPECT_EQ(terms[2].a, 0.1);  // B0
    EXPECT_EQ(GetPlanetSeries(9, nullptr, nullptr), nullptr);
}

// Each case damages one record, and the whole planet load must then fail. Since -1 means "keep" in
// the case table, the negative values tried are -3 and -5.
TEST_F(EphemerisFiles, BadPlanetFilesLoadNothing) {
    struct Case {
        const char* what;
        int record;
        int16_t first;  // new first index of the record, -1 keeps it
        int16_t count;  // new count of its R0 pair, -1 keeps it
        double a;       // new A of its first term (L0)
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"negative first index", 8, -3, -1, 1.0}, {"first index past the end", 8, 30000, -1, 1.0},
        {"negative count", 2, -1, -5, 1.0},       {"count reaching past the end", 8, -1, 1000, 1.0},
        {"non-finite term", 8, -1, -1, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SeriesRecordFixture> records = ConstantSeriesRecords(1.0, 0.1, 2.0);
        // The term value goes in before the files are written because it belongs to PLANETS.BIN;
        // the index values are patched afterwards in PLANETS.NDX.
        records[c.record].terms[0][0][0].a = c.a;
        ASSERT_TRUE(WritePlanetFiles(folder_, records));
        // Patch the index record: the first index of (L, 0) and the count of (R, 0).
        std::string ndx = ReadFileBytes(folder_ / "PLANETS.NDX");
        if (c.first != -1) std::memcpy(&ndx[c.record * 72 + 0], &c.first, 2);
        // An index record is 72 bytes: three variables of six powers, each a pair of 2-byte first
        // index and count. R is the third variable, so its power 0 starts at 2 * 6 * 4 = 48 and
        // its count 2 bytes later.
        if (c.count != -1) std::memcpy(&ndx[c.record * 72 + 48 + 2], &c.count, 2);
        ASSERT_TRUE(WriteFileBytes(folder_ / "PLANETS.NDX", ndx));
        SetEphemerisFolder(prefix_.c_str());
        EXPECT_EQ(LoadPlanetSeries(), 0);
        EXPECT_FALSE(IsPlanetSeriesLoaded());
        // The records loaded before the bad one are released too.
        EXPECT_EQ(GetPlanetSeries(0, nullptr, nullptr), nullptr);
    }
}

// Every case harms one file and expects the other four tables to load all the same. The sizes are
// one byte short of the full file, zero, or exactly the end of the first part of a two-part file:
// 1440 for the Moon, 258 for Pluto.
TEST_F(EphemerisFiles, ShortEmptyOrMissingFilesLeaveOnlyTheirTableOut) {
    struct Case {
        const char* name;
        std::size_t size;  // bytes kept; -1 removes the file
        int (*loaded)();
    };
    auto nutation = [] { return IsNutationTableLoaded(); };
    auto uranian = [] { return IsUranianSatelliteTableLoaded(); };
    const Case cases[] = {
        {"PLANETS.NDX", 9 * 72 - 1, IsPlanetSeriesLoaded},
        {"PLANETS.NDX", 0, IsPlanetSeriesLoaded},
        {"PLANETS.BIN", 27 * 24 - 1, IsPlanetSeriesLoaded},
        {"PLANETS.BIN", std::size_t(-1), IsPlanetSeriesLoaded},
        {"moontab.bin", 2639, IsMoonTableLoaded},
        {"moontab.bin", 1440, IsMoonTableLoaded},
        {"moontab.bin", 0, IsMoonTableLoaded},
        {"plutotab.bin", 2321, IsPlutoTableLoaded},
        {"plutotab.bin", 258, IsPlutoTableLoaded},
        {"plutotab.bin", std::size_t(-1), IsPlutoTableLoaded},
        {"nutcon.bin", 1115, nutation},
        {"usats.bin", 2023, uranian},
        {"usats.bin", std::size_t(-1), uranian},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        // Without this release the tables of the previous case would still be in memory and the
        // damaged file would not be read.
        FreeEphemerisData();
        WriteAll();
        if (c.size == std::size_t(-1))
            fs::remove(folder_ / c.name);
        else
            Resize(c.name, c.size);
        EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 0);
        EXPECT_EQ(c.loaded(), 0);
        // The other four tables are in.
        const int in = IsPlanetSeriesLoaded() + IsMoonTableLoaded() + IsPlutoTableLoaded() + IsNutationTableLoaded() +
                       IsUranianSatelliteTableLoaded();
        EXPECT_EQ(in, 4);
        WriteAll();
        // Both planet files start with this name. They are told apart because a missing planet
        // series is retried on every call, while the other tables are retried only after the
        // folder changes.
        const bool planets = std::string(c.name).rfind("PLANETS", 0) == 0;
        if (planets) {
            // Without the planets every call starts again from the folder.
            EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
            continue;
        }
        // The next call with the same folder looks for nothing again...
        const unsigned long long opens = PlatformFopenCount();
        // All files are whole again by now, so the result 0 together with an unchanged open count
        // shows that the earlier failure is remembered and the disk is not touched.
        EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 0);
        EXPECT_EQ(PlatformFopenCount(), opens);
        // ... a call with another folder tries the missing table, and only
        // that one: the planet files are gone by then.
        fs::remove(folder_ / "PLANETS.BIN");
        // "./" leads to the same folder but makes a different prefix string, which is enough to
        // count as another folder. Success with PLANETS.BIN removed proves that the planets were
        // kept from memory.
        EXPECT_EQ(LoadEphemerisData((prefix_ + "./").c_str()), 1);
    }
}

// A missing optional file must not cost a search on every call. The test covers both ways of
// lifting that memory while the prefix stays the same: setting the folder and releasing the data.
TEST_F(EphemerisFiles, AMissingTableIsNotLookedForAgainUntilTheFolderIsSet) {
    WriteAll();
    fs::remove(folder_ / "usats.bin");
    ASSERT_EQ(LoadEphemerisData(prefix_.c_str()), 0);
    ASSERT_TRUE(IsPlanetSeriesLoaded() && IsMoonTableLoaded());
    WriteAll();
    for (int call = 0; call < 3; ++call) {
        const unsigned long long opens = PlatformFopenCount();
        EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 0);
        EXPECT_EQ(PlatformFopenCount(), opens) << call;
    }
    EXPECT_FALSE(IsUranianSatelliteTableLoaded());
    // Setting the folder again (the planets then load again too), or a
    // release, makes the next call look for it.
    SetEphemerisFolder(prefix_.c_str());
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
    fs::remove(folder_ / "usats.bin");
    FreeEphemerisData();
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 0);
    WriteAll();
    // The file is back, but the failed search before it is still remembered; this release is what
    // lets the next call find it.
    FreeEphemerisData();
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
}

// The 100 extra zero bytes at the end must be ignored rather than taken as a wrong size.
// nutcon.bin keeps its exact size here.
TEST_F(EphemerisFiles, LongerFilesAreReadToTheirTables) {
    WriteAll();
    for (const char* name : {"PLANETS.NDX", "PLANETS.BIN", "moontab.bin", "plutotab.bin", "usats.bin"})
        Resize(name, ReadFileBytes(folder_ / name).size() + 100);
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
}

// Each refused multiplier lies one step beyond its limit, and the accepted one further down lies
// on the limit with the opposite sign. For D that is 5 against -4, for P 7 against -6, so the pair
// checks the range on both sides.
TEST_F(EphemerisFiles, MultipliersBeyondThePreparedMultiplesAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(Tables*);
        int (*loaded)();
    };
    const Case cases[] = {
        {"Moon D 5", [](Tables* t) { t->moonLr[7][0] = 5; }, IsMoonTableLoaded},
        {"Moon M -3", [](Tables* t) { t->moonLr[0][1] = -3; }, IsMoonTableLoaded},
        {"Moon latitude F 4", [](Tables* t) { t->moonB[59][3] = 4; }, IsMoonTableLoaded},
        {"Moon M' -5", [](Tables* t) { t->moonB[3][2] = -5; }, IsMoonTableLoaded},
        {"Pluto J 4", [](Tables* t) { t->plutoArgs[0][0] = 4; }, IsPlutoTableLoaded},
        {"Pluto S -3", [](Tables* t) { t->plutoArgs[10][1] = -3; }, IsPlutoTableLoaded},
        {"Pluto P 7", [](Tables* t) { t->plutoArgs[42][2] = 7; }, IsPlutoTableLoaded},
        {"Pluto coefficient NaN", [](Tables* t) { t->plutoCoef[5][4] = std::numeric_limits<double>::quiet_NaN(); },
         IsPlutoTableLoaded},
        {"Pluto coefficient infinite", [](Tables* t) { t->plutoCoef[0][1] = std::numeric_limits<double>::infinity(); },
         IsPlutoTableLoaded},
        {"Uranian value NaN", [](Tables* t) { t->uranian[100] = std::numeric_limits<double>::quiet_NaN(); },
         IsUranianSatelliteTableLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeEphemerisData();
        // Starts from valid tables again, otherwise the damage of the previous case would remain
        // and could be the real cause of the failure.
        tables_ = Tables();
        c.spoil(&tables_);
        WriteAll();
        EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 0);
        EXPECT_EQ(c.loaded(), 0);
    }
    // The limits themselves are accepted.
    FreeEphemerisData();
    tables_ = Tables();
    tables_.moonLr[0][0] = -4;
    tables_.moonLr[0][1] = 2;
    tables_.moonLr[0][2] = 4;
    tables_.moonLr[0][3] = -3;
    tables_.plutoArgs[0][0] = -3;
    tables_.plutoArgs[0][1] = 2;
    tables_.plutoArgs[0][2] = -6;
    WriteAll();
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
}

TEST_F(EphemerisFiles, FolderWithADriveLetterOrOfAnyLength) {
    WriteAll();
    // A Windows prefix as "noctivue.ini" gives it, mapped through the drive table.
    ASSERT_TRUE(SetDriveFolder('E', dir_.path().string().c_str()));
    // The drive letter stands for the temporary folder and the backslashes act as separators, so
    // this names the same place as folder_.
    EXPECT_EQ(LoadEphemerisData("E:\\eph\\"), 1);
    // Releases the tables so that the load from the deep folder has to open files, then drops the
    // drive mapping so it does not reach later tests.
    FreeEphemerisData();
    SetDriveFolder('E', nullptr);

    // A folder far longer than 80 characters.
    fs::path deep = dir_.path();
    // Each name has 27 characters and a separator, so six of them add 168, enough for the check on
    // 160 below wherever the temporary folder lies.
    for (int k = 0; k < 6; ++k) deep /= "a-rather-long-folder-name-" + std::to_string(k);
    fs::create_directories(deep);
    for (const auto& entry : fs::directory_iterator(folder_)) fs::copy(entry.path(), deep / entry.path().filename());
    const std::string prefix = deep.string() + "/";
    ASSERT_GT(prefix.size(), 160u);
    EXPECT_EQ(LoadEphemerisData(prefix.c_str()), 1);
}

TEST_F(EphemerisFiles, FreePlanetSeriesReleasesOneBlock) {
    WriteAll();
    ASSERT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
    // Numbers outside the records 0 to 8 are ignored and leave the loaded series complete.
    FreePlanetSeries(9);
    FreePlanetSeries(-1);
    EXPECT_TRUE(IsPlanetSeriesLoaded());
    FreePlanetSeries(6);
    EXPECT_EQ(GetPlanetSeries(6, nullptr, nullptr), nullptr);
    EXPECT_NE(GetPlanetSeries(7, nullptr, nullptr), nullptr);
    // The series counts as loaded only when all its records are there, and that is also what makes
    // the next call read the planets again with an unchanged prefix.
    EXPECT_FALSE(IsPlanetSeriesLoaded());
    // The next load brings the planets back in.
    EXPECT_EQ(LoadEphemerisData(prefix_.c_str()), 1);
    EXPECT_NE(GetPlanetSeries(6, nullptr, nullptr), nullptr);
}

TEST_F(EphemerisFiles, NullFolderIsEmpty) {
    // Relative to the working folder: the files written there are found.
    WriteAll();
    for (const auto& entry : fs::directory_iterator(folder_))
        fs::copy(entry.path(), dir_.path() / entry.path().filename());
    // A null prefix acts as an empty one, so the bare file names are looked up in the working
    // folder.
    EXPECT_EQ(LoadEphemerisData(nullptr), 1);
}

}  // namespace
