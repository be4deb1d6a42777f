// The location import's walk without windows: 1.x "loc.bin" files from the
// fixture writer into "user/loc.bin", checked byte for byte, with the lines
// of "ferrimo.log" and the counters.
#include "shell/imports/import_locations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/table.h"
#include "files/change/storechange.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "shell/importlog/importlog.h"
#include "shell/listtab/listdlg.h"
#include "shell/winmain.h"
#include "tests/fixtures/descriptors.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

constexpr double kArcSecond = 3.14159265358979323846 / 180.0 / 3600.0;

// The store as the import must leave it: the count, then the entries.
std::string Store(const std::vector<std::string>& entries) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(entries.size()));
    for (const auto& e : entries) b += e;
    return b;
}

class LocationImport : public ImportWalkTest {
protected:
    LocationImport() : ImportWalkTest(ImportV1LocationsCore) {}
};

V1FileOptions Poisoned() {
    V1FileOptions o;
    o.poison = true;
    return o;
}
V1FileOptions CutAt(int64_t bytes) {
    V1FileOptions o;
    o.cutAt = bytes;
    return o;
}

TEST_F(LocationImport, OneSiteGoesOverUnchangedAndASecondRunSkipsIt) {
    LocationFixture site = SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0);
    site.extra[0] = 3;  // PST
    site.extra[1] = 1;  // elevation in feet
    ASSERT_TRUE(WriteV1Locations("v1", {site}));
    ImportCounters counters;
    ASSERT_EQ(Run({1}, &counters), kImportCompleted);
    ExpectCounters(counters, 1, 1, 0);
    const std::string expected = Store({V1LocationEntryBytes(site)});
    ASSERT_EQ(expected.size(), 137u);
    // The extra goes over as the 1.x file has it: {3, 1, 0}.
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), expected);
    EXPECT_EQ(Log(), "");

    ASSERT_EQ(Run({1}, &counters), kImportCompleted);
    ExpectCounters(counters, 0, 1, 1);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), expected);
    EXPECT_EQ(Log(), "Location: Warning Backyard already exists (not added)\n");
    EXPECT_EQ(FormatImportResult(1, counters), "Imported 0 of 1, 1 skipped");
}

TEST_F(LocationImport, ANameStoredElsewhereCountsAsExisting) {
    LocationFixture stored = SiteFixture("Ranch", 105.53, 32.90, 2225.0, 7.0, -7.0);
    LocationFixture moved = SiteFixture("Ranch", 105.53 + 20.0 / 3600.0, 32.90, 2225.0, 7.0, -7.0);
    ASSERT_GT(moved.longitude - stored.longitude, 19 * kArcSecond);
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {stored}));
    const std::string before = ReadFileBytes("user/loc.bin");
    ASSERT_TRUE(WriteV1Locations("v1", {moved}));
    ImportCounters counters;
    ASSERT_EQ(Run({1}, &counters), kImportCompleted);
    ExpectCounters(counters, 0, 1, 1);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), before);
    EXPECT_EQ(Log(), "Location: Warning Ranch already exists (not added)\n");
}

TEST_F(LocationImport, ChecksCountAndStaleRecords) {
    const std::vector<LocationFixture> sites = {SiteFixture("A", 1, 1, 0, 6, 0), SiteFixture("B", 2, 2, 0, 6, 0),
                                                SiteFixture("C", 3, 3, 0, 6, 0), SiteFixture("D", 4, 4, 0, 6, 0),
                                                SiteFixture("E", 5, 5, 0, 6, 0)};
    V1FileOptions options;
    options.count = 3;  // D and E are stale records of deleted sites
    ASSERT_TRUE(WriteV1Locations("v1", sites, options));
    ImportCounters counters;
    // The checks of rows past the count are never looked at.
    ASSERT_EQ(Run({1, 0, 1, 1, 1}, &counters), kImportCompleted);
    ExpectCounters(counters, 2, 2, 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), Store({V1LocationEntryBytes(sites[0]), V1LocationEntryBytes(sites[2])}));

    // An index at or past the check count is unchecked; no check set at all
    // imports nothing and completes.
    fs::remove("user/loc.bin");
    ASSERT_EQ(Run({0, 1}, &counters), kImportCompleted);
    ExpectCounters(counters, 1, 1, 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), Store({V1LocationEntryBytes(sites[1])}));
    ASSERT_EQ(Run({0, 0, 0}, &counters), kImportCompleted);
    ExpectCounters(counters, 0, 0, 0);
    EXPECT_EQ(FormatImportResult(1, counters), "Imported 0 of 0, 0 skipped");
    EXPECT_EQ(Log(), "");
}

TEST_F(LocationImport, UnnamedSitesAndNamesWithoutTheirNul) {
    LocationFixture unnamed = SiteFixture("", 1, 1, 0, 6, 0);
    LocationFixture full = SiteFixture("x", 2, 2, 0, 6, 0);
    full.name = std::string(33, 'F');  // fills its field, no NUL
    const std::vector<LocationFixture> sites = {SiteFixture("Plain", 3, 3, 0, 6, 0), unnamed, full};
    ASSERT_TRUE(WriteV1Locations("v1", sites, Poisoned()));
    for (int run = 0; run < 2; ++run) {
        ImportCounters counters;
        ASSERT_EQ(Run({1, 1, 1}, &counters), kImportCompleted);
        if (run == 0) {
            ExpectCounters(counters, 2, 3, 1);
        } else {
            ExpectCounters(counters, 0, 3, 3);
        }
    }
    std::string fullBytes = V1LocationEntryBytes(full, true);
    fullBytes[131] = '\0';
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), Store({V1LocationEntryBytes(sites[0], true), fullBytes}));
    const std::string name32(32, 'F');
    EXPECT_EQ(Log(),
              "Location: Warning site 1 has no name (not added)\n"
              "Location: Warning Plain already exists (not added)\n"
              "Location: Warning site 1 has no name (not added)\n"
              "Location: Warning " +
                  name32 + " already exists (not added)\n");
}

TEST_F(LocationImport, FailuresAndTheirLines) {
    const std::vector<LocationFixture> sites = {SiteFixture("One", 1, 1, 0, 6, 0), SiteFixture("Two", 2, 2, 0, 6, 0),
                                                SiteFixture("Three", 3, 3, 0, 6, 0)};
    ImportCounters counters;
    // No 1.x file: nothing at all, not even a store.
    fs::remove_all("user");
    EXPECT_EQ(Run({1}, &counters), kImportNoV1File);
    EXPECT_EQ(Log(), "");

    // The store cannot be made ("user" is missing).
    ASSERT_TRUE(WriteV1Locations("v1", sites));
    EXPECT_EQ(Run({1, 1, 1}, &counters), kImportIncomplete);
    ExpectCounters(counters, 0, 3, 3);  // the checked sites, none reached
    EXPECT_EQ(Log(), "Location: error opening location database\n");
    EXPECT_FALSE(fs::exists("user/loc.bin"));

    // No check array (the table had no rows).
    fs::create_directories("user");
    EXPECT_EQ(ImportV1LocationsCore(nullptr, 0, &counters), kImportIncomplete);
    EXPECT_EQ(Log(), "Location: error opening location database\nLocation: Internal error\n");
    EXPECT_EQ(FormatImportResult(0, counters),
              "An error occurred during import. See the ferrimo.log file for details.\r\n"
              "Imported 0 of 0, 0 skipped");

    // A file cut inside the extra of the second entry: the first is in, the
    // checked ones from the cut on are not reached.
    fs::remove("ferrimo.log");
    ResetImportLog();
    OpenImportLog();
    ASSERT_TRUE(WriteV1Locations("v1", sites, CutAt(2 + 135 + 133)));
    EXPECT_EQ(Run({1, 1, 1}, &counters), kImportIncomplete);
    ExpectCounters(counters, 1, 3, 2);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), Store({V1LocationEntryBytes(sites[0])}));
    EXPECT_EQ(Log(),
              "Location: error reading V1.x location database\n"
              "Location: error reading v1/loc.bin, record 1: it ends after 270 bytes\n");
}

// What stands at the folder's identifier's names, where the import's change
// needs the identifier, is the cause its log names.
TEST_F(LocationImport, WhatStandsAtTheFoldersIdentifierIsTheCauseTheLogNames) {
    ASSERT_TRUE(WriteV1Locations("v1", {SiteFixture("One", 1, 1, 0, 6, 0)}));
    struct Row {
        const char* name;
        const char* cause;
    };
    const Row rows[] = {
        {kStoreFolderIdPath,
         "reading ferrimo.id: it is a folder, not a plain file (move it out of the folder: Ferrimo then makes a new "
         "one)"},
        {kStoreFolderIdTempPath,
         "making ferrimo.id.tmp: something other than a plain file stands at that name (it is a folder: move it "
         "away)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove("ferrimo.log");
        ResetImportLog();
        OpenImportLog();
        fs::remove_all(kStoreFolderIdPath);
        fs::create_directory(row.name);
        ImportCounters counters;
        EXPECT_EQ(Run({1}, &counters), kImportIncomplete);
        EXPECT_EQ(Log(), std::string("Location: error opening location database\nLocation: ") + row.cause +
                             "\nLocation: error saving the imported sites\n");
        fs::remove_all(row.name);
    }
}

// An import whose batch is saved while the sync of its journal's removal
// fails says so in its box: the disk did not confirm it yet. The program's
// end syncs that removal once more.
TEST_F(LocationImport, AnImportWhoseCommitIsNotOnTheDiskYetSaysSo) {
    ASSERT_TRUE(WriteV1Locations("v1", {SiteFixture("One", 1, 1, 0, 6, 0)}));
    ImportCounters counters;
    ExhaustDescriptorsAtJournalClose();
    EXPECT_EQ(Run({1}, &counters), kImportCompleted);
    EXPECT_TRUE(DescriptorsExhausted());
    FreeExhaustedDescriptors();
    EXPECT_TRUE(counters.notOnDisk);
    EXPECT_EQ(FormatImportResult(1, counters),
              "Imported 1 of 1, 0 skipped\r\nThe import is stored, but the disk did not confirm it yet (see the "
              "ferrimo.log file): if the power goes before the next import or the end of Ferrimo, the next start "
              "rolls it back");
    EXPECT_EQ(StoreChangeAtProgramEnd(), "");
    EXPECT_FALSE(StoreChangeRemovalPending());
    const std::string log = ReadFileBytes("ferrimo.log");
    EXPECT_NE(log.find("the removal of its journal ferrimo.jnl is not on the disk yet"), std::string::npos) << log;
    EXPECT_NE(log.find("Journal: the removal of ferrimo.jnl is on the disk now"), std::string::npos) << log;
    // Saved as any import: the next one goes without the line.
    ASSERT_EQ(Run({1}, &counters), kImportCompleted);
    EXPECT_FALSE(counters.notOnDisk);
}

TEST_F(LocationImport, AFailedAppendCountsAsSkipped) {
    // A store at its limit of entries refuses every append.
    std::string full;
    PutU16(full, 0, 32767);
    full.resize(2 + 135 * 32767, '\0');
    ASSERT_TRUE(WriteFileBytes("user/loc.bin", full));
    ASSERT_TRUE(WriteV1Locations("v1", {SiteFixture("Late", 1, 1, 0, 6, 0)}));
    ImportCounters counters;
    ASSERT_EQ(Run({1}, &counters), kImportCompleted);
    ExpectCounters(counters, 0, 1, 1);
    EXPECT_EQ(Log(), "Location: error adding new location\n");
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), full);
}

// ---- The Locations tab, end to end: the program's windows under the scripted user ----

class LocationTab : public ImportTabTest {};

TEST_F(LocationTab, ImportCheckedTwice) {
    LocationFixture camp = SiteFixture("Mountain Camp", 111.65, 35.20, 2100.0, 6.5, -7.0);
    LocationFixture yard = SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0);
    yard.extra[0] = 3;
    yard.extra[1] = 1;
    LocationFixture club = SiteFixture("Club", 118.06, 34.22, 1740.0, 6.0, -8.0);
    ASSERT_TRUE(WriteV1Locations("v1", {camp, yard, club}, Poisoned()));
    ScriptedUi ui;
    PrepareProgramRun();
    static HWND mainWindow;
    ScriptAcceptV1Folder();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Backyard", "Club", "Mountain Camp"}));
    });
    ScriptClickTableCheck(2);  // "Mountain Camp" is not wanted
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);

    EXPECT_EQ(ReadFileBytes("user/loc.bin"),
              Store({V1LocationEntryBytes(yard, true), V1LocationEntryBytes(club, true)}));
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "Location: Warning Backyard already exists (not added)\n"
              "Location: Warning Club already exists (not added)\n");
    ExpectBoxes(mainWindow, {"Imported 2 of 2, 0 skipped", "Imported 0 of 2, 2 skipped"});
}

TEST_F(LocationTab, AFolderNamedWithLettersBeyondAsciiIsTypedAndImportedFrom) {
    // The host names the folder in UTF-8; the user types it as such.
    const std::string folder = "Noctiv\xC3\xBC 1.x \xC3\x85rhus";
    LocationFixture yard = SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0);
    ASSERT_TRUE(WriteV1Locations(folder, {yard}));
    ASSERT_TRUE(WriteFileBytes(folder + "/charts.bin", std::string(2, '\0')));
    ScriptedUi ui;
    PrepareProgramRun();
    ScriptAcceptV1Folder(folder);
    // The Table's rows are its list's.
    ScriptExpect("ListDlg", kListTableId, "rows", "", 1);
    ScriptExpect("ListDlg", kListTableId, "row", "Backyard", 0);
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), Store({V1LocationEntryBytes(yard)}));
    // The folder is remembered as it was typed.
    EXPECT_EQ(ReadFileBytes("ferrimo.ini"), folder);
}

TEST_F(LocationTab, OnlyTheCountedSitesAreListedAndAllChecksCanBeCleared) {
    std::vector<LocationFixture> sites;
    for (const char* name : {"C", "A", "B", "Stale 1", "Stale 2"}) sites.push_back(SiteFixture(name, 1, 1, 0, 6, 0));
    V1FileOptions options;
    options.count = 3;
    ASSERT_TRUE(WriteV1Locations("v1", sites, options));
    ScriptedUi ui;
    PrepareProgramRun();
    static HWND mainWindow;
    ScriptAcceptV1Folder();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "C"}));
        HWND table = GetDlgItem(TabChild, kListTableId);
        EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 3);
    });
    for (int row = 0; row < 3; ++row) ScriptClickTableCheck(row);
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClickTableCheck(1);  // "B" again
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), Store({V1LocationEntryBytes(sites[2])}));
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), "");
    ExpectBoxes(mainWindow, {"Imported 0 of 0, 0 skipped", "Imported 1 of 1, 0 skipped"});
}

TEST_F(LocationTab, AnEmptyListImportsNothingAndAMissingStoreShowsTheErrorBox) {
    // An empty 1.x file lists no rows: nothing is checked, which is no error.
    // Then a site but no store.
    ASSERT_TRUE(WriteV1Locations("v1", {}));
    ScriptedUi ui;
    PrepareProgramRun();
    static HWND mainWindow;
    ScriptAcceptV1Folder();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_TRUE(Rows().empty());
    });
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptCall([] {
        ASSERT_TRUE(WriteV1Locations("v1", {SiteFixture("Site", 1, 1, 0, 6, 0)}));
        fs::remove_all("user");
    });
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), "Location: error opening location database\n");
    ExpectBoxes(mainWindow, {"Imported 0 of 0, 0 skipped",
                             "An error occurred during import. See the ferrimo.log file for details.\r\n"
                             "Imported 0 of 0, 0 skipped"});
    EXPECT_FALSE(fs::exists("user"));
}

}  // namespace
