// The seed writer of a Noctivue 2 working folder: the files it writes, byte
// for byte, and a "noctivue.ini" whose '#' lines resolve through the drive table.
#include "tools/writers/nv2_seed.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel/fileio.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Writes the folders twice into one temporary folder, first with '#' lines, CRLF and the marker
// file, then with all three switched off, so the second half depends on what the first left
// behind.
TEST(Nv2Seed, IniLinesAndLineEnds) {
    TempWorkDir dir;
    DataFoldersFixture f;
    f.crlf = true;
    ASSERT_TRUE(WriteDataFolders(".", "disc", f));
    EXPECT_EQ(ReadFileBytes("noctivue.ini"),
              "#:/nv2/cat0/\r\n#:/nv2/cat1/\r\n#:/nv2/cat2/\r\n#:/nv2/sec0/\r\n#:/nv2/sec1/\r\n#:/nv2/sec2/\r\n"
              "#:/nv2/mp/\r\n#:/nv2/mpel/\r\n");
    EXPECT_TRUE(fs::exists("disc/noctivue2.id"));

    // With the disc on drive E, every '#' line names an existing folder.
    ASSERT_TRUE(SetDriveFolder('E', (dir.path() / "disc").c_str()));
    for (std::string line : DataFolderLines("disc", f)) {
        // Only the first character changes: "#:/nv2/cat0/" becomes "E:/nv2/cat0/", which the drive
        // table turns into a path under "disc".
        line[0] = 'E';
        std::string host;
        ASSERT_TRUE(TranslatePlatformPath(line.c_str(), &host));
        EXPECT_TRUE(fs::is_directory(host)) << line;
    }
    // Drive E points into this test's temporary folder, so the entry is taken back before that
    // folder's object ends.
    SetDriveFolder('E', nullptr);

    f.hashLines = false;
    f.crlf = false;
    f.marker = false;
    // The first write left the marker there; without this removal the check below could not tell
    // an old marker from a new one.
    fs::remove("disc/noctivue2.id");
    ASSERT_TRUE(WriteDataFolders(".", "disc", f));
    // 28 characters are the first line with its bare "\n" (15) and the second up to its closing
    // slash (13).
    EXPECT_EQ(ReadFileBytes("noctivue.ini").substr(0, 28), "disc/nv2/cat0/\ndisc/nv2/cat1");
    EXPECT_FALSE(fs::exists("disc/noctivue2.id"));

    // With both flags false the lines are parted by "\n" and the last has no line end.
    ASSERT_TRUE(WriteNoctivueIni("short.ini", {"a:/x/", "f:/ss/"}, false, false));
    EXPECT_EQ(ReadFileBytes("short.ini"), "a:/x/\nf:/ss/");
}

TEST(Nv2Seed, WorkFolderFiles) {
    TempWorkDir dir;
    Nv2SeedOptions o;
    o.userInstruments = true;
    o.satelliteValues = {1.5};
    ASSERT_TRUE(WriteNv2WorkFolder("work", o));
    EXPECT_TRUE(fs::is_directory("work/user"));
    EXPECT_EQ(ReadFileBytes("work/user/instr.bin"), std::string(4, '\0'));
    EXPECT_EQ(ReadFileBytes("work/charts.bin"), std::string(2, '\0'));

    const std::string pool = ReadFileBytes("work/eyep.bin");
    // Two 16-bit numbers, then eight entries of 43 bytes: 348 in all.
    ASSERT_EQ(pool.size(), 4u + 8 * 43);
    EXPECT_EQ(GetU16(pool, 0), 8);  // last id
    EXPECT_EQ(GetU16(pool, 2), 8);  // entries
    EXPECT_EQ(pool.substr(4, 12), "Plossl 40mm" + std::string(1, '\0'));
    std::string second = EyepiecePoolEntryBytes({"X", 32.0f, 52.0f, 0x0102});
    // The explicit length keeps the zero bytes, at which a plain literal would stop; 32.0f is
    // 0x42000000, low byte first.
    EXPECT_EQ(second.substr(33, 4), std::string("\x00\x00\x00\x42", 4));  // 32.0f at 33
    EXPECT_EQ(second.substr(37, 4), std::string("\x00\x00\x50\x42", 4));  // 52.0f at 37
    EXPECT_EQ(second.substr(41, 2), std::string("\x02\x01", 2));          // id at 41

    const std::string ddata = ReadFileBytes("work/bin/ddata.bin");
    ASSERT_EQ(ddata.size(), 1536u);
    EXPECT_EQ(GetF64(ddata, 0), 1.5);
    // Offset 832 is the double with index 104, far past the one value given.
    EXPECT_EQ(GetF64(ddata, 832), kSatelliteNoValue);

    Nv2SeedOptions bare;
    bare.userFolder = false;
    bare.eyepiecePool = false;
    bare.satelliteDataLength = 1535;
    ASSERT_TRUE(WriteNv2WorkFolder("bare", bare));
    EXPECT_FALSE(fs::exists("bare/user"));
    EXPECT_FALSE(fs::exists("bare/eyep.bin"));
    EXPECT_EQ(fs::file_size("bare/bin/ddata.bin"), 1535u);
    // A second write into the same folder must replace the file: 2000 bytes, not 1535 + 2000.
    bare.satelliteDataLength = 2000;
    ASSERT_TRUE(WriteNv2WorkFolder("bare", bare));
    EXPECT_EQ(fs::file_size("bare/bin/ddata.bin"), 2000u);
}

}  // namespace
