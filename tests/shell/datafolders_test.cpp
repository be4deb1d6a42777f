// The data folders of "noctivue.ini": drive substitution, the line reader's
// limits and the hand-out to the catalog and minor-planet modules.
#include "shell/state/datafolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "platform/kernel/fileio.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::TempWorkDir;

// A test in a fresh folder, with the drive table and the receivers reset.
class DataFolders : public ::testing::Test {
protected:
    // Some tests also call this by hand at the top of each round of their loop, so that the CRLF
    // round does not see drives or folders left by the LF round. It does not renew the test
    // folder, so directories made in one round are still there in the next.
    void SetUp() override {
        ResetDrivesForTest();
        ResetCatalogFolders();
        SetMinorPlanetFolders(nullptr, nullptr);
    }
    void TearDown() override {
        ResetDrivesForTest();
        ResetCatalogFolders();
    }
    // Makes a folder (relative to the test folder) and returns its path.
    static std::string Folder(const std::string& path) {
        // Missing parents are made too, and a folder that already exists is no error, which lets
        // the loops ask for the same path in both rounds.
        fs::create_directories(path);
        return path;
    }
    // A disc root with the marker, mapped to the drive letter.
    static void Disc(char drive, const std::string& root, bool marker = true) {
        Folder(root + "/nv2");
        if (marker) ferrimo::test::WriteFileBytes(root + "/noctivue2.id", "id");
        // A failed ASSERT here only leaves this helper; the calling test runs on, already marked
        // as failed.
        ASSERT_TRUE(SetDriveFolder(drive, fs::absolute(root).string().c_str()));
    }
    TempWorkDir dir_;
};

// Eight folders under root (relative), one a line, ending in '/'.
std::vector<std::string> RelativeLines(const std::string& root) {
    std::vector<std::string> lines;
    for (const auto& f : ferrimo::test::DefaultDataFolders()) {
        // The folders have to exist on disk, because the loader returns 0 for a line whose folder
        // is missing.
        fs::create_directories(root + "/" + f);
        lines.push_back(root + "/" + f + "/");
    }
    return lines;
}

TEST_F(DataFolders, TheFirstDriveFromDWithTheMarkerStandsForHash) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        SetUp();
        Disc('E', "discE");
        Disc('F', "discF");
        Disc('G', "discG", false);
        // Both marked discs get the full set of folders, so E can win over F only by its place in
        // the search, not because a folder is missing on F.
        for (const auto& f : ferrimo::test::DefaultDataFolders()) {
            Folder("discE/" + f);
            Folder("discF/" + f);
        }
        std::vector<std::string> lines;
        // With E chosen, "#:/nv2/cat0/" is handed out as "E:/nv2/cat0/": only the '#' is replaced.
        for (const auto& f : ferrimo::test::DefaultDataFolders()) lines.push_back("#:/" + f + "/");
        ASSERT_TRUE(ferrimo::test::WriteNoctivueIni("noctivue.ini", lines, crlf));
        ASSERT_EQ(LoadDataFolders("noctivue"), 1);
        EXPECT_STREQ(GetCatalogFolder(0), "E:/nv2/cat0/");
        EXPECT_STREQ(GetCatalogFolder(2), "E:/nv2/cat2/");
        EXPECT_STREQ(GetSecondDataFolder(1), "E:/nv2/sec1/");
        EXPECT_STREQ(GetMinorPlanetFolder(), "E:/nv2/mp/");
        EXPECT_STREQ(GetMinorPlanetElementsFolder(), "E:/nv2/mpel/");
        EXPECT_EQ(FindDataDrive(), 'E');
    }
}

TEST_F(DataFolders, LinesAsTheReaderCutsThem) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        SetUp();
        {
            SCOPED_TRACE("no '#': no disc needed");
            ASSERT_TRUE(ferrimo::test::WriteNoctivueIni("noctivue.ini", RelativeLines("d"), crlf));
            EXPECT_EQ(LoadDataFolders("noctivue"), 1);
            EXPECT_STREQ(GetCatalogFolder(1), "d/nv2/cat1/");
        }
        {
            SCOPED_TRACE("line 8 without a line end loses its last character");
            std::vector<std::string> lines = RelativeLines("d");
            Disc('F', "f");
            Folder("f/ss");
            // Without the line end the cut takes the '/', leaving "f:/ss", which still names a
            // folder on the disc mapped to F. The lower-case letter finds the drive and is kept in
            // the result.
            lines[7] = "f:/ss/";
            ASSERT_TRUE(ferrimo::test::WriteNoctivueIni("noctivue.ini", lines, crlf, false));
            EXPECT_EQ(LoadDataFolders("noctivue"), 1);
            // "f:/ss" is handed out; the receiver puts the '/' back.
            EXPECT_STREQ(GetMinorPlanetElementsFolder(), "f:/ss/");
        }
        {
            SCOPED_TRACE("a 70-character line is read as two lines");
            std::vector<std::string> lines = RelativeLines("d");
            std::string first = "d/" + std::string(60, 'x');  // 62 characters
            Folder(first);
            Folder("abcdef");
            // The first read ends after 63 characters, the 62 of the folder and the 'Z'. The cut
            // then drops the 'Z', as there is no line end to drop. The second read gets "abcdef/"
            // with its line end and loses only that.
            lines.insert(lines.begin(), first + "Z" + "abcdef/");  // 70 characters
            lines.pop_back();
            // The split moves the later lines down by one, so the line for cat0 is read third and
            // becomes catalog folder 2.
            lines.pop_back();  // seven lines in the file, eight as read
            ASSERT_TRUE(ferrimo::test::WriteNoctivueIni("noctivue.ini", lines, crlf));
            EXPECT_EQ(LoadDataFolders("noctivue"), 1);
            EXPECT_EQ(std::string(GetCatalogFolder(0)), first + "/");
            EXPECT_STREQ(GetCatalogFolder(1), "abcdef/");
            EXPECT_STREQ(GetCatalogFolder(2), "d/nv2/cat0/");
        }
        {
            SCOPED_TRACE("a '#' after the first column stays");
            std::vector<std::string> lines = RelativeLines("d");
            Folder("d#r");
            lines[0] = "d#r/";
            ASSERT_TRUE(ferrimo::test::WriteNoctivueIni("noctivue.ini", lines, crlf));
            // The disc mapped to F in an earlier block has a marker, so while it stayed mapped a
            // search would succeed and the check would prove nothing.
            ResetDrivesForTest();  // no disc: the search would fail
            EXPECT_EQ(LoadDataFolders("noctivue"), 1);
            EXPECT_STREQ(GetCatalogFolder(0), "d#r/");
        }
    }
}

TEST_F(DataFolders, FailuresLeaveEarlierGroupsHandedOut) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        SetUp();
        std::vector<std::string> lines = RelativeLines("d");
        // This is the fifth line, the second of its group. The three catalog lines before it are
        // already handed out, while the good fourth line is not, since its group is handed out
        // only when complete.
        lines[4] = "d/missing/";
        ASSERT_TRUE(ferrimo::test::WriteNoctivueIni("noctivue.ini", lines, crlf));
        EXPECT_EQ(LoadDataFolders("noctivue"), 0);
        EXPECT_STREQ(GetCatalogFolder(0), "d/nv2/cat0/");
        EXPECT_EQ(GetSecondDataFolder(0), nullptr);
    }
}

TEST_F(DataFolders, BadFilesFail) {
    std::vector<std::string> good = RelativeLines("d");
    // Works on a copy, so each case differs from a loadable file in a single line.
    auto with = [&](int index, const std::string& line) {
        std::vector<std::string> lines = good;
        lines[index] = line;
        return lines;
    };
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        // Cases that leave this out write their file; false tests a file that is not there.
        bool write = true;
    };
    std::vector<std::string> seven(good.begin(), good.end() - 1);
    // The lines with a NUL or junk bytes are built with an explicit length, as a plain C string
    // would end at the first NUL and give an empty line instead.
    const Case cases[] = {
        {"missing file", {}, false},
        {"seven lines", seven},
        {"an empty line", with(2, "")},
        {"'#' with no disc", with(3, "#:/nv2/sec0/")},
        {"a folder that does not exist", with(7, "d/nowhere/")},
        {"a NUL at the start", with(0, std::string("\0d/nv2/cat0/", 12))},
        {"binary junk", with(1, std::string("\x01\xff\x80\x7f\x02", 5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before, which a case that writes none would otherwise load.
        fs::remove("noctivue.ini");
        if (c.write) {
            ASSERT_TRUE(ferrimo::test::WriteNoctivueIni("noctivue.ini", c.lines));
        }
        EXPECT_EQ(LoadDataFolders("noctivue"), 0);
    }
    // Drives A to C are never tried, even where a marker would be found.
    EXPECT_FALSE(SetDriveFolder('C', "."));
    EXPECT_EQ(FindDataDrive(), 0);
}

TEST_F(DataFolders, CheckFolderLineCutsTheLastCharacter) {
    Folder("ab");
    // The line is cut in place, so it must be a writable array and not a string literal.
    char line1[64] = "ab\n";
    EXPECT_EQ(CheckFolderLine(line1), 1);
    EXPECT_STREQ(line1, "ab");
    char line2[64] = "abc";  // no line end: 'c' goes
    // Passes only because "ab" exists: the folder is checked after the cut, and there is no "abc".
    EXPECT_EQ(CheckFolderLine(line2), 1);
    char line3[64] = "x";
    EXPECT_EQ(CheckFolderLine(line3), 0);
    EXPECT_STREQ(line3, "x");  // too short: not changed
}

}  // namespace
