/*
 * Checks five photometric table readers along one path: a table's builder turns fixtures into
 * bytes, the bytes go into a file under the folder main, and the table's opener and reader turn
 * them back into a PhotometryEntry. The tests named after a table pin its scaling, its unknown
 * values and its flag bits. Two others loop over the whole array to pin record numbering and the
 * openers' need for the catalog folders. Those folders are shared state outside the fixture, so it
 * sets them before a test and resets them afterwards.
 */
#include "catalogs/photometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "tests/fixtures/catalog_tables.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::PhotometryFixture;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

// One photometric table: its opener, reader, writer and file.
struct Table {
    const char* file;
    FILE* (*open)();
    int (*read)(FILE*, int32_t, PhotometryEntry*);
    std::string (*build)(const std::vector<PhotometryFixture>&);
    // Bytes of one stored record. RecordNumbers compares it with the builder's output before
    // seeking with it, so a wrong size fails there first.
    std::size_t recordSize;
};

// Tests pick rows by index, from 0 for Landolt to 4 for uvby, so reordering the rows would feed
// fixtures to the wrong table.
const Table kTables[] = {
    {"main/landolt.bin", OpenLandoltTable, ReadLandoltRecord, ferrimo::test::BuildLandoltTable, 62},
    {"main/ddo.bin", OpenDdoTable, ReadDdoRecord, ferrimo::test::BuildDdoTable, 27},
    {"main/geneva.bin", OpenGenevaTable, ReadGenevaRecord, ferrimo::test::BuildGenevaTable, 40},
    {"main/ubvri.bin", OpenUbvriTable, ReadUbvriRecord, ferrimo::test::BuildUbvriTable, 23},
    {"main/uvby.bin", OpenUvbyTable, ReadUvbyRecord, ferrimo::test::BuildUvbyTable, 23},
};

class PhotometryTables : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCatalogFolders();
        ASSERT_EQ(SetCatalogFolders("small", "main", "gsc"), 1);
    }
    void TearDown() override { ResetCatalogFolders(); }
    // Writes one record into the table's file and reads it back as record 1.
    PhotometryEntry ReadOne(const Table& t, const PhotometryFixture& record) {
        PhotometryEntry e;
        // The 0x7F fill is a value the tests do not expect, so a slot the reader forgets to write
        // fails instead of passing as a zero.
        std::memset(&e, 0x7F, sizeof e);
        EXPECT_TRUE(WriteFileBytes(t.file, t.build({record})));
        FILE* f = t.open();
        // EXPECT and an early return stand in for ASSERT, which gtest allows only in functions
        // returning void. Without a file the caller gets the entry with its fill.
        EXPECT_NE(f, nullptr) << t.file;
        if (!f) return e;
        EXPECT_EQ(t.read(f, 1, &e), 1) << t.file;
        std::fclose(f);
        return e;
    }
    // Every slot at and past the table's count is cleared.
    static void ExpectClearedFrom(const PhotometryEntry& e, uint32_t count) {
        for (uint32_t i = count; i < kPhotometryMaxValues; ++i) {
            EXPECT_EQ(e.values[i], 0.0) << i;
            EXPECT_EQ(e.errors[i], 0.0) << i;
            EXPECT_EQ(e.codes[i], 0u) << i;
        }
    }
    TempWorkDir dir_;
};

TEST_F(PhotometryTables, Landolt) {
    PhotometryFixture r;
    // 2^30 in steps of 2 pi / 2147483647 comes to slightly more than pi, hence the expected
    // 3.1415926550527113.
    r.ra = 1073741824;
    r.values = {1234, -30001, -30000, 0, 5, -6};
    // Errors are in units of 0.0001 and unsigned: 60000 must give 6.0, where a signed 16-bit
    // reading would turn negative.
    r.errors = {1, 2, 3, 4, 5, 60000};
    r.flags = 42;  // F
    r.code = 7;
    r.text = "SA 98 185 AB";  // 12 characters, no NUL
    r.starNumber = 4001;
    PhotometryEntry e = ReadOne(kTables[0], r);
    EXPECT_EQ(e.rightAscension, 3.1415926550527113);
    EXPECT_EQ(e.declination, 0.0);
    EXPECT_EQ(e.starNumber, 4001u);
    EXPECT_EQ(e.valueCount, 6u);
    const double values[6] = {1.234, -30.001, -30.0, 0.0, 0.005, -0.006};  // no unknown test
    const double errors[6] = {0.0001, 0.0002, 0.0003, 0.0004, 0.0005, 6.0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(e.values[i], values[i]) << i;
        EXPECT_DOUBLE_EQ(e.errors[i], errors[i]) << i;
        EXPECT_EQ(e.codes[i], 7u) << i;
    }
    ExpectClearedFrom(e, 6);
    EXPECT_EQ(e.flag, 0u);
    EXPECT_EQ(e.valueF, 42u);
    EXPECT_STREQ(e.text, "SA 98 185 AB");
}

TEST_F(PhotometryTables, DdoUnknownValuesAndFlagByte) {
    PhotometryFixture r;
    // Values are thousandths, and anything below -30000 means unknown and reads as 99.9. So -30000
    // is still -30.0, while -30001 is not -30.001 as it is in the Landolt table.
    r.values = {-30001, -29000, -30000, 1500, 0, 0, 32767};
    // 0xC5 has bits 7 and 6 set, which gives code 3 for the seven values and flag 1. Its low six
    // bits hold 5, which becomes valueF.
    r.flags = 0xC5;
    r.starNumber = 77;
    PhotometryEntry e = ReadOne(kTables[1], r);
    EXPECT_EQ(e.valueCount, 7u);
    const double values[7] = {99.9, -29.0, -30.0, 1.5, 0.0, 0.0, 32.767};
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(e.values[i], values[i]) << i;
        EXPECT_EQ(e.errors[i], 0.0) << i;
        EXPECT_EQ(e.codes[i], 3u) << i;
    }
    ExpectClearedFrom(e, 7);
    EXPECT_EQ(e.flag, 1u);
    EXPECT_EQ(e.valueF, 5u);
    EXPECT_STREQ(e.text, "");
    EXPECT_EQ(e.starNumber, 77u);

    r.flags = 0x3F;  // bits 7 and 6 clear
    e = ReadOne(kTables[1], r);
    EXPECT_EQ(e.codes[0], 0u);
    EXPECT_EQ(e.flag, 0u);
    EXPECT_EQ(e.valueF, 63u);
}

TEST_F(PhotometryTables, GenevaSharedError) {
    PhotometryFixture r;
    r.values.assign(13, 100);
    r.values[12] = -30001;
    // One word serves all thirteen values: the low 15 bits are the error in thousandths and the
    // top bit is the flag. 0x8005 therefore gives 0.005 and flag 1, and 0x7FFF gives 32.767 and
    // flag 0.
    r.errorWord = 0x8005;
    r.starNumber = 9;
    PhotometryEntry e = ReadOne(kTables[2], r);
    EXPECT_EQ(e.valueCount, 13u);
    for (int i = 0; i < 13; ++i) {
        EXPECT_DOUBLE_EQ(e.errors[i], 0.005) << i;
        EXPECT_EQ(e.codes[i], 0u) << i;
    }
    EXPECT_DOUBLE_EQ(e.values[0], 0.1);
    EXPECT_DOUBLE_EQ(e.values[12], 99.9);
    ExpectClearedFrom(e, 13);
    EXPECT_EQ(e.flag, 1u);
    EXPECT_EQ(e.valueF, 0u);
    EXPECT_STREQ(e.text, "");
    EXPECT_EQ(e.starNumber, 9u);

    r.errorWord = 0x7FFF;
    e = ReadOne(kTables[2], r);
    EXPECT_DOUBLE_EQ(e.errors[5], 32.767);
    EXPECT_EQ(e.flag, 0u);
}

TEST_F(PhotometryTables, UbvriFlagByte) {
    struct Case {
        // Bit 0 is the flag and bit 1 gives code 20 to the five values, so 3 yields both. 0xFC
        // sets only the upper six bits, which must have no effect.
        uint8_t byte18;
        uint32_t codes;
        uint32_t flag;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 20, 0}, {3, 20, 1}, {0xFC, 0, 0}};
    for (const Case& c : cases) {
        PhotometryFixture r;
        r.values = {-30001, 250, -250, 0, 1};
        r.flags = c.byte18;
        PhotometryEntry e = ReadOne(kTables[3], r);
        EXPECT_EQ(e.valueCount, 5u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(e.codes[i], c.codes) << int{c.byte18} << " " << i;
        EXPECT_EQ(e.flag, c.flag) << int{c.byte18};
        EXPECT_DOUBLE_EQ(e.values[0], 99.9);
        EXPECT_DOUBLE_EQ(e.values[2], -0.25);
        ExpectClearedFrom(e, 5);
    }
}

TEST_F(PhotometryTables, UvbyCodesAndItsOwnUnknownLimit) {
    PhotometryFixture r;
    // The unknown limit lies lower here: -31000 is still -31.0 and only -31001 becomes 99.9.
    // -30500 would already be unknown under the DDO limit.
    r.values = {-31000, -31001, -30500, 444};
    r.code = 4;
    // Applies to the fourth value alone; the first three take the code above.
    r.lastCode = 6;
    r.flags = 0x80;
    r.starNumber = 123456;
    PhotometryEntry e = ReadOne(kTables[4], r);
    EXPECT_EQ(e.valueCount, 4u);
    const double values[4] = {-31.0, 99.9, -30.5, 0.444};
    const uint32_t codes[4] = {4, 4, 4, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(e.values[i], values[i]) << i;
        EXPECT_EQ(e.codes[i], codes[i]) << i;
        EXPECT_EQ(e.errors[i], 0.0) << i;
    }
    ExpectClearedFrom(e, 4);
    EXPECT_EQ(e.flag, 1u);
    EXPECT_EQ(e.valueF, 0u);
    EXPECT_STREQ(e.text, "");
    EXPECT_EQ(e.starNumber, 123456u);
}

TEST_F(PhotometryTables, DecoderClearsWhatAnEarlierRecordLeft) {
    // Landolt fills six slots and uvby only four, so slots 4 and 5 would keep Landolt's numbers if
    // the second decoder did not clear them. The same goes for valueF and the text.
    LandoltRecord landolt;
    std::memset(&landolt, 0x11, sizeof landolt);
    UvbyRecord uvby;
    std::memset(&uvby, 0, sizeof uvby);
    PhotometryEntry e;
    DecodeLandoltRecord(&landolt, &e);
    DecodeUvbyRecord(&uvby, &e);
    ExpectClearedFrom(e, 4);
    EXPECT_EQ(e.valueF, 0u);
    EXPECT_STREQ(e.text, "");
}

TEST_F(PhotometryTables, RecordNumbers) {
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.file);
        std::vector<PhotometryFixture> records(3);
        for (uint32_t i = 0; i < 3; ++i) records[i].starNumber = 100 + i;
        std::string bytes = t.build(records);
        ASSERT_EQ(bytes.size(), 3 * t.recordSize);
        // The third record is cut one byte short.
        ASSERT_TRUE(WriteFileBytes(t.file, bytes.substr(0, bytes.size() - 1)));
        FILE* f = t.open();
        ASSERT_NE(f, nullptr);
        PhotometryEntry e;
        ASSERT_EQ(t.read(f, -1, &e), 1);
        EXPECT_EQ(e.starNumber, 100u) << "-1 after the open reads record 1";
        // Refused numbers read nothing, not the record at the current position.
        e.starNumber = 0;
        for (int32_t bad : {0, -2, INT32_MIN, 4}) {
            EXPECT_EQ(t.read(f, bad, &e), 0) << bad;
            EXPECT_EQ(e.starNumber, 0u) << bad;
            // Puts the file back at record 2, so that a refused number always has a whole record
            // in front of it, which a careless read would deliver as star 101. The last of these
            // seeks also makes the -1 read after the loop return record 2.
            ASSERT_EQ(SeekCatalogRecord(f, 2, 1, static_cast<uint32_t>(t.recordSize), 0), 1);
        }
        ASSERT_EQ(t.read(f, -1, &e), 1);
        EXPECT_EQ(e.starNumber, 101u);
        ASSERT_EQ(t.read(f, 1, &e), 1);
        EXPECT_EQ(e.starNumber, 100u);
        EXPECT_EQ(t.read(f, 3, &e), 0) << "cut record";
        EXPECT_EQ(t.read(f, 1, nullptr), 0);
        EXPECT_EQ(t.read(nullptr, 1, &e), 0);
        std::fclose(f);
    }
}

TEST_F(PhotometryTables, OpenersNeedTheFolders) {
    // The files stay on disk through the test, so the null results after the reset come from the
    // unset folders and not from missing files.
    for (const Table& t : kTables) ASSERT_TRUE(WriteFileBytes(t.file, t.build({{}})));
    for (const Table& t : kTables) {
        FILE* f = t.open();
        EXPECT_NE(f, nullptr) << t.file;
        if (f) std::fclose(f);
    }
    ResetCatalogFolders();
    for (const Table& t : kTables) EXPECT_EQ(t.open(), nullptr) << t.file;
}

}  // namespace
