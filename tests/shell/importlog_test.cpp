// The import log's lines: control bytes of what they quote are escaped, a
// long run of lines of one kind for one file is cut with a count, and the
// log is never written through a link planted at its name.
#include "shell/importlog/importlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/winmain.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

class ImportLogLines : public ::testing::Test {
protected:
    ImportLogLines() { OpenImportLog(); }
    ~ImportLogLines() override {
        ResetImportLog();
        ResetShellState();
    }
    TempWorkDir dir_;
};

TEST_F(ImportLogLines, ControlBytesOfTheQuotedTextsAreEscaped) {
    WriteImportLog("Location: Warning %s already exists (not added)\n", "Evil\x1b[2J\r\nLocation: forged");
    WriteImportLog("index=%3d ret=%3d n=%3d %s\n", 0, 2, 1, "A list\t   4");
    WriteImportLog("%s: %c%5.1f %u\n", "Area", '\a', 2.25, 7u);
    EXPECT_EQ(ImportLogText(),
              "Location: Warning Evil\\x1b[2J\\x0d\\x0aLocation: forged already exists (not added)\n"
              "index=  0 ret=  2 n=  1 A list\t   4\n"
              "Area: \\x07  2.2 7\n");
}

TEST_F(ImportLogLines, ALongRunOfOneKindForOneFileIsCutWithACount) {
    SetImportLogFile("v1/instr.bin");
    for (int i = 0; i < 25; ++i) WriteImportLog("Instrument: Warning, %s eyepiece not found in pool (skipped)\n", "ep");
    // Another kind ends the run: the count comes first.
    WriteImportLog("Instrument: other\n");
    // The same kind for other files is a run of each file.
    for (int i = 0; i < 3; ++i) {
        SetImportLogFile("v1/obs.00" + std::to_string(i));
        WriteImportLog("Observing List: Warning: unable to open V1.x observing list -> %s (%d)\n", "x", i);
    }
    // A run cut at the end of an import is counted before its box.
    SetImportLogFile("v1/loc.bin");
    for (int i = 0; i < 22; ++i) WriteImportLog("Location: Warning %s already exists (not added)\n", "Site");
    EndImportLogRun();

    std::string want;
    for (int i = 0; i < 20; ++i) want += "Instrument: Warning, ep eyepiece not found in pool (skipped)\n";
    want += "... and 5 more lines like the one above\n";
    want += "Instrument: other\n";
    for (int i = 0; i < 3; ++i)
        want += "Observing List: Warning: unable to open V1.x observing list -> x (" + std::to_string(i) + ")\n";
    for (int i = 0; i < 20; ++i) want += "Location: Warning Site already exists (not added)\n";
    want += "... and 2 more lines like the one above\n";
    EXPECT_EQ(ImportLogText(), want);
}

TEST(ImportLogFile, ALinkAtItsNameIsNotFollowed) {
    TempWorkDir dir;
    ResetImportLog();
    ASSERT_TRUE(WriteFileBytes("elsewhere.txt", "theirs\n"));
    fs::create_symlink("elsewhere.txt", kImportLogPath);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenImportLog(), 0);
    WriteImportLog("Location: a line\n");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("cannot be written (Too many levels of symbolic links)"), std::string::npos) << told;
    EXPECT_EQ(ReadFileBytes("elsewhere.txt"), "theirs\n");
    EXPECT_EQ(ImportLogKept(), 0);
    ResetImportLog();
    ResetShellState();
}

}  // namespace
