// The user comet store: inserts at their place, updates and equal sets, the
// whole-name rule of the add, the limits, the head written after the
// records, removes and compaction with their attachment deletions, the
// lookups and the cursors, records made and unpacked, and the store's order
// after a random run of adds and removes.
#include "catalogs/comet_user.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalogs/comet_builtin.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "shell/v1/v1records.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Relative to the test's working directory; the tests read this file directly to compare its
// bytes.
const char kComets[] = "user/comet.bin";

// The list of attachment deletions outlives a single operation, so it is emptied before each test
// to let the counts start from 0.
class CometStoreTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        ResetAttachmentDeletions();
    }
};

// Puts the identifier and the epoch last; identifier 0 stands for a comet that has not been stored
// yet.
CometFixture Comet(uint16_t number, char type, const std::string& name, const std::string& designation, uint16_t id,
                   double epoch) {
    return CometSet(number, type, name, designation, id, epoch);
}

CometRecord Record(const CometFixture& f) { return CometRecordOf(f); }

// Opens the store, runs op, closes it.
template <class Op>
auto WithComets(Op op) {
    // The operation gets the open stream and the record count, and its result becomes the result
    // of the call. The file can be read by name again afterwards.
    return WithOpenCountedStore(OpenSupplementalCometStore, op);
}

// Returns what the add returns: 1 for an inserted record, 2 for an updated one, -1 when an equal
// set is stored already and 0 for a refusal.
int Add(CometFixture f, uint16_t* id = nullptr) {
    CometRecord r = Record(f);
    const int result = WithComets([&](FILE* s, uint32_t) { return AddSupplementalComet(s, &r); });
    // The add writes the identifier into the caller's record, and this is where the tests see it.
    if (id) *id = r.cometId;
    return result;
}

// The stored records as "id:number/designation@epoch" in store order.
std::string Listing() {
    // For example "1:2/@0.2" is identifier 1, number 2, no designation, epoch 0.2. The order of
    // the entries is the order in the file, which is what most tests check.
    std::string out;
    WithComets([&](FILE* s, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            CometRecord r;
            EXPECT_EQ(ReadSupplementalCometRecord(s, &r, static_cast<int32_t>(i)), 1);
            char epoch[32];
            std::snprintf(epoch, sizeof epoch, "%g", double{r.epoch});
            out += (out.empty() ? "" : " ") + std::to_string(r.cometId) + ":" + std::to_string(r.number) + "/" +
                   StoredText(r.designation) + "@" + epoch;
        }
        return 0;
    });
    return out;
}

// The head is four bytes long; its second 16-bit value is the last identifier given out.
uint16_t LastId() { return GetU16(ReadFileBytes(kComets), 2); }

// Two numbered comets (2P with two sets), then two unnumbered ones.
const std::vector<CometFixture> kFour = {
    Comet(2, 'P', "Encke", "", 1, 0.2), Comet(2, 'P', "Encke", "", 1, 0.1), Comet(9, 'P', "Tempel", "", 2, 0.1),
    Comet(0, 'C', "Hale-Bopp", "1995 O1", 3, 0.1), Comet(0, 'C', "ATLAS", "2023 A3", 4, 0.1)};

// Numbered comets come first by number, then the unnumbered by designation, and the sets of one
// comet stand together with the latest epoch first. Each case adds one record to the same five and
// checks the whole order.
TEST_F(CometStoreTest, NewCometsAndSetsGoToTheirPlace) {
    // The id is the one handed back: 5, one more than the head's 4, for a new comet, and the
    // stored identifier for another set of a known one.
    struct Case {
        const char* what;
        CometFixture added;
        int result;
        uint16_t id;
        std::string listing;
    } cases[] = {
        {"a number between two stored numbers", Comet(5, 'P', "Five", "", 0, 0.1), 1, 5,
         "1:2/@0.2 1:2/@0.1 5:5/@0.1 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1"},
        {"a number above the last numbered one, before the unnumbered", Comet(12, 'P', "Twelve", "", 0, 0.1), 1, 5,
         "1:2/@0.2 1:2/@0.1 2:9/@0.1 5:12/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1"},
        {"the same number of another type goes before the stored comet", Comet(9, 'D', "Tempel", "", 0, 0.1), 1, 5,
         "1:2/@0.2 1:2/@0.1 5:9/@0.1 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1"},
        {"an unnumbered one by designation, bytes", Comet(0, 'C', "New", "2001 Q4", 0, 0.1), 1, 5,
         "1:2/@0.2 1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1 5:0/2001 Q4@0.1 4:0/2023 A3@0.1"},
        {"a new comet before the last record", Comet(0, 'C', "New", "2023 A2", 0, 0.1), 1, 5,
         "1:2/@0.2 1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1 5:0/2023 A2@0.1 4:0/2023 A3@0.1"},
        {"an unnumbered one after every stored one", Comet(0, 'C', "New", "2024 B1", 0, 0.1), 1, 5,
         "1:2/@0.2 1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1 5:0/2024 B1@0.1"},
        {"a set earlier than every set: after the last", Comet(2, 'P', "Encke", "", 0, 0.05), 1, 1,
         "1:2/@0.2 1:2/@0.1 1:2/@0.05 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1"},
        {"a set later than every set: before the first", Comet(2, 'P', "Encke", "", 0, 0.3), 1, 1,
         "1:2/@0.3 1:2/@0.2 1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1"},
        {"a set between two sets", Comet(2, 'P', "Encke", "", 0, 0.15), 1, 1,
         "1:2/@0.2 1:2/@0.15 1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1"},
        {"a set of the last comet before its only set", Comet(0, 'C', "atlas ", "2023 a3", 0, 0.2), 1, 4,
         "1:2/@0.2 1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 a3@0.2 4:0/2023 A3@0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that no case sees the record added by the one before.
        WriteCometStore(4, kFour);
        uint16_t id = 0;
        EXPECT_EQ(Add(c.added, &id), c.result);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(Listing(), c.listing);
        // A new comet takes the next identifier; a new set leaves it.
        EXPECT_EQ(LastId(), c.id == 5 ? 5 : 4);
        uint32_t count = 0;
        // The head must count the new record: five stored and one added.
        StoreStream store = OpenSupplementalCometStore(&count);
        EXPECT_EQ(count, 6u);
    }
}

// The identifier 77 given with the first comet is ignored: it gets 1, and Halley, added second,
// gets 2. Halley still stands first in the file because numbered comets precede the unnumbered.
TEST_F(CometStoreTest, TheRecordsAreWrittenAsTheWriterLaysThemOut) {
    WriteCometStore(0, {});
    ASSERT_EQ(Add(Comet(0, 'C', "Hale-Bopp", "1995 O1", 77, 0.1)), 1);
    ASSERT_EQ(Add(Comet(1, 'P', "Halley", "", 0, -0.1)), 1);
    CometFixture first = Comet(1, 'P', "Halley", "", 2, -0.1);
    CometFixture second = Comet(0, 'C', "Hale-Bopp", "1995 O1", 1, 0.1);
    // Compares the whole file, head included, so a stray byte in any field would show.
    EXPECT_EQ(ReadFileBytes(kComets), CometStoreBytes(2, {first, second}));
}

// A set is the same when the comet matches and the epochs differ by no more than the tolerance.
// Then a change in the elements or the tail gives an update, while a new reference alone, or a
// default tail of 2000 over a stored 500, changes nothing.
TEST_F(CometStoreTest, AStoredSetIsUpdatedOrLeftAsItIs) {
    CometFixture stored = Comet(0, 'C', "Hale-Bopp", "1995 O1", 3, 0.1);
    // Anything but the default 2000, so that an update which wrongly took the default would be
    // visible.
    stored.tail = 500;
    struct Case {
        const char* what;
        void (*change)(CometFixture*);
        int result;
        int16_t storedTail;
    } cases[] = {
        {"an equal set", [](CometFixture*) {}, -1, 500},
        {"only the reference", [](CometFixture* c) { c->reference = "Other"; }, -1, 500},
        {"the default tail parameter", [](CometFixture* c) { c->tail = 2000; }, -1, 500},
        {"an epoch within 3e-10", [](CometFixture* c) { c->epoch += 2e-10; }, -1, 500},
        {"the perihelion time by a little", [](CometFixture* c) { c->perihelionTime += 1e-12; }, 2, 500},
        {"e, with the default tail parameter",
         [](CometFixture* c) {
             c->e = 0.7f;
             c->tail = 2000;
         },
         2, 500},
        {"the tail parameter", [](CometFixture* c) { c->tail = 700; }, 2, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteCometStore(4, {Comet(2, 'P', "Encke", "", 1, 0.1), stored, Comet(0, 'C', "X", "2023 A3", 4, 0.1)});
        const std::string before = ReadFileBytes(kComets);
        CometFixture given = stored;
        // Cleared so that the 3 handed back must come from the stored record.
        given.cometId = 0;
        c.change(&given);
        uint16_t id = 0;
        EXPECT_EQ(Add(given, &id), c.result);
        EXPECT_EQ(id, 3);
        CometRecord r;
        // Index 1: the changed set stands between two others, which also shows that it was updated
        // in its place.
        WithComets([&](FILE* s, uint32_t) { return ReadSupplementalCometRecord(s, &r, 1); });
        // The braces hand EXPECT_EQ a copy. The macro takes its arguments by reference, and this
        // field stands at the odd byte offset 95 of a record.
        EXPECT_EQ(int16_t{r.tailParameter}, c.storedTail);
        if (c.result == -1) {
            // Result -1 means nothing at all is written, not even a different reference.
            EXPECT_EQ(ReadFileBytes(kComets), before);
        }
        if (c.result == 2) {
            // The updated record is the given one except for two fields: the identifier stays 3,
            // and a given default tail leaves the stored 500.
            given.cometId = 3;
            given.tail = c.storedTail;
            // Skips the head of 4 bytes and the first record of 130.
            EXPECT_EQ(ReadFileBytes(kComets).substr(4 + 130, 130), BuildComets({given}));
        }
    }

    // A stored default is replaced by a given value.
    stored.tail = 2000;
    // The reverse of the cases above: the default gives way when a real value is given.
    WriteCometStore(3, {stored});
    CometFixture given = stored;
    given.tail = 300;
    EXPECT_EQ(Add(given), 2);
    // Byte 95 of the first record, behind the 4 bytes of the head, holds the tail parameter.
    EXPECT_EQ(GetI16(ReadFileBytes(kComets), 4 + 95), 300);
}

// The add compares whole texts, unlike the lookups, which accept beginnings. With beginnings, 2023
// A1 would be taken for a set of 2023 A13 and two comets would share an identifier.
TEST_F(CometStoreTest, TheSameCometNeedsTheWholeNameAndDesignation) {
    const CometFixture stored = Comet(0, 'C', "ATLAS", "2023 A13", 1, 0.1);
    struct Case {
        const char* what;
        CometFixture given;
        int result;
    } cases[] = {
        {"a shorter designation", Comet(0, 'C', "ATLAS", "2023 A1", 0, 0.1), 1},
        {"a shorter name", Comet(0, 'C', "ATLA", "2023 A13", 0, 0.1), 1},
        {"an empty name", Comet(0, 'C', "", "2023 A13", 0, 0.1), 1},
        {"an empty designation", Comet(0, 'C', "ATLAS", "", 0, 0.1), 1},
        {"another type", Comet(0, 'P', "ATLAS", "2023 A13", 0, 0.1), 1},
        {"case and trailing blanks", Comet(0, 'C', "atlas  ", "2023 a13 ", 0, 0.1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteCometStore(1, {stored});
        // Taken before the add, because the new comet may be inserted in front and move the stored
        // record.
        const std::string storedBytes = ReadFileBytes(kComets).substr(4, 130);
        uint16_t id = 0;
        EXPECT_EQ(Add(c.given, &id), c.result);
        // The store holds identifier 1 alone, so a separate comet gets 2 and a recognised one
        // returns 1.
        EXPECT_EQ(id, c.result == 1 ? 2 : 1);
        // The stored comet is unchanged, wherever it now stands.
        const std::string file = ReadFileBytes(kComets);
        EXPECT_NE(file.find(storedBytes), std::string::npos);
    }
}

// Two limits are independent: identifiers run out at 65,535 for new comets, and the record count,
// also 16 bits wide, stops every insert.
TEST_F(CometStoreTest, TheLimitsRefuseWithNothingWritten) {
    // At last identifier 65,535 a new comet is refused; a set of a stored
    // comet is still added.
    WriteCometStore(65535, {Comet(0, 'C', "ATLAS", "2023 A3", 65535, 0.1)});
    const std::string before = ReadFileBytes(kComets);
    // The 9 is a marker: a refused add must not write an identifier into the caller's record.
    CometRecord fresh = Record(Comet(0, 'C', "New", "2024 B1", 9, 0.1));
    EXPECT_EQ(WithComets([&](FILE* s, uint32_t) { return AddSupplementalComet(s, &fresh); }), 0);
    EXPECT_EQ(uint16_t{fresh.cometId}, 9);
    EXPECT_EQ(ReadFileBytes(kComets), before);
    uint16_t id = 0;
    // Takes the identifier already in use, so the exhausted range does not matter.
    EXPECT_EQ(Add(Comet(0, 'C', "ATLAS", "2023 A3", 0, 0.2), &id), 1);
    EXPECT_EQ(id, 65535);

    // At 65,535 records nothing is inserted.
    std::string full = CometStoreBytes(2, {Comet(0, 'C', "ATLAS", "2023 A3", 1, 0.1)}, 65535);
    // Zero records fill the file up to the count in the head; otherwise the store would be refused
    // for its length and the limit would not be reached.
    full += std::string(130 * 65534, '\0');
    WriteFileBytes(kComets, full);
    // Here even another set of the stored comet is refused, since it too would need a new record.
    EXPECT_EQ(Add(Comet(0, 'C', "ATLAS", "2023 A3", 0, 0.2)), 0);
    EXPECT_EQ(Add(Comet(3, 'P', "Three", "", 0, 0.2)), 0);
    CometRecord r = Record(Comet(3, 'P', "Three", "", 0, 0.2));
    // The insert keeps the limit by itself, also when it is called directly with a position and a
    // count.
    EXPECT_EQ(WithComets([&](FILE* s, uint32_t n) { return InsertSupplementalCometRecord(s, &r, 0, n); }), 0);
    EXPECT_EQ(ReadFileBytes(kComets), full);
}

// A value that is not finite has no place in the order by epoch and no usable orbit, so it is
// stopped before the file is touched.
TEST_F(CometStoreTest, RecordsThatAreNotFiniteOrDamagedStoresAreRefused) {
    WriteCometStore(4, kFour);
    const std::string before = ReadFileBytes(kComets);
    // One bad value per round, taken from the epoch, the perihelion time, an orbital element and a
    // magnitude parameter.
    for (int field = 0; field < 4; ++field) {
        SCOPED_TRACE(field);
        CometFixture c = Comet(5, 'P', "Five", "", 0, 0.1);
        if (field == 0) c.epoch = NAN;
        if (field == 1) c.perihelionTime = INFINITY;
        if (field == 2) c.q = NAN;
        if (field == 3) c.k = -INFINITY;
        EXPECT_EQ(Add(c), 0);
        EXPECT_EQ(ReadFileBytes(kComets), before);
    }
    // A head that counts more records than the file holds.
    WriteFileBytes(kComets, CometStoreBytes(4, kFour, 6));
    // The head says six records and the file has five, so the add refuses and leaves the damaged
    // bytes as they are.
    EXPECT_EQ(Add(Comet(5, 'P', "Five", "", 0, 0.1)), 0);
    EXPECT_EQ(ReadFileBytes(kComets), CometStoreBytes(4, kFour, 6));
}

// The store is written once and used for all four rounds, so a round that left damage behind would
// also upset the next one.
TEST_F(CometStoreTest, AFailedInsertSpendsNoIdentifierAndKeepsTheCallersRecord) {
    WriteCometStore(4, kFour);
    const std::string before = ReadFileBytes(kComets);
    // Each write of the insert in turn (the moved last record, the head, the
    // moved block, the new record).
    for (long k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        CometRecord r = Record(Comet(5, 'P', "Five", "", 0, 0.1));
        const int result = WithComets([&](FILE* s, uint32_t) {
            // Armed after the store is open and reset before it is closed, so that the fault can
            // only strike inside the add.
            StoreFaultArm(k, kStoreFaultSingle, 0);
            const int got = AddSupplementalComet(s, &r);
            StoreFaultReset();
            return got;
        });
        EXPECT_EQ(result, 0);
        // The caller's record still has identifier 0, so it can be given to the add again.
        EXPECT_EQ(uint16_t{r.cometId}, 0);
        // Only the head and the five old records are compared, as the file may already have grown
        // at its end. The head being equal means that the count and the last identifier are the
        // old ones.
        EXPECT_EQ(ReadFileBytes(kComets).substr(0, 4 + 130 * 5), before);
    }
    // After four failures the next identifier is still 5.
    uint16_t id = 0;
    EXPECT_EQ(Add(Comet(5, 'P', "Five", "", 0, 0.1), &id), 1);
    EXPECT_EQ(id, 5);
}

// Attachments belong to the comet and not to one set. They are deleted when its last set goes, and
// a removal that leaves a set behind must not report any deletion.
TEST_F(CometStoreTest, RemovesDeleteAttachmentsOnlyForCometsThatAreGone) {
    // Removing one of two sets keeps the comet's attachments.
    WriteCometStore(4, kFour);
    ASSERT_EQ(WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecord(s, 0); }), 1);
    EXPECT_EQ(AttachmentDeletionCount(), 0);
    EXPECT_EQ(Listing(), "1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1");
    // The set at 0.1 has moved up to index 0 and is the comet's last one, so now the deletion for
    // identifier 1 follows.
    ASSERT_EQ(WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecord(s, 0); }), 1);
    ASSERT_EQ(AttachmentDeletionCount(), 1);
    EXPECT_EQ(AttachmentDeletionAt(0).type, 13);
    EXPECT_EQ(AttachmentDeletionAt(0).classMask, 4u);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 1u);
    // The file keeps its length.
    EXPECT_EQ(ReadFileBytes(kComets).size(), 4u + 130 * 5);

    // A run: the two sets of comet 1, the last comet, and its last set alone.
    struct Case {
        uint16_t id;
        std::string listing;
    } cases[] = {
        {1, "2:9/@0.1 3:0/1995 O1@0.1 4:0/2023 A3@0.1"},
        {4, "1:2/@0.2 1:2/@0.1 2:9/@0.1 3:0/1995 O1@0.1"},
        {3, "1:2/@0.2 1:2/@0.1 2:9/@0.1 4:0/2023 A3@0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        WriteCometStore(4, kFour);
        // Emptied for every case, since the deletions would otherwise add up across them.
        ResetAttachmentDeletions();
        ASSERT_EQ(WithComets([&](FILE* s, uint32_t) { return RemoveSupplementalCometRecords(s, c.id); }), 1);
        EXPECT_EQ(Listing(), c.listing);
        // Stays 4 even when comet 4 itself is removed, so the next new comet does not take over
        // its identifier.
        EXPECT_EQ(LastId(), 4);
        ASSERT_EQ(AttachmentDeletionCount(), 1);
        EXPECT_EQ(AttachmentDeletionAt(0).id, c.id);
    }
    WriteCometStore(4, kFour);
    // An unknown identifier, identifier 0 and an index just past the last record are refused, and
    // the file stays the same to the byte.
    EXPECT_EQ(WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecords(s, 7); }), 0);
    EXPECT_EQ(WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecords(s, 0); }), 0);
    EXPECT_EQ(WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecord(s, 5); }), 0);
    EXPECT_EQ(ReadFileBytes(kComets), CometStoreBytes(4, kFour));
}

TEST_F(CometStoreTest, CompactionKeepsTheUnflaggedSetsAndDeletesAttachmentsOfGoneComets) {
    WriteCometStore(4, kFour);
    // One flag per record in store order, where nonzero means delete: records 1 and 3 are kept.
    const uint8_t flags[] = {1, 0, 1, 0, 1};
    ASSERT_EQ(DeleteSupplementalComets(flags, 5), 1);
    // Compaction rebuilds the file, unlike a remove: it shrinks to two records, and the last
    // identifier in the head becomes 3, the highest one kept.
    EXPECT_EQ(ReadFileBytes(kComets), CometStoreBytes(3, {kFour[1], kFour[3]}));
    // The working file must not be left behind.
    EXPECT_FALSE(fs::exists("comett.bin"));
    // Comet 1 keeps a set: only 2 and 4 are gone.
    ASSERT_EQ(AttachmentDeletionCount(), 2);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 2u);
    EXPECT_EQ(AttachmentDeletionAt(1).id, 4u);
    EXPECT_EQ(AttachmentDeletionAt(1).type, 13);

    const std::string before = ReadFileBytes(kComets);
    // The number of flags has to equal the number of stored records, which protects against flags
    // made for an earlier state of the store.
    EXPECT_EQ(DeleteSupplementalComets(flags, 5), 0);  // the store holds 2 records now
    // The count 2 is right this time, so it is the null pointer that is refused.
    EXPECT_EQ(DeleteSupplementalComets(nullptr, 2), 0);
    EXPECT_EQ(ReadFileBytes(kComets), before);
}

// The two lookups differ in more than their arguments: the first returns an identifier and 0 for
// nothing found, the second returns -1 when nothing matches.
TEST_F(CometStoreTest, LookupsLookAtEachCometsFirstSet) {
    WriteCometStore(4, kFour);
    WithComets([](FILE* s, uint32_t) {
        CometRecord r;
        const uint32_t nine = 9, two = 2, seven = 7;
        EXPECT_EQ(FindSupplementalComet(s, "tem", nullptr, nullptr, &r), 2);
        // The match then falls on the first comet in the store, Encke.
        EXPECT_EQ(FindSupplementalComet(s, "", nullptr, nullptr, &r), 1);  // an empty name matches any
        EXPECT_EQ(FindSupplementalComet(s, nullptr, "1995", nullptr, &r), 3);
        EXPECT_EQ(StoredText(r.name), "Hale-Bopp");
        EXPECT_EQ(FindSupplementalComet(s, nullptr, nullptr, &nine, &r), 2);
        EXPECT_EQ(FindSupplementalComet(s, nullptr, nullptr, &two, &r), 1);
        EXPECT_DOUBLE_EQ(double{r.epoch}, 0.2);                                // the first (latest) set
        // Number 9 is stored, but it is not consulted once a name is given.
        EXPECT_EQ(FindSupplementalComet(s, "Halley", nullptr, &nine, &r), 0);  // the name decides
        EXPECT_EQ(FindSupplementalComet(s, nullptr, nullptr, &seven, &r), 0);
        EXPECT_EQ(FindSupplementalComet(s, nullptr, nullptr, nullptr, &r), 0);
        // A missing stream gives -1, which sets it apart from the 0 of a search without a match.
        EXPECT_EQ(FindSupplementalComet(nullptr, "Encke", nullptr, nullptr, &r), -1);

        // The stored designation is the prefix of the given one.
        const uint16_t four = 4;
        // The given text begins with the stored "2023 A3", so it matches. The numbered comets
        // ahead of it have empty designations, which must not pass as a beginning of everything.
        EXPECT_EQ(FindSupplementalCometRecord(s, nullptr, nullptr, "2023 A3 (ATLAS)", nullptr, &r), 4);
        // The stored designation is longer than the given text and so cannot be its beginning; the
        // other lookup would accept this as it accepts "1995".
        EXPECT_EQ(FindSupplementalCometRecord(s, nullptr, nullptr, "2023", nullptr, &r), -1);
        EXPECT_EQ(FindSupplementalCometRecord(s, &four, nullptr, nullptr, nullptr, &r), 4);
        EXPECT_EQ(FindSupplementalCometRecord(s, nullptr, "hale", nullptr, nullptr, &r), 3);
        EXPECT_EQ(FindSupplementalCometRecord(s, nullptr, nullptr, nullptr, &nine, &r), 2);
        EXPECT_EQ(FindSupplementalCometRecord(s, nullptr, nullptr, nullptr, nullptr, &r), -1);
        return 0;
    });
    // An empty store gives each lookup's own value for nothing found.
    WriteCometStore(0, {});
    WithComets([](FILE* s, uint32_t) {
        CometRecord r;
        EXPECT_EQ(FindSupplementalComet(s, "Encke", nullptr, nullptr, &r), 0);
        EXPECT_EQ(FindSupplementalCometRecord(s, nullptr, "Encke", nullptr, nullptr, &r), -1);
        return 0;
    });
}

// Identifier -1 asks for the next comet. The position is carried from call to call by the caller
// and ends one past the comet's last set, so Encke with two sets leaves 2.
TEST_F(CometStoreTest, ReadingInSequenceGivesEachCometOnceWithItsFirstSet) {
    std::vector<CometFixture> comets = kFour;
    // Two sets at the very end check that the last comet is closed by the count, with no further
    // comet behind it to mark the change.
    comets.push_back(Comet(0, 'C', "ATLAS", "2023 A3", 4, 0.05));  // the last comet has two sets
    WriteCometStore(4, comets);
    WithComets([](FILE* s, uint32_t count) {
        std::string seen;
        // Has to start at 0 and be left alone between the calls, as it is the only record of how
        // far the reading has come.
        uint32_t position = 0;
        char name[kCometNameSize], designation[kCometDesignationFieldSize], text[kCometDesignationTextSize];
        char type = 0;
        uint32_t number = 0;
        uint16_t id = 0;
        while (ReadSupplementalCometEntry(s, -1, &type, name, designation, &number, text, sizeof text, count, &position,
                                          &id) == 1) {
            seen += std::to_string(id) + "=" + text + "@" + std::to_string(position) + ";";
        }
        EXPECT_EQ(seen, "1=2P/Encke@2;2=9P/Tempel@3;3=C/1995 O1 (Hale-Bopp)@4;4=C/2023 A3 (ATLAS)@6;");

        // By identifier.
        EXPECT_EQ(ReadSupplementalCometEntry(s, 3, &type, name, designation, &number, text, sizeof text, count,
                                             &position, &id),
                  1);
        // Comet 3 stands at index 3 with one set, so the position after it is 4.
        EXPECT_EQ(position, 4u);
        EXPECT_EQ(std::string(designation), "1995 O1");
        EXPECT_EQ(
            ReadSupplementalCometEntry(s, 8, nullptr, nullptr, nullptr, nullptr, nullptr, 0, count, &position, nullptr),
            0);
        return 0;
    });
}

// The buffer is part of the cursor, so FirstSupplementalComet comes before each walk. With
// identifier 0 the cursor goes from comet to comet; with another it gives the sets of that comet
// only.
TEST_F(CometStoreTest, TheCursorWalksTheSetsOfOneCometOrTheComets) {
    WriteCometStore(4, kFour);
    WithComets([](FILE* s, uint32_t count) {
        CometRecord buffer;
        // Filled with a pattern so that the identifier 0 checked below must have been written by
        // the call.
        std::memset(&buffer, 0xAB, sizeof buffer);
        EXPECT_EQ(FirstSupplementalComet(s, &buffer), 1);
        EXPECT_EQ(uint16_t{buffer.cometId}, 0);
        std::string sets;
        // A marker, so that the first index printed is known to come from the cursor.
        uint16_t index = 99;
        while (NextSupplementalComet(s, &buffer, &index, 1, static_cast<uint16_t>(count)))
            sets += std::to_string(index) + ",";
        EXPECT_EQ(sets, "0,1,");
        // The index is put back to 0 when the walk ends.
        EXPECT_EQ(index, 0);

        EXPECT_EQ(FirstSupplementalComet(s, &buffer), 1);
        std::string comets;
        while (NextSupplementalComet(s, &buffer, &index, 0, static_cast<uint16_t>(count)))
            comets += std::to_string(buffer.cometId) + "@" + std::to_string(index) + ",";
        // The second entry is 2@2: the other set of comet 1 at index 1 is stepped over.
        EXPECT_EQ(comets, "1@0,2@2,3@3,4@4,");

        // A comet searched from the start of the store; one that is not there.
        EXPECT_EQ(FirstSupplementalComet(s, &buffer), 1);
        // With a fresh cursor the search itself passes over the earlier comets and stops at index
        // 3.
        EXPECT_EQ(NextSupplementalComet(s, &buffer, &index, 3, static_cast<uint16_t>(count)), 1);
        EXPECT_EQ(index, 3);
        // Comet 3 has a single set, so the second call ends the walk.
        EXPECT_EQ(NextSupplementalComet(s, &buffer, &index, 3, static_cast<uint16_t>(count)), 0);
        EXPECT_EQ(FirstSupplementalComet(s, &buffer), 1);
        EXPECT_EQ(NextSupplementalComet(s, &buffer, &index, 8, static_cast<uint16_t>(count)), 0);
        return 0;
    });
}

// Angles go in as degrees and are stored as float radians, and the tail is stored in millionths as
// a 16-bit integer. Unpacking reverses this, so values come back within float precision.
TEST_F(CometStoreTest, MakeAndUnpack) {
    CometRecord r;
    ASSERT_EQ(MakeCometRecord(&r, 2, 'P', "Encke", "", 0.1, 0.1, 0, 0, 0, 0.34, 0.85, 186.5, 334.6, 11.8, 15.0, 6.0,
                              0.0005, "MPC 123"),
              1);
    // A made record has no identifier yet; it gets one when it is added to the store.
    EXPECT_EQ(uint16_t{r.cometId}, 0);
    // 0.0005 times a million is 500.
    EXPECT_EQ(int16_t{r.tailParameter}, 500);
    EXPECT_FLOAT_EQ(float{r.perihelionDistance}, 0.34f);
    EXPECT_FLOAT_EQ(float{r.argPerihelion}, static_cast<float>(186.5 * M_PI / 180.0));
    uint32_t number = 0;
    char type = 0, name[kCometNameSize], designation[kCometDesignationFieldSize], reference[kCometReferenceSize];
    double tp, epoch, a, q, e, w, node, i, g, k, tail;
    // Success is 0 here, whereas making a record returns 1.
    EXPECT_EQ(UnpackCometRecord(&r, &number, &type, name, designation, &tp, &epoch, &a, &q, &e, &w, &node, &i, &g, &k,
                                &tail, reference),
              0);
    EXPECT_EQ(number, 2u);
    // a is not stored but derived as q / (1 - e), here 0.34 / 0.15, about 2.267.
    EXPECT_NEAR(a, 0.34 / 0.15, 1e-5);
    EXPECT_NEAR(w, 186.5, 1e-4);
    EXPECT_NEAR(tail, 0.0005, 1e-12);
    EXPECT_EQ(std::string(reference), "MPC 123");

    // q derived from a for an ellipse given by a alone; e = 1 unpacks with a = 0.
    ASSERT_EQ(MakeCometRecord(&r, 0, 'C', "X", "2020 F3", 0.1, 0.1, 0, 0, 3.0, 0, 0.5, 0, 0, 0, 5, 4, 0.002, ""), 1);
    // With a = 3 and e = 0.5 the distance is 3 * (1 - 0.5) = 1.5.
    EXPECT_FLOAT_EQ(float{r.perihelionDistance}, 1.5f);
    ASSERT_EQ(MakeCometRecord(&r, 0, 'C', "X", "2020 F3", 0.1, 0.1, 0, 0, 0, 1.2, 1.0, 0, 0, 0, 5, 4, 0.002, ""), 1);
    // Only a is asked for; outputs passed as null are skipped.
    UnpackCometRecord(&r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &a, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr);
    // For e = 1 the division q / (1 - e) has no value, so 0 stands for no semi-major axis.
    EXPECT_EQ(a, 0.0);

    // The scaled value is cut and not rounded, so 1.9 becomes 1, and it is held within 0 and
    // 32767: 40000 becomes 32767 and a negative tail becomes 0.
    struct TailCase {
        double given;
        int16_t stored;
    } tails[] = {{0.0, 0}, {0.0000019, 1}, {0.002, 2000}, {0.03125, 31250}, {0.040, 32767}, {-0.001, 0}};
    for (const TailCase& t : tails) {
        SCOPED_TRACE(t.given);
        ASSERT_EQ(MakeCometRecord(&r, 1, 'P', "Halley", "", 0.1, 0.1, 0, 0, 0, 0.6, 0.97, 0, 0, 0, 5, 4, t.given, ""),
                  1);
        EXPECT_EQ(int16_t{r.tailParameter}, t.stored);
    }

    // Refusals leave the record as it was.
    struct Refused {
        const char* what;
        int32_t number;
        char type;
        const char* name;
        const char* designation;
        double q, g, tail;
    } refused[] = {
        {"no number, no name, blank type", 0, ' ', "", "2020 F3", 0.6, 5, 0},
        {"no number, no name, no designation", 0, 'C', "", "", 0.6, 5, 0},
        {"a number above 65,535", 65536, 'P', "X", "", 0.6, 5, 0},
        {"a negative number", -1, 'P', "X", "", 0.6, 5, 0},
        {"q not finite", 1, 'P', "X", "", NAN, 5, 0},
        {"tail not finite", 1, 'P', "X", "", 0.6, 5, INFINITY},
        {"g beyond an f32", 1, 'P', "X", "", 0.6, 1e300, 0},
        {"no orbit", 1, 'P', "X", "", 0, 5, 0},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        // Two bytes of this pattern read as 0x5C5C in the number field, so the check below would
        // catch a record that was partly filled before the refusal.
        std::memset(&r, 0x5C, sizeof r);
        EXPECT_EQ(MakeCometRecord(&r, c.number, c.type, c.name, c.designation, 0.1, 0.1, 0, 0, 0, c.q, 0.97, 0, 0, 0,
                                  c.g, 4, c.tail, ""),
                  0);
        EXPECT_EQ(uint16_t{r.number}, 0x5C5C);
    }
    // Number 0 with an empty name is made when type and designation are there.
    EXPECT_EQ(MakeCometRecord(&r, 0, 'C', "", "2020 F3", 0.1, 0.1, 0, 0, 0, 0.6, 0.97, 0, 0, 0, 5, 4, 0, ""), 1);
    // Texts are held within their fields.
    const std::string longText(40, 'N');
    ASSERT_EQ(MakeCometRecord(&r, 1, 'P', longText.c_str(), longText.c_str(), 0.1, 0.1, 0, 0, 0, 0.6, 0.97, 0, 0, 0, 5,
                              4, 0, longText.c_str()),
              1);
    // Longer texts are cut to 28, 16 and 32 characters, and a full field must not run on into the
    // next.
    EXPECT_EQ(StoredText(r.name), std::string(28, 'N'));
    EXPECT_EQ(StoredText(r.designation), std::string(16, 'N'));
    EXPECT_EQ(StoredText(r.reference), std::string(32, 'N'));
}

// The importer's road: the element sets of one 1.x comet, converted to
// records, are added one after the other; added again they change nothing.
TEST_F(CometStoreTest, TheSetsOfA1xCometShareOneIdentifierAndAreNotAddedTwice) {
    V1CometFixture v1;
    v1.periodicNumber = 0;
    v1.typeLetter = 'C';
    v1.name = "Hale-Bopp";
    v1.designation = "1995 O1";
    v1.id = 17;
    v1.reference = "MPC 9";
    std::vector<CometRecord> sets;
    // The earlier epoch is added first, so the second set has to be inserted in front of the
    // first; the final listing shows -0.02 before -0.03.
    for (double epoch : {-0.03, -0.02}) {
        v1.epoch = epoch;
        v1.perihelionTime = -0.027;
        V1CometRecord old;
        const std::string bytes = V1CometRecordBytes(v1);
        // Reads the written bytes back through the 1.x record type, which also ties the fixture's
        // layout to that type.
        std::memcpy(&old, bytes.data(), sizeof old);
        CometRecord r;
        // Clears the identifier and any part of a field that the copies below do not reach. The
        // old identifier 17 is not carried over.
        std::memset(&r, 0, sizeof r);
        r.number = old.periodicNumber;
        r.type = old.typeLetter;
        std::memcpy(r.name, old.name, sizeof r.name);
        std::memcpy(r.designation, old.designation, sizeof old.designation);
        r.perihelionTime = old.perihelionTime;
        r.epoch = old.epoch;
        // The elements are copied as one block starting at the perihelion distance, so the fields
        // from there on must have the same order and sizes in both records.
        std::memcpy(reinterpret_cast<unsigned char*>(&r) + offsetof(CometRecord, perihelionDistance),
                    reinterpret_cast<const unsigned char*>(&old) + offsetof(V1CometRecord, elements),
                    sizeof old.elements);
        r.tailParameter = old.scaledParameter;
        std::memcpy(r.reference, old.reference, sizeof old.reference);
        sets.push_back(r);
    }
    WithComets([&](FILE* s, uint32_t) {
        for (int round = 0; round < 2; ++round) {
            // A copy for each add, because the add writes the identifier into it; the second round
            // thus starts again with identifier 0.
            for (CometRecord r : sets) {
                // The first round inserts both sets, and the second finds both stored and equal.
                EXPECT_EQ(AddSupplementalComet(s, &r), round == 0 ? 1 : -1);
                // The second set is recognised as the same comet, so no identifier 2 is given out.
                EXPECT_EQ(uint16_t{r.cometId}, 1);
            }
        }
        return 0;
    });
    EXPECT_EQ(Listing(), "1:0/1995 O1@-0.02 1:0/1995 O1@-0.03");
}

// After a random run of adds and removes the records stay in the store's
// order: numbered by number, then unnumbered by designation, each comet's
// sets together with the latest first, and no two comets share an identifier.
TEST_F(CometStoreTest, ARandomRunKeepsTheOrder) {
    // The fixed seed gives the same random numbers on every run, so a failure can be followed up
    // by its step number.
    std::mt19937 random(35);
    const char* designations[] = {"2023 A1", "2023 A13", "1995 O1", "2001 Q4", "2024 B1"};
    WriteCometStore(0, {});
    for (int step = 0; step < 300; ++step) {
        // Of ten values, seven add a set, one removes a single record and two remove a whole
        // comet, so the store tends to fill while its order is disturbed.
        const int what = static_cast<int>(random() % 10);
        if (what < 7) {
            // About a third are unnumbered and the rest have numbers 1 to 5. So small a range
            // makes the same comets come back, which produces further sets, updates and equal
            // sets.
            const uint16_t number = static_cast<uint16_t>(random() % 3 == 0 ? 0 : random() % 5 + 1);
            CometFixture c = Comet(number, "PC"[random() % 2], number ? "Periodic" : "Name",
                                   number ? "" : designations[random() % 5], 0, 0.01 * (random() % 6));
            // Two possible distances, so a repeated comet and epoch can be either equal to the
            // stored set or an update of it.
            c.q = 1.0f + static_cast<float>(random() % 2);
            const int result = Add(c);
            // A refusal, 0, is not expected: the values are finite and 300 steps stay far below
            // the limits.
            ASSERT_TRUE(result == 1 || result == 2 || result == -1) << result;
        } else {
            WithComets([&](FILE* s, uint32_t count) {
                // Leaves before the remainder by count, which would divide by zero.
                if (count == 0) return 0;
                if (what == 7) return RemoveSupplementalCometRecord(s, static_cast<int32_t>(random() % count));
                CometRecord r;
                // Picks a record and removes its comet, so comets with more sets are hit more
                // often.
                ReadSupplementalCometRecord(s, &r, static_cast<int32_t>(random() % count));
                return RemoveSupplementalCometRecords(s, r.cometId);
            });
        }
        // Runs after every step, so a broken order is reported at the operation that caused it.
        WithComets([&](FILE* s, uint32_t count) {
            std::vector<CometRecord> all(count);
            for (uint32_t i = 0; i < count; ++i) ReadSupplementalCometRecord(s, &all[i], static_cast<int32_t>(i));
            std::vector<uint16_t> seen;
            // Comparing neighbours is enough for the order, because it carries over from pair to
            // pair.
            for (uint32_t i = 1; i < count; ++i) {
                const CometRecord& a = all[i - 1];
                const CometRecord& b = all[i];
                SCOPED_TRACE(testing::Message() << "step " << step << " record " << i);
                const uint16_t aId = a.cometId, bId = b.cometId, aNumber = a.number, bNumber = b.number;
                if (aId == bId) {
                    // Strictly greater: two sets of one comet with the same epoch should have
                    // become one.
                    EXPECT_GT(double{a.epoch}, double{b.epoch});
                    continue;
                }
                if (aNumber != 0 && bNumber != 0) {
                    // Equal numbers are allowed, since a P and a C comet may share a number and
                    // still be two comets.
                    EXPECT_LE(aNumber, bNumber);
                } else if (aNumber == 0) {
                    // Once an unnumbered comet has appeared, no numbered one may follow.
                    EXPECT_EQ(bNumber, 0);
                    EXPECT_LE(StoredText(a.designation), StoredText(b.designation));
                }
                // The list holds the comets finished before this pair. Meeting one of their
                // identifiers again would mean that two comets share it, or that the sets of one
                // comet are split.
                for (uint16_t id : seen) EXPECT_NE(id, bId);
                seen.push_back(aId);
            }
            return 0;
        });
    }
}

}  // namespace
