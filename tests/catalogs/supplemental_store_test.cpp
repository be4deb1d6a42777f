// The supplemental star and deep-sky stores: open and create, adds and
// replaces, lookups by name and identifier, deletes and compaction, the
// limits, damaged files and indexes that never answer stale.
#include "catalogs/supplemental.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

const char kStars[] = "user/stellar.bin";
const char kStarAlpha[] = "user/us_alpha.bin";
const char kStarPid[] = "user/us_pid.bin";
const char kDeepSky[] = "user/uds.bin";
const char kDeepSkyAlpha[] = "user/uds_alpha.bin";
const char kDeepSkyPid[] = "user/uds_pid.bin";

// Attachment deletions are counted in state that free functions reach, so it outlives a single
// test. Clearing it after the base set-up lets each case expect exact counts and read its own
// first deletion at index 0.
class SupplementalStoreTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        ResetAttachmentDeletions();
    }
};

// Coordinates and magnitude are raw stored integers. Magnitude is in hundredths, so the 125 given
// to Deneb below reads back as 1.25, and a full turn of right ascension is 2^31 - 1 units.
V1StarFixture Star(uint32_t id, const std::string& name, int32_t ra = 0, int32_t dec = 0, int16_t magnitude = 0) {
    V1StarFixture s;
    s.pid = id;
    s.name = name;
    s.rightAscension = ra;
    s.declination = dec;
    s.magnitude = magnitude;
    return s;
}

SupplementalStarRecord StarRecord(const std::string& name, uint32_t id = 0, int32_t ra = 1000, int32_t dec = -2000,
                                  int16_t magnitude = 512) {
    SupplementalStarRecord r;
    // Zeroing the whole record first gives each byte a known value, the unused tail of the name
    // included. It also supplies the terminator, because the strncpy below copies at most one
    // character less than the field holds.
    std::memset(&r, 0, sizeof r);
    r.id = id;
    r.rightAscension = ra;
    r.declination = dec;
    r.magnitude = magnitude;
    std::strncpy(r.name, name.c_str(), sizeof r.name - 1);
    return r;
}

// The bytes a fixture writer lays out for a record.
std::string Bytes(const SupplementalStarRecord& r) {
    return V1StarRecordBytes(
        Star(r.id, std::string(r.name, strnlen(r.name, 33)), r.rightAscension, r.declination, r.magnitude));
}

// The name field is 33 bytes and may lack a terminator when it is full, so the length is bounded
// instead of searching for a zero beyond the field.
std::string RecordName(const SupplementalStarRecord& r) { return std::string(r.name, strnlen(r.name, 33)); }

// Runs op on the opened star store and closes it.
template <class Op>
auto WithStars(Op op) {
    uint32_t count = 0;
    // The stream closes after op's result has been taken, so a caller that reads the file's bytes
    // afterwards sees buffered writes too. A failed open is recorded but does not stop op, which
    // then gets a null stream: ASSERT_NE cannot be used in a function that returns a value.
    StoreStream store = OpenSupplementalStarStore(&count);
    EXPECT_NE(store.get(), nullptr);
    return op(store.get(), count);
}

// The three-star store most cases start from: identifiers 1, 2, 3.
const std::vector<V1StarFixture> kThree = {Star(1, "Vega", 100, 200, 3), Star(2, "Altair", 300, 400, 77),
                                           Star(3, "Deneb", 500, 600, 125)};

// Folds a lookup into one string so that a single comparison checks both position and name. A hit
// gives the one-based record position, as in "2:M31"; a miss gives "0", and an empty search name
// gives "-1".
std::string FindName(FILE* store, const char* name) {
    SupplementalStarRecord r;
    std::memset(&r, 0, sizeof r);
    const int found = FindSupplementalStarByName(store, name, &r);
    return std::to_string(found) + (found > 0 ? ":" + RecordName(r) : "");
}

TEST_F(SupplementalStoreTest, AMissingStoreIsCreatedEmptyByTheFirstOpen) {
    WriteFileBytes(kStarAlpha, NameIndexBytes({"Old"}));  // left from an earlier store
    // The count starts at a value the store cannot have, so reading 0 afterwards shows that the
    // open wrote it.
    uint32_t count = 99;
    StoreStream store = OpenSupplementalStarStore(&count);
    ASSERT_NE(store.get(), nullptr);
    EXPECT_EQ(count, 0u);
    // The open leaves the stream just past the head, at the first record: 6 bytes for stars, 8 for
    // deep-sky objects. Sequential reading with ReadSupplementalStarEntry depends on this
    // position.
    EXPECT_EQ(ftello(store.get()), 6);
    EXPECT_EQ(ReadFileBytes(kStars), SupplementalStarStoreBytes(0, {}));
    // The index left in place names a star that the new, empty store does not hold. A lookup that
    // trusted it would report a hit.
    SupplementalStarRecord r;
    EXPECT_EQ(FindSupplementalStarByName(store.get(), "Old", &r), 0);

    count = 99;
    StoreStream deep = OpenSupplementalDeepSkyStore(&count);
    ASSERT_NE(deep.get(), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ftello(deep.get()), 8);
    EXPECT_EQ(ReadFileBytes(kDeepSky), SupplementalDeepSkyStoreBytes(0, {}));
}

TEST_F(SupplementalStoreTest, AStoreThatExistsButDoesNotOpenOrReadIsLeftAlone) {
    // A folder in the store's place does not open for update; a one-byte
    // file has no head. Neither is replaced by an empty store.
    fs::create_directory(kStars);
    // A non-zero start shows that a failed open also sets the count, to 0.
    uint32_t count = 7;
    EXPECT_EQ(OpenSupplementalStarStore(&count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(fs::is_directory(kStars));

    // Three bytes are fewer than the eight of a deep-sky head, so the open has to fail. The bytes
    // must stay as they are, since only a missing store may be created.
    WriteFileBytes(kDeepSky, std::string(3, '\x05'));
    EXPECT_EQ(OpenSupplementalDeepSkyStore(&count), nullptr);
    EXPECT_EQ(ReadFileBytes(kDeepSky), std::string(3, '\x05'));
}

TEST_F(SupplementalStoreTest, CreateEmptiesTheStoreAndItsIndexes) {
    WriteSupplementalStarStore(3, kThree);
    WriteFileBytes(kStarAlpha, NameIndexBytes({"Vega", "Altair", "Deneb"}));
    WriteFileBytes(kStarPid, IdIndexBytes({1, 2, 3}, 3));
    // Creating over a filled store leaves a bare head with last identifier 0, so numbering starts
    // afresh. Both index files have to go with it, as their entries point at records that are no
    // longer there.
    EXPECT_EQ(CreateSupplementalStarStore(), 1);
    EXPECT_EQ(ReadFileBytes(kStars), SupplementalStarStoreBytes(0, {}));
    EXPECT_FALSE(fs::exists(kStarAlpha));
    EXPECT_FALSE(fs::exists(kStarPid));
}

TEST_F(SupplementalStoreTest, AddOrReplaceMatchesTheWholeNameWithCase) {
    WriteSupplementalStarStore(3, kThree);
    // The result is 2 for a replacement and 1 for an addition. The identifier expected is the one
    // the store assigns: the old record's when replacing, or the head's last identifier plus one,
    // 3 + 1 = 4, when adding.
    struct Case {
        const char* name;
        int result;
        uint32_t id;
        uint32_t count;
    } cases[] = {
        {"Altair", 2, 2, 3},  // same name, same case: replaced, identifier kept
        {"ALTAIR", 1, 4, 4},  // another case: a new star
        {"Alta", 1, 4, 4},    // a prefix is another name
        {"Altair B", 1, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSupplementalStarStore(3, kThree);
        // The caller's 77 must not survive: a successful call writes the assigned identifier back
        // into r. That is why r can be compared byte for byte with the stored record below.
        SupplementalStarRecord r = StarRecord(c.name, 77);
        const int result = WithStars([&](FILE* f, uint32_t) { return AddOrReplaceSupplementalStar(f, &r); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(uint32_t{r.id}, c.id);
        uint32_t count = 0;
        StoreStream store = OpenSupplementalStarStore(&count);
        EXPECT_EQ(count, c.count);
        SupplementalStarRecord stored;
        // Record reads take a zero-based index. Altair is at 1, and an added star follows the
        // three existing ones at 3.
        ASSERT_EQ(ReadSupplementalStarRecord(store.get(), &stored, c.result == 2 ? 1 : 3), 1);
        EXPECT_EQ(Bytes(stored), Bytes(r));
    }
}

TEST_F(SupplementalStoreTest, AddsTakeTheNextIdentifiersAndWriteTheFixtureBytes) {
    WriteSupplementalStarStore(3, kThree);
    SupplementalStarRecord a = StarRecord("Sadr", 0, 11, 12, 13);
    // The identifier 555 is ignored. Numbering continues from the head, which the add just before
    // raised to 4, so this star becomes 5.
    SupplementalStarRecord b = StarRecord("Albireo", 555, 21, 22, 23);
    WithStars([&](FILE* f, uint32_t) {
        EXPECT_EQ(AddOrReplaceSupplementalStar(f, &a), 1);
        EXPECT_EQ(uint32_t{a.id}, 4u);
        EXPECT_EQ(AppendSupplementalStar(f, &b), 1);
        EXPECT_EQ(uint32_t{b.id}, 5u);
        return 0;
    });
    std::vector<V1StarFixture> expected = kThree;
    expected.push_back(Star(4, "Sadr", 11, 12, 13));
    expected.push_back(Star(5, "Albireo", 21, 22, 23));
    EXPECT_EQ(ReadFileBytes(kStars), SupplementalStarStoreBytes(5, expected));

    // The deep-sky store likewise, with its u32 count.
    WriteSupplementalDeepSkyStore(8, {});
    // The store is empty but its head says 8 was the last identifier given, so the next object is
    // 9. The number comes from the head, not from the highest identifier among the records.
    SupplementalDeepSkyRecord o;
    std::memset(&o, 0, sizeof o);
    PackSupplementalDeepSky(&o, 8, "Ring", 1.0, 0.5, 8.8, 1.4, 1.0, 60.0);
    uint32_t count = 0;
    StoreStream deep = OpenSupplementalDeepSkyStore(&count);
    ASSERT_EQ(AddOrReplaceSupplementalDeepSky(deep.get(), &o), 1);
    EXPECT_EQ(uint32_t{o.id}, 9u);
    // The stream must be closed before the file is read, or buffered writes might not be on disk
    // yet.
    deep.reset();
    DeepSkyFixture f;
    f.id = 9;
    f.rightAscension = o.rightAscension;
    f.declination = o.declination;
    // Packing scales the values to integers: magnitude 8.8 and the axes 1.4 and 1.0 are stored in
    // hundredths as 880, 140 and 100, while the position angle of 60 degrees is stored in tenths
    // as 600.
    f.magnitude = 880;
    f.positionAngle = 600;
    f.name = "Ring";
    f.type = 8;
    f.majorAxis = 140;
    f.minorAxis = 100;
    EXPECT_EQ(ReadFileBytes(kDeepSky), SupplementalDeepSkyStoreBytes(9, {f}));
}

TEST_F(SupplementalStoreTest, AppendsAreRefusedAtTheLimitsWithNothingWritten) {
    // Each file stops an append for its own reason. 65,535 is the largest count a 16-bit field
    // holds, one more than identifier 0xFFFFFFFF would wrap to 0, and the last head counts four
    // records where three exist, so the end of the records is not where the count puts it.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"65,535 stars", SupplementalStarStoreBytes(70000, std::vector<V1StarFixture>(65535, Star(9, "X")))},
        {"last identifier 0xFFFFFFFF", SupplementalStarStoreBytes(0xFFFFFFFF, {Star(0xFFFFFFFF, "Top")})},
        {"fewer records than counted", SupplementalStarStoreBytes(3, kThree, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kStars, c.file);
        SupplementalStarRecord r = StarRecord("New", 42);
        WithStars([&](FILE* f, uint32_t) {
            EXPECT_EQ(AppendSupplementalStar(f, &r), 0);
            EXPECT_EQ(AddOrReplaceSupplementalStar(f, &r), 0);
            return 0;
        });
        // A refused call must not leave a new identifier in the caller's record, which would then
        // seem to name a stored star.
        EXPECT_EQ(uint32_t{r.id}, 42u);
        EXPECT_EQ(ReadFileBytes(kStars), c.file);
    }
}

TEST_F(SupplementalStoreTest, AFailedAddKeepsTheCallersIdentifierAndTheStore) {
    WriteSupplementalStarStore(3, kThree);
    const std::string before = ReadFileBytes(kStars);
    // The two names take different paths: "New" would be appended, while "Altair" would overwrite
    // the record that has that name. Both have to leave the file whole when the write fails.
    for (const char* name : {"New", "Altair"}) {
        SCOPED_TRACE(name);
        SupplementalStarRecord r = StarRecord(name, 42);
        WithStars([&](FILE* f, uint32_t) {
            // The fault is armed after the open and reset before the stream closes, so it falls on
            // the add itself and not on the code around it.
            StoreFaultArm(1, kStoreFaultCrash, 0);
            const int result = AddOrReplaceSupplementalStar(f, &r);
            StoreFaultReset();
            EXPECT_EQ(result, 0);
            return 0;
        });
        EXPECT_EQ(uint32_t{r.id}, 42u);
        EXPECT_EQ(ReadFileBytes(kStars), before);
    }
}

TEST_F(SupplementalStoreTest, CompactionKeepsTheUnflaggedRecordsAndReusesTheHighestIdentifier) {
    WriteSupplementalStarStore(3, kThree);
    WriteFileBytes(kStarPid, IdIndexBytes({1, 2, 3}, 3));
    // One byte per record in file order; a non-zero byte removes the record. Here Deneb goes, and
    // the head's last identifier drops from 3 to 2, the highest one kept.
    const uint8_t flags[] = {0, 0, 1};
    ASSERT_EQ(CompactSupplementalStarStore(flags, 3), 1);
    EXPECT_EQ(ReadFileBytes(kStars), SupplementalStarStoreBytes(2, {kThree[0], kThree[1]}));
    EXPECT_FALSE(fs::exists("stellart.bin"));
    EXPECT_FALSE(fs::exists(kStarPid));
    // One deletion is reported for the one removed star, by its identifier. This matters because
    // identifier 3 can be given out again, and attachments left behind would then belong to the
    // next star that receives it.
    ASSERT_EQ(AttachmentDeletionCount(), 1);
    EXPECT_EQ(AttachmentDeletionAt(0).type, 12);
    EXPECT_EQ(AttachmentDeletionAt(0).classMask, 16u);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 3u);

    // Identifier 3 is given again; a lookup of the removed star before that
    // finds nothing.
    SupplementalStarRecord r = StarRecord("Sadr");
    WithStars([&](FILE* f, uint32_t) {
        SupplementalStarRecord found;
        // This lookup has to come before the add. Afterwards identifier 3 names Sadr, and a hit
        // would be correct.
        EXPECT_EQ(GetSupplementalStarById(f, 3, &found, nullptr), 0u);
        EXPECT_EQ(AddOrReplaceSupplementalStar(f, &r), 1);
        return 0;
    });
    EXPECT_EQ(uint32_t{r.id}, 3u);

    // Everything removed: the head's last identifier becomes 0.
    const uint8_t all[] = {1, 1, 1};
    // Three flags fit again because the add brought the store back to three records: Vega, Altair
    // and Sadr.
    ASSERT_EQ(CompactSupplementalStarStore(all, 3), 1);
    EXPECT_EQ(ReadFileBytes(kStars), SupplementalStarStoreBytes(0, {}));
}

TEST_F(SupplementalStoreTest, CompactionRefusesAFlagArrayOfAnotherLength) {
    WriteSupplementalStarStore(3, kThree);
    const std::string before = ReadFileBytes(kStars);
    // Four entries are there so that a call claiming four flags still points at valid memory. The
    // claimed length must equal the record count of 3: both a longer and a shorter one are refused
    // before anything is removed.
    const uint8_t flags[] = {1, 1, 1, 1};
    EXPECT_EQ(CompactSupplementalStarStore(flags, 4), 0);
    EXPECT_EQ(CompactSupplementalStarStore(flags, 2), 0);
    EXPECT_EQ(CompactSupplementalStarStore(nullptr, 3), 0);
    EXPECT_EQ(ReadFileBytes(kStars), before);
    EXPECT_EQ(AttachmentDeletionCount(), 0);
    fs::remove(kStars);
    EXPECT_EQ(CompactSupplementalStarStore(flags, 0), 0);  // no store: nothing is made
    EXPECT_FALSE(fs::exists(kStars));
}

TEST_F(SupplementalStoreTest, NameLookupsMatchAPrefixIgnoringCase) {
    // Sorted entries: ALCOR, M13, M31, MIZAR, VEGA; the first probe is M31.
    WriteSupplementalStarStore(
        6, {Star(1, "Vega"), Star(2, "M31"), Star(3, "Mizar"), Star(4, ""), Star(5, "M13"), Star(6, "Alcor")});
    // The search text must be a prefix of the entry, not the reverse, so "Vegas" misses VEGA. "M1"
    // sorts below the first probe, M31, and the search moves down to M13, which is record 5. "*"
    // accepts the entry probed first, hence M31 and not the alphabetically first ALCOR.
    WithStars([&](FILE* f, uint32_t) {
        EXPECT_EQ(FindName(f, "m3"), "2:M31");
        EXPECT_EQ(FindName(f, "vEGa"), "1:Vega");
        EXPECT_EQ(FindName(f, "M1"), "5:M13");
        EXPECT_EQ(FindName(f, "*"), "2:M31");
        EXPECT_EQ(FindName(f, "Vegas"), "0");
        EXPECT_EQ(FindName(f, "B"), "0");
        EXPECT_EQ(FindName(f, ""), "-1");
        SupplementalStarRecord r;
        EXPECT_EQ(LookupSupplementalStarByName(nullptr, "Vega", &r), 0);
        return 0;
    });
    // The index holds the non-empty names, upper-cased and sorted.
    EXPECT_EQ(ReadFileBytes(kStarAlpha), NameIndexBytes({"Vega", "M31", "Mizar", "", "M13", "Alcor"}));
}

TEST_F(SupplementalStoreTest, IndexesThatDoNotFitTheirHeadsAreBuiltAgain) {
    WriteSupplementalStarStore(3, kThree);
    // The fixture takes names in store order and derives the record numbers from it, so this list
    // must follow kThree and not the alphabet.
    const std::string goodAlpha = NameIndexBytes({"Vega", "Altair", "Deneb"});
    const std::string goodPid = IdIndexBytes({1, 2, 3}, 3);
    // The name index starts with a four-byte entry count, which one row sets to 9 over three
    // entries. In the row with identifier head 5, the 20 bytes behind it are five entries of four
    // bytes: the file agrees with itself and is refused because the store's last identifier is 3.
    // Literals holding zero bytes need the explicit length of 4, or the string would end at the
    // first zero.
    struct Case {
        const char* what;
        const char* path;
        std::string bytes;
    } cases[] = {
        {"name index one byte short", kStarAlpha, goodAlpha.substr(0, goodAlpha.size() - 1)},
        {"name index counting more entries", kStarAlpha, std::string("\x09\0\0\0", 4) + goodAlpha.substr(4)},
        {"name index of two bytes", kStarAlpha, std::string(2, '\0')},
        {"identifier index too short", kStarPid, goodPid.substr(0, 12)},
        {"identifier index above the last identifier", kStarPid, std::string("\x05\0\0\0", 4) + std::string(20, '\0')},
        {"identifier index head only", kStarPid, std::string(3, '\x01')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed so that the damaged one is the only index present. The body does
        // a name lookup and an identifier lookup, so whichever file is damaged gets used and the
        // other is simply built.
        fs::remove(kStarAlpha);
        fs::remove(kStarPid);
        WriteFileBytes(c.path, c.bytes);
        WithStars([&](FILE* f, uint32_t) {
            EXPECT_EQ(FindName(f, "Deneb"), "3:Deneb");
            SupplementalStarRecord r;
            uint32_t position = 0;
            EXPECT_EQ(GetSupplementalStarById(f, 2, &r, &position), 2u);
            EXPECT_EQ(position, 2u);
            return 0;
        });
        // A right answer alone could come from a scan. Comparing the file shows that the damaged
        // index was also replaced on disk with a good one.
        EXPECT_EQ(ReadFileBytes(c.path), std::string(c.path) == kStarAlpha ? goodAlpha : goodPid);
    }
}

TEST_F(SupplementalStoreTest, ANameIndexThatNamesOtherRecordsIsBuiltAgain) {
    // Of the right size, but from another store: entry VEGA names record 2
    // and entry RIGEL a record that does not exist.
    WriteSupplementalStarStore(3, kThree);
    WriteFileBytes(kStarAlpha, NameIndexBytes({"Altair", "Deneb", "Vega", "Rigel"}));
    WithStars([&](FILE* f, uint32_t) {
        // An entry found in the index is checked against the record it points to. VEGA leads to
        // record 2, which is Deneb, so the index is rebuilt and the search repeated, giving
        // position 1.
        EXPECT_EQ(FindName(f, "Vega"), "1:Vega");
        EXPECT_EQ(FindName(f, "Rigel"), "0");
        return 0;
    });
    EXPECT_EQ(ReadFileBytes(kStarAlpha), NameIndexBytes({"Vega", "Altair", "Deneb"}));
    // The lookup of Vega has already repaired the file, so the foreign index is put back. This
    // time the entry that points past the last record has to cause the rebuild by itself.
    WriteFileBytes(kStarAlpha, NameIndexBytes({"Altair", "Deneb", "Vega", "Rigel"}));
    WithStars([&](FILE* f, uint32_t) {
        EXPECT_EQ(FindName(f, "Rigel"), "0");
        return 0;
    });
    EXPECT_EQ(ReadFileBytes(kStarAlpha), NameIndexBytes({"Vega", "Altair", "Deneb"}));
}

TEST_F(SupplementalStoreTest, IdentifierIndexFollowsTheBuildRules) {
    // In the first case the records S0 to S4 carry 3, 3, 5, 3, 3. The last run of 3 is S3 and S4,
    // so identifier 3 gives S3 at position 4. In the second, S1 carries 9 but the head's last
    // identifier is 3, so 9 is not found. In the third, four bytes for each identifier up to
    // 0x7FFFFFFF would make an index of nearly 8 GiB for three stars; none is written and the
    // lookups still answer.
    struct Case {
        const char* what;
        uint32_t lastId;
        std::vector<uint32_t> ids;
        std::vector<std::pair<uint32_t, std::string>> lookups;  // id -> "position:name" or "0"
        bool indexBuilt;
    } cases[] = {
        {"repeated identifiers: the first record of the last run",
         5,
         {3, 3, 5, 3, 3},
         {{3, "4:S3"}, {5, "3:S2"}, {4, "0"}},
         true},
        {"identifiers above the last one are not entered", 3, {1, 9, 2}, {{1, "1:S0"}, {9, "0"}, {2, "3:S2"}}, true},
        {"a corrupt identifier refuses the index",
         0x7FFFFFFF,
         {1, 0x7FFFFFFF, 2},
         {{1, "1:S0"}, {0x7FFFFFFF, "2:S1"}, {2, "3:S2"}, {3, "0"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(kStarPid);
        std::vector<V1StarFixture> stars;
        for (std::size_t i = 0; i < c.ids.size(); ++i) stars.push_back(Star(c.ids[i], "S" + std::to_string(i)));
        WriteSupplementalStarStore(c.lastId, stars);
        WithStars([&](FILE* f, uint32_t) {
            for (const auto& [id, expected] : c.lookups) {
                SupplementalStarRecord r;
                uint32_t position = 0;
                // This call returns whether a star was found and gives the one-based position
                // through its last argument. GetSupplementalStarById returns the identifier
                // itself, or 0 when there is none.
                const int found = ReadSupplementalStarById(f, id, &r, &position);
                EXPECT_EQ(found ? std::to_string(position) + ":" + RecordName(r) : "0", expected) << id;
            }
            return 0;
        });
        if (c.indexBuilt) {
            EXPECT_EQ(ReadFileBytes(kStarPid), IdIndexBytes(c.ids, c.lastId));
        } else {
            EXPECT_FALSE(fs::exists(kStarPid));
        }
    }
}

TEST_F(SupplementalStoreTest, AfterADeleteNoLookupGivesAnotherStar) {
    for (bool byId : {false, true}) {
        SCOPED_TRACE(byId ? "by identifier" : "by index");
        // The whole folder is emptied so that the second pass does not start with index files
        // built by the first.
        fs::remove_all("user");
        fs::create_directory("user");
        WriteSupplementalStarStore(3, kThree);
        WithStars([&](FILE* f, uint32_t) {
            // Both indexes exist before the delete.
            EXPECT_EQ(FindName(f, "Deneb"), "3:Deneb");
            SupplementalStarRecord r;
            EXPECT_EQ(GetSupplementalStarById(f, 3, &r, nullptr), 3u);
            // Both forms remove Vega: the index counts from zero, while the identifier is the 1
            // stored in the record.
            EXPECT_EQ(byId ? DeleteSupplementalStarById(f, 1) : DeleteSupplementalStar(f, 0), 1);
            EXPECT_EQ(FindName(f, "Vega"), "0");
            // Deneb moves from position 3 to 2. An index kept from before the delete would send
            // this lookup to the old slot, whose bytes are still in the file although the count no
            // longer covers them.
            EXPECT_EQ(FindName(f, "Deneb"), "2:Deneb");
            uint32_t position = 0;
            // The return value is the identifier, 3, which the delete does not change; the
            // position is 2. The two differ from here on, so code must not use one for the other.
            EXPECT_EQ(GetSupplementalStarById(f, 3, &r, &position), 3u);
            EXPECT_EQ(position, 2u);
            EXPECT_EQ(RecordName(r), "Deneb");
            EXPECT_EQ(GetSupplementalStarById(f, 1, &r, nullptr), 0u);
            // The caller's own call of the index deletion is harmless.
            DeleteSupplementalStarIndexes();
            EXPECT_EQ(FindName(f, "Altair"), "1:Altair");
            return 0;
        });
        // The file keeps its length and the last identifier.
        std::string expected = SupplementalStarStoreBytes(3, {kThree[1], kThree[2]});
        // The later records move down one slot and the file is not cut. Slots that held Vega,
        // Altair, Deneb now hold Altair, Deneb, Deneb, with the head counting two.
        expected += V1StarRecordBytes(kThree[2]);
        EXPECT_EQ(ReadFileBytes(kStars), expected);
        ASSERT_EQ(AttachmentDeletionCount(), 1);
        EXPECT_EQ(AttachmentDeletionAt(0).id, 1u);
        // SetUp runs once for the whole test, not once per pass, so the second pass needs its own
        // reset to see a count of 1.
        ResetAttachmentDeletions();
    }
}

TEST_F(SupplementalStoreTest, WritesAndAppendsOnTheirOwnDeleteBothIndexes) {
    struct Case {
        const char* what;
        int (*op)(FILE*);
    } cases[] = {
        {"write",
         [](FILE* f) {
             SupplementalStarRecord r = StarRecord("Renamed", 9);
             return WriteSupplementalStarRecord(f, &r, 0);
         }},
        {"append",
         [](FILE* f) {
             SupplementalStarRecord r = StarRecord("Sadr");
             return AppendSupplementalStar(f, &r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSupplementalStarStore(3, kThree);
        // The index files are written directly, so the case does not depend on a lookup having
        // built them. They match the store as it is before the operation and would be out of date
        // after it.
        WriteFileBytes(kStarAlpha, NameIndexBytes({"Vega", "Altair", "Deneb"}));
        WriteFileBytes(kStarPid, IdIndexBytes({1, 2, 3}, 3));
        EXPECT_EQ(WithStars([&](FILE* f, uint32_t) { return c.op(f); }), 1);
        EXPECT_FALSE(fs::exists(kStarAlpha));
        EXPECT_FALSE(fs::exists(kStarPid));
    }
    // After the write, record 0 answers to its new name and identifier only.
    WriteSupplementalStarStore(3, kThree);
    WithStars([&](FILE* f, uint32_t) {
        SupplementalStarRecord r = StarRecord("Renamed", 9);
        // This lookup builds the name index while record 0 is still Vega. Without it the write
        // would have no stale entry to guard against.
        EXPECT_EQ(FindName(f, "Vega"), "1:Vega");
        EXPECT_EQ(WriteSupplementalStarRecord(f, &r, 0), 1);
        EXPECT_EQ(FindName(f, "Vega"), "0");
        EXPECT_EQ(FindName(f, "Renamed"), "1:Renamed");
        SupplementalStarRecord found;
        EXPECT_EQ(GetSupplementalStarById(f, 1, &found, nullptr), 0u);
        EXPECT_EQ(GetSupplementalStarById(f, 9, &found, nullptr), 0u);  // above the last identifier
        // A write replaces an existing record and cannot extend the store. With three records,
        // index 3 is already one past the end.
        EXPECT_EQ(WriteSupplementalStarRecord(f, &r, 3), 0);
        EXPECT_EQ(WriteSupplementalStarRecord(f, &r, -1), 0);
        return 0;
    });
}

TEST_F(SupplementalStoreTest, AddOrReplaceKeepsTheIdentifierIndexCurrent) {
    WriteSupplementalStarStore(3, kThree);
    WithStars([&](FILE* f, uint32_t) {
        SupplementalStarRecord r;
        EXPECT_EQ(GetSupplementalStarById(f, 2, &r, nullptr), 2u);  // builds the index
        SupplementalStarRecord added = StarRecord("Sadr");
        EXPECT_EQ(AddOrReplaceSupplementalStar(f, &added), 1);
        SupplementalStarRecord replaced = StarRecord("Vega", 0, 7, 7, 7);
        EXPECT_EQ(AddOrReplaceSupplementalStar(f, &replaced), 2);
        EXPECT_EQ(uint32_t{replaced.id}, 1u);
        return 0;
    });
    // No lookup by identifier follows the add, so the fourth entry can come only from the add
    // itself. This differs from a plain append, which deletes the index. The replacement keeps
    // identifier 1 and its position, so that entry stays the same.
    EXPECT_EQ(ReadFileBytes(kStarPid), IdIndexBytes({1, 2, 3, 4}, 4));
    EXPECT_FALSE(fs::exists(kStarAlpha));
}

TEST_F(SupplementalStoreTest, EntriesAndPositionsAnswerOnlyForTheirIdentifier) {
    WriteSupplementalStarStore(3, kThree);
    uint32_t count = 0;
    StoreStream store = OpenSupplementalStarStore(&count);
    ASSERT_NE(store.get(), nullptr);
    // Sequential listing from the opened store's position.
    std::string listed;
    // In this call -1 means the record at the stream's current position, so the loop walks on from
    // where the open left the stream and ends at the count. Explicit positions are one-based: 2 is
    // Altair, while 0 and 4 lie outside the three records.
    char name[kSupplementalStarNameSize];
    uint32_t id = 0;
    while (ReadSupplementalStarEntry(store.get(), count, -1, name, &id)) listed += std::to_string(id) + name + ";";
    EXPECT_EQ(listed, "1Vega;2Altair;3Deneb;");
    EXPECT_EQ(ReadSupplementalStarEntry(store.get(), count, 2, name, &id), 1);
    EXPECT_STREQ(name, "Altair");
    EXPECT_EQ(ReadSupplementalStarEntry(store.get(), count, 4, name, &id), 0);
    EXPECT_EQ(ReadSupplementalStarEntry(store.get(), count, 0, name, &id), 0);

    double ra = 0, dec = 0, magnitude = 0;
    ASSERT_EQ(GetSupplementalStarPosition(store.get(), 3, name, &ra, &dec, &magnitude), 1);
    EXPECT_STREQ(name, "Deneb");
    // The last factor is 1 / (2^31 - 1), so the raw 500 is that many units of a full turn, in
    // radians.
    EXPECT_DOUBLE_EQ(ra, 500 * 2 * 3.14159265358979323846 * 4.656612875245797e-10);
    EXPECT_DOUBLE_EQ(magnitude, 1.25);
    EXPECT_EQ(GetSupplementalStarPosition(store.get(), 4, name, &ra, &dec, &magnitude), 0);
    EXPECT_EQ(GetSupplementalStarPosition(nullptr, 3, name, &ra, &dec, &magnitude), 0);
}

// Declared ahead of its definition because the test below needs deep-sky objects before the
// deep-sky part of the tests begins.
DeepSkyFixture Object(uint32_t id, const std::string& name, uint8_t type);

TEST_F(SupplementalStoreTest, DamagedStoresAreReadWithinTheirBounds) {
    // A name that fills its field, a count beyond the records.
    const std::string full(33, 'N');
    // The last argument overrides the count in the head: it says 5 while two records follow.
    WriteSupplementalStarStore(2, {Star(1, full), Star(2, "Two")}, 5);
    const std::string before = ReadFileBytes(kStars);
    WithStars([&](FILE* f, uint32_t count) {
        EXPECT_EQ(count, 5u);
        SupplementalStarRecord r = StarRecord("Three");
        EXPECT_EQ(AddOrReplaceSupplementalStar(f, &r), 0);
        // The index cannot be built from a cut file: lookups scan.
        SupplementalStarRecord found;
        // The two kinds of lookup differ on such a file. The identifier search reads the records
        // in order and meets star 2 before the data ends, but the name lookup reports nothing,
        // although "Two" is stored.
        EXPECT_EQ(GetSupplementalStarById(f, 2, &found, nullptr), 2u);
        EXPECT_EQ(FindName(f, "Two"), "0");
        char name[kSupplementalStarNameSize];
        uint32_t id = 0;
        EXPECT_EQ(ReadSupplementalStarEntry(f, count, 1, name, &id), 1);
        // The stored name fills all 33 bytes with no terminator, so the reader gives the first 32
        // characters and ends the string itself.
        EXPECT_EQ(std::string(name), std::string(32, 'N'));
        return 0;
    });
    EXPECT_EQ(ReadFileBytes(kStars), before);

    // A deep-sky head that counts 0xFFFFFFFF objects over two: nothing is
    // allocated for the count, nothing written.
    WriteSupplementalDeepSkyStore(2, {Object(1, "Ring", 8), Object(2, "Owl", 8)}, 0xFFFFFFFF);
    const std::string deepBefore = ReadFileBytes(kDeepSky);
    {
        uint32_t count = 0;
        StoreStream deep = OpenSupplementalDeepSkyStore(&count);
        ASSERT_NE(deep.get(), nullptr);
        EXPECT_EQ(count, 0xFFFFFFFFu);
        SupplementalDeepSkyRecord o;
        EXPECT_EQ(FindSupplementalDeepSkyByName(deep.get(), "Owl", &o), 0);
        // Besides checking the lookup, this fills o with a real object of a valid type. The writes
        // below are then refused because of the store's state and not because of the record.
        EXPECT_EQ(GetSupplementalDeepSkyById(deep.get(), 2, &o, nullptr), 2u);
        EXPECT_EQ(DeleteSupplementalDeepSky(deep.get(), 0), 0);
        // Index 5 is below the counted 0xFFFFFFFF but beyond the two records present, so checking
        // against the count alone would let this write through.
        EXPECT_EQ(WriteSupplementalDeepSkyRecord(deep.get(), &o, 5), 0);
        EXPECT_EQ(AppendSupplementalDeepSky(deep.get(), &o), 0);
        std::strcpy(o.name, "New");  // not among the records there are: the scan cannot finish
        EXPECT_EQ(AddOrReplaceSupplementalDeepSky(deep.get(), &o), 0);
    }
    EXPECT_EQ(ReadFileBytes(kDeepSky), deepBefore);
    // The refused delete must not report a deletion either, or the attachments of an object that
    // is still stored would be lost.
    EXPECT_EQ(AttachmentDeletionCount(), 0);

    // A 33-character name matches its first 32 characters, and the record
    // added under it is stored with 32.
    WriteSupplementalStarStore(1, {Star(1, full)});
    SupplementalStarRecord r = StarRecord("");
    // Fills the last byte of the field as well, so the caller's name has no terminator at all.
    std::memset(r.name, 'N', sizeof r.name);
    EXPECT_EQ(WithStars([&](FILE* f, uint32_t) { return AddOrReplaceSupplementalStar(f, &r); }), 2);
    // The name starts after the 6-byte head and 14 bytes of record: four each for the identifier
    // and the two coordinates, two for the magnitude. Its last byte is now zero, so the replaced
    // record is terminated even though both names were not.
    EXPECT_EQ(ReadFileBytes(kStars).substr(6 + 14, 33), std::string(32, 'N') + '\0');
}

TEST_F(SupplementalStoreTest, NullAndOutOfRangeArgumentsTouchNoFile) {
    WriteSupplementalStarStore(3, kThree);
    const std::string before = ReadFileBytes(kStars);
    SupplementalStarRecord r = StarRecord("X");
    EXPECT_EQ(ReadSupplementalStarRecord(nullptr, &r, 0), 0);
    EXPECT_EQ(AppendSupplementalStar(nullptr, &r), 0);
    EXPECT_EQ(AddOrReplaceSupplementalStar(nullptr, &r), 0);
    EXPECT_EQ(DeleteSupplementalStarById(nullptr, 1), 0);
    EXPECT_EQ(GetSupplementalStarById(nullptr, 1, &r, nullptr), 0u);
    WithStars([&](FILE* f, uint32_t) {
        EXPECT_EQ(ReadSupplementalStarRecord(f, nullptr, 0), 0);
        // Valid pointers with a bad index, and identifiers that no star has, are refused in the
        // same way as null. Index 3 is the first one past the end.
        EXPECT_EQ(ReadSupplementalStarRecord(f, &r, -1), 0);
        EXPECT_EQ(ReadSupplementalStarRecord(f, &r, 3), 0);
        EXPECT_EQ(DeleteSupplementalStar(f, 3), 0);
        EXPECT_EQ(DeleteSupplementalStar(f, -1), 0);
        EXPECT_EQ(DeleteSupplementalStarById(f, 0), 0);
        EXPECT_EQ(DeleteSupplementalStarById(f, 9), 0);
        // Unlike the refused calls around it, this one is expected to return 1, and it must still
        // leave the store's bytes alone.
        EXPECT_EQ(UpdateSupplementalStarIdIndex(f, 0, 5), 1);
        return 0;
    });
    EXPECT_EQ(ReadFileBytes(kStars), before);
    EXPECT_EQ(AttachmentDeletionCount(), 0);
}

// ---- Deep-sky store ----

DeepSkyFixture Object(uint32_t id, const std::string& name, uint8_t type) {
    DeepSkyFixture o;
    o.id = id;
    o.name = name;
    o.type = type;
    // Stored integers again: magnitude 9.0, axes 1.2 and 0.6, and a position angle of 45 degrees.
    // The unpacking test below expects these values back.
    o.magnitude = 900;
    o.majorAxis = 120;
    o.minorAxis = 60;
    o.positionAngle = 450;
    return o;
}

const std::vector<DeepSkyFixture> kThreeObjects = {Object(1, "Ring", 8), Object(2, "Owl", 8),
                                                   Object(3, "Pleiades", 10)};

TEST_F(SupplementalStoreTest, DeepSkyTypesMapToTheirClassFlags) {
    // Types 6 to 11 map to the bit type + 2, so 8 gives 2^10 = 1024, while 16 and 17 map to the
    // bit of their own number. The rows with 0 sit at the edges of these two ranges, and 0 means
    // the type has no class.
    const std::pair<int, uint32_t> table[] = {{6, 256},   {7, 512},      {8, 1024},     {9, 2048}, {10, 4096},
                                              {11, 8192}, {16, 0x10000}, {17, 0x20000}, {0, 0},    {5, 0},
                                              {12, 0},    {18, 0},       {255, 0}};
    for (const auto& [type, flag] : table)
        EXPECT_EQ(MapDeepSkyTypeToClassFlag(static_cast<uint8_t>(type)), flag) << type;
}

TEST_F(SupplementalStoreTest, DeepSkyAddsRefuseTypesWithoutClassFlag) {
    WriteSupplementalDeepSkyStore(3, kThreeObjects);
    const std::string before = ReadFileBytes(kDeepSky);
    uint32_t count = 0;
    StoreStream store = OpenSupplementalDeepSkyStore(&count);
    for (uint8_t type : {0, 5, 12, 18, 200}) {
        // Converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int{type});
        SupplementalDeepSkyRecord o;
        std::memset(&o, 0, sizeof o);
        PackSupplementalDeepSky(&o, type, "Ring", 0, 0, 9, 1, 1, 0);
        EXPECT_EQ(AddOrReplaceSupplementalDeepSky(store.get(), &o), 0);
        EXPECT_EQ(AppendSupplementalDeepSky(store.get(), &o), 0);
        // Index 0 is a valid record and "Ring" an existing name, so the type is what makes these
        // calls fail. A stored object without a class flag would have no class mask for its
        // attachment deletion.
        EXPECT_EQ(WriteSupplementalDeepSkyRecord(store.get(), &o, 0), 0);
    }
    store.reset();
    EXPECT_EQ(ReadFileBytes(kDeepSky), before);
}

TEST_F(SupplementalStoreTest, DeletingAPlanetaryNebulaDeletesItsAttachmentsOnceAfterwards) {
    WriteSupplementalDeepSkyStore(3, kThreeObjects);
    uint32_t count = 0;
    StoreStream store = OpenSupplementalDeepSkyStore(&count);
    ASSERT_EQ(DeleteSupplementalDeepSkyById(store.get(), 2), 1);
    ASSERT_EQ(AttachmentDeletionCount(), 1);
    EXPECT_EQ(AttachmentDeletionAt(0).type, 18);
    EXPECT_EQ(AttachmentDeletionAt(0).classMask, 1024u);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 2u);
    // After the first delete the third object has moved to index 1. The class mask reported
    // follows the type of the object removed: 1024 for type 8, then 4096 for type 10.
    ASSERT_EQ(DeleteSupplementalDeepSky(store.get(), 1), 1);  // the open cluster, now at index 1
    EXPECT_EQ(AttachmentDeletionAt(1).classMask, 4096u);
    EXPECT_EQ(AttachmentDeletionAt(1).id, 3u);
    store.reset();
    std::string expected = SupplementalDeepSkyStoreBytes(3, {kThreeObjects[0]});
    // The first delete copies Pleiades down over Owl and leaves its old slot behind. The second
    // removes the last counted record, so nothing moves, and both copies stay in the file beyond a
    // count of 1.
    expected += DeepSkyRecordBytes(kThreeObjects[2]) + DeepSkyRecordBytes(kThreeObjects[2]);
    EXPECT_EQ(ReadFileBytes(kDeepSky), expected);
}

TEST_F(SupplementalStoreTest, DeepSkyFieldsUnpackWithThePositionAngleInRadians) {
    WriteSupplementalDeepSkyStore(3, kThreeObjects);
    uint32_t count = 0;
    StoreStream store = OpenSupplementalDeepSkyStore(&count);
    EXPECT_EQ(count, 3u);
    uint32_t type = 0;
    char name[kSupplementalStarNameSize];
    double ra, dec, magnitude, major, minor, angle;
    ASSERT_EQ(GetSupplementalDeepSkyFields(store.get(), 3, &type, name, &ra, &dec, &magnitude, &major, &minor, &angle),
              1);
    EXPECT_EQ(type, 10u);
    EXPECT_STREQ(name, "Pleiades");
    EXPECT_DOUBLE_EQ(magnitude, 9.0);
    EXPECT_DOUBLE_EQ(major, 1.2);
    EXPECT_DOUBLE_EQ(minor, 0.6);
    // The stored 450 is in tenths of a degree: 450 * 0.1 = 45 degrees, and times pi / 180 this is
    // about 0.785 radians. The factors stand in this order to follow floating-point rounding
    // closely.
    EXPECT_DOUBLE_EQ(angle, 450 * 0.1 * 3.14159265358979323846 * 0.005555555555555556);
    // The record pointer may be null when the caller needs to know just whether a name matches.
    EXPECT_EQ(FindSupplementalDeepSkyByName(store.get(), "pl", nullptr) != 0, true);
    SupplementalDeepSkyRecord o;
    EXPECT_EQ(FindSupplementalDeepSkyByName(store.get(), "ow", &o), 2);
    EXPECT_EQ(GetSupplementalDeepSkyById(store.get(), 9, &o, nullptr), 0u);
}

}  // namespace
