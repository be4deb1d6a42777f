/*
 * Exercises the observer store, a file with a count followed by fixed-size records, through its
 * record operations and its two look-ups by name. Expected files come from fixture writers and are
 * compared byte for byte, including the stale records that stay behind the count. The look-ups are
 * run on stores with odd counts, names that fill their field, and near-equal values.
 */
#include "stores/observers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ObserverStoreTest : public UserStoreTest {};

// The odd capitals of "MaRia" show whether a look-up ignores case and whether it hands back the
// stored spelling.
const ObserverFixture kMaria{"MaRia", 35, 6.5, 0.5};
const ObserverFixture kTom{"Tom", 60, 5.2, 1.0};
const ObserverFixture kLee{"Lee", 22, 7.0, 0.25};

ObserverRecord RecordOf(const ObserverFixture& f) {
    ObserverRecord r;
    // The temporary string lives until the end of this statement, so its bytes must be copied here
    // and no pointer to them kept.
    std::memcpy(&r, ObserverRecordBytes(f).data(), sizeof r);
    return r;
}

// The count is given apart from the records, so an expected file can hold more records than it
// counts. Each call overwrites "expected.bin" in the working folder. The check is an EXPECT
// because gtest's ASSERT macros need a function returning void.
std::string FixtureFile(int16_t count, const std::vector<ObserverFixture>& records) {
    EXPECT_TRUE(WriteObserverStoreFile("expected.bin", count, records));
    return ReadFileBytes("expected.bin");
}

// Runs op on the open store and closes it; 0 when the open fails.
int WithStore(const std::function<int(FILE*)>& op) { return WithOpenStore(OpenObserverStore, op); }

}  // namespace

TEST_F(ObserverStoreTest, RecordOperationsWriteTheFixtureBytes) {
    ASSERT_EQ(WithStore([](FILE* f) {
                  ObserverRecord a = RecordOf(kMaria), b = RecordOf(kTom), c = RecordOf(kLee);
                  // The chain gives 1 only if each append succeeds, and stops at the first that
                  // fails.
                  return AppendObserver(f, &a) && AppendObserver(f, &b) && AppendObserver(f, &c);
              }),
              1);
    EXPECT_EQ(ReadFileBytes("user/observer.bin"), FixtureFile(3, {kMaria, kTom, kLee}));
    ASSERT_EQ(WithStore([](FILE* f) { return DeleteObserver(f, 0); }), 1);
    // Deleting slot 0 moves Tom and Lee down one slot and lowers the count to 2. The file is not
    // shortened, so the old third slot still holds Lee.
    EXPECT_EQ(ReadFileBytes("user/observer.bin"), FixtureFile(2, {kTom, kLee, kLee}));

    // The record is written as given: a pupil of 0 stays 0.
    ObserverFixture unknownPupil{"Ann", 40, 0.0, 0.75};
    ASSERT_EQ(WithStore([&](FILE* f) {
                  ObserverRecord r = RecordOf(unknownPupil);
                  return WriteObserver(f, 1, &r);
              }),
              1);
    EXPECT_EQ(ReadFileBytes("user/observer.bin"), FixtureFile(2, {kTom, unknownPupil, kLee}));
    // The chain gives 0 only if all three calls refuse. Slot 2 equals the count, so it is out of
    // range although a record's bytes still lie there.
    EXPECT_EQ(WithStore([](FILE* f) {
                  ObserverRecord r = RecordOf(kMaria);
                  return WriteObserver(f, 2, &r) || WriteObserver(f, -1, &r) || DeleteObserver(f, 2);
              }),
              0);

    // Deleting the last slot only rewrites the count.
    ASSERT_EQ(WithStore([](FILE* f) { return DeleteObserver(f, 1); }), 1);
    EXPECT_EQ(ReadFileBytes("user/observer.bin"), FixtureFile(1, {kTom, unknownPupil, kLee}));

    ObserverRecord r;
    EXPECT_EQ(WithStore([&](FILE* f) { return ReadObserver(f, 0, &r); }), 1);
    EXPECT_STREQ(r.name, "Tom");
    // The unary plus passes a plain value: EXPECT_EQ takes references, which cannot bind to a
    // field of a packed struct.
    EXPECT_EQ(+r.age, 60);
    EXPECT_EQ(+r.pupil, 5.2);
    EXPECT_EQ(+r.experience, 1.0);
    // Slot 1 still has bytes in the file, but the count of 1 ends the valid slots at 0.
    EXPECT_EQ(WithStore([&](FILE* f) { return ReadObserver(f, 1, &r); }), 0);
}

TEST_F(ObserverStoreTest, NamesAreReadWithinTheirField) {
    // 64 letters fill the whole name field and leave no room for a NUL.
    ObserverFixture full{std::string(64, 'z'), 30, 6.0, 0.5};
    ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", 2, {kTom, full}));
    uint16_t count = 0;
    StoreStream f = OpenObserverStore(&count);
    ASSERT_NE(f.get(), nullptr);
    char name[64];
    EXPECT_EQ(ReadNextObserverName(f.get(), name), 1);
    EXPECT_STREQ(name, "Tom");
    EXPECT_EQ(ReadNextObserverName(f.get(), name), 1);
    // The reader keeps the last byte of the 64-byte buffer for the NUL, so 63 letters come back.
    EXPECT_EQ(std::string(name), std::string(63, 'z'));
    EXPECT_EQ(ReadNextObserverName(f.get(), name), 0);

    // A query without NUL, as a 1.x record may hold, is read within its field too.
    ObserverRecord query = RecordOf(full);
    uint16_t index = 0;
    // The names were just read to the end, so finding index 1 also shows that the search does not
    // start from the current file position.
    EXPECT_EQ(FindObserverByName(f.get(), &query, &index), 1);
    EXPECT_EQ(index, 1);
    f.reset();
}

// Result 1 means that name, pupil and experience agree, 2 that the name matches but one of the
// values differs, and 0 that no name matches. Age plays no part: a query aged 70 matches the
// stored 35. A name matches when the stored one begins the query, so "MaRia" fits "MARIA SMITH"
// but not "Mari". The first name match ends the search, even if a later record would agree fully.
TEST_F(ObserverStoreTest, FindByName) {
    struct Case {
        const char* what;
        std::vector<ObserverFixture> stored;
        ObserverFixture query;
        int result;
        uint16_t index;
        int16_t count = -1;  // -1: as many as stored
    };
    const Case cases[] = {
        {"capitals and a surname", {kMaria, kTom}, {"MARIA SMITH", 70, 6.5, 0.5}, 1, 0},
        {"pupils 6.50 and 6.505 are equal", {kTom, kMaria}, {"Maria", 35, 6.505, 0.5}, 1, 1},
        {"pupils 6.51 and 6.50 are equal", {kMaria}, {"Maria", 35, 6.51, 0.5}, 1, 0},
        {"pupils 6.50 and 6.52 differ", {kTom, kMaria}, {"maria", 35, 6.52, 0.5}, 2, 1},
        {"experience 0.5 against 0.75", {kMaria}, {"Maria", 35, 6.5, 0.75}, 2, 0},
        {"query shorter than the stored name", {kMaria}, {"Mari", 35, 6.5, 0.5}, 0, 1},
        {"stored star matches any query", {{"*", 1, 6.5, 0.5}}, {"Anybody", 50, 6.5, 0.5}, 1, 0},
        {"empty query", {{"", 1, 6.5, 0.5}}, {"", 50, 6.5, 0.5}, 0, 0},
        {"first match decides", {{"Tom", 1, 4.0, 0.5}, kTom}, {"Tom", 60, 5.2, 1.0}, 2, 0},
        {"count beyond the records", {kMaria}, {"Lee", 22, 7.0, 0.25}, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t count = c.count >= 0 ? c.count : static_cast<int16_t>(c.stored.size());
        ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", count, c.stored));
        ObserverRecord query = RecordOf(c.query);
        // 77 is no expected index, so a search that leaves it unset fails. Without a match the
        // index is the number of records read, such as 1 for a count of 2 over one record; an
        // empty query gives 0.
        uint16_t index = 77;
        EXPECT_EQ(WithStore([&](FILE* f) { return FindObserverByName(f, &query, &index); }), c.result);
        EXPECT_EQ(index, c.index);
        // Only result 1 replaces the query with the stored record, so "MARIA SMITH", 70, becomes
        // "MaRia", 35. Results 0 and 2 must leave each byte of the query alone.
        const std::string expected = c.result == 1 ? ObserverRecordBytes(c.stored[c.index])
                                                   : ObserverRecordBytes(c.query);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&query), sizeof query), expected);
    }
}

// The prefix look-up of the log import: the stored name, within its whole
// field, begins the 1.x name.
TEST_F(ObserverStoreTest, PrefixLookUp) {
    ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", 3,
                                       {{"Johnny", 40, 6.5, 0.5}, {"John", 40, 6.5, 0.5}, {"*Any", 40, 6.5, 0.5}}));
    uint16_t count = 0;
    StoreStream store = OpenObserverStore(&count);
    ASSERT_TRUE(store.get());
    ObserverRecord found;
    ASSERT_EQ(FindObserverByNamePrefix(store.get(), "JOHN SMITH", &found), 1);
    EXPECT_STREQ(found.name, "John");  // "Johnny" is not a prefix of it
    // The star entry fits any name that is not empty, but file order decides, so it is reached
    // only after "Johnny" and "John" have failed.
    ASSERT_EQ(FindObserverByNamePrefix(store.get(), "Mary", &found), 1);
    EXPECT_STREQ(found.name, "*Any");
    EXPECT_EQ(FindObserverByNamePrefix(store.get(), "", &found), 0);
    store.reset();

    // A count past the records is read as far as the file goes; a negative one counts 0.
    ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", 9, {{"Ann", 40, 6.5, 0.5}}));
    // Opened directly, so the look-up gets the count exactly as the fixture wrote it, with no
    // OpenObserverStore in between.
    FILE* raw = std::fopen("user/observer.bin", "rb");
    ASSERT_TRUE(raw);
    EXPECT_EQ(FindObserverByNamePrefix(raw, "Ann Lee", &found), 1);
    EXPECT_EQ(FindObserverByNamePrefix(raw, "Bob", &found), 0);
    std::fclose(raw);
    ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", -1, {{"Ann", 40, 6.5, 0.5}}));
    raw = std::fopen("user/observer.bin", "rb");
    EXPECT_EQ(FindObserverByNamePrefix(raw, "Ann", &found), 0);
    std::fclose(raw);
    // A stored name that fills its field is read within it.
    ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", 1, {{std::string(64, 'Z'), 40, 6.5, 0.5}}));
    raw = std::fopen("user/observer.bin", "rb");
    EXPECT_EQ(FindObserverByNamePrefix(raw, std::string(64, 'z').c_str(), &found), 1);
    // With 63 letters the query is one shorter than the stored name, so the stored name cannot
    // begin it.
    EXPECT_EQ(FindObserverByNamePrefix(raw, std::string(63, 'z').c_str(), &found), 0);
    std::fclose(raw);
}
