/*
 * Exercises NextStarBrowseEntry and ResetBrowseList against small synthetic star catalogs that the
 * fixture writes before each test. Most tests hand a kind, constellation number, typed text and
 * page to RunList, which drives one list through RunBrowse and yields a ListRun to compare; the
 * protocol tests hold a BrowseListContext themselves and make the calls one by one. A call returns
 * 1 with an entry, 0 at a list's end, and -1 for some missing tables, refused arguments and
 * unreadable texts. The context carries a list between calls, open files included, until a reset
 * or its destruction. Expected ids, sizes and selections follow from the bytes laid out in
 * WriteCatalogs, so the two must change together.
 */
#include "finder/browse_stars.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/designations.h"
#include "finder/stars.h"
#include "platform/kernel/fileio.h"
#include "tests/finder/browse_checks.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Constellation part numbers (from 1) of the lists.
constexpr uint32_t kCyg = 31, kLyr = 52, kSerCaput = 76, kSerCauda = 77, kSex = 78;
// ConstellationIds.
constexpr int kCygId = 30, kSerId = 75;

// Runs one star list in a fresh context. Without a page the page output is null.
ListRun RunList(uint32_t kind, uint32_t number, const char* typed, std::optional<int32_t> page = 0,
                int maxCalls = 30000) {
    // RunBrowse supplies the context and the outputs; everything else is captured, so each call of
    // a run repeats the same kind, number and text. The default of 30000 calls leaves room for the
    // longest list here, the 14000 entries of a GSC region.
    return RunBrowse(
        [&](BrowseListContext* context, int32_t* pageOut, int32_t* size, int32_t* select, uint32_t* id, char* text) {
            return NextStarBrowseEntry(context, kind, number, typed, pageOut, size, select, id, text);
        },
        page, maxCalls);
}

// The star catalogs of the lists, small but at their formats' offsets.
class StarBrowse : public CatalogFolderTest {
protected:
    // GoogleTest runs this before each test, so a test may overwrite a table such as main/dmb.bin
    // without affecting the next one. The base set-up goes first because the catalogs are then
    // written under relative names.
    void SetUp() override {
        CatalogFolderTest::SetUp();
        WriteCatalogs();
    }

    // ASSERT_TRUE needs a void function and leaves only this helper: a failed write marks the test
    // as failed, but the caller goes on with its next statement.
    static void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(name, bytes)) << name;
    }
    // Writes only the given chunks into a file of the stated size, so a table can keep its real
    // offsets without its full contents being spelled out.
    static void WriteSparse(const std::string& name, uint64_t size, const std::vector<SparseChunk>& chunks) {
        ASSERT_TRUE(WriteSparseFile(name, size, chunks)) << name;
    }
    // A slot without a star still takes its place, because a star's number follows from its slot's
    // position. The lists skip such numbers.
    static std::string EmptyBdSlots(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += BdSlot({});
        return out;
    }

    // The CCDM systems: the full index, every system with one component
    // except system 2, which has none.
    static std::vector<CcdmSystemFixture>& CcdmSystems() {
        // Built once and shared by all tests of the process, as the full index is large; a test
        // that changed it through the reference would change it for later tests too. The override
        // comes after the sort so that it lands on system 2 of the final order.
        static std::vector<CcdmSystemFixture> systems = [] {
            std::vector<CcdmSystemFixture> s = FullCcdmIndex();
            SortCcdmSystems(s);
            s[1].topOverride = 1;
            return s;
        }();
        return systems;
    }
    // The designation as the list is expected to print it. Systems count from 1 and the vector
    // from 0, hence the subtraction.
    static std::string CcdmText(int system) {
        const CcdmSystemFixture& s = CcdmSystems()[static_cast<std::size_t>(system - 1)];
        char text[kDesignationTextSize];
        FormatCcdmDesignation(text, CcdmDesignation{s.raPart, s.decPart, s.sign});
        return text;
    }
    // The designation as a user would type it: the catalog's name, a blank, five digits, the sign
    // and four digits, as in the form "CCDM 00001+0001". That is 15 characters, well within the
    // buffer.
    static std::string CcdmTyped(int system) {
        const CcdmSystemFixture& s = CcdmSystems()[static_cast<std::size_t>(system - 1)];
        char text[32];
        std::snprintf(text, sizeof text, "CCDM %05u%c%04u", s.raPart, s.sign, s.decPart);
        return text;
    }

    // Zero stands for "no star" in these tables, and a number without a star is left out of its
    // list. Mostly the star numbers themselves (41, 81 and so on) just have to be nonzero, since
    // the lists return ids made from the catalog number or the position; the variable list is
    // different and returns the stored third value, such as 501.
    static void WriteCatalogs() {
        // Common names, in name order.
        Write("small/csn_alp.bin",
              BuildStarNameIndex({{3, "Albireo"}, {1, "Aldebaran"}, {2, "Betelgeuse"}, {4, "Deneb"}}));
        // Bayer: Cyg has no alpha; Ser has alpha, beta and delta with superscript 2.
        WriteSparse("main/bayer.bin", BayerSlotOffset(88, 0, 0),
                    {{BayerSlotOffset(kCygId, 1, 0), TwoStarSlot({11, 0})},
                     {BayerSlotOffset(kCygId, 2, 0), TwoStarSlot({12, 13})},
                     {BayerSlotOffset(kCygId, 23, 8), TwoStarSlot({14, 0})},
                     {BayerSlotOffset(kSerId, 0, 0), TwoStarSlot({21, 0})},
                     {BayerSlotOffset(kSerId, 1, 0), TwoStarSlot({22, 0})},
                     {BayerSlotOffset(kSerId, 3, 1), TwoStarSlot({23, 0})}});
        // The size is the offset of constellation 88, one past the last id 87, so the file ends
        // exactly where the table does; the Bayer table above is sized the same way. A slot has
        // room for two stars but makes one entry: 61 Cyg holds 32 and 33 and is listed once.
        WriteSparse("main/flamstd.bin", FlamsteedSlotOffset(88, 1),
                    {{FlamsteedSlotOffset(kCygId, 1), TwoStarSlot({31, 0})},
                     {FlamsteedSlotOffset(kCygId, 61), TwoStarSlot({32, 33})},
                     {FlamsteedSlotOffset(kCygId, 139), TwoStarSlot({34, 0})},
                     {FlamsteedSlotOffset(kSerId, 5), TwoStarSlot({35, 0})}});
        // Variables: the first stored entry of a constellation is not listed;
        // Lyr has that one only.
        Write("main/vnames.bin",
              BuildVnames({{static_cast<int>(kCyg), {{1, 0, 500}, {2, 0, 501}, {10, 0, 502}, {335, 0, 503}}},
                           {static_cast<int>(kSerCaput), {{1, 0, 600}, {3, 0, 601}}},
                           {static_cast<int>(kLyr), {{1, 0, 700}}}}));

        // HR: every number but 3 and 5000.
        std::vector<uint32_t> hr(9110);
        // HR n sits at index n - 1. The gap at 3 shifts the entries of page 0 by one, and the gap
        // at 5000 serves the test of a typed number that has no star.
        for (uint32_t n = 1; n <= 9110; ++n) hr[n - 1] = (n == 3 || n == 5000) ? 0 : n;
        // HD 1 and HD 2 are listed, the latter once despite its two stars. HD 3 is empty, and HD 4
        // shows that the first number decides.
        Write("main/hrbs.bin", BuildStarNumberTable(hr));
        // HD 4 has only its second number, which is no entry.
        Write("main/hd.bin", BuildTwoStarTable({{41, 0}, {42, 43}, {0, 0}, {0, 44}}));
        Write("main/sao.bin", BuildStarNumberTable({51, 0, 52}));
        Write("main/hc.bin", BuildStarNumberTable({0, 61, 62}));
        Write("main/gc.bin", BuildStarNumberTable({71, 72, 0, 73}));
        // PPM: the northern part ends at entry 378910, the southern one starts
        // at entry 378911 (PPM 700001).
        const uint64_t south = kPpmSouthFirst - kPpmNorthLast - 1;
        // With the bounds above, south is 700001 - 378910 - 1 = 321090, so the file holds 468586
        // entries of three bytes and PPM 701001 is entry 379911. The pages use another shift,
        // 322000: page 379 starts at 379 * 1000 + 1 + 322000 = 701001, and the last page is
        // (789676 - 322000) / 1000 = 467. PPM 700001 to 701000 therefore fall on no page, which
        // the cases for 700500 and page 379 rely on.
        WriteSparse("main/ppm.bin", (789676 - south) * 3,
                    {{0, BuildStarNumberTable({81})},
                     {(378909 - 1) * 3, BuildStarNumberTable({82, 83})},
                     {(701001 - south - 1) * 3, BuildStarNumberTable({84, 85})},
                     {(789676 - south - 1) * 3, BuildStarNumberTable({86})}});
        // Three kinds of record: a star in the first field, a star in the second field only, and
        // none. Unlike in the HD table, a star in the second field is enough here: NSV 3 is
        // listed, NSV 2 is not.
        NsvFixture withStar, withSecond, without;
        withStar.star1 = 91;
        withSecond.star2 = 92;
        // Records are 26 bytes, so the last chunk is the table's final record, NSV 14812. It is
        // the single entry of page 14, the last page.
        WriteSparse("main/nsvref.bin", kNsvTableBytes,
                    {{0, NsvRecordBytes(withStar) + NsvRecordBytes(without) + NsvRecordBytes(withSecond)},
                     {kNsvTableBytes - 26, NsvRecordBytes(withStar)}});

        // CCDM, and the Struve and ADS numbers that lead to it.
        CcdmTableBytes ccdm = BuildCcdmTables(CcdmSystems());
        // A single system with one default component. Only its components table is used; the
        // systems table comes from the full index.
        CcdmSystemFixture owner;
        owner.components.push_back(CcdmComponentFixture{});
        Write("main/ccdm_i.bin", ccdm.systems);
        Write("main/ccdm.bin", BuildCcdmTables({owner}).components);
        // Struve values count systems from 0, and 65535 names none. Struve 1 leads to system 1 and
        // Struve 4 to system 5, both listed; Struve 2 leads to system 2, which has no component,
        // and is left out like Struve 3.
        Write("main/struve.bin", BuildStruveTable({0, 1, 65535, 4}));
        // ADS values count systems from 1, with 0 for none, and the first nonzero one of the pair
        // is taken: ADS 2 has {0, 3} and leads to system 3. ADS 3 leads to the empty system 2 and
        // ADS 4 to nothing, so neither is listed.
        Write("main/ads_ccdm.bin", BuildAdsTable({{1, 0}, {0, 3}, {2, 0}, {0, 0}}));

        // Durchmusterung. BD +12 (code 77): 1 (no suffix), 2 A and 2 B, 345.
        // BD -5 (code 95): every number 1..1300. CD -22 (code 112): 1 and 3.
        // CP -18 (code 108): 2 and 3.
        std::string plus12 = EmptyBdSlots(400);
        // A BD slot is 12 bytes, so these 24 bytes are numbers 1 and 2. The second value of a star
        // is its suffix: 0 for none, 1 for A, 2 for B. The list prints the A star as plain "BD +12
        // 00002" and the other as "BD +12 00002B".
        plus12.replace(0, 24, BdSlot({{101, 0}}) + BdSlot({{102, 1}, {103, 2}}));
        // Number 345 is slot 344 counted from 0. Both replacements keep the string's length, which
        // keeps the later slots in place.
        plus12.replace(344 * 12, 12, BdSlot({{104, 0}}));
        std::string minus5;
        // No gaps and no suffixes, so in this zone the entry at index i is number i + 1. The 1300
        // entries exceed the 1000 of a numbered page on purpose.
        for (int n = 1; n <= 1300; ++n) minus5 += BdSlot({{static_cast<uint32_t>(200 + n), 0}});
        // Zone codes run from north to south: +12 is 89 - 12 = 77 and -5 is 90 + 5 = 95. For BD
        // the code is also the page. The file ends after code 113, the last BD page.
        WriteSparse("main/bd.bin", BdSlotOffset(114, 1),
                    {{BdSlotOffset(77, 1), plus12}, {BdSlotOffset(95, 1), minus5}});
        // CD pages start at code 112, so zone -22 is page 0 and the last page is 179 - 112 = 67.
        // Number 2 has no star and is skipped; number 3 has two stars and is listed once. CP below
        // works the same way from code 108, with 179 - 108 = 71 as its last page and four places
        // in a slot instead of three.
        WriteSparse("main/cd.bin", CdSlotOffset(113, 1),
                    {{CdSlotOffset(112, 1), DmSlot({111}, 3) + DmSlot({}, 3) + DmSlot({112, 113}, 3)}});
        WriteSparse("main/cp.bin", CpSlotOffset(109, 1),
                    {{CpSlotOffset(108, 1), DmSlot({}, 4) + DmSlot({121}, 4) + DmSlot({122, 123}, 4)}});
        // One entry for each zone code from 0 to 179. The three fields bound the numbers of BD, CD
        // and CP in that order, and a list reads no further than its bound: with 400 for code 77,
        // number 345 is still reached.
        std::vector<DmbEntry> dmb(180);
        dmb[77] = {400, 0, 0};
        dmb[95] = {1300, 0, 0};
        dmb[112] = {0, 3, 0};
        dmb[108] = {0, 0, 3};
        Write("main/dmb.bin", BuildDmbTable(dmb));

        // Tycho-2 region 5; region 6 claims more entries than the file holds.
        Write("main/tycho.bin", BuildTychoTable({{5, {{131, 1, 1}, {132, 2, 1}, {133, 2, 2}, {134, 7, 1}}},
                                                 {6, {{141, 3, 1}, {142, 4, 1}}, 50}}));

        // GSC region 1: a star of its own, an empty entry, a main-table star.
        Write("gsc/gsc/N0000.bin", BuildGscBandTable(SyntheticGscBand(0)));
        // Numbers follow from position, so the empty second entry makes the list go from GSC 1-1
        // to GSC 1-3. The third entry has the top bit set and refers to star 119 of the main table
        // instead of carrying its own data.
        Write("gsc/gsc/N0000/0000.bin",
              BuildGscRegionFile({GscStarEntry(1000, 2000, 0, 100), {0, 0}, {0x80000000u | 119u, 0}}));
    }
};

// ---- Each list ----

struct ListCase {
    // Shown through SCOPED_TRACE when the case fails.
    const char* name;
    uint32_t kind;
    // The constellation part, counted from 1, for the Bayer, Flamsteed and variable lists; 0 for
    // the others.
    uint32_t number;
    const char* typed;
    // The page passed in. A typed number overrides it: "GC 4" with page 5 ends up on page 0.
    std::optional<int32_t> page;
    // What the call that ends the list returns, 0 for a normal end.
    int32_t end;
    // Here pageOut is the page after the run, which differs from the one passed in when a typed
    // text has chosen another. The last page's number goes in pages, so HD with 359021 numbers has
    // 359; it is 0 for lists without pages.
    int32_t size, select, pageOut, pages;
    std::vector<Entry> entries;
};

// Covers the choice of page and selection for each paged or named list. Untyped, the numbered
// catalogs select nothing (-1), while the named lists, the zones and the regions select index 0.
// Typed, select is an index into the listed entries and not a number: "GC 4" gives 2 because GC 3
// is missing. A Flamsteed number that is absent gives -1, whereas an unknown BD suffix falls back
// to 0.
TEST_F(StarBrowse, EachListFromItsFirstCallToItsEnd) {
    // Ids differ by list. A Bayer id is letter * 9 + superscript, counted from alpha as 0: Omega 8
    // is 23 * 9 + 8 = 215. Common names give the position in the index, Tycho-2 and GSC the
    // position in the region from 1, and the Durchmusterung lists give 0. The size is not the
    // number of entries returned either: it stays 332 for common names and ignores the prefix for
    // Bayer and variables, so "g" lists one entry with size 3.
    const std::vector<ListCase> cases = {
        {"common names",
         kStarCommonName,
         0,
         "",
         0,
         0,
         332,
         0,
         0,
         0,
         {{"Albireo", 0}, {"Aldebaran", 1}, {"Betelgeuse", 2}, {"Deneb", 3}}},
        {"common names by prefix", kStarCommonName, 0, "al", 0, 0, 332, 0, 0, 0, {{"Albireo", 0}, {"Aldebaran", 1}}},
        {"Bayer without alpha",
         kStarBayer,
         kCyg,
         "*",
         0,
         0,
         3,
         0,
         0,
         0,
         {{"Beta Cyg", 9}, {"Gamma Cyg", 18}, {"Omega 8 Cyg", 215}}},
        {"Bayer by prefix counts every letter", kStarBayer, kCyg, "g", 0, 0, 3, 0, 0, 0, {{"Gamma Cyg", 18}}},
        {"Bayer with alpha",
         kStarBayer,
         kSerCaput,
         "",
         0,
         0,
         3,
         0,
         0,
         0,
         {{"Alpha Ser", 0}, {"Beta Ser", 9}, {"Delta 1 Ser", 28}}},
        {"Flamsteed wants 1 untyped",
         kStarFlamsteed,
         kCyg,
         "",
         0,
         0,
         3,
         0,
         0,
         0,
         {{"1 Cyg", 1}, {"61 Cyg", 61}, {"139 Cyg", 139}}},
        {"Flamsteed selects the typed number",
         kStarFlamsteed,
         kCyg,
         "61 Cyg",
         0,
         0,
         3,
         1,
         0,
         0,
         {{"1 Cyg", 1}, {"61 Cyg", 61}, {"139 Cyg", 139}}},
        {"Flamsteed reads after the first blank",
         kStarFlamsteed,
         kCyg,
         "Cyg 139",
         0,
         0,
         3,
         2,
         0,
         0,
         {{"1 Cyg", 1}, {"61 Cyg", 61}, {"139 Cyg", 139}}},
        {"Flamsteed without the number",
         kStarFlamsteed,
         kCyg,
         "60",
         0,
         0,
         3,
         -1,
         0,
         0,
         {{"1 Cyg", 1}, {"61 Cyg", 61}, {"139 Cyg", 139}}},
        {"variables from the second entry",
         kStarVariable,
         kCyg,
         "",
         0,
         0,
         3,
         0,
         0,
         0,
         {{"S  Cyg", 501}, {"RR Cyg", 502}, {"V335 Cyg", 503}}},
        {"variables by prefix count every record", kStarVariable, kCyg, "r", 0, 0, 3, 0, 0, 0, {{"RR Cyg", 502}}},
        {"variables: only the first entry", kStarVariable, kLyr, "", 0, 0, 0, 0, 0, 0, {}},
        {"HD: one or two stars", kStarHd, 0, "", 0, 0, 359021, -1, 0, 359, {{"HD 1", 1}, {"HD 2", 2}}},
        {"SAO", kStarSao, 0, "", 0, 0, 258997, -1, 0, 258, {{"SAO 1", 1}, {"SAO 3", 3}}},
        {"HIP", kStarHip, 0, "", 0, 0, 120416, -1, 0, 120, {{"HIP 2", 2}, {"HIP 3", 3}}},
        {"GC", kStarGc, 0, "", 0, 0, 33342, -1, 0, 33, {{"GC 1", 1}, {"GC 2", 2}, {"GC 4", 4}}},
        {"GC selects", kStarGc, 0, "GC 4", 5, 0, 33342, 2, 0, 33, {{"GC 1", 1}, {"GC 2", 2}, {"GC 4", 4}}},
        {"PPM north ends before the gap",
         kStarPpm,
         0,
         "",
         0,
         0,
         789676,
         -1,
         0,
         467,
         {{"PPM 1", 1}, {"PPM 378909", 378909}, {"PPM 378910", 378910}}},
        {"PPM page 378",
         kStarPpm,
         0,
         "",
         378,
         0,
         789676,
         -1,
         378,
         467,
         {{"PPM 378909", 378909}, {"PPM 378910", 378910}}},
        {"PPM page 379 starts at 701001",
         kStarPpm,
         0,
         "",
         379,
         0,
         789676,
         -1,
         379,
         467,
         {{"PPM 701001", 701001}, {"PPM 701002", 701002}, {"PPM 789676", 789676}}},
        {"PPM typed in the gap",
         kStarPpm,
         0,
         "PPM 400000",
         7,
         0,
         789676,
         -1,
         0,
         467,
         {{"PPM 1", 1}, {"PPM 378909", 378909}, {"PPM 378910", 378910}}},
        {"PPM typed south",
         kStarPpm,
         0,
         "PPM 701002",
         0,
         0,
         789676,
         1,
         379,
         467,
         {{"PPM 701001", 701001}, {"PPM 701002", 701002}, {"PPM 789676", 789676}}},
        {"PPM 700500 lies on no page",
         kStarPpm,
         0,
         "PPM 700500",
         0,
         0,
         789676,
         0,
         378,
         467,
         {{"PPM 378909", 378909}, {"PPM 378910", 378910}}},
        {"Struve: system with components",
         kStarStruve,
         0,
         "",
         0,
         0,
         5012,
         -1,
         0,
         5,
         {{"Struve 1", 1}, {"Struve 4", 4}}},
        {"ADS: the first named system", kStarAds, 0, "", 0, 0, 17180, -1, 0, 17, {{"ADS 1", 1}, {"ADS 2", 2}}},
        {"NSV: a main-table star",
         kStarNsv,
         0,
         "",
         0,
         0,
         14812,
         -1,
         0,
         14,
         {{"NSV 1", 1}, {"NSV 3", 3}, {"NSV 14812", 14812}}},
        {"NSV last page", kStarNsv, 0, "", 14, 0, 14812, -1, 14, 14, {{"NSV 14812", 14812}}},
        {"BD zone by page",
         kStarBd,
         0,
         "",
         77,
         0,
         256607,
         0,
         77,
         113,
         {{"BD +12 00001", 0}, {"BD +12 00002", 0}, {"BD +12 00002B", 0}, {"BD +12 00345", 0}}},
        {"BD +12 345",
         kStarBd,
         0,
         "+12 345",
         0,
         0,
         256607,
         3,
         77,
         113,
         {{"BD +12 00001", 0}, {"BD +12 00002", 0}, {"BD +12 00002B", 0}, {"BD +12 00345", 0}}},
        {"BD suffix B",
         kStarBd,
         0,
         "bd +12 2b",
         0,
         0,
         256607,
         2,
         77,
         113,
         {{"BD +12 00001", 0}, {"BD +12 00002", 0}, {"BD +12 00002B", 0}, {"BD +12 00345", 0}}},
        {"BD suffix A without a letter",
         kStarBd,
         0,
         "BD+12 2",
         0,
         0,
         256607,
         1,
         77,
         113,
         {{"BD +12 00001", 0}, {"BD +12 00002", 0}, {"BD +12 00002B", 0}, {"BD +12 00345", 0}}},
        {"BD suffix not in the list",
         kStarBd,
         0,
         "12 2X",
         0,
         0,
         256607,
         0,
         77,
         113,
         {{"BD +12 00001", 0}, {"BD +12 00002", 0}, {"BD +12 00002B", 0}, {"BD +12 00345", 0}}},
        {"BD zone alone wants number 1",
         kStarBd,
         0,
         "BD +12",
         0,
         0,
         256607,
         0,
         77,
         113,
         {{"BD +12 00001", 0}, {"BD +12 00002", 0}, {"BD +12 00002B", 0}, {"BD +12 00345", 0}}},
        {"CD", kStarCd, 0, "", 0, 0, 141401, 0, 0, 67, {{"CD -22 00001", 0}, {"CD -22 00003", 0}}},
        {"CD typed", kStarCd, 0, "CD -22 3", 9, 0, 141401, 1, 0, 67, {{"CD -22 00001", 0}, {"CD -22 00003", 0}}},
        {"CP", kStarCp, 0, "", 0, 0, 154682, 0, 0, 71, {{"CP -18 00002", 0}, {"CP -18 00003", 0}}},
        {"Tycho-2 region of the page",
         kStarTycho,
         0,
         "",
         4,
         0,
         1058332,
         0,
         4,
         9536,
         {{"TYC 00005-0001 1", 1}, {"TYC 00005-0002 1", 2}, {"TYC 00005-0002 2", 3}, {"TYC 00005-0007 1", 4}}},
        {"Tycho-2 typed",
         kStarTycho,
         0,
         "TYC 5-2 2",
         0,
         0,
         1058332,
         2,
         4,
         9536,
         {{"TYC 00005-0001 1", 1}, {"TYC 00005-0002 1", 2}, {"TYC 00005-0002 2", 3}, {"TYC 00005-0007 1", 4}}},
        {"Tycho-2 region past its file",
         kStarTycho,
         0,
         "",
         5,
         0,
         1058332,
         0,
         5,
         9536,
         {{"TYC 00006-0003 1", 1}, {"TYC 00006-0004 1", 2}}},
        {"GSC skips empty entries",
         kStarGsc,
         0,
         "",
         0,
         0,
         18839509,
         0,
         0,
         9536,
         {{"GSC 00001-0001", 1}, {"GSC 00001-0003", 3}}},
        {"GSC typed",
         kStarGsc,
         0,
         "GSC 1-3",
         3,
         0,
         18839509,
         1,
         0,
         9536,
         {{"GSC 00001-0001", 1}, {"GSC 00001-0003", 3}}},
    };
    // EXPECT rather than ASSERT, so that a failing case reports all its wrong fields and the
    // remaining cases still run.
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ListRun run = RunList(c.kind, c.number, c.typed, c.page);
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(run.entries, c.entries);
        EXPECT_EQ(run.size, c.size);
        EXPECT_EQ(run.select, c.select);
        EXPECT_EQ(run.page, c.pageOut);
        EXPECT_EQ(run.pages, c.pages);
    }
}

// ---- Worked examples ----

TEST_F(StarBrowse, HrTypedNumberChoosesItsPageAndSelectsIt) {
    // The page is 2491 / 1000 = 2, which starts at 2001. No number is missing from that page, so
    // the selection is simply 2491 - 2001 = 490.
    const ListRun run = RunList(kStarHr, 0, "HR 2491", 0);
    EXPECT_EQ(run.page, 2);
    EXPECT_EQ(run.pages, 9);
    EXPECT_EQ(run.size, 9110);
    ASSERT_EQ(run.entries.size(), 1000u);
    EXPECT_EQ(run.entries.front(), (Entry{"HR 2001", 2001}));
    EXPECT_EQ(run.entries.back(), (Entry{"HR 3000", 3000}));
    EXPECT_EQ(run.select, 490);
    EXPECT_EQ(run.entries[490].text, "HR 2491");
}

// A page has a fixed first number but is filled up to a thousand entries. After a gap it runs into
// the next page's numbers, so HR 1001 appears on page 0 and again as the first entry of page 1.
TEST_F(StarBrowse, NumberedPagesHoldAThousandEntriesAndEndAtTheLastNumber) {
    // Page 0 skips the missing HR 3, so its thousandth entry is HR 1001.
    ListRun run = RunList(kStarHr, 0, "", 0);
    ASSERT_EQ(run.entries.size(), 1000u);
    EXPECT_EQ(run.entries[2].text, "HR 4");
    EXPECT_EQ(run.entries.back().text, "HR 1001");
    EXPECT_EQ(run.select, -1);
    // The last page ends after HR 9110.
    run = RunList(kStarHr, 0, "", 9);
    // Page 9 starts at 9001, which leaves 9110 - 9000 = 110 entries.
    ASSERT_EQ(run.entries.size(), 110u);
    EXPECT_EQ(run.entries.back(), (Entry{"HR 9110", 9110}));
    // A typed number that the catalog lacks moves the selection to the next star.
    run = RunList(kStarHr, 0, "5000", 0);
    // 5000 / 1000 gives page 5, whose first number is 5001, so the next star is at index 0.
    EXPECT_EQ(run.page, 5);
    EXPECT_EQ(run.entries.front().text, "HR 5001");
    EXPECT_EQ(run.select, 0);
}

// A zone is one page whatever its length. The typed -05 leads to code 90 + 5 = 95, and as the zone
// has no gaps, number 1234 is at index 1233.
TEST_F(StarBrowse, DurchmusterungZonesAreListedWhole) {
    const ListRun run = RunList(kStarBd, 0, "BD-05 1234", 0);
    EXPECT_EQ(run.page, 95);
    ASSERT_EQ(run.entries.size(), 1300u);  // past the limit of 1000
    EXPECT_EQ(run.entries.front(), (Entry{"BD -05 00001", 0}));
    EXPECT_EQ(run.entries.back(), (Entry{"BD -05 01300", 0}));
    EXPECT_EQ(run.select, 1233);
    EXPECT_EQ(run.entries[1233].text, "BD -05 01234");
}

// The page is (system - 1) / 1000, unlike the HR list, where a typed 5000 already leads to page 5.
// The typed system is found by its designation, and select stays -1 even though the system is on
// the page.
TEST_F(StarBrowse, CcdmPagesByTheSystemBeforeAndNeverSelects) {
    ListRun run = RunList(kStarCcdm, 0, "", 0);
    EXPECT_EQ(run.size, 37368);
    EXPECT_EQ(run.pages, 37);
    EXPECT_EQ(run.select, -1);
    // System 2 has no component.
    ASSERT_EQ(run.entries.size(), 1000u);
    EXPECT_EQ(run.entries[0], (Entry{CcdmText(1), 1}));
    EXPECT_EQ(run.entries[1], (Entry{CcdmText(3), 3}));
    // With system 2 skipped, the thousandth entry is system 1001.
    EXPECT_EQ(run.entries.back().id, 1001u);
    run = RunList(kStarCcdm, 0, "", 37);
    // The last page holds systems 37001 to 37368.
    ASSERT_EQ(run.entries.size(), 368u);
    EXPECT_EQ(run.entries.back(), (Entry{CcdmText(37368), 37368}));
    // System 2000 is on page 1 (1001 to 2000), system 2001 on page 2.
    for (auto [system, page] : {std::pair{2000, 1}, std::pair{2001, 2}}) {
        run = RunList(kStarCcdm, 0, CcdmTyped(system).c_str(), 0);
        EXPECT_EQ(run.page, page) << system;
        EXPECT_EQ(run.select, -1) << system;
        ASSERT_FALSE(run.entries.empty());
        EXPECT_EQ(run.entries.front().id, static_cast<uint32_t>(page * 1000 + 1));
    }
}

// Serpens has two part numbers, 76 and 77, but one constellation id, 75. Parts after it are
// therefore two ahead of their ids instead of one; a wrong mapping would show up either in the
// second part or at Sextans.
TEST_F(StarBrowse, SecondPartOfSerpensListsLikeTheFirst) {
    for (uint32_t kind : {kStarBayer, kStarFlamsteed, kStarVariable}) {
        SCOPED_TRACE(kind);
        const ListRun caput = RunList(kind, kSerCaput, "", std::nullopt);
        const ListRun cauda = RunList(kind, kSerCauda, "", std::nullopt);
        EXPECT_FALSE(caput.entries.empty());
        EXPECT_EQ(caput.entries, cauda.entries);
        EXPECT_EQ(caput.end, cauda.end);
        // The part after Serpens is Sextans, which has none of them.
        EXPECT_TRUE(RunList(kind, kSex, "", std::nullopt).entries.empty());
    }
}

// The first call already ends the list and must leave the page and the text as they were.
// Flamsteed reports an unreadable number with -1, the other kinds here with 0. The start values 33
// and "unchanged" make a stray write visible.
TEST_F(StarBrowse, TypedTextThatDoesNotReadEndsTheList) {
    struct Case {
        uint32_t kind;
        const char* typed;
        int32_t end;
    };
    const std::vector<Case> cases = {
        {kStarFlamsteed, "x", -1},
        {kStarFlamsteed, "99999999999", -1},
        {kStarHr, "HR2491", 0},          // no blank: the whole text is read
        {kStarHr, "HR 99999999999", 0},  // beyond the i32 range
        {kStarBd, "B", 0},
        {kStarBd, "BD", 0},
        {kStarBd, "BD +95 1", 0},  // no such zone
        {kStarCd, "CD +12 5", 0},  // a zone CD does not have
        {kStarCcdm, "CCDM x", 0},
        {kStarCcdm, "CCDM 00001+0001", 0},  // not in the table
        {kStarTycho, "TYC 5-3 1", 0},       // not in the region
        {kStarTycho, "TYC x", 0},
        {kStarGsc, "GSC 1-2", 0},  // an empty entry
        {kStarGsc, "GSC 1-4", 0},  // past the region's last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int32_t page = 33;
        int32_t size = 0, select = 0;
        uint32_t id = 0;
        char text[kBrowseTextSize] = "unchanged";
        BrowseListContext context;
        // Only the Flamsteed list among these kinds needs a constellation; without a valid one it
        // would end before the typed text mattered.
        const uint32_t constellation = c.kind == kStarFlamsteed ? kCyg : 0;
        EXPECT_EQ(NextStarBrowseEntry(&context, c.kind, constellation, c.typed, &page, &size, &select, &id, text),
                  c.end);
        EXPECT_EQ(page, 33);
        EXPECT_STREQ(text, "unchanged");
    }
}

// ---- Pages and numbers out of range ----

TEST_F(StarBrowse, PagesBelowZeroAndPastTheLastPage) {
    // Relies on the kinds from HR to GSC having consecutive values.
    for (uint32_t kind = kStarHr; kind <= kStarGsc; ++kind) {
        SCOPED_TRACE(kind);
        // Page 0 of the Durchmusterung lists is a zone without entries here;
        // page -1 is page 0.
        const ListRun zero = RunList(kind, 0, "", 0);
        const ListRun below = RunList(kind, 0, "", -1);
        EXPECT_EQ(below.entries, zero.entries);
        EXPECT_EQ(below.end, zero.end);
        EXPECT_EQ(below.page, -1);  // not written back without a typed number
        // Such pages overflow 32 bits when turned into a first number (1000000000 * 1000) or into
        // a region number (INT32_MAX + 1). The list has to end without entries and leave the page
        // as given.
        for (int32_t page : {1000000000, INT32_MAX}) {
            const ListRun past = RunList(kind, 0, "", page);
            EXPECT_EQ(past.end, 0) << page;
            EXPECT_TRUE(past.entries.empty()) << page;
            EXPECT_EQ(past.page, page);
        }
    }
    // A null page is page 0.
    EXPECT_EQ(RunList(kStarHd, 0, "", std::nullopt).entries, RunList(kStarHd, 0, "", 0).entries);
    // A typed number past the catalog's last gives its page and no entry.
    const ListRun past = RunList(kStarHr, 0, "HR 20000", 0);
    // The typed page is not cut to the last page: 20000 / 1000 = 20 although the catalog ends on
    // page 9, and the largest i32 value gives 2147483.
    EXPECT_EQ(past.page, 20);
    EXPECT_TRUE(past.entries.empty());
    EXPECT_EQ(RunList(kStarHr, 0, "HR 2147483647", 0).page, 2147483);
}

// Valid part numbers run from 1 to 89. These are one below, one above, and a value that would be
// negative as a signed 32-bit number. The unchanged open count shows that the number is checked
// before a table is touched; the variable list reports it with -1, the other two with 0.
TEST_F(StarBrowse, ConstellationOutsideTheTablesReadsNothing) {
    for (uint32_t number : {0u, 90u, 4000000000u}) {
        for (auto [kind, end] :
             {std::pair{kStarBayer, 0}, std::pair{kStarFlamsteed, 0}, std::pair{kStarVariable, -1}}) {
            SCOPED_TRACE(number);
            const unsigned long long opens = PlatformFopenCount();
            const ListRun run = RunList(kind, number, "", std::nullopt);
            EXPECT_EQ(run.end, end) << kind;
            EXPECT_TRUE(run.entries.empty());
            EXPECT_EQ(PlatformFopenCount(), opens) << kind;
        }
    }
}

// ---- Limits ----

TEST_F(StarBrowse, ListsStopAtTheirLimits) {
    // Each part stores more than its list may return, so the cut comes from the limit and not from
    // the data: 340 names against 332, 1700 Tycho-2 stars against 1600, 14005 GSC entries against
    // 14000.
    std::vector<StarNameIndexEntry> names;
    for (int i = 0; i < 340; ++i) names.push_back({static_cast<uint32_t>(i + 1), "Name " + std::to_string(1000 + i)});
    Write("small/csn_alp.bin", BuildStarNameIndex(names));
    ListRun run = RunList(kStarCommonName, 0, "", std::nullopt);
    ASSERT_EQ(run.entries.size(), 332u);
    // Ids count from 0, so the last of 332 names is index 331, named 1000 + 331.
    EXPECT_EQ(run.entries.back(), (Entry{"Name 1331", 331}));

    std::vector<TychoStar> tycho;
    for (uint32_t i = 1; i <= 1700; ++i) tycho.push_back({i, i, 1});
    Write("main/tycho.bin", BuildTychoTable({{9537, tycho}}));
    // Page 9536 is region 9537, the last one, so the limit is tried at the end of the table.
    run = RunList(kStarTycho, 0, "", 9536);
    ASSERT_EQ(run.entries.size(), 1600u);
    EXPECT_EQ(run.entries.back(), (Entry{"TYC 09537-1600 1", 1600}));

    std::vector<GscEntryFixture> gsc(14005, GscStarEntry(5, 5, 0, 50));
    Write("gsc/gsc/N0000/0000.bin", BuildGscRegionFile(gsc));
    run = RunList(kStarGsc, 0, "", 0);
    ASSERT_EQ(run.entries.size(), 14000u);
    EXPECT_EQ(run.entries.back(), (Entry{"GSC 00001-14000", 14000}));
}

// ---- Damaged and missing tables ----

TEST_F(StarBrowse, DamagedTablesEndTheListWithoutReadingPastThem) {
    // A name that fills its field has no NUL.
    Write("small/csn_alp.bin", BuildStarNameIndex({{1, std::string(32, 'N')}}) + "short");
    // The name comes back with all its 32 characters, and the trailing "short", too small for a
    // record, ends the list instead of giving an entry.
    ListRun run = RunList(kStarCommonName, 0, "", std::nullopt);
    EXPECT_EQ(run.entries, (std::vector<Entry>{{std::string(32, 'N'), 0}}));
    EXPECT_EQ(run.end, 0);
    // A zone's bound beyond the zone's slots, in a table that ends with the
    // zone's fourth entry.
    std::vector<DmbEntry> dmb(180);
    // The bound alone would send the list on to number 65535. The file stops right after the slot
    // of number 345, so the end of the data has to stop it after 1, 2, 2B and 345.
    dmb[77] = {65535, 0, 0};
    Write("main/dmb.bin", BuildDmbTable(dmb));
    std::string plus12 = EmptyBdSlots(345);
    plus12.replace(0, 24, BdSlot({{101, 0}}) + BdSlot({{102, 1}, {103, 2}}));
    plus12.replace(344 * 12, 12, BdSlot({{104, 0}}));
    WriteSparse("main/bd.bin", BdSlotOffset(77, 346), {{BdSlotOffset(77, 1), plus12}});
    run = RunList(kStarBd, 0, "", 77);
    EXPECT_EQ(run.entries.size(), 4u);
    EXPECT_EQ(run.end, 0);
    // A short dmb has no bounds for the zone; a short GSC region file ends its region.
    Write("main/dmb.bin", BuildDmbTable(std::vector<DmbEntry>(50)));
    // Fifty entries cover codes 0 to 49, so code 77 has no bound and the list cannot start: -1,
    // not the 0 of an empty list.
    EXPECT_EQ(RunList(kStarBd, 0, "", 77).end, -1);
    Write("gsc/gsc/N0000/0000.bin", BuildGscRegionFile({GscStarEntry(1000, 2000, 0, 100)}) + "abc");
    // The three extra bytes do not make up an entry, so the region ends after its first star.
    run = RunList(kStarGsc, 0, "", 0);
    EXPECT_EQ(run.entries.size(), 1u);
    EXPECT_EQ(run.end, 0);
    // A Tycho-2 region whose list lies past the file's end.
    Write("main/tycho.bin", BuildTychoTable({{5, {{131, 1, 1}}, 3}}).substr(0, 9537 * 8));
    // The cut keeps the 9537 region records of 8 bytes and drops the star lists they point to.
    EXPECT_EQ(RunList(kStarTycho, 0, "", 4).entries.size(), 0u);
}

// Leaves out the StarBrowse set-up, so no catalog file is written until the test writes one
// itself.
class StarBrowseWithoutTables : public CatalogFolderTest {};

TEST_F(StarBrowseWithoutTables, MissingTables) {
    struct Case {
        uint32_t kind;
        uint32_t number;
        int32_t end;
    };
    // The common names, Bayer and variable lists, Struve and ADS (without the
    // CCDM tables) and the Durchmusterung lists (without the zone bounds)
    // cannot be opened; every other list is empty.
    const std::vector<Case> cases = {
        {kStarCommonName, 0, -1}, {kStarBayer, kCyg, -1}, {kStarFlamsteed, kCyg, 0}, {kStarVariable, kCyg, -1},
        {kStarHr, 0, 0},          {kStarHd, 0, 0},        {kStarSao, 0, 0},          {kStarPpm, 0, 0},
        {kStarHip, 0, 0},         {kStarBd, 0, -1},       {kStarCd, 0, -1},          {kStarCp, 0, -1},
        {kStarGc, 0, 0},          {kStarStruve, 0, -1},   {kStarAds, 0, -1},         {kStarCcdm, 0, 0},
        {kStarNsv, 0, 0},         {kStarTycho, 0, 0},     {kStarGsc, 0, 0},
    };
    // Baseline for the check that a list which cannot start, having opened some of its tables or
    // none, leaves nothing open.
    const int files = OpenFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ListRun run = RunList(c.kind, c.number, "", 0);
        EXPECT_EQ(run.end, c.end);
        EXPECT_TRUE(run.entries.empty());
        EXPECT_EQ(OpenFileCount(), files);
    }
    // With the zone bounds but without the zone table the list is empty.
    std::vector<DmbEntry> dmb(180);
    // The bound promises 400 numbers, but without main/bd.bin there is nothing to read: the list
    // starts and ends at once with 0.
    dmb[77] = {400, 0, 0};
    ASSERT_TRUE(WriteFileBytes("main/dmb.bin", BuildDmbTable(dmb)));
    EXPECT_EQ(RunList(kStarBd, 0, "", 77).end, 0);
    // Struve and ADS tables without the CCDM tables.
    ASSERT_TRUE(WriteFileBytes("main/struve.bin", BuildStruveTable({0})));
    // Struve needs the CCDM tables to tell whether a system has components, so its own table does
    // not suffice.
    EXPECT_EQ(RunList(kStarStruve, 0, "", 0).end, -1);
}

// ---- The protocol ----

// One typical call of every list.
struct ListCall {
    // Each call below has to list at least two entries: the test of abandoned lists makes two
    // calls and expects the list to be still running. Texts such as "A" for the common names,
    // which match just Albireo and Aldebaran, barely meet this.
    uint32_t kind;
    uint32_t number;
    const char* typed;
    int32_t page;
};
const std::vector<ListCall>& EveryList() {
    static const std::vector<ListCall> calls = {
        {kStarCommonName, 0, "A", 0}, {kStarBayer, kCyg, "", 0},       {kStarFlamsteed, kCyg, "61", 0},
        {kStarVariable, kCyg, "", 0}, {kStarHr, 0, "HR 2491", 0},      {kStarHd, 0, "", 0},
        {kStarSao, 0, "SAO 3", 0},    {kStarPpm, 0, "PPM 701002", 0},  {kStarHip, 0, "", 0},
        {kStarBd, 0, "BD +12 2B", 0}, {kStarCd, 0, "CD -22 3", 0},     {kStarCp, 0, "", 0},
        {kStarGc, 0, "GC 4", 0},      {kStarStruve, 0, "Struve 4", 0}, {kStarAds, 0, "", 0},
        {kStarCcdm, 0, "", 0},        {kStarNsv, 0, "NSV 3", 0},       {kStarTycho, 0, "TYC 5-2 2", 0},
        {kStarGsc, 0, "GSC 1-3", 0},
    };
    return calls;
}

// The end must be stable: further calls give 0 and neither start the list again nor fail, until a
// reset. The bound of 5000 keeps a list that does not end from hanging the test; the longest list
// here is an HR page of 1000.
TEST_F(StarBrowse, EndedListsReturnZeroUntilReset) {
    for (const ListCall& call : EveryList()) {
        SCOPED_TRACE(call.kind);
        BrowseListContext context;
        int32_t page = call.page, size = 0, select = 0;
        uint32_t id = 0;
        char text[kBrowseTextSize];
        int entries = 0;
        while (NextStarBrowseEntry(&context, call.kind, call.number, call.typed, &page, &size, &select, &id, text) == 1)
            ASSERT_LT(++entries, 5000);
        EXPECT_GT(entries, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(
                NextStarBrowseEntry(&context, call.kind, call.number, call.typed, &page, &size, &select, &id, text), 0);
        // After a reset the list starts over.
        ResetBrowseList(&context);
        // A typed number may have overwritten the page, so the original one is put back to make
        // the restart equal to the first call.
        page = call.page;
        EXPECT_EQ(NextStarBrowseEntry(&context, call.kind, call.number, call.typed, &page, &size, &select, &id, text),
                  1);
    }
}

// Covers both ways to give up a running list: an explicit reset, and the context going out of
// scope. The inner block exists for the second, as its end destroys the context before the last
// count.
TEST_F(StarBrowse, AbandonedListsLeaveNoFileOpen) {
    const int files = OpenFileCount();
    for (const ListCall& call : EveryList()) {
        SCOPED_TRACE(call.kind);
        {
            BrowseListContext context;
            int32_t page = call.page, size = 0, select = 0;
            uint32_t id = 0;
            char text[kBrowseTextSize];
            for (int i = 0; i < 2; ++i)
                NextStarBrowseEntry(&context, call.kind, call.number, call.typed, &page, &size, &select, &id, text);
            // Makes sure that a file really is open at this point; otherwise the checks after it
            // would prove nothing.
            EXPECT_GT(OpenFileCount(), files);
            ResetBrowseList(&context);
            EXPECT_EQ(OpenFileCount(), files);
            EXPECT_EQ(context.started, 0);
            EXPECT_EQ(context.listed, 0);
            // The context's end closes an abandoned list too.
            NextStarBrowseEntry(&context, call.kind, call.number, call.typed, &page, &size, &select, &id, text);
        }
        EXPECT_EQ(OpenFileCount(), files);
    }
}

// The same text is run from an ordinary string and from a ReadOnlyText, and both have to give the
// same entries, selection and page.
TEST_F(StarBrowse, TypedTextIsOnlyReadWithinItsBound) {
    for (const ListCall& call : EveryList()) {
        SCOPED_TRACE(call.kind);
        const std::string typed = call.typed;
        ReadOnlyText readOnly(typed);
        ASSERT_NE(readOnly.c_str(), nullptr);
        const ListRun fromCopy = RunList(call.kind, call.number, typed.c_str(), call.page);
        const ListRun fromPage = RunList(call.kind, call.number, readOnly.c_str(), call.page);
        EXPECT_EQ(fromPage.entries, fromCopy.entries);
        EXPECT_EQ(fromPage.select, fromCopy.select);
        EXPECT_EQ(fromPage.page, fromCopy.page);
        // An empty text and a long one.
        ReadOnlyText empty("");
        EXPECT_EQ(RunList(call.kind, call.number, empty.c_str(), call.page).entries,
                  RunList(call.kind, call.number, "", call.page).entries);
        // Padded with digits to 300 characters, which makes numbers too large and designations
        // malformed. Which entries result is left open; the list just has to end normally or with
        // -1.
        const std::string longText = typed + std::string(300 - typed.size(), '7');
        ReadOnlyText longPage(longText);
        const ListRun fromLong = RunList(call.kind, call.number, longPage.c_str(), call.page);
        EXPECT_LE(fromLong.end, 0);
    }
}

TEST_F(StarBrowse, NullOutputsAreRefused) {
    BrowseListContext context;
    int32_t page = 0, size = 0, select = 0;
    uint32_t id = 0;
    char text[kBrowseTextSize];
    // One call for the null context and one for each required output. All are refused with -1
    // before the list starts.
    EXPECT_EQ(NextStarBrowseEntry(nullptr, kStarHd, 0, "", &page, &size, &select, &id, text), -1);
    EXPECT_EQ(NextStarBrowseEntry(&context, kStarHd, 0, "", &page, nullptr, &select, &id, text), -1);
    EXPECT_EQ(NextStarBrowseEntry(&context, kStarHd, 0, "", &page, &size, nullptr, &id, text), -1);
    EXPECT_EQ(NextStarBrowseEntry(&context, kStarHd, 0, "", &page, &size, &select, nullptr, text), -1);
    EXPECT_EQ(NextStarBrowseEntry(&context, kStarHd, 0, "", &page, &size, &select, &id, nullptr), -1);
    // The context is untouched: the list still starts, and a null typed text is empty.
    EXPECT_EQ(NextStarBrowseEntry(&context, kStarHd, 0, nullptr, nullptr, &size, &select, &id, text), 1);
    EXPECT_STREQ(text, "HD 1");
    // Has to return without doing anything; there is no result to check.
    ResetBrowseList(nullptr);
}

TEST_F(StarBrowse, KindsOutsideTheStarKindsEndAtOnce) {
    // The star kinds run from 1 to 19, so 0 and 20 are their direct neighbours. An unknown kind
    // gives an empty list with 0, not -1.
    for (uint32_t kind : {0u, 20u, 255u}) {
        const ListRun run = RunList(kind, 0, "", 0);
        EXPECT_EQ(run.end, 0) << kind;
        EXPECT_EQ(run.pages, 0) << kind;
    }
}

// The kind, number and text count only in the call that starts a list. The second call asks for
// GSC, yet the context still holds the HD list and returns its next entry with the HD size.
TEST_F(StarBrowse, LaterCallsContinueTheListOfTheFirstCall) {
    BrowseListContext context;
    int32_t size = 0, select = 0;
    uint32_t id = 0;
    char text[kBrowseTextSize];
    ASSERT_EQ(NextStarBrowseEntry(&context, kStarHd, 0, "", nullptr, &size, &select, &id, text), 1);
    ASSERT_EQ(NextStarBrowseEntry(&context, kStarGsc, 0, "GSC 1-3", nullptr, &size, &select, &id, text), 1);
    EXPECT_STREQ(text, "HD 2");
    EXPECT_EQ(size, 359021);
}

TEST_F(StarBrowse, FirstCallWritesPagesForEveryList) {
    BrowseListContext context;
    // A value that no list here produces, so a first call that failed to set pages would be
    // noticed.
    context.pages = 77;
    ListRun run;
    int32_t page = 0;
    uint32_t id = 0;
    char text[kBrowseTextSize];
    ASSERT_EQ(NextStarBrowseEntry(&context, kStarHr, 0, "", &page, &run.size, &run.select, &id, text), 1);
    EXPECT_EQ(context.pages, 9);
    ResetBrowseList(&context);
    EXPECT_EQ(context.pages, 9);  // kept by the reset
    ASSERT_EQ(NextStarBrowseEntry(&context, kStarCommonName, 0, "", &page, &run.size, &run.select, &id, text), 1);
    // A list without pages must write 0 itself, because the reset has left the 9 of the HR list in
    // place.
    EXPECT_EQ(context.pages, 0);
}

}  // namespace
