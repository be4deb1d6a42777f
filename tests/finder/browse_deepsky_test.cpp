// The browse lists of the deep-sky types: common names, Messier, NGC and IC
// numbers per type, galaxy groups, quasars and the galaxy catalogs.
#include "finder/browse_deepsky.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "finder/deepsky.h"
#include "objects/identity.h"
#include "tests/finder/browse_checks.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Binds type, kind and typed text into a call that RunBrowse repeats on one fresh context. A list
// that has not ended after maxCalls + 1 calls leaves end at 1, so the checks for 0 below also
// catch a list that runs on. An empty page passes a null page output.
ListRun RunDeepSky(uint32_t type, uint32_t kind, const char* typed, std::optional<int32_t> page = 0,
                   int maxCalls = 30000) {
    return RunBrowse(
        [&](BrowseListContext* context, int32_t* pageOut, int32_t* size, int32_t* select, uint32_t* id, char* text) {
            return NextDeepSkyBrowseEntry(context, type, kind, typed, pageOut, size, select, id, text);
        },
        page, maxCalls);
}

// The cross tables shared by the deep-sky types.
class CrossBrowse : public DeepSkyTableTest {
protected:
    // Each table gives the tests one mix of types to sort out. In the fixtures the first number is
    // the object type: 4 is what the galaxy lists pick, 0 what the open cluster lists pick, and
    // 255 matches no list tested here.
    void SetUp() override {
        DeepSkyTableTest::SetUp();
        WriteNames({"Andromeda Galaxy", "Orion Nebula", "Pleiades", "Antennae", "Whirlpool Galaxy"});
        // The table gets its full kCommonNameCount slots; slot i belongs to the name at position i
        // of the list above, and the slots past the fifth stay without a type.
        std::vector<CrossFixture> cross(kCommonNameCount, CrossFixture{255, 0});
        cross[0] = {4, 31};
        cross[1] = {2, 42};
        cross[2] = {0, 45};
        cross[3] = {4, 90};
        cross[4] = {4, 51};
        Write("main/cn_cross.bin", BuildCommonNameCross(cross));
        // Messier: open clusters 44, 45 and 67 around records without objects.
        std::vector<CrossFixture> messier(110, CrossFixture{255, 0});
        // Slot n - 1 stands for Messier number n, so slot 30 comes out as "M 31" and slot 109 as
        // "M 110".
        messier[0] = {2, 1};
        messier[30] = {4, 31};
        messier[43] = {0, 44};
        messier[44] = {0, 45};
        messier[66] = {0, 67};
        messier[109] = {4, 110};
        Write("main/m.bin", BuildMessierTable(messier));
        // NGC 1 a galaxy; NGC 2 with the lettered galaxies A and B; NGC 3 an
        // open cluster.
        Write("main/ngc.bin", BuildNgcTable({{0, {4}, {100}}, {2, {4, 4, 4}, {200, 201, 202}}, {0, {0}, {300}}}));
        // IC 2 has its galaxy in the second column, the one for letter A. The galaxy list must
        // therefore give "IC 2A" without a plain "IC 2" before it.
        Write("main/ic.bin", BuildIcTable({{{4, 0, 0}, {10, 0, 0}}, {{0, 4, 0}, {0, 21, 0}}}));
    }
};

// Here the typed text filters: only names that begin with it are listed, whatever the case of the
// letters. The id is the position in the whole name table counted from 1, so Antennae, the fourth
// name, keeps id 4 though it is the second galaxy.
TEST_F(CrossBrowse, CommonNamesOfOneType) {
    ListRun run = RunDeepSky(kObjectGalaxy, 1, "");
    EXPECT_EQ(run.end, 0);
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"Andromeda Galaxy", 1}, {"Antennae", 4}, {"Whirlpool Galaxy", 5}}));
    EXPECT_EQ(run.size, 3);
    EXPECT_EQ(run.select, 0);
    run = RunDeepSky(kObjectGalaxy, 1, "an");
    EXPECT_EQ(Texts(run), (std::vector<std::string>{"Andromeda Galaxy", "Antennae"}));
    EXPECT_EQ(run.size, 3);  // every name of the type counts
    // A lone star filters nothing out, just as an empty text does.
    EXPECT_EQ(RunDeepSky(kObjectOpenCluster, 1, "*").entries, (std::vector<Entry>{{"Pleiades", 3}}));
    EXPECT_TRUE(RunDeepSky(kObjectDarkNebula, 1, "").entries.empty());

    // A missing cross table ends the list with -1 at the first call, which differs from the 0 of a
    // type that has no names. The removal comes last because the lists above read the file.
    std::filesystem::remove("main/cn_cross.bin");
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 1, "").end, -1);
}

// A typed Messier number selects and does not filter: all three clusters are listed and select is
// the position of M 45 counted from 0. With nothing typed select is -1, where the common names
// give 0.
TEST_F(CrossBrowse, MessierNumbersOfOneTypeStartOverAtTheirEnd) {
    ListRun run = RunDeepSky(kObjectOpenCluster, 2, "M 45");
    EXPECT_EQ(run.end, 0);
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"M 44", 44}, {"M 45", 45}, {"M 67", 67}}));
    EXPECT_EQ(run.size, 3);
    EXPECT_EQ(run.select, 1);
    EXPECT_EQ(Texts(RunDeepSky(kObjectGalaxy, 2, "")), (std::vector<std::string>{"M 31", "M 110"}));
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 2, "").select, -1);

    // After its end the list begins again with the next call.
    BrowseListContext context;
    // RunBrowse resets its context and stops at the first end, so the calls are made by hand here,
    // on one context that lives through both rounds.
    char text[kBrowseTextSize];
    uint32_t id = 0;
    int32_t size = 0, select = 0;
    std::vector<int32_t> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(NextDeepSkyBrowseEntry(&context, kObjectGalaxy, 2, "", nullptr, &size, &select, &id, text));
    // Two galaxies, the end, then the same two again: the fifth call stands on the second entry of
    // the second round, hence "M 110" below.
    EXPECT_EQ(results, (std::vector<int32_t>{1, 1, 0, 1, 1}));
    EXPECT_STREQ(text, "M 110");
}

// The letter is part of the match: "NGC 2" selects position 1 and "NGC 2A" position 2. The catalog
// prefix may be left out, as "2B" shows.
TEST_F(CrossBrowse, NgcAndIcNumbersSelectTheirLetter) {
    struct Case {
        uint32_t kind;
        const char* typed;
        std::vector<std::string> texts;
        int32_t select;
    } cases[] = {
        {3, "", {"NGC 1", "NGC 2", "NGC 2A", "NGC 2B"}, -1},
        {3, "NGC 2", {"NGC 1", "NGC 2", "NGC 2A", "NGC 2B"}, 1},
        {3, "NGC 2A", {"NGC 1", "NGC 2", "NGC 2A", "NGC 2B"}, 2},
        {3, "2B", {"NGC 1", "NGC 2", "NGC 2A", "NGC 2B"}, 3},
        {4, "IC 2A", {"IC 1", "IC 2A"}, 1},
    };
    for (const Case& c : cases) {
        const ListRun run = RunDeepSky(kObjectGalaxy, c.kind, c.typed);
        EXPECT_EQ(run.end, 0) << c.typed;
        EXPECT_EQ(Texts(run), c.texts) << c.typed;
        EXPECT_EQ(run.select, c.select) << c.typed;
        EXPECT_EQ(run.size, static_cast<int32_t>(c.texts.size()));
        // RunBrowse sets id to 0 before each call, so this holds whether the list writes 0 or
        // leaves id alone.
        for (const Entry& e : run.entries) EXPECT_EQ(e.id, 0u);
    }
    EXPECT_EQ(Texts(RunDeepSky(kObjectOpenCluster, 3, "")), (std::vector<std::string>{"NGC 3"}));
    // A text that does not read, and kinds that no list names.
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 3, "NGC x").end, -1);
    // Kinds 11 and 15 end with -1, whereas quasars and galaxy groups answer an unknown kind with
    // an empty list that ends with 0.
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 11, "").end, -1);
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 15, "").end, -1);
    std::filesystem::remove("main/ngc.bin");
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 3, "").end, -1);
}

// ---- Galaxy groups and quasars ----

using GeneratedBrowse = CatalogFolderTest;

// No table is written in this test, so names, ids and sizes must come from the number ranges
// alone. "AGC 12" selects position 12 - 1 = 11. A text without a number gives an empty list that
// ends with 0, not the -1 of the NGC list.
TEST_F(GeneratedBrowse, GalaxyGroupsAreNumberedWithoutTables) {
    ListRun run = RunDeepSky(kObjectGalaxyGroup, 2, "AGC 12");
    EXPECT_EQ(run.end, 0);
    ASSERT_EQ(run.entries.size(), 4076u);
    EXPECT_EQ(run.entries.front(), (Entry{"AGC 1", 1}));
    EXPECT_EQ(run.entries.back(), (Entry{"AGC 4076", 4076}));
    EXPECT_EQ(run.select, 11);
    EXPECT_EQ(run.size, 4076);
    run = RunDeepSky(kObjectGalaxyGroup, 3, "");
    ASSERT_EQ(run.entries.size(), 100u);
    EXPECT_EQ(run.entries.back(), (Entry{"Hickson 100", 100}));
    EXPECT_EQ(run.select, 0);  // nothing typed wants number 1
    EXPECT_EQ(RunDeepSky(kObjectGalaxyGroup, 2, "AGC x").end, 0);
    EXPECT_TRUE(RunDeepSky(kObjectGalaxyGroup, 2, "AGC x").entries.empty());
    EXPECT_TRUE(RunDeepSky(kObjectGalaxyGroup, 4, "").entries.empty());
}

// The typed text filters by prefix in either case, while size still counts the three names of the
// table. The id is the stored number plus one: 5 becomes 6 and 7 becomes 8.
TEST_F(GeneratedBrowse, QuasarNamesByPrefix) {
    ASSERT_TRUE(
        WriteFileBytes("main/qso_des.bin", BuildQsoDesTable({{"3C 273", 5}, {"3C 48", 7}, {"PKS 0405-123", 9}})));
    ListRun run = RunDeepSky(kObjectQuasar, 2, "3c");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"3C 273", 6}, {"3C 48", 8}}));
    EXPECT_EQ(run.size, 3);
    EXPECT_EQ(run.select, 0);
    // Kind 2 reads this table, so its absence gives -1.
    std::filesystem::remove("main/qso_des.bin");
    EXPECT_EQ(RunDeepSky(kObjectQuasar, 2, "").end, -1);
    // Kinds beyond the three end at once.
    EXPECT_EQ(RunDeepSky(kObjectQuasar, 4, "").end, 0);
}

// Three rules are tried in turn for Q1234+1234: the same minute and declination without a letter,
// then the first entry with that minute and declination, then the first entry of the minute. If
// the minute holds nothing, select stays -1.
TEST_F(GeneratedBrowse, QuasarCoordinateNamesSelectInACascade) {
    // The table is keyed by minutes of right ascension, so 12h34m is 12 * 60 + 34 = 754.
    constexpr int kMinute1234 = 12 * 60 + 34;
    struct Case {
        const char* name;
        // Declination as degrees and minutes in one number, the letter or a space, and the stored
        // number. In the exact case the letterless entry is third in its minute; with the one
        // entry of minute 0 ahead of it, its position is 3, although 'A' comes earlier with the
        // same declination.
        std::vector<QNameFixture> minute;
        int32_t select;
    } cases[] = {
        {"exact", {{1100, ' ', 1}, {1234, 'A', 2}, {1234, ' ', 3}, {1234, 'B', 4}}, 3},
        {"minute and declination", {{1100, ' ', 1}, {1234, 'A', 2}, {1234, 'B', 3}}, 2},
        {"minute", {{1100, ' ', 1}, {1300, ' ', 2}}, 1},
        {"none", {}, -1},
    };
    for (const Case& c : cases) {
        // Minutes 0 and 780 are filled in every case. The first shifts the positions by one, so
        // that a position counted within the minute would not pass; the last shows that the list
        // goes on past the wanted minute.
        std::map<int, std::vector<QNameFixture>> minutes{{0, {{100, ' ', 0}}}, {13 * 60, {{0, ' ', 9}}}};
        if (!c.minute.empty()) minutes[kMinute1234] = c.minute;
        ASSERT_TRUE(WriteFileBytes("main/q.bin", BuildQTable(minutes)));
        const ListRun run = RunDeepSky(kObjectQuasar, 3, "Q1234+1234");
        EXPECT_EQ(run.end, 0) << c.name;
        // The two fixed entries come on top of the case's own.
        EXPECT_EQ(run.entries.size(), c.minute.size() + 2) << c.name;
        EXPECT_EQ(run.select, c.select) << c.name;
        EXPECT_EQ(run.entries.front(), (Entry{"Q0000+0100", 1})) << c.name;
        // Without a typed text nothing is selected, not even minute 0000.
        EXPECT_EQ(RunDeepSky(kObjectQuasar, 3, "").select, -1) << c.name;
    }
    EXPECT_EQ(RunDeepSky(kObjectQuasar, 3, "Q x").end, -1);
}

// ---- Galaxy catalogs ----

TEST_F(GeneratedBrowse, GalaxyCatalogs) {
    // Slot n - 1 stands for PGC number n and 0xFFFFFF marks a slot without a galaxy. The filled
    // slots lie on page 0 and page 12, since a page covers a thousand numbers.
    std::vector<uint32_t> pgc(12400, 0xFFFFFFu);
    pgc[0] = 1;
    pgc[1] = 2;
    pgc[12000] = 3;
    pgc[12344] = 4;
    ASSERT_TRUE(WriteFileBytes("main/pgc.bin", Build24BitTable(pgc)));
    // Markarian 1 and 2A.
    std::vector<uint32_t> mkn(8, 0xFFFFFFu);
    mkn[0] = 5;
    // Two slots a number, the plain one first: number 2 begins at slot 2, so slot 3 is 2A.
    mkn[3] = 6;
    ASSERT_TRUE(WriteFileBytes("main/mkn.bin", Build24BitTable(mkn)));
    // The three parts are numbers 1, 2 and 3. Number 2 is empty, and the 2 in the last part is the
    // letter B, which gives "Uppsala 3B".
    ASSERT_TRUE(
        WriteFileBytes("main/ugc.bin", UgcNumberBytes({{7, 0}}) + UgcNumberBytes({}) + UgcNumberBytes({{8, 2}})));
    constexpr uint32_t kNo = 0xFFFFFFu;
    // Each row is a zone, a field and three slots a number, counted from number 0. Slot 0 is
    // -7-1-0, slot 3 is -7-1-1, slot 4 is -7-1-1A, and slot 12 of the last row is 12 / 3 = 4, thus
    // 3-5-4.
    ASSERT_TRUE(WriteFileBytes(
        "main/mcg.bin",
        BuildMcgTable({{-7, 1, {10, kNo, kNo, 11, 12, kNo}},
                       {-7, 2, {kNo, kNo, kNo, 13, kNo, kNo}},
                       {3, 5, {kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, 14, kNo, kNo}}})));
    // The ESO table marks its empty slots with 32 bits, so the 24-bit marker above would count as
    // a galaxy's number there.
    constexpr uint32_t kNo32 = 0xFFFFFFFFu;
    // Again three slots a number, but numbers start at 1: slot 4 of field 1 is number 2 with
    // letter A, and slot 6 of field 2 is number 3.
    ASSERT_TRUE(WriteFileBytes(
        "main/esob.bin", BuildEsobTable(3, {{1, {100, kNo32, kNo32, kNo32, 101, kNo32}},
                                            {2, {kNo32, kNo32, kNo32, kNo32, kNo32, kNo32, 102, kNo32, kNo32}}})));

    struct Case {
        const char* name;
        uint32_t kind;
        const char* typed;
        // The page asked for. A typed number overrides it: PGC 12345 moves page 0 to 12, MCG zone
        // 3 moves it to 3 + 7 = 10, and MCG zone -7 moves page 5 back to 0.
        int32_t page;
        std::vector<std::string> first;  // the first entries
        // The expected size belongs to the catalog, not to the few entries written here: Markarian
        // gives 1517 with two galaxies listed. pageOut is the page after the run, and pages is
        // read from the context after the first call.
        int32_t size, select, pageOut, pages;
    } cases[] = {
        {"Arp", 5, "Arp 5", 0, {"Arp 1", "Arp 2"}, 338, 4, 0, 0},
        {"Markarian", 6, "Markarian 2A", 0, {"Markarian 1", "Markarian 2A"}, 1517, 1, 0, 0},
        {"Markarian without letter", 6, "Markarian 2", 0, {"Markarian 1", "Markarian 2A"}, 1517, -1, 0, 0},
        {"PGC page 0", 7, "", 0, {"PGC 1", "PGC 2"}, 2801113, -1, 0, 2801},
        {"PGC typed", 7, "PGC 12345", 0, {"PGC 12001", "PGC 12345"}, 2801113, 1, 12, 2801},
        {"MCG page 0", 8, "", 0, {"MCG -7-1-0", "MCG -7-1-1", "MCG -7-1-1A", "MCG -7-2-1"}, 30627, -1, 0, 22},
        {"MCG typed", 8, "MCG 3-5-4", 0, {"MCG 3-5-4"}, 30627, 0, 10, 22},
        {"MCG typed field and number", 8, "MCG -7-1-1", 5, {"MCG -7-1-0", "MCG -7-1-1"}, 30627, 1, 0, 22},
        {"UGC", 9, "UGC 3B", 0, {"Uppsala 1", "Uppsala 3B"}, 13277, 1, 0, 0},
        {"UGC three numbers", 9, "3 2 0", 0, {"Uppsala 1", "Uppsala 3B"}, 13277, 1, 0, 0},
        {"ESO page 0", 10, "", 0, {"ESO 1 1", "ESO 1 2A"}, 556, -1, 0, 606},
        {"ESO page 1", 10, "", 1, {"ESO 2 3"}, 556, -1, 1, 606},
        {"ESO typed", 10, "ESO 2 3", 0, {"ESO 2 3"}, 556, 0, 1, 606},
    };
    for (const Case& c : cases) {
        const ListRun run = RunDeepSky(kObjectGalaxy, c.kind, c.typed, c.page);
        std::vector<std::string> texts = Texts(run);
        // A short list stops the test here, so the resize below only cuts. It is needed because
        // some lists go on past the entries given, as Arp does up to 338.
        ASSERT_GE(texts.size(), c.first.size()) << c.name;
        texts.resize(c.first.size());
        EXPECT_EQ(texts, c.first) << c.name;
        EXPECT_EQ(run.end, 0) << c.name;
        EXPECT_EQ(run.size, c.size) << c.name;
        EXPECT_EQ(run.select, c.select) << c.name;
        EXPECT_EQ(run.page, c.pageOut) << c.name;
        EXPECT_EQ(run.pages, c.pages) << c.name;
    }
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 5, "").entries.size(), 338u);
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 5, "").entries.back(), (Entry{"Arp 338", 338}));
    // A text without a number, pages and zones past the catalog's last.
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 7, "PGC x").end, 0);
    EXPECT_TRUE(RunDeepSky(kObjectGalaxy, 7, "PGC x").entries.empty());
    // Page 2802 would start above the last number, 2801113. The two larger pages cannot be
    // multiplied by a thousand within 32 bits, so a plain int product would overflow before any
    // range check on the result.
    for (int32_t page : {2802, 1000000000, INT32_MAX}) {
        EXPECT_TRUE(RunDeepSky(kObjectGalaxy, 7, "", page).entries.empty()) << page;
        EXPECT_TRUE(RunDeepSky(kObjectGalaxy, 8, "", page).entries.empty()) << page;
        EXPECT_TRUE(RunDeepSky(kObjectGalaxy, 10, "", page).entries.empty()) << page;
    }
    // Zone to page adds 7, which this zone cannot take within 32 bits.
    EXPECT_TRUE(RunDeepSky(kObjectGalaxy, 8, "MCG 2147483647-1-1").entries.empty());
    // The page follows from the typed number even past the catalog's end: 99999999 / 1000 gives
    // 99999.
    EXPECT_EQ(RunDeepSky(kObjectGalaxy, 7, "PGC 99999999").page, 99999);
    // Missing tables give empty lists.
    for (const char* table : {"main/pgc.bin", "main/mkn.bin", "main/ugc.bin", "main/mcg.bin", "main/esob.bin"})
        std::filesystem::remove(table);
    // Kind 5, Arp, is left out since it needs no table.
    for (uint32_t kind = 6; kind <= 10; ++kind) {
        const ListRun run = RunDeepSky(kObjectGalaxy, kind, "");
        EXPECT_EQ(run.end, 0) << kind;
        EXPECT_TRUE(run.entries.empty()) << kind;
    }
}

}  // namespace

// ---- Nebulae and clusters ----

namespace {

class NebulaClusterBrowse : public DeepSkyTableTest {
protected:
    // Fills each slot, so that the length of a list is set by its own number ranges and not by
    // gaps in the table.
    static std::map<std::size_t, uint16_t> AllSlots(std::size_t count) {
        std::map<std::size_t, uint16_t> slots;
        for (std::size_t i = 0; i < count; ++i) slots[i] = 1;
        return slots;
    }
};

// Expected texts for runs of numbers, both ends included, in the order given. The format must hold
// exactly one %d; a text over 63 characters would be cut.
std::vector<std::string> Numbered(const char* format, std::vector<std::pair<int, int>> ranges) {
    std::vector<std::string> out;
    char text[64];
    for (auto [first, last] : ranges)
        for (int n = first; n <= last; ++n) {
            std::snprintf(text, sizeof text, format, n);
            out.push_back(text);
        }
    return out;
}

TEST_F(NebulaClusterBrowse, SeriesListsRunEachSeriesToItsHighestNumber) {
    // Every Henize slot holds a nebula.
    Write("main/Henize.bin", BuildU16SlotTable(476 + 1345, AllSlots(476 + 1345)));
    ListRun run = RunDeepSky(kObjectPlanetaryNebula, 7, "");
    // 7 + 466 + 1345 = 1818 entries are expected from 476 + 1345 = 1821 filled slots, so three
    // filled slots must not be listed. The third series starts at 519, and 1863 - 519 + 1 = 1345
    // matches its slots.
    std::vector<std::string> expected = Numbered("He 1-%d", {{1, 7}});
    for (const std::string& t : Numbered("He 2-%d", {{1, 466}})) expected.push_back(t);
    for (const std::string& t : Numbered("He 3-%d", {{519, 1863}})) expected.push_back(t);
    EXPECT_EQ(Texts(run), expected);
    EXPECT_EQ(run.end, 0);
    // size does not follow the entries here: it is 873 while 1818 are listed.
    EXPECT_EQ(run.size, 873);
    // The index counts from 0 across the series, so He 2-1, after the seven of He 1, has 7.
    EXPECT_EQ(run.entries[7].id, 7u);  // the list index

    // Minkowski 1-1, 2-5 and 3-55; Kohoutek 2-1.
    Write("main/Minkowski.bin", BuildU16SlotTable(3 * 93, {{0, 1}, {93 + 4, 2}, {2 * 93 + 54, 3}}));
    run = RunDeepSky(kObjectPlanetaryNebula, 6, "M 2-5");
    EXPECT_EQ(Texts(run), (std::vector<std::string>{"M 1-1", "M 2-5", "M 3-55"}));
    EXPECT_EQ(run.select, 1);
    EXPECT_EQ(run.size, 187);
    // Series 4 is past the three of the catalog and numbers start at 1, so both texts end the list
    // with -1 instead of leaving it unselected.
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 6, "M 4-1").end, -1);
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 6, "M 2-0").end, -1);
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 6, "M x").end, -1);
    // With 95 slots a series, slot 95 is the first of series 2.
    Write("main/kohoutek.bin", BuildU16SlotTable(4 * 95, {{95, 1}}));
    EXPECT_EQ(Texts(RunDeepSky(kObjectPlanetaryNebula, 9, "")), (std::vector<std::string>{"K 2-1"}));

    // ESO: 81 numbers of the 82 slots a field, from field 11; id counts the
    // look-ups; the wanted field selects its first entry until the exact one.
    Write("main/eso.bin", BuildU16SlotTable(3 * 82, {{0, 1}, {82 + 2, 2}, {82 + 5, 3}, {82 + 81, 4}}));
    run = RunDeepSky(kObjectPlanetaryNebula, 13, "ESO 12-6");
    // Field 11 takes 81 look-ups, so ESO 12-3 is look-up 81 + 3 = 84 and ESO 12-6 is 87. The
    // fourth filled slot is the 82nd of field 12 and must not appear.
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"ESO 11-1", 1}, {"ESO 12-3", 84}, {"ESO 12-6", 87}}));
    EXPECT_EQ(run.select, 2);
    EXPECT_EQ(run.size, 3);
    // Number 80 has no nebula, so the selection stays on the first entry of field 12.
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 13, "ESO 12-80").select, 1);
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 13, "ESO 596-1").end, -1);
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 8, "").end, -1);  // no Haro table
}

TEST_F(NebulaClusterBrowse, NumberedLists) {
    // Three slots, none filled, yet the list below gives Abell 1 to 3: it goes by the slots in the
    // table and not by what they hold.
    Write("main/abell_pn.bin", BuildU16SlotTable(3, {}));
    // Number 2 is absent, marked by -1 here and by 0 in the LDN table. The ids of both lists are
    // running indexes without gaps, so Sh 2-3 has id 1.
    Write("main/sh.bin", BuildBrightNebulaNumberTable({5, -1, 7}));
    Write("main/ldn.bin", BuildDarkNebulaNumberTable({1, 0, 3, 4}));
    struct Case {
        const char* name;
        uint32_t type, kind;
        const char* typed;
        std::vector<Entry> entries;
        int32_t size, select;
    } cases[] = {
        {"Abell", kObjectPlanetaryNebula, 5, "Abell 2", {{"Abell 1", 1}, {"Abell 2", 2}, {"Abell 3", 3}}, 86, 1},
        {"Sharpless", kObjectDiffuseNebula, 5, "Sh 2-3", {{"Sh 2-1", 0}, {"Sh 2-3", 1}}, 2, 1},
        {"LDN", kObjectDarkNebula, 3, "", {{"LDN 1", 0}, {"LDN 3", 1}, {"LDN 4", 2}}, 3, 0},
        {"LDN typed", kObjectDarkNebula, 3, "LDN 4", {{"LDN 1", 0}, {"LDN 3", 1}, {"LDN 4", 2}}, 3, 2},
    };
    for (const Case& c : cases) {
        const ListRun run = RunDeepSky(c.type, c.kind, c.typed);
        EXPECT_EQ(run.end, 0) << c.name;
        EXPECT_EQ(run.entries, c.entries) << c.name;
        EXPECT_EQ(run.size, c.size) << c.name;
        EXPECT_EQ(run.select, c.select) << c.name;
    }
    // Palomar and Terzan need no table.
    ListRun run = RunDeepSky(kObjectGlobularCluster, 5, "Palomar 15");
    EXPECT_EQ(Texts(run), Numbered("Palomar %d", {{1, 15}}));
    EXPECT_EQ(run.select, 14);
    EXPECT_EQ(run.entries.back().id, 15u);
    EXPECT_EQ(Texts(RunDeepSky(kObjectGlobularCluster, 6, "")), Numbered("Terzan %d", {{1, 11}}));
    // Texts that do not read and missing tables: Barnard and LDN give 0.
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 5, "Abell x").end, -1);
    EXPECT_EQ(RunDeepSky(kObjectDarkNebula, 3, "LDN x").end, 0);
    EXPECT_EQ(RunDeepSky(kObjectDarkNebula, 2, "").end, 0);
    EXPECT_EQ(RunDeepSky(kObjectDiffuseNebula, 6, "").end, -1);
}

// Stored numbers reach the id in two ways: the planetary and globular names pass them unchanged,
// the dark nebula names add one, so 3 becomes 4.
TEST_F(NebulaClusterBrowse, NameLists) {
    Write("main/pn_des.bin", BuildPnDesTable({{"M 1-1", 10}, {"Vy 2-2", 20}, {"Vy 1-1", 30}}));
    ListRun run = RunDeepSky(kObjectPlanetaryNebula, 14, "vy");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"Vy 2-2", 20}, {"Vy 1-1", 30}}));
    EXPECT_EQ(run.size, 3);
    EXPECT_EQ(run.select, 0);
    Write("main/gbc.bin", BuildGbcTable({{"CB 1", 3}, {"CB 2", 4}}));
    EXPECT_EQ(RunDeepSky(kObjectDarkNebula, 5, "").entries, (std::vector<Entry>{{"CB 1", 4}, {"CB 2", 5}}));
    // This must run before GDes.bin is written below, since it checks the missing table.
    EXPECT_EQ(RunDeepSky(kObjectGlobularCluster, 7, "").end, -1);

    // The globular designations start over after their end.
    Write("main/GDes.bin", BuildGDesTable({{"HP 1", 7}}));
    BrowseListContext context;
    char text[kBrowseTextSize];
    uint32_t id = 0;
    int32_t size = 0, select = 0;
    std::vector<int32_t> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(
            NextDeepSkyBrowseEntry(&context, kObjectGlobularCluster, 7, "", nullptr, &size, &select, &id, text));
    EXPECT_EQ(results, (std::vector<int32_t>{1, 0, 1, 0}));
    // The last call was an end, and it left the id of the entry before it in place.
    EXPECT_EQ(id, 7u);
}

TEST_F(NebulaClusterBrowse, PositionLists) {
    // Rows are whole degrees of longitude, then tenths of longitude, tenths of latitude and the
    // id: 12 with {3, -10, 2} reads as G012.3-1.0. The typed "+00.5" still finds "+0.5", so values
    // are compared and not texts.
    Write("main/PNG.bin", BuildPnGTable({{1, {{2, 34, 1}}}, {12, {{3, -10, 2}, {3, 5, 3}}}}));
    ListRun run = RunDeepSky(kObjectPlanetaryNebula, 10, "PN G012.3+00.5");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"PN G001.2+3.4", 1}, {"PN G012.3-1.0", 2}, {"PN G012.3+0.5", 3}}));
    EXPECT_EQ(run.select, 2);
    EXPECT_EQ(run.size, 3);
    // No entry has latitude +9, so the first one at longitude 12.3 is selected.
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 10, "G 12.3 +9").select, 1);
    // Longitude below 0.1, values that are not numbers, no 'G'.
    for (const char* typed :
         {"PN G000.0+00.0", "G nan +1", "G 1e999 0", "PN x", "PN 12.3+0.5", "G 360.1 0", "G 12 -76.2"})
        EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 10, typed).end, -1) << typed;

    // PK: longitude 5 holds latitudes -0.3 and +0.2.
    std::map<int, std::vector<uint16_t>> pk;
    for (int l = 0; l < 360; ++l) pk[l] = {65535};
    // Slot 741 is latitude 0 and each slot is a tenth of a degree: 741 - 3 is -0.3 and 741 + 2 =
    // 743, the last of the 744 slots, is +0.2.
    pk[5].assign(744, 65535);
    pk[5][741 - 3] = 8;
    pk[5][741 + 2] = 7;
    Write("main/pk.bin", BuildPkTable(pk));
    run = RunDeepSky(kObjectPlanetaryNebula, 11, "PK 005+00.2");
    EXPECT_EQ(Texts(run), (std::vector<std::string>{"PK 005-00.3", "PK 005+00.2"}));
    EXPECT_EQ(run.select, 1);
    EXPECT_EQ(run.size, 1245);
    // Without a latitude the first entry of the longitude is selected.
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 11, "PK 005").select, 0);
    EXPECT_EQ(RunDeepSky(kObjectPlanetaryNebula, 11, "PK x").end, 0);

    // DC: the letters are dropped from the typed text; without a latitude
    // every latitude matches while select is below 1.
    Write("main/dc.bin", BuildDcTable({{2910, -9, 0, 1}, {2910, 5, 1, 2}, {3000, 0, 0, 3}}));
    run = RunDeepSky(kObjectDarkNebula, 4, "DC 291.0+00.5A");
    EXPECT_EQ(Texts(run), (std::vector<std::string>{"DC 291.0-00.9 ", "DC 291.0+00.5A", "DC 300.0+00.0 "}));
    EXPECT_EQ(run.select, 1);
    // The entries at positions 0 and 1 both have longitude 291.0, so select goes from -1 to 0 and
    // then to 1, where it stays. For "DC 300" only position 2 matches.
    EXPECT_EQ(RunDeepSky(kObjectDarkNebula, 4, "DC 291").select, 1);
    EXPECT_EQ(RunDeepSky(kObjectDarkNebula, 4, "DC 300").select, 2);
    EXPECT_EQ(RunDeepSky(kObjectDarkNebula, 4, "").select, -1);
    // Four hundred nines exceed the range of a double, and "nan" parses as a number without being
    // one. Both must give an empty list, just like a text with no number.
    for (const std::string& typed :
         {std::string("DC ") + std::string(400, '9'), std::string("DC x"), std::string("DC nan")}) {
        run = RunDeepSky(kObjectDarkNebula, 4, typed.c_str());
        EXPECT_EQ(run.end, 0) << typed.substr(0, 8);
        EXPECT_TRUE(run.entries.empty()) << typed.substr(0, 8);
    }
    std::filesystem::remove("main/dc.bin");
    EXPECT_EQ(RunDeepSky(kObjectDarkNebula, 4, "").end, 0);
}

// Each number is walked from its plain form through .1, .2 and on until the first miss, so 11 of
// the 13 filled slots are listed. The id is the position counted from 0.
TEST_F(NebulaClusterBrowse, OclNumbersByTenths) {
    std::vector<OclFixture> slots;
    for (int d = 0; d <= 8; ++d) slots.push_back({552, d, static_cast<uint16_t>(10 + d)});
    slots.push_back({553, 0, 20});
    slots.push_back({554, 1, 21});  // 554.0 is empty: 554 is passed over
    slots.push_back({555, 0, 22});
    slots.push_back({555, 2, 23});  // after the miss of 555.1
    Write("main/ocl.bin", BuildOclTable(560, slots));
    ListRun run = RunDeepSky(kObjectOpenCluster, 5, "552.3");
    EXPECT_EQ(Texts(run),
              (std::vector<std::string>{"OCL 552", "OCL 552.1", "OCL 552.2", "OCL 552.3", "OCL 552.4", "OCL 552.5",
                                        "OCL 552.6", "OCL 552.7", "OCL 552.8", "OCL 553", "OCL 555"}));
    EXPECT_EQ(run.select, 3);
    EXPECT_EQ(run.entries[4].id, 4u);
    EXPECT_EQ(run.size, 11);
    EXPECT_EQ(RunDeepSky(kObjectOpenCluster, 5, "552.8").select, 8);
    EXPECT_EQ(RunDeepSky(kObjectOpenCluster, 5, "").select, 0);
    // "1e999" overflows a double and "nan" compares equal to nothing; neither may select an entry
    // or fail the list.
    for (const char* typed : {"nan", "x", "1e999"}) {
        run = RunDeepSky(kObjectOpenCluster, 5, typed);
        EXPECT_EQ(run.end, 0) << typed;
        EXPECT_TRUE(run.entries.empty()) << typed;
    }
}

TEST_F(NebulaClusterBrowse, OtherClusterCatalogs) {
    constexpr uint32_t kCollinder = 9;
    std::vector<OcCrossCatalog> catalogs(56);
    // The position in the table comes from the same mapping of kinds to catalogs that the finder
    // declares, so the test does not fix it. 65535 marks Collinder 2 as having no cluster; the ids
    // run on without a gap.
    catalogs[static_cast<std::size_t>(OpenClusterCatalogFromKind(kCollinder))].clusters = {4, 65535, 6};
    Write("main/oc_cross.bin", BuildOcCrossTable(catalogs));
    ListRun run = RunDeepSky(kObjectOpenCluster, kCollinder, "Collinder 3");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"Collinder 1", 0}, {"Collinder 3", 1}}));
    EXPECT_EQ(run.select, 1);
    EXPECT_EQ(run.size, 2);
    EXPECT_EQ(RunDeepSky(kObjectOpenCluster, kCollinder, "Collinder x").end, -1);
    std::filesystem::remove("main/oc_cross.bin");
    EXPECT_EQ(RunDeepSky(kObjectOpenCluster, kCollinder, "").end, -1);
}

}  // namespace
