/*
 * Checks the instrument store in user/instr.bin by comparing whole files byte for byte with files
 * that a separate writer builds from fixtures. A store is a four-byte header, the last identifier
 * given out and then the record count, followed by fixed-size records. Slots past the count may
 * still hold old records, so many expected files list more records than they count. Most tests
 * change the store through a short open, call and close, then read the file by its path; the last
 * one runs the changing calls through a table of write faults.
 */
#include "stores/instruments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRecord = sizeof(InstrumentRecord);

class InstrumentStoreTest : public UserStoreTest {};

// The bytes a fixture does not name follow from the name, so that a record
// keeps them whatever identifier it is given.
uint8_t FillerOf(const std::string& name) {
    unsigned sum = 0;
    // The unsigned sum may wrap without harm, and only its low byte is kept: "T1" gives 84 * 31 +
    // 49 = 2653, which is 0x5d as a byte.
    for (char c : name) sum = sum * 31 + static_cast<unsigned char>(c);
    return static_cast<uint8_t>(sum);
}
// The filler depends on the name alone, so Scope(0, "T1") and Scope(1, "T1") get the same one. A
// test can therefore append a record with identifier 0 and compare the file with a fixture that
// carries the assigned identifier.
InstrumentFixture Scope(uint16_t id, const std::string& name) {
    return {id, kInstrumentTelescope, name, FillerOf(name)};
}
InstrumentFixture Binoculars(uint16_t id, const std::string& name) {
    return {id, kInstrumentBinoculars, name, FillerOf(name)};
}

// The record goes on the heap because it takes more than 8,700 bytes. The byte string is a
// temporary that lives until the end of the copying statement, so nothing may keep a pointer into
// it.
std::unique_ptr<InstrumentRecord> RecordOf(const InstrumentFixture& f) {
    auto r = std::make_unique<InstrumentRecord>();
    std::memcpy(r.get(), InstrumentRecordBytes(f).data(), kRecord);
    return r;
}

// Builds the expected bytes in expected.bin, apart from the store under test. The count is written
// as given and need not equal the number of records, which is how stale slots past the count are
// expressed.
std::string FixtureFile(uint16_t lastId, uint16_t count, const std::vector<InstrumentFixture>& records) {
    EXPECT_TRUE(WriteInstrumentStoreFile("expected.bin", lastId, count, records));
    return ReadFileBytes("expected.bin");
}

// Returns what op returns, or 0 when the store does not open, so a 0 can come from either. The
// stream is closed before the return, so that Store() then reads a file with nothing left in a
// stream buffer.
int WithStore(const std::function<int(FILE*, uint32_t)>& op) {
    uint32_t count = 0;
    StoreStream f = OpenInstrumentStore(&count);
    if (!f) return 0;
    int r = op(f.get(), count);
    f.reset();
    return r;
}

std::string Store() { return ReadFileBytes("user/instr.bin"); }

}  // namespace

TEST_F(InstrumentStoreTest, OpenNeverCreatesAndCreateEmpties) {
    // Starts at 3 so that the 0 expected below must have been written by the failed open.
    uint32_t count = 3;
    EXPECT_EQ(OpenInstrumentStore(&count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(fs::exists("user/instr.bin"));

    // The length is passed because the bytes contain a NUL, which would otherwise end the string
    // after one byte. Three bytes are one short of the header, and the failed open must leave them
    // alone.
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", std::string("\x01\x00\x01", 3)));  // short header
    EXPECT_EQ(OpenInstrumentStore(&count), nullptr);
    EXPECT_EQ(Store(), std::string("\x01\x00\x01", 3));

    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 2, 2, {Scope(1, "A"), Scope(2, "B")}));
    // Creating over a store with two records drops both and resets the last identifier as well, so
    // numbering starts again. Deleting records does not do that.
    ASSERT_EQ(CreateInstrumentStore(), 1);
    EXPECT_EQ(Store(), std::string(4, '\0'));
}

TEST_F(InstrumentStoreTest, AppendGivesIdentifiersThatAreNeverReused) {
    ASSERT_EQ(CreateInstrumentStore(), 1);
    auto first = RecordOf(Scope(0, "T1"));
    ASSERT_EQ(WithStore([&](FILE* f, uint32_t) { return AppendInstrument(f, first.get()); }), 1);
    // Identifier 1, the record at byte 4, the header {1, 1}.
    EXPECT_EQ(+first->id, 1);
    EXPECT_TRUE(Store() == FixtureFile(1, 1, {Scope(1, "T1")}));

    auto second = RecordOf(Scope(0, "B1"));
    auto third = RecordOf(Scope(0, "T2"));
    ASSERT_EQ(WithStore([&](FILE* f, uint32_t) {
                  return AppendInstrument(f, second.get()) && AppendInstrument(f, third.get());
              }),
              1);
    // The number is a slot counted from 0, not an identifier: slot 1 holds B1, whose identifier is
    // 2. The count drops to 2 while the last identifier stays 3.
    ASSERT_EQ(WithStore([](FILE* f, uint32_t) { return DeleteInstrument(f, 1); }), 1);
    // The deleted record's slot is refilled from above; the old last slot stays.
    EXPECT_TRUE(Store() == FixtureFile(3, 2, {Scope(1, "T1"), Scope(3, "T2"), Scope(3, "T2")}));

    // Delete all, append: the identifiers go on.
    ASSERT_EQ(WithStore([](FILE* f, uint32_t) { return DeleteInstrument(f, 1) && DeleteInstrument(f, 0); }), 1);
    EXPECT_EQ(WithStore([](FILE* f, uint32_t) { return DeleteInstrument(f, 0); }), 0);
    auto fourth = RecordOf(Scope(0, "T3"));
    ASSERT_EQ(WithStore([&](FILE* f, uint32_t) { return AppendInstrument(f, fourth.get()); }), 1);
    // The header still says 3 after the last delete, so the next identifier is 4 although the
    // store was empty. The record goes into slot 0, and the two old T2 slots behind it stay.
    EXPECT_EQ(+fourth->id, 4);
    EXPECT_TRUE(Store() == FixtureFile(4, 1, {Scope(4, "T3"), Scope(3, "T2"), Scope(3, "T2")}));
}

TEST_F(InstrumentStoreTest, AppendIsRefusedAtTheTopOfCountAndIdentifier) {
    // Each pair puts one 16-bit header field at its top: 65535 + 1 fits neither as an identifier
    // nor as a count.
    for (auto [lastId, count] : {std::pair<uint16_t, uint16_t>{65535, 1}, {10, 65535}}) {
        ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", lastId, count, {Scope(1, "A")}));
        const std::string before = Store();
        auto r = RecordOf(Scope(77, "New"));
        EXPECT_EQ(WithStore([&](FILE* f, uint32_t) { return AppendInstrument(f, r.get()); }), 0);
        // A refused append must not touch the caller's record; 77 is neither 0 nor a value the
        // store would assign here.
        EXPECT_EQ(+r->id, 77);
        EXPECT_TRUE(Store() == before);
    }
}

TEST_F(InstrumentStoreTest, FailedAppendGivesTheCallerItsIdentifierBack) {
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 5, 1, {Scope(5, "A")}));
    auto r = RecordOf(Scope(0, "New"));
    uint32_t count = 0;
    StoreStream f = OpenInstrumentStore(&count);
    ASSERT_NE(f.get(), nullptr);
    // The append would assign 6, and the caller's record must show 0 again whichever write fails.
    // Both rounds use the same open stream, so the second also shows that an append can be tried
    // again after a failure.
    for (long k : {1, 2}) {  // the record write, then the header write
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultSingle, 10);
        EXPECT_EQ(AppendInstrument(f.get(), r.get()), 0);
        EXPECT_EQ(+r->id, 0);
    }
    f.reset();
    EXPECT_TRUE(CountedState("user/instr.bin", 4, 2, false, kRecord) == FixtureFile(5, 1, {Scope(5, "A")}));
}

TEST_F(InstrumentStoreTest, ReadWriteAndFind) {
    InstrumentFixture unassigned = Scope(0, "Old Scope");
    // Four records are written but only three counted, so slot 3 is readable yet not part of the
    // store. The calls below differ in whether they respect that limit.
    ASSERT_TRUE(WriteInstrumentStoreFile(
        "user/instr.bin", 9, 3, {Scope(7, "Dob 8"), Binoculars(9, "Big Eyes"), unassigned, Scope(8, "Stale")}));
    uint32_t count = 0;
    StoreStream f = OpenInstrumentStore(&count);
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(count, 3u);
    auto r = std::make_unique<InstrumentRecord>();

    ASSERT_EQ(ReadInstrument(f.get(), r.get(), 1), 1);
    EXPECT_EQ(+r->id, 9);
    EXPECT_EQ(r->kind, kInstrumentBinoculars);
    EXPECT_STREQ(r->name, "Big Eyes");
    // Beyond the count but inside the file: the bytes there.
    ASSERT_EQ(ReadInstrument(f.get(), r.get(), 3), 1);
    EXPECT_STREQ(r->name, "Stale");
    EXPECT_EQ(ReadInstrument(f.get(), r.get(), 4), 0);
    // This index times the record size does not fit in 32 bits, so a wrapped product could land on
    // a position inside the file.
    EXPECT_EQ(ReadInstrument(f.get(), r.get(), 0xffffffffu), 0);

    EXPECT_EQ(FindInstrumentById(f.get(), r.get(), 9), 1);
    EXPECT_STREQ(r->name, "Big Eyes");
    EXPECT_EQ(FindInstrumentById(f.get(), r.get(), 0), 1);  // a record never given an identifier
    EXPECT_STREQ(r->name, "Old Scope");
    EXPECT_EQ(FindInstrumentById(f.get(), r.get(), 8), 0);  // only counted records
    // The low 16 bits of 0x10009 are 9, an identifier that is stored, so the wanted value must not
    // be cut to 16 bits before the comparison.
    EXPECT_EQ(FindInstrumentById(f.get(), r.get(), 0x10009), 0);

    struct Case {
        const char* name;
        int32_t count;
        int result;
        uint32_t index;
    };
    const Case cases[] = {
        {"Big Eyes", 3, 1, 1},
        {"big eyes", 3, 0, 0},
        {"Big Eyes ", 3, 0, 0},
        {"Stale", 3, 0, 0},
        {"Stale", 4, 1, 3},             // the caller's count decides
        {"Nothing", 2000000000, 0, 0},  // a count far beyond the file ends at its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The query is a telescope, yet it finds the binoculars "Big Eyes": the kind takes no part
        // in the match. Identifier 55 is not stored, so seeing 9 or 8 afterwards proves that the
        // found record replaced the query.
        auto query = RecordOf(Scope(55, c.name));
        uint32_t index = 0;
        EXPECT_EQ(FindInstrumentByName(f.get(), query.get(), c.count, &index), c.result);
        EXPECT_EQ(index, c.index);
        if (c.result == 1) {
            EXPECT_EQ(+query->id, c.index == 1 ? 9 : 8);
        }
    }

    // Overwrites stay inside the count.
    const std::string before = Store();
    auto replacement = RecordOf(Scope(42, "New"));
    // Slot 3 exists in the file and can be read, but a write is held to the count of 3.
    EXPECT_EQ(WriteInstrument(f.get(), replacement.get(), 3), 0);
    EXPECT_EQ(WriteInstrument(f.get(), replacement.get(), -1), 0);
    EXPECT_TRUE(Store() == before);
    // An overwrite keeps the identifier it is given: 42 goes into the slot and the header's last
    // identifier stays 9.
    EXPECT_EQ(WriteInstrument(f.get(), replacement.get(), 2), 1);
    f.reset();
    EXPECT_TRUE(Store() ==
                FixtureFile(9, 3, {Scope(7, "Dob 8"), Binoculars(9, "Big Eyes"), Scope(42, "New"), Scope(8, "Stale")}));
}

TEST_F(InstrumentStoreTest, NamesAreComparedWithinTheirField) {
    // A stored name and a query name that fill their field without NUL read
    // as their first 31 characters.
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 1, 1, {Scope(1, std::string(32, 'q'))}));
    // Differs from the stored name in the 32nd byte only, which is the one that the comparison
    // leaves out.
    auto query = RecordOf(Scope(0, std::string(31, 'q') + "r"));
    uint32_t index = 9;
    EXPECT_EQ(WithStore([&](FILE* f, uint32_t n) {
                  return FindInstrumentByName(f, query.get(), static_cast<int32_t>(n), &index);
              }),
              1);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(std::string(query->name, 32), std::string(32, 'q'));  // the stored bytes as they are
}

// The partner is the nearest record of the same kind in the given direction, with other kinds
// passed over. T2 in slot 2 moved by -1 skips B1 and changes places with T1 in slot 0. Whole
// records travel, identifiers included, and the header stays as it is.
TEST_F(InstrumentStoreTest, MoveExchangesNeighboursOfTheSameKind) {
    const std::vector<InstrumentFixture> three = {Scope(1, "T1"), Binoculars(2, "B1"), Scope(3, "T2")};
    struct Case {
        const char* what;
        uint32_t index;
        int32_t direction;
        int result;
        std::vector<InstrumentFixture> after;
    };
    const Case cases[] = {
        {"T2 towards the start", 2, -1, 1, {Scope(3, "T2"), Binoculars(2, "B1"), Scope(1, "T1")}},
        {"T1 towards the end", 0, 1, 1, {Scope(3, "T2"), Binoculars(2, "B1"), Scope(1, "T1")}},
        {"the first towards the start", 0, -1, 0, three},
        {"the last towards the end", 2, 1, 0, three},
        {"no binoculars that way", 1, 1, 0, three},
        {"no binoculars the other way", 1, -1, 0, three},
        {"bad direction", 2, -2, 0, three},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since a successful move would change the start of the next.
        ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 3, 3, three));
        EXPECT_EQ(WithStore([&](FILE* f, uint32_t n) {
                      return MoveInstrument(f, c.index, static_cast<int32_t>(n), c.direction);
                  }),
                  c.result);
        EXPECT_TRUE(Store() == FixtureFile(3, 3, c.after));
    }
    EXPECT_EQ(WithStore([](FILE* f, uint32_t) { return MoveInstrument(f, 1, 1, 1); }), 0);
}

TEST_F(InstrumentStoreTest, NakedEyeKeepsTheBytesItDoesNotName) {
    auto r = RecordOf(Scope(12, "Refractor"));
    r->opticsCount = 2;
    const std::string before(reinterpret_cast<const char*>(r.get()), kRecord);
    InitNakedEyeInstrument(r.get());
    const std::string b(reinterpret_cast<const char*>(r.get()), kRecord);

    EXPECT_EQ(b.substr(0, 2), before.substr(0, 2));                  // identifier
    // The main optics start at byte 31 and are equally long, 4343 bytes, so they end at 4374,
    // where this block begins. The later offsets 66 and 4357 lie inside the main optics.
    EXPECT_TRUE(b.substr(4374, 4343) == before.substr(4374, 4343));  // finder optics
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], kInstrumentNakedEye);
    EXPECT_EQ(b.substr(8718, 10), std::string("Naked Eye\0", 10));
    EXPECT_EQ(b[31], 0);                    // optics type
    // A quarter inch, 6.35 mm. The exact comparison holds because both sides are the same double.
    EXPECT_EQ(GetF64(b, 32), 0.25 * 25.4);  // aperture, mm
    EXPECT_EQ(GetF64(b, 4357), 1.0);
    EXPECT_EQ(b[131], 0);
    EXPECT_EQ(GetF64(b, 4365), 3.141592653589793);
    EXPECT_EQ(b.substr(31 + 35, 10), std::string("Naked Eye\0", 10));
}

TEST_F(InstrumentStoreTest, BackupAndRestore) {
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 4, 2, {Scope(1, "A"), Scope(4, "B"), Scope(3, "C")}));
    EXPECT_EQ(RestoreInstrumentStore(), 0);
    ASSERT_EQ(BackupInstrumentStore(), 1);
    // Only counted records are copied: C lies past the count of 2 and is missing from the backup.
    EXPECT_TRUE(ReadFileBytes("user/instr.bak") == FixtureFile(4, 2, {Scope(1, "A"), Scope(4, "B")}));
    ASSERT_EQ(CreateInstrumentStore(), 1);
    ASSERT_EQ(RestoreInstrumentStore(), 1);
    EXPECT_TRUE(Store() == FixtureFile(4, 2, {Scope(1, "A"), Scope(4, "B")}));

    // The header promises three records and one follows. The restore has to notice this before it
    // changes the store.
    ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bak", 4, 3, {Scope(1, "A")}));  // short backup
    EXPECT_EQ(RestoreInstrumentStore(), 0);
    EXPECT_TRUE(Store() == FixtureFile(4, 2, {Scope(1, "A"), Scope(4, "B")}));
}

TEST_F(InstrumentStoreTest, FailuresLeaveTheStoreAsItWas) {
    // The backup differs from the store, so a partly done restore cannot pass for the old state.
    auto three = [] {
        fs::create_directory("user");
        WriteInstrumentStoreFile("user/instr.bin", 3, 3, {Scope(1, "T1"), Binoculars(2, "B1"), Scope(3, "T2")});
        WriteInstrumentStoreFile("user/instr.bak", 1, 1, {Scope(1, "T1")});
    };
    auto counted = [] { return CountedState("user/instr.bin", 4, 2, false, kRecord); };
    // The inner lambda captures f by value because it outlives this call's parameter. Every run
    // opens and closes the store itself.
    auto op = [](std::function<int(FILE*, uint32_t)> f) { return [f] { return WithStore(f); }; };
    RunFaultTable({
        {"append", three, op([](FILE* f, uint32_t) { return AppendInstrument(f, RecordOf(Scope(0, "New")).get()); }),
         counted, true},
        {"write", three, op([](FILE* f, uint32_t) { return WriteInstrument(f, RecordOf(Scope(9, "New")).get(), 1); }),
         counted, false},
        {"delete first", three, op([](FILE* f, uint32_t) { return DeleteInstrument(f, 0); }), counted, false},
        {"move", three, op([](FILE* f, uint32_t n) { return MoveInstrument(f, 2, static_cast<int32_t>(n), -1); }),
         counted, false},
        {"backup", three, [] { return BackupInstrumentStore(); }, [] { return WholeFileState("user/instr.bak"); },
         true},
        {"restore", three, [] { return RestoreInstrumentStore(); }, [] { return WholeFileState("user/instr.bin"); },
         true},
        {"create", three, [] { return CreateInstrumentStore(); }, [] { return WholeFileState("user/instr.bin"); },
         true},
    });
}
