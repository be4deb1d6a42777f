/*
 * Builds catalogue tables in a test folder, opens them through the catalogue openers and checks
 * which stars each lookup returns. Big tables are written sparse, and stars are planted just
 * beyond many range limits, so a missing check answers with a wrong star instead of a refusal. For
 * several tables a lookup of -1 reads on from where the last read on that handle ended, so the
 * order of calls matters. The catalogue folders are shared state: once ResetCatalogFolders has run
 * the openers return null, so the tests that call it do so only after the openings they need.
 */
#include "catalogs/star_cross.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

class StarCross : public CatalogFolderTest {
protected:
    // A failed ASSERT_TRUE returns from this helper only. The failure is recorded under the file's
    // name, but the calling test carries on with its next line.
    static void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(name, bytes)) << name;
    }
    // The size is the length of the whole file in bytes, and each chunk brings its own byte
    // offset. A table that must end right after its last slot therefore gets the offset of the
    // slot that would follow.
    static void WriteSparse(const std::string& name, uint64_t size, const std::vector<SparseChunk>& chunks) {
        ASSERT_TRUE(WriteSparseFile(name, size, chunks)) << name;
    }
};

// The same 3-byte star number at the entry (0-based) of a one-star table.
SparseChunk StarAt(uint64_t entry, uint32_t star) { return {entry * 3, BuildStarNumberTable({star})}; }

TEST_F(StarCross, OneStarTablesAndTheirRanges) {
    Write("main/hc.bin", BuildStarNumberTable({101, 102, 103}));
    // SAO 258997 is the last; the slot of 258998 holds a star that must not be reported.
    WriteSparse("main/sao.bin", 258999 * 3, {StarAt(0, 11), StarAt(258996, 12), StarAt(258997, 13)});
    Write("main/hrbs.bin", BuildStarNumberTable({201, 202, 203, 204}));
    // The zero is an empty slot. The reads with -1 further down use it to show that 0 can mean an
    // empty slot as well as the end of the table.
    Write("main/gc.bin", BuildStarNumberTable({301, 0, 303}));
    // PPM: north 1..378910 at entries 0..378909, south from 700001 at 378910.
    WriteSparse("main/ppm.bin", 500000 * 3,
                {StarAt(0, 41), StarAt(378909, 42), StarAt(378910, 43), StarAt(378911, 44), StarAt(499999, 45)});
    FILE* hc = OpenHcTable();
    FILE* sao = OpenSaoTable();
    FILE* hr = OpenHrTable();
    FILE* gc = OpenGcTable();
    FILE* ppm = OpenPpmTable();
    ASSERT_TRUE(hc && sao && hr && gc && ppm);
    // The lambdas run in the loop below, in this order. Two PPM gap cases land on planted stars if
    // the wrong half of the numbering is applied: 500000 taken as a northern number is entry
    // 499999 (star 45), and 700000 taken as a southern one is 378910 + 700000 - 700001 = 378909
    // (star 42). Both must give 0.
    struct Case {
        const char* what;
        std::function<uint32_t()> lookup;
        uint32_t star;
    } cases[] = {
        {"HIP 1", [&] { return LookupHipNumber(hc, 1); }, 101},
        {"HIP 3", [&] { return LookupHipNumber(hc, 3); }, 103},
        {"HIP 4 past the end", [&] { return LookupHipNumber(hc, 4); }, 0},
        {"HIP 0", [&] { return LookupHipNumber(hc, 0); }, 0},
        {"HIP -1 is no next entry here", [&] { return LookupHipNumber(hc, -1); }, 0},
        {"HIP -5", [&] { return LookupHipNumber(hc, -5); }, 0},
        {"SAO 1", [&] { return LookupSaoNumber(sao, 1); }, 11},
        {"SAO 258997", [&] { return LookupSaoNumber(sao, 258997); }, 12},
        {"SAO 258998", [&] { return LookupSaoNumber(sao, 258998); }, 0},
        {"SAO 0", [&] { return LookupSaoNumber(sao, 0); }, 0},
        {"GC 3", [&] { return LookupGcNumber(gc, 3); }, 303},
        {"GC 2 empty slot", [&] { return LookupGcNumber(gc, 2); }, 0},
        {"GC -2", [&] { return LookupGcNumber(gc, -2); }, 0},
        {"HR 0", [&] { return LookupHrNumber(hr, 0); }, 0},
        {"PPM 1", [&] { return LookupPpmNumber(ppm, 1); }, 41},
        {"PPM 378910", [&] { return LookupPpmNumber(ppm, 378910); }, 42},
        {"PPM 378911 (gap)", [&] { return LookupPpmNumber(ppm, 378911); }, 0},
        {"PPM 500000 (gap)", [&] { return LookupPpmNumber(ppm, 500000); }, 0},
        {"PPM 699999 (gap)", [&] { return LookupPpmNumber(ppm, 699999); }, 0},
        {"PPM 700000 (gap)", [&] { return LookupPpmNumber(ppm, 700000); }, 0},
        {"PPM 700001", [&] { return LookupPpmNumber(ppm, 700001); }, 43},
        {"PPM 700002", [&] { return LookupPpmNumber(ppm, 700002); }, 44},
        {"PPM 0", [&] { return LookupPpmNumber(ppm, 0); }, 0},
        {"PPM -1", [&] { return LookupPpmNumber(ppm, -1); }, 0},
        {"null file", [&] { return LookupHipNumber(nullptr, 1); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(), c.star) << c.what;

    // HR and GC read on with -1.
    EXPECT_EQ(LookupHrNumber(hr, 2), 202u);
    // The lookup of HR 2 left the stream at the third entry. Each -1 returns one entry and moves
    // on, so another lookup on this handle placed between these lines would change the results.
    EXPECT_EQ(LookupHrNumber(hr, -1), 203u);
    EXPECT_EQ(LookupHrNumber(hr, -1), 204u);
    EXPECT_EQ(LookupHrNumber(hr, -1), 0u);  // end of the table
    EXPECT_EQ(LookupGcNumber(gc, 1), 301u);
    // This 0 is the empty slot of GC 2, not the end: the next call still finds 303. A caller that
    // reads on with -1 can't stop at the first 0.
    EXPECT_EQ(LookupGcNumber(gc, -1), 0u);
    EXPECT_EQ(LookupGcNumber(gc, -1), 303u);
    for (FILE* f : {hc, sao, hr, gc, ppm}) std::fclose(f);
}

// A slot holds two 3-byte star numbers, so HD n starts at byte (n - 1) * 6. The result counts the
// stars from the first one on: 2 for both, 1 for the first alone, and 0 when the first is missing,
// even if the second is there.
TEST_F(StarCross, TwoStarTables) {
    // HD 359021 lies 2.15 MB into the table.
    WriteSparse("main/hd.bin", 359021 * 6,
                {{0, TwoStarSlot({5, 0})},
                 {6, TwoStarSlot({6, 7})},
                 {12, TwoStarSlot({0, 0})},
                 {18, TwoStarSlot({0, 8})},
                 {359020 * 6, TwoStarSlot({9, 10})}});
    // Constellation indexes as the lookups take them. Index 87 is the last one accepted; 88 and -1
    // are refused.
    const int cyg = 30, cen = 18;
    // The size is the offset at which constellation 88 would begin, so the file ends with number
    // 139 of constellation 87. Each constellation has 139 slots, which is why number 140 would run
    // into the next one.
    WriteSparse("main/flamstd.bin", FlamsteedSlotOffset(88, 1),
                {{FlamsteedSlotOffset(cyg, 61), TwoStarSlot({61, 0})},
                 {FlamsteedSlotOffset(cyg, 139), TwoStarSlot({139, 140})},
                 // Number 140 of Cyg would read number 1 of the next constellation.
                 {FlamsteedSlotOffset(cyg + 1, 1), TwoStarSlot({999, 0})},
                 {FlamsteedSlotOffset(87, 139), TwoStarSlot({871, 0})}});
    // The superscript varies fastest, then the letter, then the constellation. With superscripts 0
    // to 8 and letters 0 to 23 a constellation takes 24 * 9 = 216 slots, and letter 1 with
    // superscript 0 is the tenth of them.
    WriteSparse("main/bayer.bin", BayerSlotOffset(88, 0, 0),
                {{BayerSlotOffset(cen, 0, 0), TwoStarSlot({0, 0})},
                 {BayerSlotOffset(cen, 0, 1), TwoStarSlot({71, 72})},
                 {BayerSlotOffset(cen, 0, 2), TwoStarSlot({73, 0})},
                 // Superscript 9 would read letter 1, superscript 0; letter 24 the next constellation.
                 {BayerSlotOffset(cen, 1, 0), TwoStarSlot({999, 0})},
                 {BayerSlotOffset(cen + 1, 0, 0), TwoStarSlot({998, 0})},
                 {BayerSlotOffset(87, 23, 8), TwoStarSlot({877, 0})}});
    FILE* hd = OpenHdTable();
    FILE* fl = OpenFlamsteedTable();
    FILE* by = OpenBayerTable();
    ASSERT_TRUE(hd && fl && by);
    // An expected pair of 77, 77 marks a lookup that must be refused without writing to the array.
    // An empty slot differs: it also returns 0 but stores what was read, as HD 3 (0, 0) and HD 4
    // (0, 8) show.
    struct Case {
        const char* what;
        std::function<int(uint32_t*)> lookup;
        int result;
        uint32_t first, second;
    } cases[] = {
        {"HD 1, first only", [&](uint32_t* s) { return LookupHdNumber(hd, 1, s); }, 1, 5, 0},
        {"HD 2, both", [&](uint32_t* s) { return LookupHdNumber(hd, 2, s); }, 2, 6, 7},
        {"HD 3, neither", [&](uint32_t* s) { return LookupHdNumber(hd, 3, s); }, 0, 0, 0},
        {"HD 4, second only", [&](uint32_t* s) { return LookupHdNumber(hd, 4, s); }, 0, 0, 8},
        {"HD 359021", [&](uint32_t* s) { return LookupHdNumber(hd, 359021, s); }, 2, 9, 10},
        {"HD 359022 past the end", [&](uint32_t* s) { return LookupHdNumber(hd, 359022, s); }, 0, 77, 77},
        {"HD 0", [&](uint32_t* s) { return LookupHdNumber(hd, 0, s); }, 0, 77, 77},
        {"HD -2", [&](uint32_t* s) { return LookupHdNumber(hd, -2, s); }, 0, 77, 77},
        {"61 Cyg", [&](uint32_t* s) { return LookupFlamsteedNumber(fl, 61, cyg, s); }, 1, 61, 0},
        {"139 Cyg", [&](uint32_t* s) { return LookupFlamsteedNumber(fl, 139, cyg, s); }, 2, 139, 140},
        {"139 Vul", [&](uint32_t* s) { return LookupFlamsteedNumber(fl, 139, 87, s); }, 1, 871, 0},
        {"140 Cyg", [&](uint32_t* s) { return LookupFlamsteedNumber(fl, 140, cyg, s); }, 0, 77, 77},
        {"0 Cyg", [&](uint32_t* s) { return LookupFlamsteedNumber(fl, 0, cyg, s); }, 0, 77, 77},
        {"constellation 88", [&](uint32_t* s) { return LookupFlamsteedNumber(fl, 1, 88, s); }, 0, 77, 77},
        {"constellation -1", [&](uint32_t* s) { return LookupFlamsteedNumber(fl, 1, -1, s); }, 0, 77, 77},
        {"Alpha Cen", [&](uint32_t* s) { return LookupBayerDesignation(by, 0, 0, cen, s); }, 0, 0, 0},
        {"Alpha 1 Cen", [&](uint32_t* s) { return LookupBayerDesignation(by, 0, 1, cen, s); }, 2, 71, 72},
        {"Omega 8 Vul", [&](uint32_t* s) { return LookupBayerDesignation(by, 23, 8, 87, s); }, 1, 877, 0},
        {"superscript 9", [&](uint32_t* s) { return LookupBayerDesignation(by, 0, 9, cen, s); }, 0, 77, 77},
        {"letter 24", [&](uint32_t* s) { return LookupBayerDesignation(by, 24, 0, cen, s); }, 0, 77, 77},
        {"letter -2", [&](uint32_t* s) { return LookupBayerDesignation(by, -2, 0, cen, s); }, 0, 77, 77},
        {"constellation 88", [&](uint32_t* s) { return LookupBayerDesignation(by, 0, 0, 88, s); }, 0, 77, 77},
    };
    for (const Case& c : cases) {
        // Refilled for every case, since 77 is no star in these tables and so reveals whether the
        // lookup wrote anything.
        uint32_t stars[2] = {77, 77};
        EXPECT_EQ(c.lookup(stars), c.result) << c.what;
        EXPECT_EQ(stars[0], c.first) << c.what;
        EXPECT_EQ(stars[1], c.second) << c.what;
    }
    // -1 reads the next slot, for HD and Bayer alike.
    uint32_t stars[2];
    // This call is needed for its effect on the stream: it leaves the position at the slot of HD
    // 2, which the -1 then reads as stars 6 and 7.
    ASSERT_EQ(LookupHdNumber(hd, 1, stars), 1);
    EXPECT_EQ(LookupHdNumber(hd, -1, stars), 2);
    EXPECT_EQ(stars[1], 7u);
    ASSERT_EQ(LookupBayerDesignation(by, 0, 1, cen, stars), 2);
    // With -1 as the letter the superscript 5 and constellation 3 play no part. The slot after
    // Alpha 1 Cen is Alpha 2 Cen, which holds star 73 alone.
    EXPECT_EQ(LookupBayerDesignation(by, -1, 5, 3, stars), 1);
    EXPECT_EQ(stars[0], 73u);
    EXPECT_EQ(LookupHdNumber(nullptr, 1, stars), 0);
    for (FILE* f : {hd, fl, by}) std::fclose(f);
}

TEST_F(StarCross, BonnerDurchmusterung) {
    // A northern zone z has the code 89 - z, so +12 gives 77 and +11 gives 78. Codes grow from
    // north to south.
    const int plus12 = 77;  // zone code of +12, about 6.4 MB into the table
    // The file stops after number 1 of zone code 78. That one slot catches a number 6878 that
    // spills over from code 77, and it leaves the rest of zone +11 beyond the end of the file.
    WriteSparse("main/bd.bin", BdSlotOffset(plus12 + 1, 2),
                {{BdSlotOffset(plus12, 1), BdSlot({{1001, 0}})},             // blank
                 {BdSlotOffset(plus12, 2), BdSlot({{1002, 1}, {1003, 2}})},  // A, B
                 {BdSlotOffset(plus12, 3), BdSlot({{1004, 2}})},             // B alone
                 {BdSlotOffset(plus12, 4), BdSlot({{1005, 0}, {1006, 1}, {1007, 6}, {1008, 7}})},
                 {BdSlotOffset(plus12, 5), BdSlot({})},
                 {BdSlotOffset(plus12, 6877), BdSlot({{1009, 0}})},
                 // Number 6878 would read the next zone code's number 1.
                 {BdSlotOffset(plus12 + 1, 1), BdSlot({{1010, 0}})}});
    FILE* bd = OpenBdTable();
    ASSERT_NE(bd, nullptr);
    // The stored suffix codes 0, 1, 2, 6 and 7 answer to blank, A, B, P and S, and the case of the
    // query doesn't matter. In these cases a query without a match gives -1 when the slot holds
    // one star or none, but 0 when it holds two: number 3 with 'C' is -1, number 2 with 'C' is 0.
    // A number out of range gives 0 as well.
    struct Case {
        uint32_t number;
        char suffix;
        int result;
        std::vector<uint32_t> stars;
    } cases[] = {
        {1, 'A', 1, {1001}},
        {1, 'a', 1, {1001}},
        {1, ' ', 1, {1001}},
        {1, 'B', -1, {}},
        {2, 'A', 1, {1002}},
        {2, 'b', 1, {1003}},
        {2, 'C', 0, {}},
        {2, ' ', 0, {}},
        {3, 'C', -1, {}},
        {3, 'B', 1, {1004}},
        // A blank and an 'A' both match a query 'A'; 'P' and 'S' are the last letters.
        {4, 'A', 2, {1005, 1006}},
        {4, 'p', 1, {1007}},
        {4, 'S', 1, {1008}},
        {4, ' ', 1, {1005}},
        {6877, ' ', 1, {1009}},
        {6878, ' ', 0, {}},
        {0, ' ', 0, {}},
        {5, ' ', -1, {}},  // a slot of end marks only
    };
    for (const Case& c : cases) {
        uint32_t stars[4] = {0, 0, 0, 0};
        EXPECT_EQ(LookupBdNumber(bd, 12, {'+', c.number, c.suffix}, stars), c.result) << c.number << c.suffix;
        // Only the stars a case expects are compared. What a lookup leaves in the other places of
        // the array is not pinned down here.
        for (std::size_t i = 0; i < c.stars.size(); ++i) EXPECT_EQ(stars[i], c.stars[i]) << c.number << c.suffix;
    }
    uint32_t stars[4];
    EXPECT_EQ(LookupBdNumber(bd, 90, {'+', 1, ' '}, stars), 0);  // zone out of range
    EXPECT_EQ(LookupBdNumber(bd, -1, {'-', 1, ' '}, stars), 0);
    // The zone and the number are both within range here, so it is the failed read that has to
    // give 0.
    EXPECT_EQ(LookupBdNumber(bd, 11, {'+', 6877, ' '}, stars), 0);  // past the end of the file
    EXPECT_EQ(LookupBdNumber(nullptr, 12, {'+', 1, ' '}, stars), 0);
    std::fclose(bd);
}

TEST_F(StarCross, CordobaAndCapeDurchmusterung) {
    // A southern zone z has the code 90 + z: -22 gives 112 and -60 gives 150.
    const int minus22 = 112, minus60 = 150;
    // A CD slot has room for three stars and a CP slot for four, which is the last argument of
    // DmSlot. Full and partly filled slots are both written, because the result is the number of
    // stars found. The numbers run to 19834 in CD and to 29075 in CP.
    WriteSparse("main/cd.bin", CdSlotOffset(minus60 + 1, 2),
                {{CdSlotOffset(minus22, 1), DmSlot({2001}, 3)},
                 {CdSlotOffset(minus60, 19834), DmSlot({2002, 2003, 2004}, 3)},
                 // Number 19835 would read the next zone code's number 1.
                 {CdSlotOffset(minus60 + 1, 1), DmSlot({2005}, 3)},
                 {CdSlotOffset(minus60, 1), DmSlot({2006, 2007}, 3)}});
    // CP zone codes reach 180: about 25 MB.
    WriteSparse("main/cp.bin", CpSlotOffset(181, 1),
                {{CpSlotOffset(108, 1), DmSlot({3001}, 4)},
                 {CpSlotOffset(180, 29075), DmSlot({3002, 3003, 3004, 3005}, 4)},
                 {CpSlotOffset(150, 29075), DmSlot({3006}, 4)},
                 {CpSlotOffset(151, 1), DmSlot({3007}, 4)}});
    FILE* cd = OpenCdTable();
    FILE* cp = OpenCpTable();
    ASSERT_TRUE(cd && cp);
    // Each table has a first zone code of its own: 112 for CD and 108 for CP. The codes just
    // before them, 111 (-21) and 107 (-17), must give 0, and so must a northern zone such as +22,
    // whose code is 89 - 22 = 67.
    struct Case {
        const char* what;
        std::function<int(uint32_t*)> lookup;
        int result;
        std::vector<uint32_t> stars;
    } cases[] = {
        {"CD -22 1",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 22, {'-', 1, ' '}, s);
         },
         1,
         {2001}},
        {"CD -22 1, suffix ignored",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 22, {'-', 1, 'q'}, s);
         },
         1,
         {2001}},
        {"CD -60 19834",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 60, {'-', 19834, ' '}, s);
         },
         3,
         {2002, 2003, 2004}},
        {"CD -60 1",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 60, {'-', 1, ' '}, s);
         },
         2,
         {2006, 2007}},
        {"CD -60 19835",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 60, {'-', 19835, ' '}, s);
         },
         0,
         {}},
        {"CD -21 (code 111)",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 21, {'-', 1, ' '}, s);
         },
         0,
         {}},
        {"CD +22",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 22, {'+', 1, ' '}, s);
         },
         0,
         {}},
        {"CD -90",
         [&](uint32_t* s) {
             // Zone 90 is refused for CD, although 90 + 90 would give the code 180 that CP does
             // hold.
             return LookupCdNumber(cd, 90, {'-', 1, ' '}, s);
         },
         0,
         {}},
        {"CD -22 0",
         [&](uint32_t* s) {
             return LookupCdNumber(cd, 22, {'-', 0, ' '}, s);
         },
         0,
         {}},
        {"CP -18 1",
         [&](uint32_t* s) {
             return LookupCpNumber(cp, 18, {'-', 1, ' '}, s);
         },
         1,
         {3001}},
        {"CP code 180",
         [&](uint32_t* s) {
             // A blank sign with zone 0 stands for code 180, the last zone code of CP. Its slot
             // for number 29075 is the very end of the file and is full, so all four places of the
             // array are used.
             return LookupCpNumber(cp, 0, {' ', 29075, ' '}, s);
         },
         4,
         {3002, 3003, 3004, 3005}},
        {"CP -60 29075",
         [&](uint32_t* s) {
             return LookupCpNumber(cp, 60, {'-', 29075, ' '}, s);
         },
         1,
         {3006}},
        // Number 29076 would read the next zone code's number 1.
        {"CP -60 29076",
         [&](uint32_t* s) {
             return LookupCpNumber(cp, 60, {'-', 29076, ' '}, s);
         },
         0,
         {}},
        {"CP -17 (code 107)",
         [&](uint32_t* s) {
             return LookupCpNumber(cp, 17, {'-', 1, ' '}, s);
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        // Four places are needed even though CD fills three at most, because the same array also
        // serves the CP lookups.
        uint32_t stars[4] = {0, 0, 0, 0};
        EXPECT_EQ(c.lookup(stars), c.result) << c.what;
        for (std::size_t i = 0; i < c.stars.size(); ++i) EXPECT_EQ(stars[i], c.stars[i]) << c.what;
    }
    std::fclose(cd);
    std::fclose(cp);
}

TEST_F(StarCross, DmZoneBoundsAreReadWithoutTheReadyFlag) {
    // The table has one entry for each zone code from 0 to 179. Entry 77 is therefore zone +12 and
    // entry 179 is zone -89 (90 + 89).
    std::vector<DmbEntry> zones(180);
    zones[77] = {1234, 5, 6};
    zones[179] = {7, 8, 9};
    Write("main/dmb.bin", BuildDmbTable(zones));
    uint16_t a = 0, b = 0, c = 0;
    ASSERT_EQ(ReadDmZoneBounds('+', 12, &a, &b, &c), 1);
    EXPECT_EQ(a, 1234);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(c, 6);
    // A null pointer is allowed for each bound the caller doesn't want.
    EXPECT_EQ(ReadDmZoneBounds('-', 89, &a, nullptr, nullptr), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(ReadDmZoneBounds(' ', 0, &a, &b, &c), 0);   // code 180
    EXPECT_EQ(ReadDmZoneBounds('+', 90, &a, &b, &c), 0);  // zone out of range
    // Before the folders are set the bare name in the working folder is read.
    ResetCatalogFolders();
    // The table under main/ still exists, but it is no longer looked for. The working folder has
    // no dmb.bin yet, so the call fails until the next line writes one.
    EXPECT_EQ(ReadDmZoneBounds('+', 12, &a, &b, &c), 0);
    Write("dmb.bin", BuildDmbTable(zones));
    EXPECT_EQ(ReadDmZoneBounds('+', 12, &a, &b, &c), 1);
    // One entry covers zone code 0 only, so the read for code 77 finds nothing.
    Write("dmb.bin", BuildDmbTable({{1, 2, 3}}));  // short
    EXPECT_EQ(ReadDmZoneBounds('+', 12, &a, &b, &c), 0);
}

// Regions 1..40 hold 1..40 entries; region 41 one entry whose pair region 42
// also holds; region 43 claims 2^32 - 1 entries.
std::vector<TychoRegion> TychoRegions() {
    // Within a region the entries must ascend by tyc2 and then tyc3, because the lookup bisects
    // them.
    std::vector<TychoRegion> regions;
    for (uint32_t r = 1; r <= 40; ++r) {
        TychoRegion region{r, {}};
        // The entries come in groups of three with the same tyc2: k = 0, 1, 2 give (1,1), (1,2),
        // (1,3) and k = 3 gives (8,1). The star is r * 100 + k, so with at most 40 entries no two
        // regions share one, and a hit in the wrong region shows.
        for (uint32_t k = 0; k < r; ++k) region.stars.push_back({r * 100 + k, 1 + (k / 3) * 7, 1 + k % 3});
        regions.push_back(region);
    }
    regions.push_back({41, {{4101, 20, 1}}});
    regions.push_back({42, {{4201, 30, 2}, {4202, 40, 1}}});
    regions.push_back({43, {{4301, 5, 1}}, 0xFFFFFFFFu});
    // 9537 is the last region number accepted.
    regions.push_back({9537, {{9537, 16384, 4}}});
    return regions;
}

TEST_F(StarCross, TychoBisection) {
    std::string table = BuildTychoTable(TychoRegions());
    ASSERT_FALSE(table.empty());
    Write("main/tycho.bin", table);
    FILE* t = OpenTychoTable();
    ASSERT_NE(t, nullptr);
    // Every entry of lists of length 1 to 40 is looked up, which takes the bisection through odd
    // and even lengths and to both ends of each list.
    for (const TychoRegion& region : TychoRegions()) {
        // Region 43 claims far more entries than were written for it, so it is left to the misses
        // below.
        if (region.countOverride >= 0) continue;
        for (const TychoStar& s : region.stars)
            EXPECT_EQ(LookupTychoNumber(t, region.region, s.tyc2, s.tyc3), s.star)
                << region.region << " " << s.tyc2 << " " << s.tyc3;
    }
    // Region 40 runs from (1,1) to (92,1), the last from k = 39: 1 + 13 * 7 = 92. So (1,0) lies
    // below the list, (1,4) between (1,3) and (8,1), and (16384,4) above it. The pair (30,2) asked
    // of region 41 belongs to region 42, which a search that leaves its own list would find.
    struct Case {
        const char* what;
        uint32_t region, tyc2, tyc3;
    } misses[] = {
        {"absent pair in a region of one", 41, 20, 2},
        {"a pair of the next region's list", 41, 30, 2},
        {"below every entry", 40, 1, 0},
        {"between two entries", 40, 1, 4},
        {"above every entry", 40, 16384, 4},
        {"an empty region", 100, 1, 1},
        {"a count of 2^32 - 1", 43, 9000, 1},
        {"region 0", 0, 1, 1},
        {"region 9538", 9538, 16384, 4},
    };
    for (const Case& c : misses) EXPECT_EQ(LookupTychoNumber(t, c.region, c.tyc2, c.tyc3), 0u) << c.what;
    EXPECT_EQ(LookupTychoNumber(nullptr, 1, 1, 1), 0u);
    std::fclose(t);
}

TEST_F(StarCross, TychoRegionIterator) {
    Write("main/tycho.bin", BuildTychoTable(TychoRegions()));
    EXPECT_EQ(OpenTychoRegionIterator(0), nullptr);
    EXPECT_EQ(OpenTychoRegionIterator(9538), nullptr);

    // The iterator needs no open table from the caller. It hands out the region's pairs in stored
    // order and then returns 0.
    TychoRegionIterator* it = OpenTychoRegionIterator(3);
    ASSERT_NE(it, nullptr);
    uint32_t tyc2 = 0, tyc3 = 0;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    while (NextTychoEntry(it, &tyc2, &tyc3)) seen.emplace_back(tyc2, tyc3);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {1, 2}, {1, 3}}));
    CloseTableHandle(it);

    // The last region and a list that claims more entries than the file holds.
    it = OpenTychoRegionIterator(9537);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(NextTychoEntry(it, &tyc2, &tyc3), 1);
    EXPECT_EQ(tyc2, 16384u);
    EXPECT_EQ(tyc3, 4u);
    EXPECT_EQ(NextTychoEntry(it, &tyc2, &tyc3), 0);
    CloseTableHandle(it);
    // The cap of 100000 in the loop below keeps the test finite should the iterator trust the
    // claimed count of 2^32 - 1. Reaching the cap fails the test.
    it = OpenTychoRegionIterator(43);
    ASSERT_NE(it, nullptr);
    int n = 0;
    while (NextTychoEntry(it, nullptr, nullptr) && n < 100000) ++n;
    EXPECT_LT(n, 100000);  // ends at the end of the file
    CloseTableHandle(it);
    CloseTableHandle(nullptr);

    // The iterator's opener depends on the folders too, so the region that opened above now gives
    // null.
    ResetCatalogFolders();
    EXPECT_EQ(OpenTychoRegionIterator(3), nullptr);
}

// Records are 453 bytes long and numbered from 1, and a successful read returns the record's
// number. A full record has no NUL of its own, so the reader adds one and the buffer must have
// room for 454 bytes.
TEST_F(StarCross, StarNameRecords) {
    const std::string full(453, 'N');  // a record without a NUL
    Write("main/csn.bin", BuildStarNameTable({"Sirius", "Canopus", full}));
    FILE* csn = OpenStarNameTable();
    ASSERT_NE(csn, nullptr);
    char record[kStarNameRecordBuffer];
    EXPECT_EQ(ReadStarNameRecord(csn, 2, record), 2);
    EXPECT_STREQ(record, "Canopus");
    EXPECT_EQ(ReadStarNameRecord(csn, -1, record), 3);
    EXPECT_EQ(std::string(record), full);               // 453 bytes and the NUL
    EXPECT_EQ(ReadStarNameRecord(csn, -1, record), 0);  // end of the table
    // Having run off the end doesn't spoil the handle: a positive number finds its record afresh.
    EXPECT_EQ(ReadStarNameRecord(csn, 1, record), 1);
    EXPECT_STREQ(record, "Sirius");
    EXPECT_EQ(ReadStarNameRecord(csn, 0, record), 0);
    EXPECT_EQ(ReadStarNameRecord(csn, -2, record), 0);
    EXPECT_EQ(ReadStarNameRecord(csn, 4, record), 0);
    EXPECT_EQ(ReadStarNameRecord(nullptr, 1, record), 0);
    std::fclose(csn);
}

// Entries count from 0 here, unlike the star name records. The reader returns the entry number
// plus one, so that 0 is left to mean failure: entry 3 gives 4.
TEST_F(StarCross, StarNameIndex) {
    const std::string name32(32, 'Z');  // no NUL: the next entry's star number follows
    Write("small/csn_alp.bin",
          BuildStarNameIndex({{11, "Achernar"}, {12, "Acrux"}, {13, "Aldebaran"}, {14, name32}, {0x5A5A5A5A, "Zeta"}}));
    FILE* index = OpenStarNameIndex();
    ASSERT_NE(index, nullptr);
    char name[kStarNameSize];
    uint32_t star = 0;
    EXPECT_EQ(ReadStarNameEntry(index, 3, name, &star), 4);
    EXPECT_EQ(std::string(name), name32);
    EXPECT_EQ(star, 14u);
    EXPECT_EQ(ReadStarNameEntry(index, -1, name, &star), 5);
    EXPECT_STREQ(name, "Zeta");
    EXPECT_EQ(ReadStarNameEntry(index, -1, name, &star), 0);
    // A null name buffer is accepted when only the star number is wanted.
    EXPECT_EQ(ReadStarNameEntry(index, 0, nullptr, &star), 1);
    EXPECT_EQ(star, 11u);
    EXPECT_EQ(ReadStarNameEntry(index, -2, name, &star), 0);
    std::fclose(index);

    // The entry after the 32 Z's has the star number 0x5A5A5A5A, whose four bytes are the letter Z
    // in ASCII. A comparison that ran past the name field would take them for more of the name and
    // match these 34 Z's.
    const std::string name34 = name32 + "ZZ";
    // The search returns the entry's index from 0, or -1 when nothing matches. The text may be the
    // beginning of a name in either case, and the first match in table order wins: "Ac" fits
    // Achernar and Acrux and gives Achernar. A text longer than the name, such as "Achernarr",
    // doesn't match.
    struct Case {
        const char* text;
        int32_t index;
        uint32_t star;
    } cases[] = {
        {"Achernar", 0, 11},
        {"achERNAR", 0, 11},
        {"Ac", 0, 11},
        {"acr", 1, 12},
        {"*", 0, 11},
        {"Ald", 2, 13},
        {"Altair", -1, 0},
        {"Achernarr", -1, 0},
        {name32.c_str(), 3, 14},
        // The name field ends at 32 bytes: the star number after it is no part of the name.
        {name34.c_str(), -1, 0},
    };
    for (const Case& c : cases) {
        uint32_t s = 0;
        EXPECT_EQ(FindStarByCommonName(c.text, &s), c.index) << c.text;
        // The star number is checked for hits only; what a miss leaves in it is not fixed here.
        if (c.index >= 0) {
            EXPECT_EQ(s, c.star) << c.text;
        }
    }
    // The search depends on the file being there at each call, so an entry it found earlier gives
    // -1 once the file is gone.
    std::remove("small/csn_alp.bin");
    EXPECT_EQ(FindStarByCommonName("Ac", &star), -1);
}

// Colours are stored in thousandths and the h values in hundredths. h2 and h3 also lose a fixed
// amount: 500 gives 5.0 - 1.2 = 3.8, and 350 gives 3.5 - 1.0 = 2.5.
TEST_F(StarCross, HipPhotometry) {
    HipRecordFixture known;
    known.flag = 7;
    known.colour = -125;
    known.h1 = 1234;
    known.h2 = 500;
    known.h3 = 350;
    known.variability = 3;
    known.text = "ABCDEFGHIJKL";  // 12 characters: no NUL
    HipRecordFixture unknown;     // every value unknown, variability code 9
    unknown.variability = 9;
    unknown.text = "x";
    Write("main/hip.bin", BuildHipTable({known, unknown}));
    FILE* hip = OpenHipTable();
    ASSERT_NE(hip, nullptr);
    HipEntry e;
    std::memset(&e, 0, sizeof e);
    // Set to a value no code stands for here, so the 'M' below can only come from variability code
    // 3.
    e.variability = '?';
    ASSERT_EQ(ReadHipRecord(hip, 1, &e), 1);
    EXPECT_EQ(e.flag, 7);
    EXPECT_DOUBLE_EQ(e.colour, -0.125);
    EXPECT_DOUBLE_EQ(e.h1, 12.34);
    EXPECT_DOUBLE_EQ(e.h2, 5.0 - 1.2);
    EXPECT_DOUBLE_EQ(e.h3, 3.5 - 1.0);
    EXPECT_EQ(e.variability, 'M');
    EXPECT_STREQ(e.text, "ABCDEFGHIJKL");
    // The entry is deliberately not cleared between the two reads. Unknown numbers are overwritten
    // with 99.9, but an unknown variability code keeps what the caller had, so a caller that
    // reuses an entry must set its own default first.
    ASSERT_EQ(ReadHipRecord(hip, -1, &e), 1);
    EXPECT_EQ(e.variability, 'M');  // code 9 leaves it as it was
    EXPECT_DOUBLE_EQ(e.colour, 99.9);
    EXPECT_DOUBLE_EQ(e.h2, 99.9);
    EXPECT_DOUBLE_EQ(e.h3, 99.9);
    EXPECT_STREQ(e.text, "x");
    EXPECT_EQ(ReadHipRecord(hip, 0, &e), 0);
    EXPECT_EQ(ReadHipRecord(hip, 3, &e), 0);
    EXPECT_EQ(ReadHipRecord(nullptr, 1, &e), 0);
    std::fclose(hip);
}

// Only these two files are written. They still exist after the reset, so the null from their
// openers comes from the unset folders and not from a missing file.
TEST_F(StarCross, OpenersNeedTheFolders) {
    Write("main/hc.bin", BuildStarNumberTable({1}));
    Write("small/csn_alp.bin", BuildStarNameIndex({{1, "Vega"}}));
    uint32_t star;
    EXPECT_EQ(FindStarByCommonName("Vega", &star), 0);
    ResetCatalogFolders();
    for (auto open : {OpenHcTable, OpenSaoTable, OpenHrTable, OpenGcTable, OpenPpmTable, OpenHdTable,
                      OpenFlamsteedTable, OpenBayerTable, OpenBdTable, OpenCdTable, OpenCpTable, OpenTychoTable,
                      OpenStarNameTable, OpenStarNameIndex, OpenHipTable})
        EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(FindStarByCommonName("Vega", &star), -1);
}

}  // namespace
