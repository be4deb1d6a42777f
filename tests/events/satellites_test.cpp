// The satellite tables of "bin/ddata.bin".
#include "events/satellites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/writers/nv2_seed.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::TempWorkDir;

// Distinct values: entry i holds 1000 + i.
std::vector<double> Numbered() {
    std::vector<double> v(kSatelliteValueCount);
    for (int i = 0; i < kSatelliteValueCount; ++i) v[i] = 1000.0 + i;
    return v;
}

// Covers the full 6 x 8 range of all four tables, so it serves both a load that failed and tables
// already freed.
void ExpectAllNoValue() {
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t c = 0; c < 8; ++c) {
            EXPECT_EQ(GetSatelliteTable0(r, c), kSatelliteNoValue);
            EXPECT_EQ(GetSatelliteTable1(r, c), kSatelliteNoValue);
            EXPECT_EQ(GetSatellitePeriod(r, c), kSatelliteNoValue);
            EXPECT_EQ(GetSatelliteTable3(r, c), kSatelliteNoValue);
        }
}

TEST(SatelliteTables, FileSizes) {
    struct Case {
        int64_t length;  // -2: no file
        int loaded;
    };
    // Four tables of 48 doubles take 4 x 48 x 8 = 1536 bytes: 1535 is one byte short and must
    // fail, while a longer file still loads.
    const Case cases[] = {{-2, 0}, {0, 0}, {1535, 0}, {1536, 1}, {2000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // A new directory for each case keeps the case without a file from finding one written by
        // another case.
        TempWorkDir dir;
        if (c.length != -2) {
            std::vector<double> values = Numbered();
            ASSERT_TRUE(ferrimo::test::WriteSatelliteData("bin/ddata.bin", values, c.length));
        }
        EXPECT_EQ(LoadSatelliteTables(), c.loaded);
        if (c.loaded) {
            // Only the first 1,536 bytes count; each table is 6 x 8, row-major.
            EXPECT_EQ(GetSatelliteTable0(0, 0), 1000.0);
            // The flat index is table x 48 + row x 8 + column, here 48 + 16 + 3 = 67, so a swapped
            // row and column would read another number.
            EXPECT_EQ(GetSatelliteTable1(2, 3), 1000.0 + 48 + 19);
            EXPECT_EQ(GetSatellitePeriod(5, 7), 1000.0 + 96 + 47);
            EXPECT_EQ(GetSatelliteTable3(1, 0), 1000.0 + 144 + 8);
        } else {
            ExpectAllNoValue();
        }
        FreeSatelliteTables();
    }
}

TEST(SatelliteTables, JupitersFirstPeriodIsTheValueAtOffset832) {
    TempWorkDir dir;
    ASSERT_TRUE(ferrimo::test::WriteSatelliteTablesFile("."));
    ASSERT_EQ(LoadSatelliteTables(), 1);
    std::string bytes = ferrimo::test::ReadFileBytes("bin/ddata.bin");
    ASSERT_EQ(bytes.size(), 1536u);
    double at832;
    // Byte 832 is double 104 = 96 + 8, which is row 1, column 0 of the third table. Copying the
    // bytes avoids reading a double through a char pointer.
    std::memcpy(&at832, bytes.data() + 832, 8);
    EXPECT_EQ(GetSatellitePeriod(1, 0), at832);
    EXPECT_EQ(GetSatellitePeriod(1, 0), 1.76914);            // Io
    EXPECT_EQ(GetSatellitePeriod(2, 7), 79.33018);           // Iapetus
    EXPECT_EQ(GetSatellitePeriod(0, 2), kSatelliteNoValue);  // Mars has two
    EXPECT_EQ(GetSatelliteTable0(1, 0), kSatelliteNoValue);

    // Outside the rows and columns, and after the tables are freed: no value.
    EXPECT_EQ(GetSatellitePeriod(6, 0), kSatelliteNoValue);
    // Column 8 of row 0 has the flat index of row 1, column 0, which holds 1.76914, so the column
    // needs its own bound.
    EXPECT_EQ(GetSatellitePeriod(0, 8), kSatelliteNoValue);
    // Here the flat index would be 144 + 48 = 192, one past the last value.
    EXPECT_EQ(GetSatelliteTable3(5, 8), kSatelliteNoValue);
    EXPECT_EQ(GetSatelliteTable0(0xFFFFFFFFu, 0), kSatelliteNoValue);
    FreeSatelliteTables();
    ExpectAllNoValue();
    FreeSatelliteTables();  // a second free does nothing
    ExpectAllNoValue();
}

}  // namespace
