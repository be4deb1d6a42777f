/*
 * Checks how catalog objects are turned into display names, preferred secondary names and split
 * designation parts. The fixture writes small catalog tables and user stores into its folders; a
 * test then builds an object record or fills a catalog entry by hand, calls a formatter and
 * compares result, text and parts. FormatObjectName is tested through whole records, while the
 * per-type formatters are tested kind by kind with entries in memory. The tables must be written
 * before the call that reads them, and some tests then remove files or reset the folders to see
 * the call fail cleanly. Output buffers and parts are usually filled with junk first, so a field
 * the call forgot to write shows up.
 */
#include "finder/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/designations.h"
#include "finder/common.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/main_stars.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/user_store_objects.h"
#include "tests/fixtures/variable_tables.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// What a DesignationParts must hold.
struct Parts {
    // With 1 here and the other defaults, a plain Parts{} stands for "not split"; P() sets it to 0
    // for a name that was split.
    uint8_t none = 1;
    std::string prefix;
    uint32_t count = 0;
    std::vector<int32_t> numbers;
};
// Expected both when there is no name and when a name exists but is not divided, such as "Vega".
const Parts kNone{};
// The count is taken from the list, so a trailing zero matters: {224, 0} asks for a count of 2,
// {224} for a count of 1.
Parts P(const std::string& prefix, std::vector<int32_t> numbers) {
    return Parts{0, prefix, static_cast<uint32_t>(numbers.size()), numbers};
}

// Only the numbers listed in the expectation are compared. What the call leaves in the later slots
// is not checked, so junk from Garbage() may stay there.
void ExpectParts(const DesignationParts& actual, const Parts& expected) {
    // The unary plus promotes the byte to int, so a failure prints 0 or 1 and not an unprintable
    // character.
    EXPECT_EQ(+actual.none, +expected.none);
    EXPECT_STREQ(actual.prefix, expected.prefix.c_str());
    EXPECT_EQ(actual.count, expected.count);
    for (std::size_t i = 0; i < expected.numbers.size() && i < 3; ++i)
        EXPECT_EQ(actual.numbers[i], expected.numbers[i]) << "number " << i;
}

// Parts filled with values that no call writes, so that every field the
// call leaves alone shows.
DesignationParts Garbage() {
    DesignationParts p;
    // A one-byte field then reads 90, which is neither value expected of the none flag, and a
    // 32-bit number reads 0x5A5A5A5A.
    std::memset(&p, 0x5A, sizeof p);
    return p;
}

// Type and identifier are all that most tests need. FixedPositionFromItsBinaryAngles fills in the
// two binary angles afterwards.
ObjectRecord Object(uint8_t type, uint32_t id) { return AttachmentObject(type, id, 0); }

// Preferences that start every type at `first` with the option bit as given.
DesignationPrefs Prefs(uint16_t first, bool following) {
    // Declared without an initialiser, so the loop has to set both arrays for each index. Setting
    // all types alike also means a test need not know which index its object's type uses.
    DesignationPrefs prefs;
    for (int t = 0; t < kDesignationPrefTypes; ++t) {
        prefs.firstKind[t] = first;
        prefs.options[t] = following ? kPrefTryFollowingKinds : 0;
    }
    return prefs;
}

// No name for the object: 0, and the name, secondary text and parts emptied
// with every search asked for.
void ExpectNoName(const ObjectRecord& object) {
    // Kind 0 with the option bit is the widest search there is, so a secondary name would turn up
    // here if the formatter went on searching after failing to find the object.
    const DesignationPrefs prefs = Prefs(0, true);
    char name[kObjectNameSize] = "stale";
    char secondary[kObjectNameSize] = "stale";
    DesignationParts parts = Garbage();
    EXPECT_EQ(FormatObjectName(&object, name, &prefs, secondary, &parts), 0);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(secondary, "");
    ExpectParts(parts, kNone);
}

// The deep-sky common names of the fixtures.
enum CommonName { kAndromeda, kRing, kOrion, kPleiades, kOmegaCen, kCoalsack, kTwinQuasar, kComa };

// CCDM systems 1 .. 4 of the fixtures.
CcdmSystemFixture System(uint16_t raPart, uint16_t decPart, char sign,
                         std::vector<std::pair<std::string, uint16_t>> components = {}) {
    CcdmSystemFixture s;
    s.raPart = raPart;
    s.decPart = decPart;
    // The sign is kept apart from the digits: 2705 with '-' prints as -2705.
    s.sign = sign;
    // List order is kept because it carries meaning: the ADS number is taken from the first
    // component, and the Struve search walks the components from the front.
    for (auto& [discoverer, ads] : components) {
        CcdmComponentFixture c;
        c.discoverer = discoverer;
        c.ads = ads;
        s.components.push_back(c);
    }
    return s;
}

// Tests that hand a filled entry to a formatter need WriteNameTables alone; tests that start from
// an object record mostly use WriteEveryType, which calls it first.
class DisplayNames : public FinderFolders {
protected:
    // Returns void because ASSERT_TRUE needs that. A failed write is recorded and leaves Put only,
    // so the calling function carries on.
    static void Put(int table, const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(BuildCatalogTablePath(table, CatalogTableFolder(table)), bytes));
    }
    // Builds the same path as Put, so a test that removes a table removes the file that was
    // written.
    static std::string TablePath(int table) { return BuildCatalogTablePath(table, CatalogTableFolder(table)); }

    // The tables the formatters read: the deep-sky common names, the star
    // names (record 2 a name of 300 characters, record 3 one that fills the
    // record without a NUL), RR Lyr as vref record 10, and the CCDM systems.
    static void WriteNameTables() {
        // The enum value is the record index, and kAndromeda is 0. Record 0 is therefore a real
        // name here, which is why entries without a deep-sky common name must say so with -1 or a
        // constant and cannot be left zeroed.
        std::vector<std::string> names(8);
        names[kAndromeda] = "Andromeda Galaxy";
        names[kRing] = "Ring Nebula";
        names[kOrion] = "Orion Nebula";
        names[kPleiades] = "Pleiades";
        names[kOmegaCen] = "Omega Centauri";
        names[kCoalsack] = "Coalsack";
        names[kTwinQuasar] = "Twin Quasar";
        names[kComa] = "Coma Cluster";
        Put(kTableCnames, BuildCommonNames(names));
        // Star names count from 1, unlike the deep-sky names: Vega is record 1, and a star whose
        // commonName is 0 has no name.
        Put(kTableCsn, BuildStarNameTable({"Vega", std::string(300, 'N'), std::string(453, 'F')}));
        std::vector<VrefFixture> lyr(10);
        // Index 9 becomes record 10 because vref records count from 1. Record 11 is then the first
        // past the end, which StarFormatterKinds uses.
        lyr[9] = Variable(52, 10);
        const VariableCatalogBytes variables = BuildVariableCatalog({{52, lyr, {}}});
        Put(kTableVindex, variables.vindex);
        Put(kTableVref, variables.vref);
        // Systems are numbered from 1 in list order. In system 1 the ADS number 456 comes from the
        // first component, BU 1, while the Struve search passes over that one and takes STF1234,
        // so STF 99 is not reached.
        const CcdmTableBytes ccdm = BuildCcdmTables({
            System(12345, 1234, '+', {{"BU 1", 456}, {"STF1234", 0}, {"STF 99", 0}}),  // 1
            System(22, 2705, '-', {{"STFA", 7}, {"STF 60", 0}}),                       // 2: STF without a number
            System(22, 2705, '-'),                                                     // 3: no components
            System(100, 500, '+', {{"STF1234", 0}}),                                   // 4: Struve first
            System(12345, 1234, '+'),                                                  // 5
        });
        // Index and components come from one build and belong together; replacing only one of the
        // two files would break the links between them.
        Put(kTableCcdmIndex, ccdm.systems);
        Put(kTableCcdm, ccdm.components);
    }

    // One object of every type (and a few more), written through the table
    // writers and the stores' own operations.
    static void WriteEveryType() {
        // Needed by the objects below: star 2 takes its name from csn, stars 3, 5, 7 and 8 refer
        // to CCDM systems, and the second quasar refers to a deep-sky common name.
        WriteNameTables();
        // Constellation identifiers count from 0, so identifier 2 is the third entry, Apus.
        Put(kTableConNames, BuildConNames({{"Andromeda"}, {"Antlia"}, {"Apus"}}));
        // Comet identifiers count from 0. The first argument is the periodic number: 1 gives
        // "1P/1982 U1 (Halley)" with 1 as the only part, and 0 leaves the number out and gives no
        // parts.
        ASSERT_TRUE(WriteFileBytes(
            "mp/comets.bin", BuildComets({MakeCometFixture(1, 'P', "Halley", "1982 U1", 2446470.5, 0.587f, 0.967f,
                                                           111.8, 58.1, 162.2, 5.5f, 4.0f),
                                          MakeCometFixture(0, 'C', "Hale-Bopp", "1995 O1", 2450539.5, 0.914f, 0.995f,
                                                           130.6, 282.5, 89.4, 5.5f, 4.0f)})));
        // These count from 1, and the identifier is also the printed number: identifier 1 is "(1)
        // Ceres".
        ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Pallas"})));

        StarTableFixture stars;
        // Adds star n with a default fixture changed only by the given lambda, so each star has
        // just the designations set there and the expected choice between them is unambiguous.
        auto star = [&](int32_t n, auto set) {
            FullStarFixture s;
            set(s);
            stars.full.push_back({n, s});
        };
        // The HR number wins as the name. The search for a secondary from kind 0 meets HR first
        // (kind 4), skips it as a repeat and ends at HD (kind 5).
        star(1, [](FullStarFixture& s) {
            s.hr = 7001;
            s.hd = 172167;
        });
        // The common name is the display name, so kind 0 repeats it and the search goes on to HR
        // 7002.
        star(2, [](FullStarFixture& s) {
            s.commonName = 1;
            s.hr = 7002;
        });
        // System 3 has no components, hence neither an ADS nor a Struve number. CCDM is the name,
        // and nothing is left for a secondary.
        star(3, [](FullStarFixture& s) { s.ccdm = 3; });
        star(4, [](FullStarFixture& s) { s.bd = {'-', 5, 123, ' '}; });
        // System 4 has a Struve component with ADS 0, so Struve is the name and the secondary
        // moves on to CCDM, printed with padding as 0100+0500.
        star(5, [](FullStarFixture& s) { s.ccdm = 4; });
        // Used by PreferredDesignationSearch: between HD (kind 5) and PPM (kind 7) lies SAO (kind
        // 6), which this star lacks.
        star(6, [](FullStarFixture& s) {
            s.hd = 12345;
            s.ppm = 34567;
        });
        // With system 1 the star has ADS, Struve and CCDM numbers. ADS is chosen for the name, yet
        // the secondary is Struve, because the search runs in kind order and 13 comes before 14
        // and 15.
        star(7, [](FullStarFixture& s) { s.ccdm = 1; });
        // Same position as system 1 but without components, so CCDM itself has to serve. Its right
        // ascension has five digits, where the others are padded to four.
        star(8, [](FullStarFixture& s) { s.ccdm = 5; });
        ASSERT_TRUE(WriteStarTable(TablePath(kTableStars), stars));

        std::vector<GalFixture> gal(2);
        gal[0].messier = 31;
        gal[0].ngc = 224;
        // The text prints this number, "PGC 99", but the parts carry the galaxy's identifier, 2.
        // Zone 0 below means no MCG designation, so no secondary is found.
        gal[1].pgc = 99;
        gal[1].mcgZone = 0;
        Put(kTableGal, BuildGalTable(gal));

        std::vector<QsoFixture> qso(2);
        // The designation is put together from these fields: 1226, 219 padded to four digits and
        // the letter give Q1226+0219A. Without a letter, as in the second quasar, a blank ends the
        // text.
        qso[0].hhmm = 1226;
        qso[0].declinationPart = 219;
        qso[0].letter = 'A';
        qso[0].name = "3C 273";
        qso[1].hhmm = 957;
        qso[1].declinationPart = 5608;
        qso[1].commonName = kTwinQuasar;
        Put(kTableQso, BuildQsoTable(qso));

        std::vector<PlnFixture> pln(4);
        // Planetary nebula identifiers count from 0. The latitude of the PK designation is in
        // tenths of a degree, so 64 and 41 print as 064+04.1.
        pln[0].minkowski = {1, 92};
        pln[0].discovery = "M 1-92";
        pln[0].pkLongitude = 64;
        pln[0].pkLatitude = 41;
        pln[1].messier = 57;
        pln[1].ngc = 6720;
        pln[1].discovery = "M 57";
        // The Henize kind yields "He 2-5", the same as the name, so the search skips it and ends
        // at PK. That kind is filled even with both angles zero and gives "PK 000+00.0".
        pln[2].henize = {0, 5, 7};  // series 2 and 3
        pln[2].discovery = "He 2-5";
        // Both angles are in tenths of a degree: 125 is 12.5 and -23 is -2.3. The parts give them
        // back in the same unit.
        pln[3].pngLongitude = 125;
        pln[3].pngLatitude = -23;
        pln[3].discovery = "PN G012.5-2.3";
        Put(kTablePln, BuildPlnTable(pln));

        std::vector<NebFixture> neb(1);
        neb[0].sharpless = 281;
        neb[0].lbn = 974;
        Put(kTableNeb, BuildNebTable(neb));

        std::vector<OcFixture> oc(1);
        // Catalog and number belong together by position, and the zero pairs are empty. The name
        // uses the first pair, and the secondary search passes over it and finds the second.
        oc[0].catalogs = {5, 24, 0, 0, 0};  // Collinder 399, Melotte 111
        oc[0].numbers = {399, 111, 0, 0, 0};
        Put(kTableOc, BuildOcTable(oc));

        std::vector<GlobFixture> glob(2);
        glob[0].palomar = 5;
        glob[0].ngc = 0;
        // Has neither a Palomar nor an NGC number set, so the discovery text is all that can name
        // it.
        glob[1].discovery = "Pyxis";
        Put(kTableGlob, BuildGlobTable(glob));

        // Keyed by identifier, not by position. Abell clusters and Hickson groups share one
        // numbering: 426 is AGC 426, and 4080 is Hickson 4, that is 4080 - 4076.
        Put(kTableGg, BuildGgTable({{426, GgFixture{}}, {4080, GgFixture{}}}));

        std::vector<DnFixture> dn(2);
        dn[0].dcWord = 125;  // longitude 12.5, no letter
        dn[0].dcLatitude = -23;
        dn[1].kind = 12;
        dn[1].name = "CB 4";
        Put(kTableDn, BuildDnTable(dn));

        // The returned identifier is checked because the case tables below look this star up as
        // number 1.
        ASSERT_EQ(AddUserStar("Nova Cyg 2024", 5.4, 0.8, 6.0), 1u);
        ASSERT_EQ(AddUserDeepSky(6, "My Galaxy", 1.0, 0.5, 12.0, 3.0, 2.0, 45.0), 1u);
        ASSERT_TRUE(WriteCometStore(1, {CometSet(153, 'P', "Ikeya-Zhang", "2002 C1", 1, 0.02)}));
        // Number 0 stands for an unnumbered minor planet: the name is then the bare "2024 AB"
        // without parts, while 433 gives "(433) Eros" with 433 as its part.
        ASSERT_TRUE(
            WriteMinorPlanetStore(2, {MinorPlanetSet(0, "2024 AB", 1, 0.02), MinorPlanetSet(433, "Eros", 2, 0.02)}));
        // Images count from 0, so identifier 1 is orion.jpg and identifier 2, equal to the count,
        // is already out of range.
        ASSERT_TRUE(WritePlotFile({SamplePlot("m31.jpg"), SamplePlot("orion.jpg")}));
    }
};

struct NameCase {
    const char* what;
    uint8_t type;
    uint32_t id;
    std::string name;
    Parts parts;
    // With every type's preferences at kind 0 and the option bit set.
    std::string secondary;
    // Kept apart from the secondary text because the two can differ. Comets and minor planets have
    // no secondary name but still report their number: for 1P the text is empty and the parts hold
    // 1.
    Parts secondaryParts;
};

// Each object is formatted three times: text only, with parts, and with preferences plus a
// secondary buffer. Asking for more output must not change the name.
TEST_F(DisplayNames, NamesOneObjectOfEveryType) {
    WriteEveryType();
    // A separate string because a hexadecimal escape takes in all hex digits that follow: written
    // in one literal, the zeros after \xB0 would become part of the escape.
    const std::string degree = "\xB0";
    // A Guide Star Catalog identifier has bit 31 set, the star number from bit 14 up and the
    // region in the low 14 bits. So 0x80000000 | 45 << 14 | 123 prints as "GSC 00123-0045", with
    // the region first.
    const std::vector<NameCase> cases = {
        {"constellation", 1, 2, "Apus", kNone, "", kNone},
        {"body", 2, 10, "Moon", kNone, "", kNone},
        {"periodic comet", 3, 0, "1P/1982 U1 (Halley)", P("", {1}), "", P("", {1})},
        {"comet without number", 3, 1, "C/1995 O1 (Hale-Bopp)", kNone, "", kNone},
        {"minor planet", 4, 1, "(1) Ceres", P("", {1}), "", P("", {1})},
        {"star by HR", 5, 1, "HR 7001", P("HR", {7001}), "HD 172167", P("HD", {172167})},
        {"star with a name", 5, 2, "Vega", kNone, "HR 7002", P("HR", {7002})},
        {"star by CCDM", 5, 3, "CCDM 0022-2705", P("CCDM", {22, -2705}), "", kNone},
        {"star by a wide CCDM", 5, 8, "CCDM 12345+1234", P("CCDM", {12345, 1234}), "", kNone},
        {"star by ADS", 5, 7, "ADS 456", P("ADS", {456}), "Struve 1234", P("Struve", {1234})},
        {"star by BD", 5, 4, "BD -05 00123", P("BD", {-5, 123, ' '}), "", kNone},
        {"star by Struve", 5, 5, "Struve 1234", P("Struve", {1234}), "CCDM 0100+0500", P("CCDM", {100, 500})},
        {"Guide Star Catalog star", 5, 0x80000000u | 45u << 14 | 123u, "GSC 00123-0045", P("GSC", {123, 45}),
         "TYC 00123-0045 0", P("TYC", {123, 45, 0})},
        {"galaxy", 6, 1, "M 31", P("M", {31}), "NGC 224", P("NGC", {224, 0})},
        {"galaxy by PGC", 6, 2, "PGC 99", P("PGC", {2}), "", kNone},
        {"quasar", 7, 1, "3C 273", kNone, "Q1226+0219A", kNone},
        {"quasar with a common name", 7, 2, "Twin Quasar", kNone, "Q0957+5608 ", kNone},
        {"Minkowski nebula", 8, 0, "M 1-92", P("Mink", {1, 92}), "PK 064+04.1", P("PK", {64, 41})},
        {"Messier nebula", 8, 1, "M 57", P("M", {57}), "NGC 6720", P("NGC", {6720})},
        // The name's parts take the highest series alone (the formatter
        // writes the lowest, with its series); its own text is passed over.
        {"Henize nebula", 8, 2, "He 2-5", P("He", {7}), "PK 000+00.0", P("PK", {0, 0})},
        {"PN G nebula", 8, 3, "PN G012.5-2.3", P("PN G", {125, -23}), "PK 000+00.0", P("PK", {0, 0})},
        {"diffuse nebula", 9, 0, "Sh 2-281", P("Sh", {281}), "LBN 974", P("LBN", {974})},
        {"open cluster", 10, 0, "Collinder 399", P("Collinder", {399}), "Melotte 111", P("Melotte", {111})},
        {"globular by Palomar", 11, 1, "Palomar 5", P("Palomar", {5}), "", kNone},
        {"globular by discovery", 11, 2, "Pyxis", Parts{1, "", 1, {}}, "", kNone},
        {"user star", 12, 1, "Nova Cyg 2024", kNone, "", kNone},
        {"user comet", 13, 1, "153P/Ikeya-Zhang", P("", {153}), "", P("", {153})},
        {"user minor planet without number", 14, 1, "2024 AB", kNone, "", kNone},
        {"user minor planet", 14, 2, "(433) Eros", P("", {433}), "", P("", {433})},
        {"fixed position at 0, 0", 15, 0, "00h00m00.0s +00" + degree + "00'00.0\"", kNone, "", kNone},
        {"Abell cluster", 16, 426, "AGC 426", P("AGC", {426}), "", kNone},
        {"Hickson group", 16, 4080, "Hickson 4", P("Hickson", {4}), "", kNone},
        {"dark nebula by DC", 17, 0, "DC 012.5-02.3", P("DC", {125, -23, 0}), "", kNone},
        {"globule", 17, 1, "CB 4", kNone, "", kNone},
        {"user deep-sky object", 18, 1, "My Galaxy", kNone, "", kNone},
        {"plotted image", 20, 1, "orion.jpg", kNone, "", kNone},
    };
    const DesignationPrefs prefs = Prefs(0, true);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ObjectRecord object = Object(c.type, c.id);
        char name[kObjectNameSize];
        EXPECT_NE(FormatObjectName(&object, name, nullptr, nullptr, nullptr), 0);
        // The expected side is a std::string, so this compares the text and not two addresses.
        EXPECT_EQ(name, c.name);

        DesignationParts parts = Garbage();
        // The fill holds no NUL, so the call must end the text itself and cannot lean on an old
        // terminator.
        std::memset(name, 'x', sizeof name);
        EXPECT_NE(FormatObjectName(&object, name, nullptr, nullptr, &parts), 0);
        EXPECT_EQ(name, c.name);
        ExpectParts(parts, c.parts);

        char secondary[kObjectNameSize];
        std::memset(secondary, 'x', sizeof secondary);
        parts = Garbage();
        // Once preferences and a secondary buffer are given, the parts describe the secondary name
        // and no longer the display name, so they are compared with a different expectation.
        EXPECT_NE(FormatObjectName(&object, name, &prefs, secondary, &parts), 0);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(secondary, c.secondary);
        ExpectParts(parts, c.secondaryParts);
    }
}

// Every type's table or store taken away: no name. A missing user store is
// created empty by its open, so the object is not found in it.
TEST_F(DisplayNames, MissingTableOrStoreGivesNoName) {
    WriteEveryType();
    struct Case {
        uint8_t type;
        uint32_t id;
        std::string file;
        bool created;  // the open makes the store again
    };
    const std::vector<Case> cases = {
        {1, 2, TablePath(kTableConNames), false},
        {3, 0, "mp/comets.bin", false},
        {4, 1, "mp/mp_names.bin", false},
        {5, 1, TablePath(kTableStars), false},
        {6, 1, TablePath(kTableGal), false},
        {7, 1, TablePath(kTableQso), false},
        {8, 0, TablePath(kTablePln), false},
        {9, 0, TablePath(kTableNeb), false},
        {10, 0, TablePath(kTableOc), false},
        {11, 1, TablePath(kTableGlob), false},
        {16, 426, TablePath(kTableGg), false},
        {17, 0, TablePath(kTableDn), false},
        {12, 1, "user/stellar.bin", true},
        {13, 1, "user/comet.bin", true},
        {14, 2, "user/mp.bin", true},
        {18, 1, "user/uds.bin", true},
        {20, 1, "user/images/implot.bin", true},
    };
    // Files are removed one after another and not put back. Each case must therefore name a file
    // of its own, and no case may rely on a file that an earlier one took away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Proves that the file was there under this path; with a wrong path the lookup would still
        // succeed and the case would test nothing.
        ASSERT_TRUE(fs::remove(c.file));
        ExpectNoName(Object(c.type, c.id));
        EXPECT_EQ(fs::exists(c.file), c.created);
    }
}

// Identifiers come from stored lists and logs: one outside its type's range
// names nothing, never the neighbouring record that the readers would take
// for it (-1 is "the next record").
TEST_F(DisplayNames, IdentifierOutsideItsRangeGivesNoName) {
    // All tables and stores are in place, so the identifier alone can be the reason for a missing
    // name.
    WriteEveryType();
    // Several values are picked for what a careless conversion would make of them. User comet
    // 65537 cut to 16 bits would be 1, a comet that exists, and 0x90000000 sets bit 28, which lies
    // between the star number and the marker in bit 31.
    struct Case {
        const char* what;
        uint8_t type;
        uint32_t id;
    } cases[] = {
        {"quasar 0 would read record -1", 7, 0},
        {"galaxy 0xFFFFFFFF would read the next record", 6, 0xFFFFFFFFu},
        {"galaxy 0", 6, 0},
        {"constellation 89", 1, 89},
        {"body 12", 2, 12},
        {"GSC region 0", 5, 0x80000000u | 45u << 14},
        {"GSC region 9538", 5, 0x80000000u | 45u << 14 | 9538u},
        {"GSC with bits 28-30", 5, 0x90000000u | 45u << 14 | 123u},
        {"star 0", 5, 0},
        {"globular 0", 11, 0},
        {"galaxy group 0", 16, 0},
        {"open cluster 2^31", 10, 0x80000000u},
        {"plotted image at the count", 20, 2},
        {"user comet above 65535", 13, 65537},
        {"no object", 0, 1},
        {"type 19", 19, 1},
        {"type 21", 21, 1},
        {"type 255", 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNoName(Object(c.type, c.id));
    }
}

TEST_F(DisplayNames, GuideStarCatalogStarNeedsNoTable) {
    // The region and star number are both in the identifier, so the name must come out with no
    // catalog folder to read from.
    ResetCatalogFolders();
    const ObjectRecord object = Object(5, 0x80000000u | 45u << 14 | 123u);
    char name[kObjectNameSize];
    DesignationParts parts = Garbage();
    EXPECT_EQ(FormatObjectName(&object, name, nullptr, nullptr, &parts), 1);
    EXPECT_STREQ(name, "GSC 00123-0045");
    ExpectParts(parts, P("GSC", {123, 45}));
}

TEST_F(DisplayNames, FixedPositionFromItsBinaryAngles) {
    // A full circle is 2^31 units for both angles: 1 << 30 is 180 degrees or 12h, and -(1 << 28)
    // is -45 degrees. For the negative right ascension, -(1 << 29) is -6h, and adding 24h gives
    // 18h. The literals are split after \xB0 so that the escape does not swallow the zeros.
    struct Case {
        int32_t ra, dec;
        const char* name;
    } cases[] = {
        {0, 0,
         "00h00m00.0s +00\xB0"
         "00'00.0\""},
        {1 << 30, -(1 << 28),
         "12h00m00.0s -45\xB0"
         "00'00.0\""},
        // A negative binary right ascension is the same place a day on.
        {-(1 << 29), 1 << 28,
         "18h00m00.0s +45\xB0"
         "00'00.0\""},
    };
    for (const Case& c : cases) {
        ObjectRecord object = Object(15, 0);
        // The position lives in the record itself, so this test writes no tables first.
        object.binaryRa = c.ra;
        object.binaryDec = c.dec;
        char name[kObjectNameSize];
        DesignationParts parts = Garbage();
        EXPECT_EQ(FormatObjectName(&object, name, nullptr, nullptr, &parts), 1);
        EXPECT_STREQ(name, c.name);
        ExpectParts(parts, kNone);
    }
}

// The preferred search: the first kind, then with the option bit the
// following kinds until one differs from the name; never the name again.
TEST_F(DisplayNames, PreferredDesignationSearch) {
    WriteEveryType();
    const ObjectRecord hdStar = Object(5, 6);  // "HD 12345", PPM 34567, no SAO
    // Traced for the first case: kind 5 gives "HD 12345", equal to the name and skipped; kind 6 is
    // empty; kind 7 gives "PPM 34567" and ends the search. With the option clear only the first
    // kind is tried, and its text is taken even when it repeats the name. 65535 is the largest
    // uint16_t: counting on in that type would wrap to kind 0 and wrongly arrive at PPM.
    struct Case {
        const char* what;
        uint16_t first;
        bool following;
        const char* secondary;
        Parts parts;
    } cases[] = {
        {"HD, option set: the next designation the star has", 5, true, "PPM 34567", P("PPM", {34567})},
        {"HD, option clear: the name itself", 5, false, "HD 12345", P("HD", {12345})},
        {"SAO, option clear: the star has none", 6, false, "", kNone},
        {"past the last kind", 19, true, "", kNone},
        {"far past the last kind", 65535, true, "", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DesignationPrefs prefs = Prefs(c.first, c.following);
        char name[kObjectNameSize], secondary[kObjectNameSize];
        DesignationParts parts = Garbage();
        // The result speaks for the name alone: it stays 1 in the cases where no secondary is
        // found.
        EXPECT_EQ(FormatObjectName(&hdStar, name, &prefs, secondary, &parts), 1);
        EXPECT_STREQ(name, "HD 12345");
        EXPECT_STREQ(secondary, c.secondary);
        ExpectParts(parts, c.parts);
    }

    // Prefs without a secondary buffer: nothing is searched, the name is
    // not split either.
    const DesignationPrefs prefs = Prefs(5, true);
    char name[kObjectNameSize];
    DesignationParts parts = Garbage();
    // Passing preferences is what turns off splitting the name here. With null preferences the
    // parts would describe the name, as NamesOneObjectOfEveryType checks.
    EXPECT_EQ(FormatObjectName(&hdStar, name, &prefs, nullptr, &parts), 1);
    EXPECT_STREQ(name, "HD 12345");
    ExpectParts(parts, kNone);
}

// Star and CCDM names read from their tables into heap buffers of exactly
// kObjectNameSize bytes: a name longer than the buffer is cut.
TEST_F(DisplayNames, LongStarNameIsCutToTheBuffer) {
    WriteNameTables();
    for (int32_t record : {2, 3}) {
        StarEntry entry{};
        entry.commonName = record;
        // An exact heap block lets a memory checker such as AddressSanitizer notice even one byte
        // written past the end. Its contents start undefined, so the terminator must come from the
        // call.
        std::unique_ptr<char[]> text(new char[kObjectNameSize]);
        DesignationParts parts = Garbage();
        EXPECT_EQ(FormatStarObjectName(&entry, 0, 1, text.get(), &parts), 1);
        // One byte is kept for the NUL. Record 3 has no NUL of its own, so the reader must also
        // stop at the end of the record and not search on for one.
        EXPECT_EQ(std::string(text.get()), std::string(kObjectNameSize - 1, record == 2 ? 'N' : 'F'));
        ExpectParts(parts, kNone);
    }

    // The same name as the preferred designation of a table star.
    StarTableFixture stars;
    FullStarFixture named;
    named.commonName = 2;
    stars.full.push_back({1, named});
    ASSERT_TRUE(WriteStarTable(TablePath(kTableStars), stars));
    const ObjectRecord object = Object(5, 1);
    // Kind 0 without the option bit takes the common name straight from csn, although it starts
    // with the same letters as the display name.
    const DesignationPrefs prefs = Prefs(0, false);
    std::unique_ptr<char[]> name(new char[kObjectNameSize]);
    std::unique_ptr<char[]> secondary(new char[kObjectNameSize]);
    EXPECT_EQ(FormatObjectName(&object, name.get(), &prefs, secondary.get(), nullptr), 1);
    // The two texts differ in length because they take different routes: the display name passes
    // through a field that holds 33 characters, while the secondary is cut only by the caller's
    // buffer.
    EXPECT_EQ(std::string(name.get()), std::string(33, 'N')) << "the display designation's own field";
    EXPECT_EQ(std::string(secondary.get()), std::string(kObjectNameSize - 1, 'N'));
}

// Without catalog folders the variable-star tables do not open: an empty
// text, and the program goes on.
TEST_F(DisplayNames, VariableKindWithoutFoldersIsEmpty) {
    ResetCatalogFolders();
    StarEntry entry{};
    // A record number that exists when WriteNameTables has run, so the empty result comes from the
    // missing tables and not from the number.
    entry.variable = 10;
    char text[kObjectNameSize];
    EXPECT_EQ(FormatStarObjectName(&entry, 3, 1, text, nullptr), 0);
    EXPECT_STREQ(text, "");

    const ObjectRecord gsc = Object(5, 0x80000000u | 45u << 14 | 123u);
    const DesignationPrefs prefs = Prefs(3, false);
    char name[kObjectNameSize], secondary[kObjectNameSize];
    // Seen through FormatObjectName, the failed kind leaves only the secondary empty; the name
    // comes from the identifier and the result is still 1.
    EXPECT_EQ(FormatObjectName(&gsc, name, &prefs, secondary, nullptr), 1);
    EXPECT_STREQ(secondary, "");
}

// ---- One table per formatter: kinds 0 to last + 1 ----

struct KindCase {
    int32_t k;
    const char* text;
    // 1 means the text was written, 0 that the kind exists but the object has no such designation,
    // and -1 that the kind is outside the formatter's range.
    int result;
    Parts parts;
};

// The formatters take different extra arguments, so each test wraps its own in a lambda with the
// common shape of kind, text and parts. Each case is run with parts and again without.
template <class Format>
void ExpectKinds(const char* what, Format format, const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases) {
        SCOPED_TRACE(std::string(what) + " kind " + std::to_string(c.k));
        char text[kObjectNameSize];
        std::memset(text, 'x', sizeof text);
        DesignationParts parts = Garbage();
        EXPECT_EQ(format(c.k, text, &parts), c.result);
        EXPECT_STREQ(text, c.text);
        ExpectParts(parts, c.parts);
        // Without parts, the same text.
        EXPECT_EQ(format(c.k, text, nullptr), c.result);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(DisplayNames, StarFormatterKinds) {
    WriteNameTables();
    StarEntry e{};
    e.commonName = 1;
    // One packed field feeds two kinds: the same value gives "Alpha Cyg" for kind 1 and "61 Cyg"
    // for kind 2.
    e.bayerFlamsteed = PackBayerFlamsteed(61, 30, 1, 0);
    e.variable = 10;
    e.hr = 7001;
    e.hd = 172167;
    e.sao = 67174;
    e.ppm = 81558;
    e.hip = 91262;
    // Zone and sign are stored apart. For the CD entry below, zone 30 with '-' prints as -30 and
    // is -30 in the parts. The suffix letter is the third part as a character code, a space when
    // there is none.
    e.bdZone = 38;
    e.bd = {'+', 3238, ' '};
    e.cdZone = 30;
    e.cd = {'-', 1234, 'a'};
    e.gc = 25466;
    // One system number feeds three kinds: Struve (13), ADS (14) and CCDM (15).
    e.ccdm = 1;
    e.nsv = 77;
    // The three fields make the Tycho designation of kind 17, and the first two also make the GSC
    // designation of kind 18.
    e.tyc1 = 3105;
    e.tyc2 = 2070;
    e.tyc3 = 1;
    ExpectKinds(
        "star",
        [&](int32_t k, char* text, DesignationParts* parts) { return FormatStarObjectName(&e, k, 99, text, parts); },
        {
            {-1, "", -1, kNone},
            {0, "Vega", 1, kNone},
            {1, "Alpha Cyg", 1, kNone},
            {2, "61 Cyg", 1, kNone},
            {3, "RR Lyr", 1, kNone},
            {4, "HR 7001", 1, P("HR", {7001})},
            {5, "HD 172167", 1, P("HD", {172167})},
            {6, "SAO 67174", 1, P("SAO", {67174})},
            {7, "PPM 81558", 1, P("PPM", {81558})},
            {8, "HIP 91262", 1, P("HIP", {91262})},
            {9, "BD +38 03238", 1, P("BD", {38, 3238, ' '})},
            {10, "CD -30 01234a", 1, P("CD", {-30, 1234, 'a'})},
            {11, "", 0, kNone},
            {12, "GC 25466", 1, P("GC", {25466})},
            {13, "Struve 1234", 1, P("Struve", {1234})},
            {14, "ADS 456", 1, P("ADS", {456})},
            {15, "CCDM 12345+1234", 1, P("CCDM", {12345, 1234})},
            {16, "NSV 77", 1, P("NSV", {77})},
            {17, "TYC 03105-2070 1", 1, P("TYC", {3105, 2070, 1})},
            {18, "GSC 03105-2070", 1, P("GSC", {3105, 2070})},
            {19, "", -1, kNone},
        });

    // The conditions of the kinds, one entry each.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each can change
        // only the copy it is given.
        void (*set)(StarEntry&);
        int32_t k;
        const char* text;
        Parts parts;
    } cases[] = {
        {"name record 0", [](StarEntry& s) { s.commonName = 0; }, 0, "", kNone},
        {"name record -1 is none", [](StarEntry& s) { s.commonName = -1; }, 0, "", kNone},
        {"name record past csn", [](StarEntry& s) { s.commonName = 4; }, 0, "", kNone},
        {"variable record past vref", [](StarEntry& s) { s.variable = 11; }, 3, "", kNone},
        {"Struve search stops at the first STF", [](StarEntry& s) { s.ccdm = 2; }, 13, "", kNone},
        {"ADS of the first component", [](StarEntry& s) { s.ccdm = 2; }, 14, "ADS 7", P("ADS", {7})},
        {"southern CCDM", [](StarEntry& s) { s.ccdm = 2; }, 15, "CCDM 0022-2705", P("CCDM", {22, -2705})},
        {"no components: no Struve", [](StarEntry& s) { s.ccdm = 3; }, 13, "", kNone},
        {"no components: no ADS", [](StarEntry& s) { s.ccdm = 3; }, 14, "", kNone},
        {"no components: CCDM", [](StarEntry& s) { s.ccdm = 3; }, 15, "CCDM 0022-2705", P("CCDM", {22, -2705})},
        {"system missing", [](StarEntry& s) { s.ccdm = 9; }, 15, "", kNone},
        {"BD zone 0 number 7",
         [](StarEntry& s) {
             // Zone 0 is a real zone, so the number 7 is enough for a designation. The blank sign
             // is printed as it is, which explains the two spaces in "BD  00 00007".
             s.bdZone = 0;
             s.bd = {' ', 7, ' '};
         },
         9, "BD  00 00007", P("BD", {0, 7, ' '})},
        {"Tycho without its first field",
         [](StarEntry& s) {
             // The second field is still 2070 from the shared entry, yet that alone gives no Tycho
             // text. The next case keeps the third field at 1 and gets one, whereas GSC is content
             // with the second field.
             s.tyc1 = 0;
             s.tyc3 = 0;
         },
         17, "", kNone},
        {"Tycho from the second and third", [](StarEntry& s) { s.tyc1 = 0; }, 17, "TYC 00000-2070 1",
         P("TYC", {0, 2070, 1})},
        {"GSC from the second alone", [](StarEntry& s) { s.tyc1 = 0; }, 18, "GSC 00000-2070", P("GSC", {0, 2070})},
        {"no GSC", [](StarEntry& s) { s.tyc1 = s.tyc2 = 0; }, 18, "", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so one change does not leak into the next.
        StarEntry s = e;
        c.set(s);
        char text[kObjectNameSize];
        DesignationParts parts = Garbage();
        // The expected result follows from the text, 1 if there is one and 0 if not. Cases here
        // must therefore use kinds inside the range, since -1 cannot be expressed.
        EXPECT_EQ(FormatStarObjectName(&s, c.k, 1, text, &parts), c.text[0] ? 1 : 0);
        EXPECT_STREQ(text, c.text);
        ExpectParts(parts, c.parts);
    }

    char text[kObjectNameSize] = "stale";
    // A null entry counts as "no designation" and returns 0, but the buffer must still be emptied.
    EXPECT_EQ(FormatStarObjectName(nullptr, 4, 1, text, nullptr), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(DisplayNames, GalaxyFormatterKinds) {
    WriteNameTables();
    GalaxyEntry e{};
    e.commonName = kAndromeda;
    e.messier = 51;
    e.ngc = 5194;
    e.ic = 4263;
    // Letters are counted from 1: 2 prints as B here, and 1 as A for the Markarian number. The
    // parts keep the count and not the character.
    e.icLetter = 2;
    e.arp = 85;
    e.markarian = 266;
    e.markarianLetter = 1;
    e.pgc = 47404;
    e.mcgZone = -3;
    e.mcgField = 12;
    e.mcgNumber = 5;
    e.ugc = 8493;
    // The 12 passed as the galaxy's number comes back in the PGC parts, while the text shows 47404
    // from the entry. MCG prints three numbers, -3-12-5, but its parts hold only the first two.
    ExpectKinds(
        "galaxy",
        [&](int32_t k, char* text, DesignationParts* parts) { return FormatGalaxyObjectName(&e, k, 12, text, parts); },
        {
            {0, "Andromeda Galaxy", 1, kNone},
            {1, "M 51", 1, P("M", {51})},
            {2, "NGC 5194", 1, P("NGC", {5194, 0})},
            {3, "IC 4263B", 1, P("IC", {4263, 2})},
            {4, "Arp 85", 1, P("Arp", {85})},
            {5, "Markarian 266A", 1, P("Markarian", {266, 1})},
            {6, "PGC 47404", 1, P("PGC", {12})},
            {7, "MCG -3-12-5", 1, P("MCG", {-3, 12})},
            {8, "Uppsala 8493", 1, P("Uppsala", {8493, 0})},
            {9, "", 0, kNone},
            {10, "", -1, kNone},
        });
    GalaxyEntry none{};
    // Needed because a zeroed entry would point at common name 0, Andromeda Galaxy. PGC is the one
    // kind tried here that still answers without a number, with "PGC 0".
    none.commonName = -1;
    ExpectKinds("galaxy without designations",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatGalaxyObjectName(&none, k, 12, text, parts);
                },
                {
                    {0, "", 0, kNone},
                    {1, "", 0, kNone},
                    {5, "", 0, kNone},
                    {6, "PGC 0", 1, P("PGC", {12})},
                    {7, "", 0, kNone},
                });
}

TEST_F(DisplayNames, GalaxyGroupAndQuasarFormatterKinds) {
    WriteNameTables();
    GalaxyGroupEntry group{};
    group.commonName = kComa;
    struct GroupCase {
        uint32_t id;
        int32_t k;
        const char* text;
        int result;
    } groups[] = {
        {1656, 0, "Coma Cluster", 1},
        {426, 1, "AGC 426", 1},
        {4076, 1, "AGC 4076", 1},
        {4080, 1, "", 0},
        {0, 1, "", 0},
        {426, 2, "", 0},
        {4080, 2, "Hickson 4", 1},
        {4080, 3, "", -1},
    };
    // The identifier decides which catalog kind applies: 4076 still belongs to AGC, while 4080 is
    // refused by kind 1 and gives Hickson 4 under kind 2.
    for (const GroupCase& c : groups) {
        SCOPED_TRACE(std::to_string(c.id) + " kind " + std::to_string(c.k));
        char text[kObjectNameSize];
        DesignationParts parts = Garbage();
        EXPECT_EQ(FormatGalaxyGroupObjectName(&group, c.k, c.id, text, &parts), c.result);
        EXPECT_STREQ(text, c.text);
        // This formatter leaves the parts at none even when it writes "AGC 426". The parts AGC and
        // 426 are expected only from FormatObjectName.
        ExpectParts(parts, kNone);
    }
    group.commonName = -1;
    char text[kObjectNameSize];
    EXPECT_EQ(FormatGalaxyGroupObjectName(&group, 0, 426, text, nullptr), 0);

    QuasarEntry quasar{};
    quasar.commonName = kTwinQuasar;
    std::strcpy(quasar.name, "0957+561");
    std::strcpy(quasar.designation, "Q0957+5608A");
    const char* quasarTexts[] = {"Twin Quasar", "0957+561", "Q0957+5608A"};
    // Three kinds, 0 to 2, in the order of quasarTexts; the extra round with 3 checks the -1 and
    // the emptied text. There is no parts argument to check.
    for (int32_t k = 0; k <= 3; ++k) {
        EXPECT_EQ(FormatQuasarObjectName(&quasar, k, text), k < 3 ? 1 : -1);
        EXPECT_STREQ(text, k < 3 ? quasarTexts[k] : "");
    }
    // A missing name takes a different form in each field: -1 for the common name, because record
    // 0 is valid, and an empty string for the text.
    quasar.commonName = -1;
    quasar.name[0] = '\0';
    EXPECT_EQ(FormatQuasarObjectName(&quasar, 0, text), 0);
    EXPECT_EQ(FormatQuasarObjectName(&quasar, 1, text), 0);
}

TEST_F(DisplayNames, PlanetaryNebulaFormatterKinds) {
    WriteNameTables();
    PlanetaryNebulaEntry e{};
    e.commonName = kRing;
    e.messier = 57;
    e.ngc = 6720;
    e.abell = 39;
    // Printed as "M 1-92", which looks like a Messier number, so the parts use the prefix "Mink"
    // to tell the two apart.
    e.minkowski[0] = 1;
    e.minkowski[1] = 92;
    e.henize[1] = 5;  // series 2
    e.henize[2] = 7;  // series 3
    e.kohoutek[0] = 3;
    e.kohoutek[1] = 5;
    // Held in degrees as a fraction, while the parts give tenths: 63.1 becomes 631 and 13.9
    // becomes 139.
    e.pngLongitude = 63.1;
    e.pngLatitude = 13.9;
    // Unlike the angles above, the PK longitude is in whole degrees, and the latitude is an
    // unsigned count of tenths with its sign in a field of its own: 139 with '-' prints as -13.9
    // and is -139 in the parts.
    e.pkLongitude = 63;
    e.pkLatitude = 139;
    e.pkSign = '-';
    e.esoField = 123;
    e.esoNumber = 4;
    std::strcpy(e.discovery, "Vy 1-2");
    ExpectKinds("planetary nebula",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatPlanetaryNebulaObjectName(&e, k, text, parts);
                },
                {
                    {0, "Ring Nebula", 1, kNone},
                    {1, "M 57", 1, P("M", {57})},
                    {2, "NGC 6720", 1, P("NGC", {6720})},
                    {3, "", 0, kNone},
                    {4, "Abell 39", 1, P("Abell", {39})},
                    {5, "M 1-92", 1, P("Mink", {1, 92})},
                    {6, "He 2-5", 1, P("He", {2, 5})},
                    {7, "", 0, kNone},
                    {8, "K 3-5", 1, P("K", {3, 5})},
                    {9, "PN G063.1+13.9", 1, P("PN G", {631, 139})},
                    {10, "PK 063-13.9", 1, P("PK", {63, -139})},
                    {11, "", 0, kNone},
                    {12, "ESO 123-4", 1, P("ESO", {123, 4})},
                    {13, "Vy 1-2", 1, kNone},
                    {14, "", -1, kNone},
                });
    e.discovery[0] = '\0';
    e.commonName = kNoPnCommonName;
    char text[kObjectNameSize];
    EXPECT_EQ(FormatPlanetaryNebulaObjectName(&e, 13, text, nullptr), 0);
    EXPECT_EQ(FormatPlanetaryNebulaObjectName(&e, 0, text, nullptr), 0);
}

TEST_F(DisplayNames, DiffuseAndDarkNebulaFormatterKinds) {
    WriteNameTables();
    DiffuseNebulaEntry neb{};
    neb.commonName = kOrion;
    neb.messier = 42;
    // The NGC number is an array in this entry, and its first element supplies the text.
    neb.ngc[0] = 1976;
    neb.sharpless = 281;
    neb.gum = 0;
    neb.vdb = 12;
    neb.rcw = 0;
    neb.lbn = 974;
    std::strcpy(neb.name, "Ced 55");
    std::strcpy(neb.designation, "Orion Nebula");
    ExpectKinds("diffuse nebula",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatDiffuseNebulaObjectName(&neb, k, text, parts);
                },
                {
                    {0, "Orion Nebula", 1, kNone},
                    {1, "M 42", 1, P("M", {42})},
                    {2, "NGC 1976", 1, P("NGC", {1976})},
                    {3, "", 0, kNone},
                    {4, "Sh 2-281", 1, P("Sh", {281})},
                    {5, "vdB 12", 1, P("vdB", {12})},
                    {6, "", 0, kNone},
                    {7, "", 0, kNone},
                    {8, "LBN 974", 1, P("LBN", {974})},
                    {9, "Ced 55", 1, kNone},
                    {10, "", -1, kNone},
                });
    // Kind 9 prints the name field, "Ced 55", but only while the display designation is filled.
    // Clearing it makes the kind empty although the name is still there.
    neb.designation[0] = '\0';
    char text[kObjectNameSize];
    EXPECT_EQ(FormatDiffuseNebulaObjectName(&neb, 9, text, nullptr), 0) << "no display designation";

    DarkNebulaEntry dark{};
    dark.commonName = kCoalsack;
    // The top bit asks for the letter A after the number, so this prints "Barnard 83A". The parts
    // keep the raw value with the bit, 32768 + 83 = 32851.
    dark.barnard = 0x8000 | 83;
    dark.ldn = 1234;
    dark.dcLongitude = 12.4999999;
    dark.dcLatitude = -2.2999999;
    dark.dcLetter = 'A';
    dark.kind = 3;
    ExpectKinds("dark nebula",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatDarkNebulaObjectName(&dark, k, text, parts);
                },
                {
                    {0, "Coalsack", 1, kNone},
                    {1, "Barnard 83A", 1, P("B", {0x8000 | 83})},
                    {2, "LDN 1234", 1, P("LDN", {1234})},
                    // Tenths rounded half away from zero, not truncated (124, -22).
                    {3, "DC 012.5-02.3A", 1, P("DC", {125, -23, 'A'})},
                    {4, "", 0, kNone},
                    {5, "", -1, kNone},
                });
    // The object's own designation is offered as kind 4 for globules only; the nebula above, with
    // kind 3, returns 0 there.
    DarkNebulaEntry globule{};
    globule.commonName = -1;
    globule.kind = kGlobuleKind;
    std::strcpy(globule.designation, "CB 4");
    ExpectKinds("globule",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatDarkNebulaObjectName(&globule, k, text, parts);
                },
                {
                    {0, "", 0, kNone},
                    {1, "", 0, kNone},
                    {3, "", 0, kNone},
                    {4, "CB 4", 1, kNone},
                });
}

TEST_F(DisplayNames, ClusterFormatterKinds) {
    WriteNameTables();
    OpenClusterEntry oc{};
    oc.commonName = kPleiades;
    // Messier 45, Melotte 22, Collinder 0 (no number), then Collinder 42;
    // the fifth pair (Trumpler) is not looked at.
    const uint8_t catalogs[] = {54, 24, 5, 5, 11};
    // A zero number does not end the search: kind 8 passes over Collinder 0 and takes Collinder 42
    // from the fourth pair.
    const uint16_t numbers[] = {45, 22, 0, 42, 7};
    for (int i = 0; i < 5; ++i) {
        oc.catalog[i] = catalogs[i];
        oc.number[i] = numbers[i];
    }
    oc.oclNumber = 352.0;
    // For the numbered catalogs here the kind is the catalog code plus 3: Collinder 5 is kind 8,
    // Trumpler 11 is kind 14 and Melotte 24 is kind 27. Messier, code 54, is kind 1 instead. Kind
    // 14 stays empty because Trumpler sits in the fifth pair.
    ExpectKinds("open cluster",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatOpenClusterObjectName(&oc, k, text, parts);
                },
                {
                    {0, "Pleiades", 1, kNone},
                    {1, "M 45", 1, P("M", {45})},
                    {2, "", 0, kNone},
                    {4, "OCL  352", 1, P("OCL", {352})},
                    {8, "Collinder 42", 1, P("Collinder", {42})},
                    {14, "", 0, kNone},
                    {27, "Melotte 22", 1, P("Melotte", {22})},
                    {52, "", 0, kNone},
                });
    // The fraction is printed only when there is one, "352" before and "352.5" now, while the
    // parts keep the whole number 352 in both cases.
    oc.oclNumber = 352.5;
    oc.commonName = kNoOpenClusterName;
    ExpectKinds("open cluster, OCL with tenths",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatOpenClusterObjectName(&oc, k, text, parts);
                },
                {{0, "", 0, kNone}, {4, "OCL  352.5", 1, P("OCL", {352})}});
    // Past the last kind: -1 before the parts are touched.
    for (int32_t k : {53, -1}) {
        char text[kObjectNameSize] = "stale";
        DesignationParts parts = Garbage();
        const DesignationParts before = parts;
        EXPECT_EQ(FormatOpenClusterObjectName(&oc, k, text, &parts), -1);
        EXPECT_STREQ(text, "");
        // Stricter than for the formatters run through ExpectKinds with a kind past their range,
        // which are expected to reset the parts on -1. Here the junk must survive byte for byte.
        EXPECT_EQ(std::memcmp(&parts, &before, sizeof parts), 0);
    }

    GlobularClusterEntry glob{};
    glob.commonName = kOmegaCen;
    glob.ngc = 5139;
    glob.palomar = 5;
    glob.terzan = 0;
    std::strcpy(glob.discovery, "Pyxis");
    // The discovery text gives an unusual mix in the parts: the none flag is 1 and yet the count
    // is 1. The number itself is not compared, because the expected list is empty.
    ExpectKinds("globular",
                [&](int32_t k, char* text, DesignationParts* parts) {
                    return FormatGlobularObjectName(&glob, k, 1, text, parts);
                },
                {
                    {0, "Omega Centauri", 1, kNone},
                    {1, "", 0, kNone},
                    {2, "NGC 5139", 1, P("NGC", {5139})},
                    {3, "", 0, kNone},
                    {4, "Palomar 5", 1, P("Palomar", {5})},
                    {5, "", 0, kNone},
                    {6, "Pyxis", 1, Parts{1, "", 1, {}}},
                    {7, "", -1, kNone},
                });
    // With no text the count has to fall back to 0 as well, so the odd count of 1 appears only
    // together with a discovery name.
    glob.discovery[0] = '\0';
    char text[kObjectNameSize];
    DesignationParts parts = Garbage();
    EXPECT_EQ(FormatGlobularObjectName(&glob, 6, 1, text, &parts), 0);
    ExpectParts(parts, kNone);
}

}  // namespace
