// Planetary nebulae: the pln records, the numbered cross tables with the
// strides of their rows, the PK and PN G look-ups and scans, and the name
// bisection over the full-size pn_des.
#include "catalogs/planetary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "astro/dsoconv.h"
#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"

namespace {

using namespace ferrimo::test;

using PlanetaryNebulae = DeepSkyTableTest;

// Returns an entry with 0x55 in all its bytes. Comparing a field with a fresh Filled() proves that
// a read left it alone. Doubles made of such bytes are finite and not NaN, so EXPECT_EQ on them
// can succeed.
PlanetaryNebulaEntry Filled() {
    PlanetaryNebulaEntry e;
    std::memset(&e, 0x55, sizeof e);
    return e;
}

// Reads four whole records and a cut fifth by index, by kNextEntry and with different field masks.
// The entry is refilled only before the mask checks, so a later full read must also overwrite what
// the previous one left, as the emptied discovery text shows.
TEST_F(PlanetaryNebulae, RecordFields) {
    PlnFixture r;
    // PN G coordinates are stored in tenths of a degree, so 631 and -136 read as 63.1 and -13.6.
    // The PK numbers further down are handed out as stored.
    r.pngLongitude = 631, r.pngLatitude = -136;
    r.ra = AngleToRaw(5.22), r.dec = AngleToRaw(0.39);
    r.p1 = 9;
    r.discovery = "K 3-35 and 17 byt";  // 17 characters, no NUL
    r.pkLongitude = 359, r.pkLatitude = 1023, r.pkSign = '-';
    r.ngc = 6853, r.ic = 4997, r.messier = 27, r.commonName = 1;
    r.haro = {2, 76}, r.minkowski = {3, 93}, r.kohoutek = {4, 95};
    r.henize = {1023, 2047, 1863};
    r.abell = 87, r.esoField = 595, r.esoNumber = -3, r.aro = 557;
    r.p2 = -1234, r.magnitude = 120, r.m2 = 135, r.p3 = 7, r.size = 600, r.p4 = 4321;
    // Groups 0-1, 2, 3, 4, 5-6, 7-8, 9, 10, 11-12, 13 hold 3, 1, 0, 1, 2, 1, 0, 1, 3, 0; bit 14 set.
    r.flags = static_cast<uint16_t>(3 | 1 << 2 | 1 << 4 | 2 << 5 | 1 << 7 | 1 << 10 | 3 << 11 | 1 << 14);
    // A byte packs two fields, three low bits and five high bits. The entry lists the low parts of
    // both bytes first and then the high parts, which is why the test expects 5, 2, 17, 31.
    r.bytes = {static_cast<uint8_t>(5 | 17 << 3), static_cast<uint8_t>(2 | 31 << 3)};
    PlnFixture unknown;  // common-name byte 0, size 65535, no magnitude
    std::vector<PlnFixture> records = {r, unknown};
    PlnFixture noSize = r;  // size 0 is not above 0
    noSize.size = 0, noSize.commonName = 2, noSize.pkSign = '+';
    records.push_back(noSize);
    PlnFixture noMagnitude = r;
    noMagnitude.magnitude = 255;
    records.push_back(noMagnitude);
    // The 69 bytes at the end are an incomplete fifth record, so index 4 has some data behind it
    // but must still be refused.
    Write("small/pln.bin", BuildPlnTable(records) + PlnRecordBytes(r).substr(0, 69));
    UniqueFile pln(OpenPlanetaryNebulaTable());
    ASSERT_TRUE(pln);

    PlanetaryNebulaEntry e = Filled();
    ASSERT_EQ(ReadPlanetaryNebulaRecord(pln.get(), 0, &e, kFieldAll), 1);
    EXPECT_DOUBLE_EQ(e.pngLongitude, 63.1);
    EXPECT_DOUBLE_EQ(e.pngLatitude, -13.6);
    EXPECT_EQ(e.pkLongitude, 359);
    EXPECT_EQ(e.pkLatitude, 1023);
    EXPECT_EQ(e.pkSign, '-');
    EXPECT_EQ(e.ngc, 6853);
    EXPECT_EQ(e.ic, 4997);
    EXPECT_EQ(e.messier, 27);
    EXPECT_EQ(e.commonName, 0);  // byte 1 is cnames entry 0
    EXPECT_EQ(e.haro[0], 2);
    EXPECT_EQ(e.haro[1], 76);
    EXPECT_EQ(e.minkowski[0], 3);
    EXPECT_EQ(e.minkowski[1], 93);
    EXPECT_EQ(e.henize[0], 1023);
    EXPECT_EQ(e.henize[1], 2047);
    EXPECT_EQ(e.henize[2], 1863);
    EXPECT_EQ(e.kohoutek[0], 4);
    EXPECT_EQ(e.kohoutek[1], 95);
    EXPECT_EQ(e.abell, 87);
    EXPECT_EQ(e.esoField, 595);
    EXPECT_EQ(e.esoNumber, -3);
    EXPECT_EQ(e.aro, 557);
    EXPECT_NEAR(e.ra, 5.22, 1e-8);
    EXPECT_NEAR(e.dec, 0.39, 1e-8);
    EXPECT_DOUBLE_EQ(e.magnitude, 12.0);
    EXPECT_DOUBLE_EQ(e.m2, 13.5);
    EXPECT_DOUBLE_EQ(e.size, 60.0);
    EXPECT_DOUBLE_EQ(e.p2, -1234.0);
    EXPECT_DOUBLE_EQ(e.p3, 7.0);
    EXPECT_DOUBLE_EQ(e.p4, 4321.0);
    // The stored 600 reads as size 60.0, and a sixtieth of that, 1, is used for both dimensions.
    // The magnitude is the stored 120 in tenths, 12.0.
    EXPECT_DOUBLE_EQ(e.surfaceBrightness, SurfaceBrightness(1, 1, 12.0));
    const uint8_t flags[kPnFlagFields] = {3, 1, 0, 1, 2, 1, 0, 1, 3, 0};
    EXPECT_EQ(std::memcmp(e.flags, flags, sizeof flags), 0);
    EXPECT_EQ(e.flag14, 1);
    const uint8_t bytes[kPnByteFields] = {5, 2, 17, 31};
    EXPECT_EQ(std::memcmp(e.bytes, bytes, sizeof bytes), 0);
    EXPECT_EQ(e.p1, 9);
    EXPECT_STREQ(e.discovery, "K 3-35 and 17 byt");

    // Continues from where the read of record 0 stopped, so it returns record 1, the one with
    // nothing known.
    ASSERT_EQ(ReadPlanetaryNebulaRecord(pln.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.commonName, kNoPnCommonName);
    EXPECT_EQ(e.pkSign, '+');
    // A stored size of 65535 is reported as -1.0, whereas unknown magnitudes use 99.9. Code that
    // tests for a missing value has to know which marker belongs to which field.
    EXPECT_DOUBLE_EQ(e.size, -1.0);
    EXPECT_DOUBLE_EQ(e.surfaceBrightness, 99.9);
    EXPECT_DOUBLE_EQ(e.magnitude, 99.9);
    EXPECT_DOUBLE_EQ(e.m2, 99.9);
    EXPECT_DOUBLE_EQ(e.p2, 0.0);
    EXPECT_DOUBLE_EQ(e.p3, 0.0);
    EXPECT_DOUBLE_EQ(e.p4, 0.0);
    EXPECT_EQ(e.flag14, 0);
    EXPECT_STREQ(e.discovery, "");

    ASSERT_EQ(ReadPlanetaryNebulaRecord(pln.get(), 2, &e, kFieldAll), 1);
    EXPECT_EQ(e.commonName, 1);
    EXPECT_EQ(e.pkSign, '+');
    // A stored size of 0 stays 0.0 and is not turned into the unknown marker -1.0. Surface
    // brightness needs a size above 0, so it is 99.9 in both cases.
    EXPECT_DOUBLE_EQ(e.size, 0.0);
    EXPECT_DOUBLE_EQ(e.surfaceBrightness, 99.9);
    // Here the size is good but the magnitude byte is 255, meaning none, so the brightness cannot
    // be worked out either.
    ASSERT_EQ(ReadPlanetaryNebulaRecord(pln.get(), 3, &e, kFieldAll), 1);
    EXPECT_DOUBLE_EQ(e.surfaceBrightness, 99.9);

    // The size comes with bit 4 or 16; the bit-14 flag with any mask.
    e = Filled();
    // With only the size requested, the brightness must keep its fill although the record holds
    // what is needed to compute it.
    ASSERT_EQ(ReadPlanetaryNebulaRecord(pln.get(), 0, &e, kFieldSize), 1);
    EXPECT_DOUBLE_EQ(e.size, 60.0);
    EXPECT_EQ(e.flag14, 1);
    EXPECT_EQ(e.surfaceBrightness, Filled().surfaceBrightness);
    EXPECT_EQ(e.ngc, Filled().ngc);
    EXPECT_EQ(e.magnitude, Filled().magnitude);
    e = Filled();
    ASSERT_EQ(ReadPlanetaryNebulaRecord(pln.get(), 0, &e, 0), 1);
    EXPECT_EQ(e.flag14, 1);
    EXPECT_EQ(e.size, Filled().size);
    EXPECT_EQ(e.discovery[0], 0x55);

    // Index 4 is the cut record, 5 lies past the end, and -2 is a negative number that does not
    // mean the next entry.
    for (int32_t i : {4, 5, -2}) EXPECT_EQ(ReadPlanetaryNebulaRecord(pln.get(), i, &e, kFieldAll), 0) << i;
    EXPECT_EQ(ReadPlanetaryNebulaRecord(nullptr, 0, &e, kFieldAll), 0);
    EXPECT_EQ(ReadPlanetaryNebulaRecord(pln.get(), 0, nullptr, kFieldAll), 0);
}

TEST_F(PlanetaryNebulae, NumberedCrossTables) {
    // Every table gets the same slots: slot s holds s + 10, so that a key
    // that reads its neighbour's slot shows.
    std::map<std::size_t, uint16_t> values;
    // Two thousand slots are more than the highest slot a valid key below reaches, 1820, so a -1
    // for a key with a bad row or column comes from the range check and not from the end of the
    // file.
    for (std::size_t s = 0; s < 2000; ++s) values[s] = static_cast<uint16_t>(s + 10);
    values[5] = 0;  // a stored 0: none for the tables that subtract one
    // The largest 16-bit value must come back as 65535 and not as -1, which would look like a
    // failed lookup.
    values[6] = 65535;
    const std::string table = BuildU16SlotTable(2000, values);
    for (const char* name : {"abell_pn", "aro", "eso", "Minkowski", "haro", "kohoutek", "Henize"})
        Write(std::string("main/") + name + ".bin", table);
    UniqueFile abell(OpenAbellPnTable()), aro(OpenAroTable()), eso(OpenEsoPnTable()), minkowski(OpenMinkowskiTable()),
        haro(OpenHaroTable()), kohoutek(OpenKohoutekTable()), henize(OpenHenizeTable());
    ASSERT_TRUE(abell && aro && eso && minkowski && haro && kohoutek && henize);
    // The value of slot s as the lookups that subtract one give it.
    auto less = [](int32_t s) { return s + 9; };
    // Slots follow from row lengths: 82 for ESO from field 11 on, 93 for M, 76 for H and 95 for K,
    // so K 4-1 is slot 3 * 95 = 285. The Henize rows differ: the first has 8 slots, the second
    // 468, and the third starts at slot 476 with number 519, so He 3-1863 is 476 + 1344 = 1820. A
    // number past its row must give -1 and not the next row's slot. The INT32_MAX keys must be
    // refused too, since multiplying such a row number would overflow.
    struct Case {
        const char* what;
        std::function<int32_t(FILE*)> lookup;
        FILE* file;
        int32_t result;
    } cases[] = {
        {"Abell 1", [](FILE* f) { return LookupAbellPnNumber(f, 1); }, abell.get(), 10},
        {"Abell 6", [](FILE* f) { return LookupAbellPnNumber(f, 6); }, abell.get(), 0},  // as stored
        {"Abell 7", [](FILE* f) { return LookupAbellPnNumber(f, 7); }, abell.get(), 65535},
        {"Abell 0", [](FILE* f) { return LookupAbellPnNumber(f, 0); }, abell.get(), -1},
        {"Abell 2001", [](FILE* f) { return LookupAbellPnNumber(f, 2001); }, abell.get(), -1},
        {"ARO 1", [](FILE* f) { return LookupAroNumber(f, 1); }, aro.get(), less(0)},
        {"ARO 6", [](FILE* f) { return LookupAroNumber(f, 6); }, aro.get(), -1},
        {"ARO 557", [](FILE* f) { return LookupAroNumber(f, 557); }, aro.get(), less(556)},
        {"ARO -1", [](FILE* f) { return LookupAroNumber(f, -1); }, aro.get(), -1},
        {"ESO 10-1", [](FILE* f) { return LookupEsoPnNumber(f, 10, 1); }, eso.get(), -1},
        {"ESO 11-1", [](FILE* f) { return LookupEsoPnNumber(f, 11, 1); }, eso.get(), less(0)},
        {"ESO 11-82", [](FILE* f) { return LookupEsoPnNumber(f, 11, 82); }, eso.get(), less(81)},
        {"ESO 11-83", [](FILE* f) { return LookupEsoPnNumber(f, 11, 83); }, eso.get(), -1},
        {"ESO 12-1", [](FILE* f) { return LookupEsoPnNumber(f, 12, 1); }, eso.get(), less(82)},
        {"ESO 11-0", [](FILE* f) { return LookupEsoPnNumber(f, 11, 0); }, eso.get(), -1},
        {"M 1-1", [](FILE* f) { return LookupMinkowskiNumber(f, 1, 1); }, minkowski.get(), less(0)},
        {"M 1-93", [](FILE* f) { return LookupMinkowskiNumber(f, 1, 93); }, minkowski.get(), less(92)},
        {"M 1-94", [](FILE* f) { return LookupMinkowskiNumber(f, 1, 94); }, minkowski.get(), -1},
        {"M 2-1", [](FILE* f) { return LookupMinkowskiNumber(f, 2, 1); }, minkowski.get(), less(93)},
        {"M 0-1", [](FILE* f) { return LookupMinkowskiNumber(f, 0, 1); }, minkowski.get(), -1},
        {"M 1-0", [](FILE* f) { return LookupMinkowskiNumber(f, 1, 0); }, minkowski.get(), -1},
        {"H 1-76", [](FILE* f) { return LookupHaroNumber(f, 1, 76); }, haro.get(), less(75)},
        {"H 1-77", [](FILE* f) { return LookupHaroNumber(f, 1, 77); }, haro.get(), -1},
        {"H 2-1", [](FILE* f) { return LookupHaroNumber(f, 2, 1); }, haro.get(), less(76)},
        {"K 1-95", [](FILE* f) { return LookupKohoutekNumber(f, 1, 95); }, kohoutek.get(), less(94)},
        {"K 1-96", [](FILE* f) { return LookupKohoutekNumber(f, 1, 96); }, kohoutek.get(), -1},
        {"K 4-1", [](FILE* f) { return LookupKohoutekNumber(f, 4, 1); }, kohoutek.get(), less(285)},
        {"He 1-1", [](FILE* f) { return LookupHenizeNumber(f, 1, 1); }, henize.get(), less(0)},
        {"He 1-8", [](FILE* f) { return LookupHenizeNumber(f, 1, 8); }, henize.get(), less(7)},
        {"He 1-9", [](FILE* f) { return LookupHenizeNumber(f, 1, 9); }, henize.get(), -1},
        {"He 2-1", [](FILE* f) { return LookupHenizeNumber(f, 2, 1); }, henize.get(), less(8)},
        {"He 2-468", [](FILE* f) { return LookupHenizeNumber(f, 2, 468); }, henize.get(), less(475)},
        {"He 2-469", [](FILE* f) { return LookupHenizeNumber(f, 2, 469); }, henize.get(), -1},
        {"He 3-519", [](FILE* f) { return LookupHenizeNumber(f, 3, 519); }, henize.get(), less(476)},
        {"He 3-518", [](FILE* f) { return LookupHenizeNumber(f, 3, 518); }, henize.get(), -1},
        {"He 3-1863", [](FILE* f) { return LookupHenizeNumber(f, 3, 1863); }, henize.get(), less(1820)},
        {"He 3-2100", [](FILE* f) { return LookupHenizeNumber(f, 3, 2100); }, henize.get(), -1},
        {"He 0-1", [](FILE* f) { return LookupHenizeNumber(f, 0, 1); }, henize.get(), -1},
        {"He 4-1", [](FILE* f) { return LookupHenizeNumber(f, 4, 1); }, henize.get(), -1},
        {"He 2-max", [](FILE* f) { return LookupHenizeNumber(f, 2, INT32_MAX); }, henize.get(), -1},
        {"M max-1", [](FILE* f) { return LookupMinkowskiNumber(f, INT32_MAX, 1); }, minkowski.get(), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lookup(c.file), c.result) << c.what;
        // A null file gives -1 even for keys that are valid, so callers may pass on the result of
        // a failed open.
        EXPECT_EQ(c.lookup(nullptr), -1) << c.what;
    }
}

// Writes a PK table with lists for three longitudes. A position in a list is the latitude in
// tenths of a degree plus 741, so -741 is position 0 and 884 is position 1625. The value 65535
// marks a position without a nebula. Longitude 359 has only its two ends filled, which makes a
// scan cross 1624 empty positions.
class PkTable : public PlanetaryNebulae {
protected:
    void SetUp() override {
        PlanetaryNebulae::SetUp();
        // Longitude 123: positions 0..4 (latitudes -74.1 to -73.7); longitude
        // 0 one position; 359 up to latitude +88.4 (position 1625).
        std::vector<uint16_t> last(1626, 65535);
        last[0] = 40;
        last[1625] = 41;
        Write("main/pk.bin", BuildPkTable({{123, {5, 65535, 7, 65535, 9}}, {0, {1}}, {359, last}}));
    }
};

TEST_F(PkTable, Lookups) {
    UniqueFile pk(OpenPkTable());
    ASSERT_TRUE(pk);
    // A latitude of -739 is position 2 and finds 7. -742 would be position -1 and has to be
    // refused before any seek, and INT32_MAX must not wrap around when 741 is added to it.
    struct Case {
        PkDesignation d;
        int32_t nebula;
    } cases[] = {
        {{123, -741}, 5},                      // position 0
        {{123, -742}, -1}, {{123, -740}, -1},  // 65535
        {{123, -739}, 7},  {{123, -737}, 9},   // position 4, the count stored
        {{123, -736}, -1},                     // above the count
        {{0, -741}, 1},    {{359, -741}, 40},      {{359, 884}, 41},       {{360, -741}, -1},
        {{-1, -741}, -1},  {{123, INT32_MAX}, -1}, {{123, INT32_MIN}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupPkNumber(pk.get(), c.d), c.nebula) << c.d.longitude << " " << c.d.latitude;
    EXPECT_EQ(LookupPkNumber(nullptr, {123, -741}), -1);
}

// A scan stays within one longitude, skips empty positions, and returns the nebula together with
// the designation it was found under. The end is -2, unlike the lookups' -1.
TEST_F(PkTable, ScanOfOneLongitude) {
    PkScan* scan = BeginPkScan({123, -741});
    ASSERT_NE(scan, nullptr);
    const PkDesignation want[] = {{123, -741}, {123, -739}, {123, -737}};
    const int32_t nebulae[] = {5, 7, 9};
    for (int k = 0; k < 3; ++k) {
        PkDesignation d{0, 0};
        ASSERT_EQ(NextPkScanEntry(scan, &d), nebulae[k]);
        EXPECT_EQ(d.longitude, want[k].longitude);
        EXPECT_EQ(d.latitude, want[k].latitude);
    }
    // Asking again after the end must keep giving -2. The null pointer shows that the designation
    // is optional.
    EXPECT_EQ(NextPkScanEntry(scan, nullptr), -2);
    EXPECT_EQ(NextPkScanEntry(scan, nullptr), -2);
    EndPkScan(scan);

    // Position 1 is empty, so the scan moves forward to position 2 and its 7 instead of failing as
    // a lookup of the same designation does.
    scan = BeginPkScan({123, -740});  // from a position on
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(NextPkScanEntry(scan, nullptr), 7);
    EndPkScan(scan);
    // Starting beyond the stored list is not an error: the scan is created and ends on the first
    // call. Callers must not take a non-null scan as a promise of an entry.
    scan = BeginPkScan({123, 500});  // past the list
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(NextPkScanEntry(scan, nullptr), -2);
    EndPkScan(scan);
    scan = BeginPkScan({359, -741});
    ASSERT_NE(scan, nullptr);
    PkDesignation d;
    EXPECT_EQ(NextPkScanEntry(scan, &d), 40);
    EXPECT_EQ(NextPkScanEntry(scan, &d), 41);
    EXPECT_EQ(d.latitude, 884);
    EXPECT_EQ(NextPkScanEntry(scan, &d), -2);
    EndPkScan(scan);

    // These starts are outside the table altogether, with a position of -1 or a longitude outside
    // 0 to 359, and no scan is created for them.
    for (PkDesignation bad : {PkDesignation{123, -742}, PkDesignation{360, 0}, PkDesignation{-1, 0}})
        EXPECT_EQ(BeginPkScan(bad), nullptr) << bad.longitude << " " << bad.latitude;
    EXPECT_EQ(NextPkScanEntry(nullptr, &d), -2);
    EndPkScan(nullptr);

    // The file ends inside longitude 359's list: the scan ends there.
    const std::string table = ReadFileBytes("main/pk.bin");
    // Dropping two bytes removes the value at position 1625. The scan starts at position 1621,
    // passes four empty positions and then fails to read the fifth, which must count as the end
    // and not deliver 41.
    Write("main/pk.bin", table.substr(0, table.size() - 2));
    scan = BeginPkScan({359, 880});
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(NextPkScanEntry(scan, &d), -2);
    EndPkScan(scan);
    // With so little of the file left, the failure already shows when the scan begins and not at
    // its first entry.
    Write("main/pk.bin", table.substr(0, 600));
    EXPECT_EQ(BeginPkScan({123, -741}), nullptr);
    ResetCatalogFolders();
    EXPECT_EQ(BeginPkScan({123, -741}), nullptr);
}

// Writes a PN G table whose entries hold tenths within the degree, latitude in tenths, and the
// nebula. The entries of degree 12 are deliberately not sorted, 9 coming before 5, so a search may
// not stop at the first larger tenth. Degree 100 has an empty list, while degree 13 has none.
class PnGTable : public PlanetaryNebulae {
protected:
    void SetUp() override {
        PlanetaryNebulae::SetUp();
        Write(
            "main/PNG.bin",
            BuildPnGTable({{0, {{0, 0, 200}}},
                           {12, {{3, 25, 100}, {4, 25, 101}, {4, -15, 102}, {9, 0, 103}, {5, 23, 104}, {5, -23, 105}}},
                           {100, {}},
                           {359, {{9, -5, 300}}}}));
    }
};

TEST_F(PnGTable, Lookups) {
    UniqueFile png(OpenPnGTable());
    ASSERT_TRUE(png);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both coordinates are rounded to tenths before they are compared, so 12.34 and 2.46 match the
    // entry 3, 25. Rounding does not carry into the next degree: 12.96 becomes tenth 10 of degree
    // 12, which matches nothing. NaN and 1e300 must be refused, since neither converts to an
    // integer.
    struct Case {
        double longitude, latitude;
        int32_t nebula;
    } cases[] = {
        {12.35, 2.5, 101},  // tenths 4, though 12.35 - 12 is 0.3499...
        {12.3, 2.5, 100},
        {12.34, 2.46, 100},
        {12.4, -1.5, 102},
        {12.5, 2.25, 104},  // latitudes round half away
                            // from zero
        {12.5, -2.25, 105},
        {12.9, 0.0, 103},
        {12.96, 0.0, -1},  // tenths 10 in degree 12: none
        {12.9, 0.1, -1},
        {0.0, 0.0, 200},
        {359.9, -0.5, 300},
        {100.5, 0.0, -1},  // an empty degree
        {13.0, 2.5, -1},   // a degree without a list
        {360.0, 0.0, -1},
        {-0.1, 0.0, -1},
        {nan, 0.0, -1},
        {12.3, nan, -1},
        {12.3, 1e300, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupPnGDesignation(png.get(), c.longitude, c.latitude), c.nebula)
            << c.longitude << " " << c.latitude;
    EXPECT_EQ(LookupPnGDesignation(nullptr, 0.0, 0.0), -1);
}

// Unlike the PK scan, this one runs on through the following degrees to the end of the table.
// Within a degree it keeps the stored order, so 12.9 comes before 12.5, and degrees without
// entries are passed over.
TEST_F(PnGTable, ScanInDegreeOrder) {
    struct Point {
        double longitude, latitude;
    };
    auto walk = [](PnGScan* scan) {
        std::vector<Point> points;
        double l, b;
        while (NextPnGScanEntry(scan, &l, &b) == 1) points.push_back({l, b});
        // Once the walk has ended, a further call must return 0 again and not start over.
        EXPECT_EQ(NextPnGScanEntry(scan, &l, &b), 0);
        return points;
    };
    PnGScan* scan = BeginPnGScan(0.0, 0.0);
    ASSERT_NE(scan, nullptr);
    const Point all[] = {{0.0, 0.0},  {12.3, 2.5}, {12.4, 2.5},  {12.4, -1.5},
                         {12.9, 0.0}, {12.5, 2.3}, {12.5, -2.3}, {359.9, -0.5}};
    std::vector<Point> got = walk(scan);
    EndPnGScan(scan);
    ASSERT_EQ(got.size(), std::size(all));
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].longitude, all[k].longitude, 1e-12) << k;
        EXPECT_NEAR(got[k].latitude, all[k].latitude, 1e-12) << k;
    }
    // At the matching entry, or at the start of the degree's list.
    struct Start {
        double longitude, latitude;
        std::size_t first;  // index in `all`
    } starts[] = {{12.4, -1.5, 3}, {12.7, 0.0, 1}, {12.96, 0.0, 1}, {359.9, -0.5, 7}, {100.0, 0.0, 7}};
    for (const Start& s : starts) {
        scan = BeginPnGScan(s.longitude, s.latitude);
        ASSERT_NE(scan, nullptr) << s.longitude;
        double l = -1, b = -1;
        ASSERT_EQ(NextPnGScanEntry(scan, &l, &b), 1);
        EXPECT_NEAR(l, all[s.first].longitude, 1e-12) << s.longitude;
        EXPECT_NEAR(b, all[s.first].latitude, 1e-12) << s.longitude;
        EndPnGScan(scan);
    }
    for (double bad : {360.0, -0.5, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(BeginPnGScan(bad, 0.0), nullptr) << bad;
    EXPECT_EQ(NextPnGScanEntry(nullptr, nullptr, nullptr), 0);
    EndPnGScan(nullptr);

    // A file cut inside degree 12's list: the walk ends at the cut.
    const std::string table = ReadFileBytes("main/PNG.bin");
    // The cut keeps the 360 index entries of 6 bytes, the single 5-byte entry of degree 0, three
    // such entries of degree 12 and 2 bytes of its fourth. That leaves 1 + 3 = 4 readable points.
    Write("main/PNG.bin", table.substr(0, 360 * 6 + 5 + 5 * 3 + 2));
    scan = BeginPnGScan(0.0, 0.0);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(walk(scan).size(), 4u);
    EndPnGScan(scan);
    // Forty bytes end inside the index entry of degree 6, so the one for degree 12, at byte 72,
    // cannot be read and no scan is created.
    Write("main/PNG.bin", table.substr(0, 40));
    EXPECT_EQ(BeginPnGScan(12.0, 0.0), nullptr);
    ResetCatalogFolders();
    EXPECT_EQ(BeginPnGScan(0.0, 0.0), nullptr);
}

// A full-size pn_des: the test's names among filler names, upper case,
// sorted with strcmp.
class PnDesignations : public PlanetaryNebulae {
protected:
    void SetUp() override {
        PlanetaryNebulae::SetUp();
        records_ = {{"M 1-92", 300}, {"K 3-35", 301},   {"VY 2-2", 302},           {"HE 2-111", 303},
                    {"CN 3-1", 304}, {"NGC 7027", 305}, {"LONGNAME ABCDEFGH", 306}};  // 17: no NUL
        // The seven names above leave room for 708 fillers, PN 1001 to PN 1708. Their numbers stay
        // clear of 300 to 306, so a wrong hit cannot pass for a right one.
        for (int n = 1; records_.size() < 715; ++n)
            records_.push_back({"PN " + std::to_string(1000 + n), static_cast<uint16_t>(1000 + n)});
        // The bisection relies on the file being in strcmp order. Names added above may stand
        // anywhere, because the sort runs before the table is written.
        ASSERT_TRUE(BuildSortedTable(records_, [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
            return std::strcmp(a.name.c_str(), b.name.c_str());
        }));
        const std::string table = BuildPnDesTable(records_);
        // A record has 19 bytes, a 17-byte name and a 16-bit index, and 715 of them make up the
        // full table.
        ASSERT_EQ(table.size(), 715u * 19);
        Write("main/pn_des.bin", table);
    }
    std::vector<NamedIndexFixture> records_;
};

TEST_F(PnDesignations, EveryNameFoundFromLowerCase) {
    // Looking up every record, and not just a few, takes the bisection to each position, including
    // the first and last.
    for (const NamedIndexFixture& r : records_) {
        std::string typed = r.name;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string before = typed;
        EXPECT_EQ(FindPnByDesignation(typed.c_str()), r.index) << r.name;
        EXPECT_EQ(typed, before);  // the caller's text is not changed
    }
    // These keys fall before, between and after the stored names. The long one has 18 characters
    // and must not match the stored name that equals its first 17, and PN 1000 is just below the
    // first filler.
    for (const char* absent : {"M 1-93", "A", "ZZ", "LONGNAME ABCDEFGHI", "PN 1000", " ", ""})
        EXPECT_EQ(FindPnByDesignation(absent), -1) << absent;
    EXPECT_EQ(FindPnByDesignation(nullptr), -1);
    // A key much longer than a name field must simply not be found.
    EXPECT_EQ(FindPnByDesignation(std::string(300, 'k').c_str()), -1);

    UniqueFile pnDes(OpenPnDesignationTable());
    ASSERT_TRUE(pnDes);
    char name[kPnDesignationNameSize + 1];
    std::memset(name, 'x', sizeof name);
    for (int32_t i : {0, 714}) {
        EXPECT_EQ(ReadPnDesignation(pnDes.get(), i, name), records_[static_cast<std::size_t>(i)].index);
        EXPECT_EQ(std::string(name), records_[static_cast<std::size_t>(i)].name);
    }
    // Sorting has moved the 17-character name, so its position is looked up by its index 306. It
    // is stored without a NUL, and the reader has to add one.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].index != 306) continue;
        EXPECT_EQ(ReadPnDesignation(pnDes.get(), static_cast<int32_t>(i), name), 306);
        EXPECT_STREQ(name, "LONGNAME ABCDEFGH");
    }
    // The extra byte behind the name buffer still holds its fill, so no read wrote beyond
    // kPnDesignationNameSize, not even for the longest name.
    EXPECT_EQ(name[kPnDesignationNameSize], 'x');
    // 715 is one past the last record, and -1 is refused here too.
    for (int32_t i : {715, -1}) EXPECT_EQ(ReadPnDesignation(pnDes.get(), i, name), -1) << i;
    EXPECT_EQ(ReadPnDesignation(nullptr, 0, name), -1);

    // The look-up by name takes no file, so it depends on the folders at the time of the call and
    // finds nothing once they are reset.
    ResetCatalogFolders();
    EXPECT_EQ(FindPnByDesignation("m 1-92"), -1);
}

TEST_F(PlanetaryNebulae, MissingTables) {
    // None of these tables is written by this test, so the openers return null, and the search and
    // the two scans that open their own table must report that as -1 or null.
    for (FILE* f : {OpenPlanetaryNebulaTable(), OpenPkTable(), OpenAbellPnTable(), OpenAroTable(), OpenEsoPnTable(),
                    OpenMinkowskiTable(), OpenHaroTable(), OpenKohoutekTable(), OpenHenizeTable(), OpenPnGTable(),
                    OpenPnDesignationTable()})
        EXPECT_EQ(f, nullptr);
    EXPECT_EQ(FindPnByDesignation("M 1-92"), -1);
    EXPECT_EQ(BeginPkScan({0, 0}), nullptr);
    EXPECT_EQ(BeginPnGScan(0.0, 0.0), nullptr);
}

}  // namespace
