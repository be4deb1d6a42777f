// The eyepiece pool "user/eyep.bin": seeding, the record operations, backup and restore.
#include "stores/eyepieces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/win.h"
#include "tests/fixtures/scripted.h"
#include "tests/fixtures/store_samples.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace fs = std::filesystem;
using namespace ferrimo::test;

namespace {

// Returns the whole file, stale entries behind the count included, so a comparison also notices
// changes there. The last issued id and the count come first, 2 bytes each, then entries of 43
// bytes.
std::string Pool() { return ReadFileBytes("user/eyep.bin"); }

TEST(EyepiecePool, OpenSeedsTheUserPoolFromTheShippedOne) {
    TempWorkDir dir;
    ASSERT_TRUE(WriteEyepiecePool("eyep.bin", kThreeEyepieces));
    ASSERT_FALSE(fs::exists("user"));
    StoreStream pool = OpenEyepiecePool();
    ASSERT_NE(pool.get(), nullptr);
    pool.reset();
    EXPECT_TRUE(fs::is_directory("user"));
    EXPECT_EQ(Pool(), ReadFileBytes("eyep.bin"));

    char name[33] = "";
    double focal = 0, field = 0;
    // The result is the entry's id, not its index: the second sample has id 7. Zero means that
    // nothing was read.
    EXPECT_EQ(ReadEyepieceByIndex(1, name, &focal, &field), 7);
    EXPECT_STREQ(name, "Wide 20mm");
    EXPECT_DOUBLE_EQ(focal, 20.0);
    EXPECT_DOUBLE_EQ(field, 68.0);
}

TEST(EyepiecePool, WithoutAnyPoolEveryOperationFails) {
    TempWorkDir dir;
    EXPECT_EQ(OpenEyepiecePool(), nullptr);
    char name[33] = "keep";
    // Marker values that show whether a failed read touches the caller's variables.
    double focal = 1.5, field = 2.5;
    EXPECT_EQ(ReadEyepieceByIndex(0, name, &focal, &field), 0);
    EXPECT_EQ(FindEyepieceById(1, name, &focal, &field), 0);
    EXPECT_EQ(WriteEyepieceByIndex(0, "x", 1, 1), 0);
    EXPECT_EQ(AppendEyepiece("x", 1, 1), 0);
    EXPECT_EQ(DeleteEyepiece(0), 0);
    EXPECT_EQ(BackupEyepiecePool(), 0);
    RestoreEyepiecePool();
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(focal, 1.5);
    EXPECT_EQ(field, 2.5);
    EXPECT_FALSE(fs::exists("user/eyep.bin"));
    EXPECT_FALSE(fs::exists("eyep.bak"));
}

TEST(EyepiecePool, AppendIssuesTheNextIdAndRefusesAtTheLimit) {
    TempWorkDir dir;
    std::vector<EyepiecePoolFixture> five(kThreeEyepieces);
    five.push_back({"A", 1.0f, 1.0f, 10});
    five.push_back({"B", 2.0f, 2.0f, 12});
    WriteUserPool(five, 12);
    const std::string before = Pool();
    // The new id comes from the last id in the header, 12 + 1 = 13, and not from the count, which
    // goes from 5 to 6.
    EXPECT_EQ(AppendEyepiece("Nagler 13mm", 13.0, 82.0), 13);
    std::string expected = before;
    PutU16(expected, 0, 13);
    PutU16(expected, 2, 6);
    expected += EyepiecePoolEntryBytes({"Nagler 13mm", 13.0f, 82.0f, 13});
    EXPECT_EQ(Pool(), expected);

    // A u16 id or count at 65,535 cannot grow: the pool stays.
    WriteUserPool(kThreeEyepieces, 65535);
    std::string full = Pool();
    EXPECT_EQ(AppendEyepiece("X", 1, 1), 0);
    EXPECT_EQ(Pool(), full);
    // Here the id could still grow to 21, so the refusal must come from the count alone.
    WriteUserPool(kThreeEyepieces, 20, 65535);
    full = Pool();
    EXPECT_EQ(AppendEyepiece("X", 1, 1), 0);
    EXPECT_EQ(Pool(), full);
}

TEST(EyepiecePool, DeleteKeepsIdsAndTheLastId) {
    TempWorkDir dir;
    WriteUserPool(kThreeEyepieces, 9);
    // Removes id 3. Ids 7 and 9 each move down one slot but keep their numbers, so an id outlives
    // a deletion while an index may not.
    ASSERT_EQ(DeleteEyepiece(0), 1);
    const std::string pool = Pool();
    EXPECT_EQ(GetU16(pool, 0), 9);
    EXPECT_EQ(GetU16(pool, 2), 2);
    EXPECT_EQ(pool.size(), 4u + 3 * 43);  // never shortened
    char name[33];
    double focal, field;
    EXPECT_EQ(ReadEyepieceByIndex(0, name, &focal, &field), 7);
    EXPECT_EQ(ReadEyepieceByIndex(1, name, &focal, &field), 9);
    EXPECT_EQ(FindEyepieceById(3, name, &focal, &field), 0);  // deleted
    // A hit returns 1 as a plain success flag, unlike the read by index, which returns the id.
    EXPECT_EQ(FindEyepieceById(9, name, &focal, &field), 1);
    EXPECT_STREQ(name, "Ortho 6mm");
    // The stale third slot is outside the count: not found, not deletable.
    EXPECT_EQ(DeleteEyepiece(2), 0);
    EXPECT_EQ(DeleteEyepiece(-1), 0);
    // The header still holds 9 as the last id, so the next one is 10 although only two entries are
    // counted.
    EXPECT_EQ(AppendEyepiece("Next", 5, 50), 10);
}

TEST(EyepiecePool, WriteByIndexKeepsTheIdAndStaysInsideTheCount) {
    TempWorkDir dir;
    WriteUserPool(kThreeEyepieces);
    ASSERT_EQ(WriteEyepieceByIndex(1, "Wide 19mm", 19.0, 70.0), 1);
    // The expected file in full: last id 9, count 3, and the middle entry with its new name and
    // values but its old id 7.
    std::string expected;
    PutU16(expected, 0, 9);
    PutU16(expected, 2, 3);
    expected += EyepiecePoolEntryBytes(kThreeEyepieces[0]) + EyepiecePoolEntryBytes({"Wide 19mm", 19.0f, 70.0f, 7}) +
                EyepiecePoolEntryBytes(kThreeEyepieces[2]);
    EXPECT_EQ(Pool(), expected);
    // No name: only the values change.
    ASSERT_EQ(WriteEyepieceByIndex(0, nullptr, 24.0, 50.0), 1);
    char name[33];
    double focal, field;
    EXPECT_EQ(ReadEyepieceByIndex(0, name, &focal, &field), 3);
    EXPECT_STREQ(name, "Plossl 25mm");
    EXPECT_DOUBLE_EQ(focal, 24.0);
    // Index n (stale bytes beyond the count included) and negative ones write nothing.
    WriteUserPool(kThreeEyepieces, 9, 2);
    const std::string before = Pool();
    EXPECT_EQ(WriteEyepieceByIndex(2, "X", 1, 1), 0);
    EXPECT_EQ(WriteEyepieceByIndex(-1, "X", 1, 1), 0);
    EXPECT_EQ(Pool(), before);
    // A read by index does not look at the count.
    EXPECT_EQ(ReadEyepieceByIndex(2, name, &focal, &field), 9);
    EXPECT_EQ(ReadEyepieceByIndex(3, name, &focal, &field), 0);
}

TEST(EyepiecePool, NamesWithoutTheirNulAreHandedOutWithinTheirField) {
    TempWorkDir dir;
    // 33 characters fill the name field completely and leave no room for a NUL.
    const std::string longName(33, 'N');
    WriteUserPool({{longName, 9.0f, 60.0f, 1}});
    char name[33];
    // With no zero in the buffer beforehand, the terminator must come from the read, which gives
    // up the 33rd character for it.
    std::memset(name, 'x', sizeof name);
    double focal, field;
    EXPECT_EQ(ReadEyepieceByIndex(0, name, &focal, &field), 1);
    EXPECT_EQ(std::string(name), std::string(32, 'N'));
    EXPECT_EQ(FindEyepieceById(1, name, &focal, &field), 1);
    EXPECT_EQ(std::string(name), std::string(32, 'N'));
}

TEST(EyepiecePool, BackupAndRestore) {
    TempWorkDir dir;
    // Stale bytes after the count are not part of the backup.
    WriteUserPool(kThreeEyepieces, 9, 2);
    ASSERT_EQ(BackupEyepiecePool(), 1);
    const std::string original = Pool();
    // 4 + 2 x 43 = 90 bytes, although the pool itself has 133.
    EXPECT_EQ(ReadFileBytes("eyep.bak"), original.substr(0, 4 + 2 * 43));
    ASSERT_EQ(AppendEyepiece("New", 25.0, 40.0), 10);
    ASSERT_EQ(DeleteEyepiece(0), 1);
    RestoreEyepiecePool();
    // The restored pool is exactly 90 bytes long, so nothing of the longer, changed pool remains
    // behind the entries.
    EXPECT_EQ(Pool(), original.substr(0, 4 + 2 * 43));

    // A backup cut inside its counted entries leaves the pool as it is.
    std::string cut = ReadFileBytes("eyep.bak");
    // The count now claims 3 entries, which need 133 bytes, but the backup still has only 90.
    PutU16(cut, 2, 3);
    ASSERT_TRUE(WriteFileBytes("eyep.bak", cut));
    // The id is 10 once more because the restore also brought back the last id 9.
    ASSERT_EQ(AppendEyepiece("New", 25.0, 40.0), 10);
    const std::string changed = Pool();
    RestoreEyepiecePool();
    EXPECT_EQ(Pool(), changed);
    // No backup at all: nothing happens.
    fs::remove("eyep.bak");
    RestoreEyepiecePool();
    EXPECT_EQ(Pool(), changed);
}

}  // namespace
