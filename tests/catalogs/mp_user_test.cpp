// The user minor-planet store: the add's duplicate test over every stored set
// by number and whole name, the keys kept for a run of adds, the lookups by
// number, name and identifier through indexes that are never stale (and
// numbers above 65,535), the sort with its identifier walk, removes and
// compaction with their attachment deletions, records made and unpacked,
// and lookups that answer after a random run as from fresh indexes.
#include "catalogs/mp_user.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalogs/comet_user.h"
#include "files/change/storefile.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Relative paths, so every test works on the files under its current directory. The first is the
// record store, the other three are indexes derived from it, which the tests may delete or
// overwrite without losing a record.
const char kStore[] = "user/mp.bin";
const char kNumbers[] = "user/mpn.bin";
const char kNames[] = "user/mp_alpha.bin";
const char kIds[] = "user/mpid.bin";

// The reset comes after the base set-up so that every test counts attachment deletions from zero,
// whatever an earlier test in the same process recorded.
class MinorPlanetStoreTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        ResetAttachmentDeletions();
    }
};

// Fixes everything but the five arguments, so two calls with equal arguments describe the same
// set. A test changes e to get a set that differs but still has the same number, name and epoch.
V1MinorPlanetFixture Set(uint32_t number, const std::string& name, uint32_t id, double epoch, double e = 0.2) {
    return MinorPlanetSet(number, name, id, epoch, e);
}

SupplementalMinorPlanetRecord Record(const V1MinorPlanetFixture& f) { return MinorPlanetRecordOf(f); }

// Opens the store anew for each call and hands op the stream with the record count. The separate
// openings make a later step see what an earlier one left in the file, not what it kept in memory.
template <class Op>
auto WithStore(Op op) {
    return WithOpenCountedStore(OpenSupplementalMinorPlanetStore, op);
}

// Adds the fixture's record; the identifier it gets and the count handed out.
int Add(const V1MinorPlanetFixture& f, uint32_t* id = nullptr, uint32_t* count = nullptr) {
    SupplementalMinorPlanetRecord r = Record(f);
    // n is the lambda's own copy of the count, so the add can raise it through the pointer. The
    // tests that need a running count over several adds keep one stream open instead of calling
    // this helper.
    return WithStore([&](FILE* s, uint32_t n) {
        const int result = AddSupplementalMinorPlanet(s, &r, &n);
        // Copied out whatever the result. After a refused add this is still the identifier the
        // fixture came with, which is why a case with result 0 expects identifier 0.
        if (id) *id = r.objectId;
        if (count) *count = n;
        return result;
    });
}

// The stored records as "id:number/name@epoch".
std::string Listing() {
    // Walks the records in file order by index from 0, so the text shows positions as well as
    // contents. It leaves out e and the other elements: a rewrite that changes only e gives the
    // same listing.
    return WithStore([](FILE* s, uint32_t count) {
        std::string out;
        for (uint32_t i = 0; i < count; ++i) {
            SupplementalMinorPlanetRecord r;
            EXPECT_EQ(ReadSupplementalMinorPlanetRecord(s, &r, static_cast<int32_t>(i)), 1);
            char epoch[32];
            // With %g an epoch of 0.1 prints as "0.1" and not as a long decimal, which keeps the
            // expected listings short.
            std::snprintf(epoch, sizeof epoch, "%g", double{r.epoch});
            out += (out.empty() ? "" : " ") + std::to_string(r.objectId) + ":" + std::to_string(r.number) + "/" +
                   StoredText(r.name) + "@" + epoch;
        }
        return out;
    });
}

// Opening an index builds its file when there is none, so opening all three once is enough to have
// them on disk. The streams close at the end of the lambda and the files stay.
void BuildIndexes() {
    WithStore([](FILE* s, uint32_t) {
        uint32_t a = 0, b = 0;
        StoreStream numbers = OpenSupplementalMinorPlanetNumberIndex(s, &a, &b);
        StoreStream names = OpenSupplementalMinorPlanetNameIndex(s, &a);
        StoreStream ids = OpenSupplementalMinorPlanetIdIndex(s, &a);
        EXPECT_TRUE(numbers && names && ids.get());
        return 0;
    });
}

bool AnyIndex() { return fs::exists(kNumbers) || fs::exists(kNames) || fs::exists(kIds); }

// Identifiers follow the file order: index 0 has identifier 1, index 3 has identifier 4. The
// stores are written with last identifier 4, so the next new object gets 5. Two sets are numbered
// and two are not, which gives both ways of matching something to find.
const std::vector<V1MinorPlanetFixture> kStored = {Set(1, "Ceres", 1, 0.1), Set(7, "Iris", 2, 0.1),
                                                   Set(0, "Idaho", 3, 0.1), Set(0, "1999 XY", 4, 0.1)};

TEST_F(MinorPlanetStoreTest, AnEqualSetIsFoundWhateverTheIndexes) {
    // Both passes must give the same answers, because the duplicate test may not depend on whether
    // index files were there before the add.
    for (bool indexes : {false, true}) {
        SCOPED_TRACE(indexes ? "indexes built before the add" : "no index files");
        WriteMinorPlanetStore(4, kStored);
        if (indexes) BuildIndexes();
        // A new set, then the same set again.
        uint32_t id = 0, count = 0;
        // The result codes of an add: 1 for a set appended as a new object, 2 for a stored set
        // rewritten in place, 3 for an equal set already there, 0 for a refusal. Here the last
        // identifier 4 gives 5.
        EXPECT_EQ(Add(Set(9, "Metis", 0, 0.1), &id, &count), 1);
        EXPECT_EQ(id, 5u);
        EXPECT_EQ(count, 5u);
        EXPECT_FALSE(AnyIndex());
        const std::string before = ReadFileBytes(kStore);
        // The identifier 77 brought along plays no part in the comparison. The add finds the equal
        // set, puts the stored identifier 5 into the record and leaves the file byte for byte as
        // it was.
        EXPECT_EQ(Add(Set(9, "Metis", 77, 0.1), &id, &count), 3);
        EXPECT_EQ(id, 5u);
        EXPECT_EQ(count, 5u);
        EXPECT_EQ(ReadFileBytes(kStore), before);
        // A stored set of the fixture, by number and by name.
        EXPECT_EQ(Add(Set(7, "Iris", 0, 0.1), &id), 3);
        EXPECT_EQ(id, 2u);
        // Case and trailing spaces do not count: "idaho  " is the stored "Idaho". The result is 3
        // and not 2, so the different spelling alone does not cause a rewrite either.
        EXPECT_EQ(Add(Set(0, "idaho  ", 0, 0.1), &id), 3);
        EXPECT_EQ(id, 3u);
    }
}

TEST_F(MinorPlanetStoreTest, AddsFindTheStoredSetByNumberAndWholeName) {
    struct Case {
        const char* what;
        V1MinorPlanetFixture added;
        int result;
        uint32_t id;
        std::string listing;
    } cases[] = {
        {"another epoch: a new object", Set(7, "Iris", 0, 0.2), 1, 5,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1 5:7/Iris@0.2"},
        {"another e: rewritten in place", Set(7, "Iris", 0, 0.1, 0.3), 2, 2,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1"},
        {"the number decides over the name", Set(7, "Renamed", 0, 0.1, 0.3), 2, 2,
         "1:1/Ceres@0.1 2:7/Renamed@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1"},
        {"a prefix of a stored name is another object", Set(0, "Ida", 0, 0.1), 1, 5,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1 5:0/Ida@0.1"},
        {"a longer name is another object", Set(0, "Idaho B", 0, 0.1), 1, 5,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1 5:0/Idaho B@0.1"},
        {"an unnumbered set never takes a numbered one", Set(0, "Ceres", 0, 0.1, 0.3), 1, 5,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1 5:0/Ceres@0.1"},
        {"another number of the same name", Set(2, "Ceres", 0, 0.1, 0.3), 1, 5,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1 5:2/Ceres@0.1"},
        {"a number given to an unnumbered set", Set(40, "IDAHO", 0, 0.1, 0.3), 2, 3,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:40/IDAHO@0.1 4:0/1999 XY@0.1"},
        {"an empty name that no number finds", Set(12, "", 0, 0.1), 0, 0,
         "1:1/Ceres@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1"},
        {"an empty name found by number", Set(1, "", 0, 0.1, 0.3), 2, 1,
         "1:1/@0.1 2:7/Iris@0.1 3:0/Idaho@0.1 4:0/1999 XY@0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for every row, so that each starts from the same four sets and a new
        // object gets identifier 5 each time.
        WriteMinorPlanetStore(4, kStored);
        uint32_t id = 0;
        EXPECT_EQ(Add(c.added, &id), c.result);
        EXPECT_EQ(id, c.id);
        // The listing shows that a rewrite kept the position and the identifier and that no record
        // was appended. That e changed is told only by result 2.
        EXPECT_EQ(Listing(), c.listing);
    }
}

TEST_F(MinorPlanetStoreTest, AnUpdateComputesTheBrightestMagnitude) {
    WriteMinorPlanetStore(4, kStored);
    V1MinorPlanetFixture changed = Set(7, "Iris", 0, 0.1);
    changed.q = 2.0;
    changed.h = 10.0f;
    changed.e = 0.25;
    // Zero goes in, so the value read back below can only come from the add itself.
    changed.brightest = 0.0f;
    ASSERT_EQ(Add(changed), 2);
    WithStore([](FILE* s, uint32_t) {
        SupplementalMinorPlanetRecord r;
        EXPECT_EQ(ReadSupplementalMinorPlanetRecord(s, &r, 1), 1);
        // With H 10 and q 2 the expected value is 10 + 5 log10(2) = 10 + 1.50515. The tolerance
        // allows for the field being read as a float.
        EXPECT_NEAR(float{r.brightestMagnitude}, 11.50515f, 1e-4);
        EXPECT_EQ(double{r.eccentricity}, 0.25);
        return 0;
    });
    // A new object gets it too.
    uint32_t id = 0;
    ASSERT_EQ(Add(Set(0, "Fresh", 0, 0.4), &id), 1);
    WithStore([](FILE* s, uint32_t) {
        SupplementalMinorPlanetRecord r;
        // Index 4 is the fifth record: the update before it rewrote Iris in place and so left
        // four.
        EXPECT_EQ(ReadSupplementalMinorPlanetRecord(s, &r, 4), 1);
        EXPECT_NEAR(float{r.brightestMagnitude}, 12.0f + 5 * std::log10(2.0), 1e-4);
        return 0;
    });
}

TEST_F(MinorPlanetStoreTest, TheFirstAddToAnEmptyStoreGetsIdentifierOne) {
    // The count starts at 99 so that the 1 expected below must have been written by the add.
    uint32_t id = 0, count = 99;
    // No store is written first, so the open makes an empty one. Its last identifier is 0, and the
    // new object gets 0 + 1 = 1 in place of the 42 it came with.
    EXPECT_EQ(Add(Set(0, "First", 42, 0.1), &id, &count), 1);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(count, 1u);
    V1MinorPlanetFixture stored = Set(0, "First", 1, 0.1);
    stored.brightest = static_cast<float>(12.0 + 5 * std::log10(2.0));
    // Comparing the whole file checks the head too: one record, last identifier 1. The expected
    // record needs the computed brightest magnitude, because the add stores that and not the
    // fixture's own value.
    EXPECT_EQ(ReadFileBytes(kStore), MinorPlanetStoreBytes(1, {stored}));
}

TEST_F(MinorPlanetStoreTest, NumbersAbove65535AreFoundAndLeftOutOfTheIndex) {
    WriteMinorPlanetStore(2, {Set(7, "Iris", 1, 0.1), Set(70000, "Far", 2, 0.1)});
    WithStore([](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r;
        // The lookups return a position counted from 1, with 0 for not found, while reads by index
        // count from 0. An epoch of 0.0 asks for the first set of whatever epoch.
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 7, 0.0, &r), 1);
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 70000, 0.0, &r), 2);
        EXPECT_EQ(StoredText(r.name), "Far");
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 70000, 0.1, &r), 2);
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 70001, 0.0, &r), 0);
        const uint32_t far = 70000;
        // This one returns the object's identifier, not a position. In this store the two happen
        // to be equal.
        EXPECT_EQ(FindSupplementalMinorPlanet(s, nullptr, &far, &r), 2u);
        return 0;
    });
    const std::string index = ReadFileBytes(kNumbers);
    EXPECT_EQ(index, MinorPlanetNumberIndexBytes({7, 70000}));
    // The head of the index has the count of distinct numbers it holds, then the highest of them.
    // 70000 does not fit and enters neither, so the lookups above must have found it in another
    // way than through a slot.
    EXPECT_EQ(GetU32(index, 0), 1u);  // 7 alone
    EXPECT_EQ(GetU32(index, 4), 7u);
    uint32_t id = 0;
    // Another epoch of a stored number is a new object, with 2 + 1 = 3 as identifier. The repeat
    // on the next call gives 3 as a result code, so the duplicate test also reaches numbers that
    // the index leaves out.
    EXPECT_EQ(Add(Set(70000, "Far", 0, 0.2), &id), 1);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(Add(Set(70000, "Far", 0, 0.2)), 3);
    // The slot listing gives the numbers of the index only.
    WithStore([](FILE* s, uint32_t) {
        uint32_t distinct = 0, highest = 0;
        StoreStream numbers = OpenSupplementalMinorPlanetNumberIndex(s, &distinct, &highest);
        EXPECT_EQ(distinct, 1u);
        std::string listed;
        uint32_t number = 0;
        char name[kSupplementalMinorPlanetNameSize];
        // The first call asks for slot 0 and the later ones pass -1 to go on from there. Result 0
        // ends the loop. Any other result than 1 is passed over, so a number in the gap, such as 1
        // to 6 here, does not end the listing.
        for (int slot = 0, got; (got = ReadSupplementalMinorPlanetByNumberSlot(s, numbers.get(), slot == 0 ? 0 : -1,
                                                                               highest, &number, name)) != 0;
             ++slot) {
            if (got == 1) listed += std::to_string(number) + "=" + name + ";";
        }
        EXPECT_EQ(listed, "7=Iris;");
        return 0;
    });
}

TEST_F(MinorPlanetStoreTest, AStoreOfMoreThan65535SetsFindsNumbersBeyondTheSlots) {
    // Number 9 first stands at index 65,535, which no slot can hold.
    std::string bytes = MinorPlanetStoreBytes(2, {Set(5, "Five", 1, 0.1)}, 65537);
    const std::string filler = V1MinorPlanetRecordBytes(Set(5, "Five", 1, 0.2));
    // Fills indexes 1 to 65,534 with number 5, all from one prepared record. The two sets of
    // number 9 then stand at indexes 65,535 and 65,536, which are positions 65,536 and 65,537.
    for (int i = 1; i < 65535; ++i) bytes += filler;
    bytes += V1MinorPlanetRecordBytes(Set(9, "Nine", 2, 0.1));
    bytes += V1MinorPlanetRecordBytes(Set(9, "Nine", 2, 0.3));
    WriteFileBytes(kStore, bytes);
    WithStore([](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r;
        // Takes the lookup past the first set of number 9 to the one with the asked epoch. With
        // epoch 0.0, on the next line, it must stop at the first, one position earlier.
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 9, 0.3, &r), 65537);
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 9, 0.0, &r), 65536);
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 5, 0.0, &r), 1);
        // Number 6 lies between two stored numbers, so a search that goes beyond the slots must
        // still end with not found.
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 6, 0.0, &r), 0);
        return 0;
    });
}

TEST_F(MinorPlanetStoreTest, TheSetsOfA1xMinorPlanetAreAddedOnceWithTheRunningCount) {
    // The 1.x records as they stand, identifiers and all.
    const std::vector<V1MinorPlanetFixture> v1 = {Set(433, "Eros", 12, 0.05), Set(433, "Eros", 12, 0.06)};
    WithStore([&](FILE* s, uint32_t count) {
        uint32_t ids[2] = {};
        // The second round repeats the same records in the same open store. It must find each of
        // them, hand back the identifier from the first round and append nothing.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 2; ++i) {
                SupplementalMinorPlanetRecord r = Record(v1[i]);
                EXPECT_EQ(AddSupplementalMinorPlanet(s, &r, &count), round == 0 ? 1 : 3);
                if (round == 0) ids[i] = r.objectId;
                EXPECT_EQ(uint32_t{r.objectId}, ids[i]);
                // The comparison yields 1 only for the very first add, where one record is stored.
                // After that the count is 2 and the repeats leave it there. The same variable goes
                // into each call, so a wrong update would also show in the next one.
                EXPECT_EQ(count, 2u - (round == 0 && i == 0));
            }
        }
        EXPECT_EQ(ids[0], 1u);
        EXPECT_EQ(ids[1], 2u);
        return 0;
    });
}

TEST_F(MinorPlanetStoreTest, KeysKeptForARunReadTheStoreOnceAndStayCurrent) {
    WriteMinorPlanetStore(4, kStored);
    WithStore([](FILE* s, uint32_t count) {
        MinorPlanetAddKeys keys;
        EXPECT_EQ(ReadMinorPlanetAddKeys(s, &keys), 1);
        // Only numbers 1 and 7 get an entry, as the unnumbered sets are found by name. The name
        // keys are in upper case, which is how case is ignored.
        EXPECT_EQ(keys.byNumber.size(), 2u);
        EXPECT_EQ(keys.byName.count("IDAHO"), 1u);
        // Each step relies on the keys as the one before left them. Hygiea is appended at index 4
        // with identifier 5. It then gets number 10, and after that the name Other, found by the
        // number. When an unnumbered Hygiea comes again, its old name key must be gone, or the add
        // would take the wrong object instead of making 6.
        struct Step {
            V1MinorPlanetFixture set;
            int result;
            uint32_t id;
        } steps[] = {
            {Set(0, "Hygiea", 0, 0.1), 1, 5},       {Set(0, "hygiea", 0, 0.1), 3, 5},
            {Set(10, "Hygiea", 0, 0.1, 0.4), 2, 5},  // the name finds it, the number is given
            {Set(10, "Other", 0, 0.1, 0.5), 2, 5},   // now found by number 10
            {Set(0, "Hygiea", 0, 0.1), 1, 6},        // the name went with the rewrite
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.set.name);
            SupplementalMinorPlanetRecord r = Record(step.set);
            EXPECT_EQ(AddSupplementalMinorPlanetWith(s, &r, &count, &keys), step.result);
            EXPECT_EQ(uint32_t{r.objectId}, step.id);
        }
        EXPECT_EQ(count, 6u);
        // The keys describe the store as a fresh read does.
        MinorPlanetAddKeys fresh;
        // Read straight from the file for comparison, so that any key the adds failed to move, add
        // or drop shows as a difference.
        EXPECT_EQ(ReadMinorPlanetAddKeys(s, &fresh), 1);
        EXPECT_EQ(keys.count, fresh.count);
        EXPECT_EQ(keys.lastId, fresh.lastId);
        EXPECT_EQ(keys.byNumber.size(), fresh.byNumber.size());
        for (const auto& [name, list] : fresh.byName) {
            std::string kept, read;
            // The subscript puts in an empty list when the kept keys lack the name. That still
            // fails, since the list it is compared with is not empty. A name that only the kept
            // keys have is caught by comparing the sizes after the loop.
            for (const MinorPlanetSetKey& k : keys.byName[name]) kept += std::to_string(k.index) + ",";
            for (const MinorPlanetSetKey& k : list) read += std::to_string(k.index) + ",";
            EXPECT_EQ(kept, read) << name;
        }
        EXPECT_EQ(keys.byName.size(), fresh.byName.size());

        // Keys that no longer fit the store (another order after a sort, the
        // same head) are read again, not trusted: set 10 moved from 4 to 2.
        uint32_t lastId = 0;
        // All six sets have identifiers already, so the sort only reorders them: 1, 7 and 10 come
        // first, then the names. Count and last identifier stay as the keys have them, so these
        // two alone cannot show that the order changed.
        EXPECT_EQ(SortSupplementalMinorPlanetStore(s, count, &lastId), 1);
        EXPECT_EQ(keys.count, count);
        EXPECT_EQ(keys.lastId, lastId);
        SupplementalMinorPlanetRecord again = Record(Set(10, "Other", 0, 0.1, 0.5));
        // A write at the old index 4 would hit another object. Result 3 with identifier 5 shows
        // that the equal set was found where it now stands, and the check on index 2 shows that
        // the caller's keys were brought up to date.
        EXPECT_EQ(AddSupplementalMinorPlanetWith(s, &again, &count, &keys), 3);
        EXPECT_EQ(uint32_t{again.objectId}, 5u);
        EXPECT_EQ(keys.byNumber[10][0].index, 2u);
        return 0;
    });
}

TEST_F(MinorPlanetStoreTest, AddsRefuseRecordsThatAreNotFiniteAndStoresAtTheirLimits) {
    WriteMinorPlanetStore(4, kStored);
    const std::string before = ReadFileBytes(kStore);
    // One field at a time is spoiled, so a check left out for one of them cannot hide behind
    // another. The refusal must come before any write, as the file is compared byte for byte.
    for (int field = 0; field < 4; ++field) {
        SCOPED_TRACE(field);
        V1MinorPlanetFixture f = Set(9, "Metis", 0, 0.1);
        if (field == 0) f.epoch = NAN;
        if (field == 1) f.perihelionTime = INFINITY;
        if (field == 2) f.q = NAN;
        if (field == 3) f.g = -INFINITY;
        EXPECT_EQ(Add(f), 0);
        EXPECT_EQ(ReadFileBytes(kStore), before);
    }
    // At 0xFFFFFFFF neither the last identifier nor the count can grow by one without wrapping to
    // 0. In the third case the head claims five records and the file holds four, so an append at
    // the counted end would leave a gap.
    struct Limit {
        const char* what;
        std::string file;
    } limits[] = {
        {"last identifier 0xFFFFFFFF", MinorPlanetStoreBytes(0xFFFFFFFF, {Set(1, "Ceres", 0xFFFFFFFF, 0.1)})},
        {"count 0xFFFFFFFF", MinorPlanetStoreBytes(3, {Set(1, "Ceres", 1, 0.1)}, 0xFFFFFFFF)},
        {"fewer records than counted", MinorPlanetStoreBytes(4, kStored, 5)},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.what);
        WriteFileBytes(kStore, l.file);
        SupplementalMinorPlanetRecord r = Record(Set(9, "Metis", 33, 0.1));
        WithStore([&](FILE* s, uint32_t count) {
            EXPECT_EQ(AddSupplementalMinorPlanet(s, &r, &count), 0);
            EXPECT_EQ(AppendSupplementalMinorPlanet(s, &r, &count), 0);
            uint32_t lastId = 0;
            // The sort is left out for the full identifier range, because the one set there
            // already has an identifier and the sort would need no new one. With a wrong count it
            // must refuse, since it cannot read all the records it is told of.
            if (std::string(l.what) != "last identifier 0xFFFFFFFF") {
                EXPECT_EQ(SortSupplementalMinorPlanetStore(s, count, &lastId), 0);
            }
            return 0;
        });
        // The failed calls leave the caller's record alone: it still has the 33 it came with.
        EXPECT_EQ(uint32_t{r.objectId}, 33u);
        EXPECT_EQ(ReadFileBytes(kStore), l.file);
    }
    // A sort that would need an identifier past 0xFFFFFFFF writes nothing.
    const std::string full = MinorPlanetStoreBytes(0xFFFFFFFF,
                                                   {Set(1, "Ceres", 0xFFFFFFFF, 0.1), Set(2, "Pallas", 0, 0.1)});
    // Pallas has identifier 0, so the sort must give it one, and the last identifier leaves none
    // to give. The result is not looked at here. What counts is that the file stays the same, even
    // though the two sets are already in order.
    WriteFileBytes(kStore, full);
    WithStore([](FILE* s, uint32_t count) {
        uint32_t lastId = 0;
        return SortSupplementalMinorPlanetStore(s, count, &lastId);
    });
    EXPECT_EQ(ReadFileBytes(kStore), full);
}

TEST_F(MinorPlanetStoreTest, LookupsByNumberNameAndIdentifier) {
    // Ceres with two sets of one object (latest first, as sorted), then Iris.
    WriteMinorPlanetStore(4, {Set(1, "Ceres", 1, 0.3), Set(1, "Ceres", 1, 0.2), Set(7, "Iris", 2, 0.1),
                              Set(0, "Idaho", 3, 0.1), Set(0, "1999 XY", 4, 0.1)});
    WithStore([](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r;
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 1, 0.0, &r), 1);  // any epoch: the first set
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 1, 0.2, &r), 2);
        // Epochs are compared with a small tolerance: an epoch off by 2e-10 still finds the set,
        // while 0.25 on the next line does not.
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 1, 0.2 + 2e-10, &r), 2);
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 1, 0.25, &r), 0);
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 0, 0.0, &r), 0);
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 8, 0.0, &r), 0);
        // Unlike the add, this lookup accepts a prefix, so "ida" finds Idaho at position 4. It
        // does not work the other way round: "Idahoo" is longer than the stored name and finds
        // nothing.
        EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "ida", 0.0, &r), 4);  // a prefix, case ignored
        EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "CERES", 0.2, &r), 2);
        EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "Idahoo", 0.0, &r), 0);
        // An empty name would be a prefix of every name, so it gives -1 and not the 0 of a name
        // that is not stored.
        EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "", 0.0, &r), -1);
        EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "Iris", 0.5, &r), 0);

        const uint32_t seven = 7, zero = 0, two = 2, nine = 9;
        // Idaho stands at position 4 but has identifier 3. As Ceres has two sets, positions and
        // identifiers part here, and a mix-up of the two would show.
        EXPECT_EQ(FindSupplementalMinorPlanet(s, "idaho", nullptr, &r), 3u);
        EXPECT_EQ(FindSupplementalMinorPlanet(s, "Idaho", &seven, &r), 2u);  // the number decides
        // A number of 0 means no number in this call, so the name decides. A nonzero number that
        // is stored wins over the name, as the line before shows.
        EXPECT_EQ(FindSupplementalMinorPlanet(s, "Idaho", &zero, &r), 3u);
        EXPECT_EQ(FindSupplementalMinorPlanet(s, "Nothing", &nine, &r), 0u);
        EXPECT_EQ(LookupSupplementalMinorPlanetSet(s, nullptr, nullptr, &seven, 0.1, &r), 2);
        // Result 0 does not mean that the record is untouched: it holds the object's first set, at
        // epoch 0.3. Callers have to go by the result and not by the contents of the record.
        EXPECT_EQ(LookupSupplementalMinorPlanetSet(s, nullptr, "ceres", nullptr, 0.2, &r), 0);
        EXPECT_DOUBLE_EQ(double{r.epoch}, 0.3);  // the object's first set
        EXPECT_EQ(LookupSupplementalMinorPlanetSet(s, &two, "ceres", nullptr, 0.0, &r), 2);
        // Here a number of 0 gives -1 even with a stored name beside it, unlike in
        // FindSupplementalMinorPlanet, where the name then decides.
        EXPECT_EQ(LookupSupplementalMinorPlanetSet(s, nullptr, "ceres", &zero, 0.0, &r), -1);
        EXPECT_EQ(LookupSupplementalMinorPlanetSet(s, nullptr, nullptr, nullptr, 0.0, &r), -1);

        uint32_t position = 0;
        EXPECT_EQ(ReadSupplementalMinorPlanetById(s, 3, &r, &position), 1);
        // The position counts sets from 1, so object 3 is at 4 behind the two sets of Ceres.
        EXPECT_EQ(position, 4u);
        EXPECT_EQ(ReadSupplementalMinorPlanetById(s, 5, &r, &position), 0);

        // The objects in sequence, each once.
        EXPECT_EQ(FirstSupplementalMinorPlanet(s, &r), 1);
        std::string seen;
        char name[kSupplementalMinorPlanetNameSize];
        uint32_t number = 0, id = 0;
        // With -1 each call goes on to the next object and passes over further sets of the same
        // one. Ceres has two sets and is listed once.
        while (ReadSupplementalMinorPlanetEntry(s, -1, name, &number, count, &id) == 1)
            seen += std::to_string(id) + "=" + name + ";";
        EXPECT_EQ(seen, "1=Ceres;2=Iris;3=Idaho;4=1999 XY;");
        EXPECT_EQ(ReadSupplementalMinorPlanetEntry(s, 2, name, &number, count, &id), 1);
        EXPECT_EQ(number, 7u);
        EXPECT_EQ(ReadSupplementalMinorPlanetEntry(s, 9, name, &number, count, &id), 0);
        EXPECT_EQ(ReadSupplementalMinorPlanetEntry(s, 0, name, &number, count, &id), 0);

        // The name index in its order.
        uint32_t entries = 0;
        StoreStream names = OpenSupplementalMinorPlanetNameIndex(s, &entries);
        EXPECT_EQ(entries, 5u);
        std::string sorted;
        while (ReadSupplementalMinorPlanetByNamePosition(s, names.get(), -1, entries, &number, name) == 1)
            sorted += std::string(name) + ";";
        // Every set has its own entry here, so Ceres is listed twice. The name that begins with a
        // digit comes before the letters.
        EXPECT_EQ(sorted, "1999 XY;Ceres;Ceres;Idaho;Iris;");
        EXPECT_EQ(ReadSupplementalMinorPlanetByNamePosition(s, names.get(), 2, entries, &number, name), 1);
        EXPECT_EQ(number, 1u);

        // The cursor over the sets of Ceres.
        EXPECT_EQ(FirstSupplementalMinorPlanet(s, &r), 1);
        // The cursor starts before the first set at -1 and then gives indexes from 0. It stops
        // after 1, because the record at index 2 belongs to identifier 2.
        int32_t index = -1;
        std::string sets;
        while (NextSupplementalMinorPlanet(s, &r, &index, 1, count) == 1) sets += std::to_string(index) + ",";
        EXPECT_EQ(sets, "0,1,");
        return 0;
    });

    // An empty store answers "not found".
    WriteMinorPlanetStore(0, {});
    WithStore([](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r;
        const uint32_t one = 1;
        EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 1, 0.0, &r), 0);
        EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "Ceres", 0.0, &r), 0);
        EXPECT_EQ(FindSupplementalMinorPlanet(s, "Ceres", &one, &r), 0u);
        EXPECT_EQ(LookupSupplementalMinorPlanetSet(s, &one, nullptr, nullptr, 0.0, &r), -1);
        // The null outputs must not be written to when there is no entry to give.
        EXPECT_EQ(ReadSupplementalMinorPlanetEntry(s, -1, nullptr, nullptr, count, nullptr), 0);
        uint32_t entries = 9;
        // No index is opened for an empty store, so callers must test the stream before they use
        // it.
        EXPECT_EQ(OpenSupplementalMinorPlanetNameIndex(s, &entries), nullptr);
        return 0;
    });
}

TEST_F(MinorPlanetStoreTest, TheNameIndexGivesAnUpperCaseRunOneEntry) {
    WriteMinorPlanetStore(5, {Set(0, "CERES", 1, 0.2), Set(0, "CERES", 1, 0.1), Set(0, "Vesta", 2, 0.2),
                              Set(0, "Vesta", 2, 0.1), Set(0, "", 3, 0.1)});
    WithStore([](FILE* s, uint32_t) {
        uint32_t entries = 0;
        StoreStream names = OpenSupplementalMinorPlanetNameIndex(s, &entries);
        // The two CERES sets share one entry, the two Vesta sets have one each and the empty name
        // has none: 1 + 2 + 0 = 3. Hence the entry count can be lower than the number of records.
        EXPECT_EQ(entries, 3u);
        return 0;
    });
    EXPECT_EQ(ReadFileBytes(kNames), MinorPlanetNameIndexBytes({"CERES", "CERES", "Vesta", "Vesta", ""}));
}

TEST_F(MinorPlanetStoreTest, IndexesOfTheWrongSizeOrStaleAreBuiltAgain) {
    WriteMinorPlanetStore(4, kStored);
    // Some of these files have the wrong length, and others are well formed but do not match the
    // records. A check of the size alone would miss the second kind: an index made for numbers 7,
    // 1 would send a lookup for 7 to Ceres.
    struct Case {
        const char* what;
        const char* path;
        std::string bytes;
    } cases[] = {
        {"a short number index", kNumbers, MinorPlanetNumberIndexBytes({1, 7}).substr(0, 100)},
        {"a long number index", kNumbers, MinorPlanetNumberIndexBytes({1, 7}) + "xx"},
        {"a stale number index", kNumbers, MinorPlanetNumberIndexBytes({7, 1})},
        {"a number index of another store", kNumbers, MinorPlanetNumberIndexBytes({0, 0, 0, 0, 0, 0, 7})},
        {"a name index of another count", kNames, MinorPlanetNameIndexBytes({"Ceres", "Iris"}) + "x"},
        {"a stale name index", kNames, MinorPlanetNameIndexBytes({"Idaho", "Ceres", "Iris", "1999 XY"})},
        {"a stale identifier index", kIds, IdIndexBytes({2, 1, 3, 4}, 4)},
        {"an identifier index above the last identifier", kIds, IdIndexBytes({1, 2, 3, 4, 9}, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the indexes left by the row before, so that the planted file is the only one
        // present and the others have to be built.
        DeleteSupplementalMinorPlanetIndexes();
        WriteFileBytes(c.path, c.bytes);
        WithStore([](FILE* s, uint32_t count) {
            SupplementalMinorPlanetRecord r;
            EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 7, 0.0, &r), 2);
            EXPECT_EQ(FindSupplementalMinorPlanetByNumber(s, count, 1, 0.0, &r), 1);
            EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "Idaho", 0.0, &r), 3);
            EXPECT_EQ(FindSupplementalMinorPlanetByName(s, count, "Iris", 0.0, &r), 2);
            uint32_t position = 0;
            EXPECT_EQ(ReadSupplementalMinorPlanetById(s, 1, &r, &position), 1);
            EXPECT_EQ(position, 1u);
            EXPECT_EQ(ReadSupplementalMinorPlanetById(s, 2, &r, &position), 1);
            EXPECT_EQ(position, 2u);
            return 0;
        });
    }
    // The number index was built again whole.
    DeleteSupplementalMinorPlanetIndexes();
    WriteFileBytes(kNumbers, "short");
    WithStore([](FILE* s, uint32_t) {
        uint32_t distinct = 0, highest = 0;
        StoreStream numbers = OpenSupplementalMinorPlanetNumberIndex(s, &distinct, &highest);
        EXPECT_EQ(distinct, 2u);
        EXPECT_EQ(highest, 7u);
        return 0;
    });
    // An unnumbered set counts as 0 in the expected index. The rebuilt file replaces the short one
    // as a whole, with nothing of the old text left in it.
    EXPECT_EQ(ReadFileBytes(kNumbers), MinorPlanetNumberIndexBytes({1, 7, 0, 0}));
}

TEST_F(MinorPlanetStoreTest, EveryChangeDeletesTheIndexes) {
    struct Op {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything. Each
        // returns 1 on success, which lets one loop check them all.
        int (*run)(FILE*, uint32_t);
    } ops[] = {
        {"append",
         [](FILE* s, uint32_t n) {
             SupplementalMinorPlanetRecord r = Record(Set(0, "New", 0, 0.1));
             return AppendSupplementalMinorPlanet(s, &r, &n);
         }},
        {"add",
         [](FILE* s, uint32_t n) {
             SupplementalMinorPlanetRecord r = Record(Set(0, "New", 0, 0.1));
             return AddSupplementalMinorPlanet(s, &r, &n);
         }},
        {"update",
         [](FILE* s, uint32_t n) {
             SupplementalMinorPlanetRecord r = Record(Set(7, "Iris", 0, 0.1, 0.4));
             // A rewrite in place reports 2, so it is turned into 1 here. Any other result, a new
             // object included, then fails the row.
             return AddSupplementalMinorPlanet(s, &r, &n) == 2 ? 1 : 0;
         }},
        {"write",
         [](FILE* s, uint32_t) {
             SupplementalMinorPlanetRecord r = Record(Set(8, "Other", 2, 0.1));
             return WriteSupplementalMinorPlanetRecord(s, &r, 1);
         }},
        {"remove one", [](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecord(s, 0); }},
        {"remove a run", [](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecords(s, 2); }},
        {"sort",
         [](FILE* s, uint32_t n) {
             uint32_t last = 0;
             return SortSupplementalMinorPlanetStore(s, n, &last);
         }},
        {"compaction",
         [](FILE*, uint32_t) {
             // One flag per record in file order, where nonzero means delete: this drops Iris at
             // index 1.
             const uint8_t flags[] = {0, 1, 0, 0};
             return DeleteSupplementalMinorPlanets(flags, 4);
         }},
        {"create", [](FILE*, uint32_t) { return CreateSupplementalMinorPlanetStore(); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.what);
        WriteMinorPlanetStore(4, kStored);
        BuildIndexes();
        // Without this check the test would pass for an operation that deletes nothing, if the
        // indexes had not been built in the first place.
        ASSERT_TRUE(fs::exists(kNumbers) && fs::exists(kNames) && fs::exists(kIds));
        uint32_t count = 0;
        StoreStream s = OpenSupplementalMinorPlanetStore(&count);
        ASSERT_NE(s.get(), nullptr);
        EXPECT_EQ(op.run(s.get(), count), 1);
        // Closes the store before the check, so that it sees the files as they are left once the
        // operation is over.
        s.reset();
        EXPECT_FALSE(AnyIndex());
    }
}

TEST_F(MinorPlanetStoreTest, TheSortOrdersAndGivesIdentifiers) {
    // Stored unsorted: added sets at the end, two sets without identifier.
    WriteMinorPlanetStore(
        6, {Set(0, "Ceres", 0, 0.1), Set(7, "Iris", 2, 0.1), Set(0, "ceres", 0, 0.2), Set(1, "Ceres", 1, 0.1),
            Set(7, "Iris", 5, 0.3), Set(0, "CERES", 0, 0.3), Set(0, "Ceres", 0, 0.2), Set(0, "ALPHA", 6, 0.1),
            Set(1, "Ceres", 1, 0.2), Set(7, "Iris", 5, 0.2), Set(0, "CERES", 0, 0.1)});
    WithStore([](FILE* s, uint32_t count) {
        uint32_t lastId = 0;
        EXPECT_EQ(SortSupplementalMinorPlanetStore(s, count, &lastId), 1);
        // Each exact spelling gets one new identifier, in sorted order: CERES 7, Ceres 8, ceres 9.
        // So five sets use up only three numbers, 6 + 3 = 9.
        EXPECT_EQ(lastId, 9u);
        return 0;
    });
    // Numbered by number, the higher identifier first, the latest epoch
    // first; then by name ignoring case, each exact name one object.
    EXPECT_EQ(Listing(),
              "1:1/Ceres@0.2 1:1/Ceres@0.1 5:7/Iris@0.3 5:7/Iris@0.2 2:7/Iris@0.1 6:0/ALPHA@0.1 7:0/CERES@0.3 "
              "7:0/CERES@0.1 8:0/Ceres@0.2 8:0/Ceres@0.1 9:0/ceres@0.2");
    // Bytes 4 to 7 of the head hold the last identifier. It has to be written back, or the next
    // add would give out 7 again.
    EXPECT_EQ(GetU32(ReadFileBytes(kStore), 4), 9u);

    // Sorting again changes nothing; the comparator agrees with the order.
    const std::string sorted = ReadFileBytes(kStore);
    WithStore([](FILE* s, uint32_t count) {
        uint32_t lastId = 0;
        EXPECT_EQ(SortSupplementalMinorPlanetStore(s, count, &lastId), 1);
        for (uint32_t i = 1; i < count; ++i) {
            SupplementalMinorPlanetRecord a, b;
            ReadSupplementalMinorPlanetRecord(s, &a, static_cast<int32_t>(i - 1));
            ReadSupplementalMinorPlanetRecord(s, &b, static_cast<int32_t>(i));
            // Strictly below 0 for every pair of neighbours, so no two of these sets compare as
            // equal and their order is fully determined.
            EXPECT_LT(CompareSupplementalMinorPlanetRecords(&a, &b), 0) << i;
        }
        return 0;
    });
    EXPECT_EQ(ReadFileBytes(kStore), sorted);

    // Another epoch of a stored object becomes a new object; a sort keeps
    // both identifiers.
    uint32_t id = 0;
    EXPECT_EQ(Add(Set(1, "Ceres", 0, 0.4), &id), 1);
    EXPECT_EQ(id, 10u);
    WithStore([](FILE* s, uint32_t count) {
        uint32_t lastId = 0;
        return SortSupplementalMinorPlanetStore(s, count, &lastId);
    });
    // The first 42 characters are exactly the three sets of number 1. Object 10 leads because the
    // higher identifier comes first within a number.
    EXPECT_EQ(Listing().substr(0, 42), "10:1/Ceres@0.4 1:1/Ceres@0.2 1:1/Ceres@0.1");
}

TEST_F(MinorPlanetStoreTest, RemovesAndCompactionDeleteAttachmentsOfObjectsThatAreGone) {
    const std::vector<V1MinorPlanetFixture> two = {Set(1, "Ceres", 1, 0.2), Set(1, "Ceres", 1, 0.1),
                                                   Set(7, "Iris", 2, 0.1), Set(0, "Idaho", 3, 0.1)};
    // One of two sets: the object stays, with its notes.
    WriteMinorPlanetStore(3, two);
    // Index 1 is the older set of Ceres. The set at index 0 has the same identifier, so the object
    // lives on and its attachments must too.
    ASSERT_EQ(WithStore([](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecord(s, 1); }), 1);
    EXPECT_EQ(AttachmentDeletionCount(), 0);
    // The only set of the object stored last.
    uint32_t count = 0;
    ASSERT_EQ(WithStore([&](FILE* s, uint32_t) {
                  // After the first remove the records have moved up, so index 2 is now Idaho and
                  // no longer Iris.
                  const int result = RemoveSupplementalMinorPlanetRecord(s, 2);
                  // The count is read again from the head, as the one passed to the lambda dates
                  // from before the remove.
                  FixedStoreReadHead(kSupplementalMinorPlanetLayout, s, &count, nullptr);
                  return result;
              }),
              1);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(AttachmentDeletionCount(), 1);
    EXPECT_EQ(AttachmentDeletionAt(0).type, 14);
    EXPECT_EQ(AttachmentDeletionAt(0).classMask, 8u);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 3u);
    EXPECT_EQ(Listing(), "1:1/Ceres@0.2 2:7/Iris@0.1");
    // That is 8 bytes of head and four records of 116 bytes, though only two are still counted.
    // The count in the head, not the length of the file, says which records are valid.
    EXPECT_EQ(ReadFileBytes(kStore).size(), 8u + 116 * 4);  // the file keeps its length

    // A run, the last thing in the store included.
    for (uint32_t id : {1u, 3u}) {
        // Identifier 1 covers two sets at the start, where the records behind must move up.
        // Identifier 3 is the last one, with nothing behind it to move. An object with two sets
        // still gets a single attachment deletion.
        SCOPED_TRACE(id);
        WriteMinorPlanetStore(3, two);
        ResetAttachmentDeletions();
        ASSERT_EQ(WithStore([&](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecords(s, id); }), 1);
        EXPECT_EQ(Listing(), id == 1 ? "2:7/Iris@0.1 3:0/Idaho@0.1" : "1:1/Ceres@0.2 1:1/Ceres@0.1 2:7/Iris@0.1");
        ASSERT_EQ(AttachmentDeletionCount(), 1);
        EXPECT_EQ(AttachmentDeletionAt(0).id, id);
    }

    // Compaction: object 1 keeps a set; 2 and 3 are gone.
    WriteMinorPlanetStore(3, two);
    ResetAttachmentDeletions();
    // Drops the newer set of Ceres, then Iris and Idaho. One set of object 1 is left, so only 2
    // and 3 lose their attachments.
    const uint8_t flags[] = {1, 0, 1, 1};
    ASSERT_EQ(DeleteSupplementalMinorPlanets(flags, 4), 1);
    // Unlike a remove, compaction leaves a file of exactly the records kept, and the last
    // identifier in the head drops from 3 to 1.
    EXPECT_EQ(ReadFileBytes(kStore), MinorPlanetStoreBytes(1, {two[1]}));
    EXPECT_FALSE(fs::exists("mpt.bin"));
    ASSERT_EQ(AttachmentDeletionCount(), 2);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 2u);
    EXPECT_EQ(AttachmentDeletionAt(1).id, 3u);
    // The store now has one record, so four flags no longer fit it. The call must refuse before it
    // changes anything.
    EXPECT_EQ(DeleteSupplementalMinorPlanets(flags, 4), 0);  // one flag per record
    EXPECT_EQ(ReadFileBytes(kStore), MinorPlanetStoreBytes(1, {two[1]}));
}

TEST_F(MinorPlanetStoreTest, MakeAndUnpack) {
    SupplementalMinorPlanetRecord r;
    // Ceres-like elements by mean anomaly; q derived as (1 - e) a.
    ASSERT_EQ(MakeSupplementalMinorPlanetRecord(&r, 1, "Ceres", 0.0, 0.24, 60.0, 0.0, 2.77, 0.0, 0.0785, 73.6, 80.3,
                                                10.59, 3.34, 0.12, "MPCORB"),
              1);
    EXPECT_EQ(uint32_t{r.objectId}, 0u);
    EXPECT_NEAR(double{r.perihelionDistance}, (1 - 0.0785) * 2.77, 1e-12);
    EXPECT_NEAR(double{r.semiMajorAxis}, 2.77, 1e-12);
    EXPECT_LT(double{r.perihelionTime}, 0.24);  // derived from M and the mean motion
    // Angles go in as degrees and are stored as radians. Unpacking turns them back into degrees,
    // as the node of 80.3 shows below, with some loss from the f32 fields.
    EXPECT_FLOAT_EQ(float{r.inclination}, static_cast<float>(10.59 * M_PI / 180));
    uint32_t number = 0;
    char name[kSupplementalMinorPlanetNameSize], source[kSupplementalMinorPlanetSourceSize];
    double tp, epoch, a, q, e, w, node, i, h, g;
    UnpackSupplementalMinorPlanetRecord(&r, &number, name, &tp, &epoch, &a, &q, &e, &w, &node, &i, &h, &g, source);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(std::string(name), "Ceres");
    EXPECT_EQ(std::string(source), "MPCORB");
    EXPECT_NEAR(a, q / (1 - e), 1e-12);
    EXPECT_NEAR(node, 80.3, 1e-4);
    EXPECT_NEAR(h, 3.34, 1e-6);

    // e = 1: no semi-major axis.
    ASSERT_EQ(MakeSupplementalMinorPlanetRecord(&r, 0, "Open", 0.1, 0.1, 0, 0, 0, 1.2, 1.0, 0, 0, 0, 10, 0.15, ""), 1);
    // Every output may be null and is then left out, so a caller can ask for one value alone. The
    // axis must come back as 0 here, as q / (1 - e) would divide by zero at e = 1.
    UnpackSupplementalMinorPlanetRecord(&r, nullptr, nullptr, nullptr, nullptr, &a, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(a, 0.0);

    // Each row breaks one condition. A number of 0 needs a name to identify the object, H must fit
    // the f32 it is stored in, and with q, the axis and the mean motion all 0 there is nothing to
    // make an orbit from.
    struct Refused {
        const char* what;
        uint32_t number;
        const char* name;
        double q, h;
    } refused[] = {
        {"number 0 without a name", 0, "", 1.2, 10},
        {"number 0 with a null name", 0, nullptr, 1.2, 10},
        {"q not finite", 1, "X", NAN, 10},
        {"H beyond an f32", 1, "X", 1.2, 1e300},
        {"no orbit", 1, "X", 0, 10},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        // Fills the record with a known pattern, so that the check of the number can tell whether
        // a refused call wrote to it.
        std::memset(&r, 0x5C, sizeof r);
        EXPECT_EQ(MakeSupplementalMinorPlanetRecord(&r, c.number, c.name, 0.1, 0.1, 0, 0, 0, c.q, 0.5, 0, 0, 0, c.h,
                                                    0.15, ""),
                  0);
        EXPECT_EQ(uint32_t{r.number}, 0x5C5C5C5Cu);
    }
    // Texts of 40 characters are cut to their fields, 32 for the name and 10 for the source, and
    // the record is still made. A longer text must not run into the next field.
    const std::string longText(40, 'N');
    ASSERT_EQ(MakeSupplementalMinorPlanetRecord(&r, 3, longText.c_str(), 0.1, 0.1, 0, 0, 2.5, 0, 0.1, 0, 0, 0, 6, 0.15,
                                                longText.c_str()),
              1);
    EXPECT_EQ(StoredText(r.name), std::string(32, 'N'));
    EXPECT_EQ(StoredText(r.source), std::string(10, 'N'));
}

// After a random run of adds, writes, removes and sorts, every lookup
// through the index files the operations left gives what it gives from
// freshly built indexes.
TEST_F(MinorPlanetStoreTest, LookupsAfterARandomRunAnswerAsFromFreshIndexes) {
    // The fixed seed makes a run repeatable, so the step number in a failure message can be found
    // again.
    std::mt19937 random(121);
    // The names include a pair that differs only in case, a prefix of another name and an empty
    // one. These are where the rules of the add and of the lookups by name part. An empty name
    // with number 0 is refused, which the run simply passes over.
    const char* names[] = {"Ceres", "CERES", "Iris", "Ida", "Idaho", ""};
    auto answers = [](FILE* s, uint32_t count) {
        std::string out;
        SupplementalMinorPlanetRecord r;
        for (uint32_t n = 1; n <= 4; ++n) {
            for (double epoch : {0.0, 0.1, 0.2}) {
                const int got = FindSupplementalMinorPlanetByNumber(s, count, n, epoch, &r);
                // The identifier is added to the position, so an answer that gives the right place
                // but reads the wrong record still differs.
                out += std::to_string(got) + (got > 0 ? "/" + std::to_string(r.objectId) : "") + ",";
            }
        }
        for (const char* name : {"Ceres", "ceres", "Ida", "Iris", "X"}) {
            for (double epoch : {0.0, 0.2}) {
                const int got = FindSupplementalMinorPlanetByName(s, count, name, epoch, &r);
                out += std::to_string(got) + ",";
            }
        }
        uint32_t lastId = 0;
        FixedStoreReadHead(kSupplementalMinorPlanetLayout, s, nullptr, &lastId);
        // Goes one beyond the last identifier, so that the answer for one that was not given out
        // is compared too.
        for (uint32_t id = 1; id <= lastId + 1; ++id) {
            uint32_t position = 0;
            out += std::to_string(ReadSupplementalMinorPlanetById(s, id, &r, &position)) + ":" +
                   std::to_string(position) + ",";
        }
        return out;
    };
    WriteMinorPlanetStore(0, {});
    for (int step = 0; step < 200; ++step) {
        // Half of the draws are adds, so that the store grows. One in ten each is a write, a
        // remove of one set or a remove of an object, and the remaining two in ten are sorts.
        const int what = static_cast<int>(random() % 10);
        WithStore([&](FILE* s, uint32_t count) {
            // An empty store gets an add whatever was drawn, because the remainder by count below
            // would divide by zero.
            if (what < 5 || count == 0) {
                SupplementalMinorPlanetRecord r = Record(
                    Set(random() % 5, names[random() % 6], 0, 0.1 * (random() % 3 + 1), 0.1 + 0.1 * (random() % 2)));
                return AddSupplementalMinorPlanet(s, &r, &count);
            }
            const int32_t index = static_cast<int32_t>(random() % count);
            if (what == 5) {
                SupplementalMinorPlanetRecord r;
                ReadSupplementalMinorPlanetRecord(s, &r, index);
                // Changes only the number, so the set can end up out of order and apart from other
                // sets with its identifier. The lookups must cope with that until the next sort.
                r.number = static_cast<uint32_t>(random() % 5);
                return WriteSupplementalMinorPlanetRecord(s, &r, index);
            }
            if (what == 6) return RemoveSupplementalMinorPlanetRecord(s, index);
            if (what == 7) {
                SupplementalMinorPlanetRecord r;
                ReadSupplementalMinorPlanetRecord(s, &r, index);
                return RemoveSupplementalMinorPlanetRecords(s, r.objectId);
            }
            uint32_t lastId = 0;
            return SortSupplementalMinorPlanetStore(s, count, &lastId);
        });
        // Lookups build the indexes; the next operation must not be misled.
        WithStore([&](FILE* s, uint32_t count) {
            // The order matters: the first answers use the index files as the operation left them,
            // and only then are these deleted, which makes the second call build new ones. Those
            // stay in place for the next operation to deal with.
            const std::string got = answers(s, count);
            DeleteSupplementalMinorPlanetIndexes();
            EXPECT_EQ(got, answers(s, count)) << "step " << step;
            return 0;
        });
    }
}

// Both stores are made only where there is none; a store that is there but
// does not open, or has no head, is left as it is.
TEST_F(MinorPlanetStoreTest, StoresAreCreatedOnlyWhenMissing) {
    // The two stores differ in the length of their head, 8 and 4 bytes, and the checks below
    // derive every size from it.
    struct Store {
        const char* path;
        StoreStream (*open)(uint32_t*);
        int (*create)();
        std::size_t head;
    } stores[] = {{"user/mp.bin", OpenSupplementalMinorPlanetStore, CreateSupplementalMinorPlanetStore, 8},
                  {"user/comet.bin", OpenSupplementalCometStore, CreateSupplementalCometStore, 4}};
    for (const Store& s : stores) {
        SCOPED_TRACE(s.path);
        uint32_t count = 7;
        // The path does not exist yet, so the open creates the store. The count starts at 7 to
        // show that it is set to 0.
        StoreStream created(s.open(&count));
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(count, 0u);
        // The stream is handed over standing just behind the head, where the first record would
        // begin.
        EXPECT_EQ(ftello(created.get()), static_cast<off_t>(s.head));
        // Closed before the file is read by its path, so that nothing is still held in the
        // stream's buffer.
        created.reset();
        EXPECT_EQ(ReadFileBytes(s.path), std::string(s.head, '\0'));

        fs::remove(s.path);
        // A directory in the store's place exists but cannot serve as a store. The open must
        // return null and not treat this as a missing file to be created.
        fs::create_directory(s.path);
        EXPECT_EQ(s.open(&count), nullptr);
        EXPECT_TRUE(fs::is_directory(s.path));
        fs::remove(s.path);

        // One byte less than the head needs. Creating the store anew here would destroy what is in
        // the file, so the bytes must be the same afterwards.
        WriteFileBytes(s.path, std::string(s.head - 1, '\x07'));
        EXPECT_EQ(s.open(&count), nullptr);
        EXPECT_EQ(ReadFileBytes(s.path), std::string(s.head - 1, '\x07'));

        // Create empties a store (only the open calls it, for a missing one).
        WriteFileBytes(s.path, std::string(s.head, '\x01') + std::string(300, 'x'));
        // The 300 bytes behind the head must be gone as well, so create cuts the file down to an
        // empty head. Called on an existing store it loses all its records.
        EXPECT_EQ(s.create(), 1);
        EXPECT_EQ(ReadFileBytes(s.path), std::string(s.head, '\0'));
    }
}

}  // namespace
