// The Logs tab end to end: the program's windows under the scripted user, the
// pre-scan's box and lists, every name created or linked through the setup
// dialogs, the import and its box, the stores and the log tree read back,
// and a second process on the same folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logstore.h"
#include "platform/comctl/commonctl.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/log_dialogs.h"
#include "resources/observer_binocs_dialogs.h"
#include "resources/shell_dialogs.h"
#include "shell/imports/import_instruments.h"
#include "shell/logtab/logdlg.h"
#include "shell/winmain.h"
#include "stores/instruments.h"
#include "stores/observers.h"
#include "tests/fixtures/descriptors.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tests/logbook/log_state.h"
#include "tests/shell/import_fixture.h"
#include "tests/shell/log_fixture.h"
#include "tools/writers/store_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr const char* kLog = "LogDlg";
constexpr const char* kType = "InstTypeDlg";
constexpr const char* kScanTitle = "Noctivue 2 Log Import";
constexpr const char* kScanText =
    "Before you can import log entries you must first define all of the\r\n"
    "instruments and observers that are not present in Noctivue 2.\r\n"
    "Select each of the undefined entries and either create a new entry\r\n"
    "or link it to an existing one.  Once all of the entries are cleared\r\n"
    "you may proceed to import your logs.";
constexpr const char* kImportedBox =
    "%d log entries imported of %d (%d skipped).\r\nSee the ferrimo.log file for details.\r\nNote: duplicate logs "
    "are not imported twice.\n";

std::string ImportedBox(int imported, int total, int skipped) {
    char text[256];
    std::snprintf(text, sizeof text, kImportedBox, imported, total, skipped);
    return text;
}

V1StarFixture UserStar(uint32_t pid, const std::string& name) {
    V1StarFixture s;
    s.pid = pid;
    s.rightAscension = 409044504;
    s.declination = -102261126;
    s.magnitude = 950;
    s.name = name;
    return s;
}

V1CometFixture UserComet(uint16_t id) {
    V1CometFixture c;
    c.id = id;
    c.name = "Test Comet";
    c.designation = "C/2000 T1";
    c.perihelionTime = 0.0012;
    c.epoch = 0.0010;
    return c;
}

// The log tree and the stores the Logs tab writes (the setup dialogs'
// backups aside), as one text.
std::string StoreState() {
    std::string state = LogTree("user/log");
    for (const char* path : {"user/loc.bin", "user/observer.bin", "user/instr.bin", "user/stellar.bin",
                             "user/comet.bin", "user/charts.bin"})
        state += std::string(path) + "\n" + ReadFileBytes(path) + "\n";
    return state;
}

class LogTab : public ImportTabTest {
protected:
    LogTab() {
        // One stored telescope and one observer.
        EXPECT_EQ(CreateInstrumentStore(), 1);
        auto dob = std::make_unique<InstrumentRecord>();
        EXPECT_EQ(CreateDefaultTelescope(dob.get(), "Dob"), 1);
        EXPECT_TRUE(WriteObservers({"Ann"}));
        EXPECT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
        EXPECT_TRUE(WriteV1Stars("v1", {UserStar(1, "My Star")}));
        EXPECT_TRUE(WriteV1Comets("v1", {UserComet(3)}));
        V1LogEntryFixture skipped = V1Log("Ann", "Dob", "Home", 9, 12);  // PID 9 is not in "stellar.bin"
        skipped.julianDay = 2451544.4;
        V1LogEntryFixture described = V1Log("", "Big Scope", "Home", 1, 12);
        described.description = "A faint companion.";
        EXPECT_TRUE(WriteV1Logs({
            {0, {V1Log("Ann Lee", "Dob", "Home", 224, 6)}},
            {2, {V1Log("New Guy", "Pocket", "Field", 100, 5), V1Log("", "Pocket", "Field", 101, 5)}},
            {5, {described}},
            {7, {V1Log("Tab\tName", "Old Refractor", "Home", 3, 13)}},
            {9, {V1Log("Ann", "Naked Eye", "Home", 31, 6), skipped}},
        }));
    }
    // The program started, the 1.x folder accepted, the Logs tab opened and
    // its box answered.
    static void ScriptOpenLogsTab() {
        PrepareProgramRun();
        ScriptAcceptV1Folder();
        ScriptSelectTab("FERRIMO", kMainTabControlId, 3);
        ScriptAnswerBox(kScanTitle, IDOK);
    }
    static void ScriptSelectName(int list, const std::string& name) { ScriptSelectRowText(kLog, list, name); }
    static std::string StoredInstrumentName(uint32_t index) {
        uint32_t count = 0;
        StoreStream store = OpenInstrumentStore(&count);
        auto record = std::make_unique<InstrumentRecord>();
        if (!store || index >= count || !ReadInstrument(store.get(), record.get(), index)) return "";
        return record->name;
    }
};

TEST_F(LogTab, EveryNameResolvedThenImportedTwice) {
    {
        ScriptedUi ui;
        static HWND mainWindow;
        ScriptOpenLogsTab();
        ScriptCall([] {
            mainWindow = MainWindow;
            const auto& boxes = RecordedMessageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].owner, TabChild);
            EXPECT_EQ(boxes[0].title, kScanTitle);
            EXPECT_EQ(boxes[0].text, kScanText);
            EXPECT_EQ(ListRows(kLog, kLogObserverListId), (Names{"(blank)", "New Guy", "TabName"}));
            EXPECT_EQ(ListRows(kLog, kLogInstrumentListId), (Names{"Big Scope", "Old Refractor", "Pocket"}));
            EXPECT_FALSE(ControlEnabled(kLog, kLogImportId));
        });

        // Create an observer: the observer dialog with the new observer, chosen.
        ScriptSelectName(kLogObserverListId, "New Guy");
        ScriptClick(kLog, kLogCreateId);
        ScriptSelectRowText("ObserverDlg", kObserverListId, "New Guy");
        ScriptClick("ObserverDlg", IDOK);
        ScriptExpect(kLog, kLogObserverListId, "rows", "", 2);
        // Nothing is remembered now: Create does nothing.
        ScriptClick(kLog, kLogCreateId);

        // Create binoculars; their aperture changed in the binoculars dialog.
        ScriptSelectName(kLogInstrumentListId, "Pocket");
        ScriptClick(kLog, kLogCreateId);
        ScriptCall([] {
            EXPECT_EQ(ControlText(kType, kInstTypeTextId),
                      "Select the instrument type and click Ok. Find \"Pocket\" in the instrument list and select it. "
                      "Default values have been created for the new instrument.  Customize them appropriately.");
            EXPECT_EQ(ControlChecked(kType, kInstTypeTelescopeId), BST_CHECKED);
            EXPECT_EQ(DialogCaption(kType), "Select Instrument Type");
        });
        ScriptClick(kType, IDHELP);  // does nothing
        ScriptCheck(kType, kInstTypeBinocularsId);
        ScriptClick(kType, IDOK);
        ScriptSelectRowText("BinocsDlg", kBinocsListControlId, "Pocket");
        ScriptClear("BinocsDlg", kBinocsApertureId);
        ScriptType("BinocsDlg", kBinocsApertureId, "63");
        ScriptClick("BinocsDlg", IDOK);
        ScriptClick("InstDefaultDlg", IDOK);  // the new binoculars have no charts yet

        // Create a telescope, then Cancel in the telescope dialog: it stays.
        ScriptSelectName(kLogInstrumentListId, "Big Scope");
        ScriptClick(kLog, kLogCreateId);
        ScriptClick(kType, IDOK);
        ScriptClick("ScopeDlg", IDCANCEL);

        // Link an instrument to the stored telescope.
        ScriptSelectName(kLogInstrumentListId, "Old Refractor");
        ScriptClick(kLog, kLogLinkId);
        ScriptCall([] {
            EXPECT_EQ(ControlText(kType, kInstTypeTextId),
                      "Select the instrument type and click Ok. Select an instrument from the list.");
        });
        ScriptClick(kType, IDOK);
        ScriptSelectRowText("InstDlg", kInstrumentPickerListId, "Dob");
        ScriptClick("InstDlg", IDOK);
        ScriptCall([] {
            EXPECT_TRUE(ListRows(kLog, kLogInstrumentListId).empty());
            EXPECT_FALSE(ControlEnabled(kLog, kLogImportId));
        });

        // Link an observer to the stored one; create the last.
        ScriptSelectName(kLogObserverListId, "(blank)");
        ScriptClick(kLog, kLogLinkId);
        ScriptSelectRowText("ObserverDlg", kObserverListId, "Ann");
        ScriptClick("ObserverDlg", IDOK);
        ScriptExpect(kLog, kLogImportId, "disabled");
        ScriptSelectName(kLogObserverListId, "TabName");
        ScriptClick(kLog, kLogCreateId);
        ScriptClick("ObserverDlg", IDOK);
        ScriptExpect(kLog, kLogImportId, "enabled");

        static std::string afterFirst;
        ScriptClick(kLog, kLogImportId);
        ScriptAnswerBox("Ferrimo Message", IDOK);
        ScriptCall([] { afterFirst = StoreState(); });
        ScriptClick(kLog, kLogImportId);
        ScriptAnswerBox("Ferrimo Message", IDOK);
        ScriptCall([] {
            EXPECT_TRUE(StoreState() == afterFirst);
            EXPECT_EQ(MappedObserverCount(), 3u);
            EXPECT_EQ(MappedInstrumentCount(), 3u);
        });
        ScriptClick("FERRIMO", IDOK);
        ASSERT_EQ(RunFerrimo(), 0);
        EXPECT_EQ(MappedObserverCount(), 0u);  // freed by the dialog and the main window

        const auto& boxes = RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 3u);
        // Each import showed the wait cursor, then the arrow again.
        const auto& cursors = RecordedCursors();
        const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
        const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
        EXPECT_EQ(std::count(cursors.begin(), cursors.end(), wait), 2);
        const auto lastWait = std::find(cursors.rbegin(), cursors.rend(), wait);
        EXPECT_NE(std::find(cursors.rbegin(), lastWait, arrow), lastWait);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(boxes[i].owner, mainWindow);
            EXPECT_EQ(boxes[i].title, "Ferrimo Message");
            EXPECT_EQ(boxes[i].text, ImportedBox(6, 7, 1));
        }
    }

    // The stores: the site the scan added, the observers created, the
    // binoculars as edited and the telescope that the Cancel kept.
    ASSERT_TRUE(WriteLocationStoreFile("expected-loc.bin", 2, {LogSite("Home"), LogSite("Field")}));
    EXPECT_TRUE(ReadFileBytes("user/loc.bin") == ReadFileBytes("expected-loc.bin"));
    ASSERT_TRUE(WriteObserverStoreFile("expected-observer.bin", 3,
                                       {{"Ann", 40, 6.5, 0.5}, {"New Guy", 40, 6.5, 0.5}, {"TabName", 40, 6.5, 0.5}}));
    EXPECT_TRUE(ReadFileBytes("user/observer.bin") == ReadFileBytes("expected-observer.bin"));
    uint16_t observers = 0;
    {
        StoreStream store = OpenObserverStore(&observers);
        ASSERT_EQ(observers, 3);
        ObserverRecord o;
        ASSERT_EQ(ReadObserver(store.get(), 2, &o), 1);
        EXPECT_STREQ(o.name, "TabName");
    }
    EXPECT_EQ(StoredInstrumentName(1), "Pocket");
    EXPECT_EQ(StoredInstrumentName(2), "Big Scope");
    uint32_t count = 0;
    StoreStream instruments = OpenInstrumentStore(&count);
    ASSERT_EQ(count, 3u);
    auto pocket = std::make_unique<InstrumentRecord>();
    ASSERT_EQ(ReadInstrument(instruments.get(), pocket.get(), 1), 1);
    const double aperture = pocket->mainOptics.aperture;
    EXPECT_EQ(aperture, 63.0);
    auto dob = std::make_unique<InstrumentRecord>();
    ASSERT_EQ(ReadInstrument(instruments.get(), dob.get(), 0), 1);
    instruments.reset();

    // The galaxy's record file byte for byte: the fixture's values with the
    // site, observer and telescope as the stores hold them.
    {
        LogEntryFixture galaxy;
        galaxy.type = 6;
        galaxy.id = 224;
        galaxy.mask = kClassGalaxy;
        galaxy.julianDay = 2451984.75;
        galaxy.site = "Home";
        galaxy.observer = "Ann";
        galaxy.instrument = "Dob";
        galaxy.text = "clear";
        std::string expected = LogRecordFileBytes(galaxy);
        const std::string sites = ReadFileBytes("user/loc.bin");
        expected.replace(13, 135, sites.substr(2, 135));
        expected.replace(157, 84, ReadFileBytes("user/observer.bin").substr(2, 84));
        expected.replace(241, 8750, ReadFileBytes("user/instr.bin").substr(4, 8750));
        EXPECT_TRUE(ReadFileBytes("user/log/galaxies/00000000.bin") == expected);
        EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(2, {31, 224}));
        EXPECT_EQ(ReadFileBytes("user/log/observer/Ann.idx").substr(0, 4), std::string("\x4\0\0\0", 4));
    }

    // The entries: the edited binoculars, the linked telescope and observer.
    auto record = std::make_unique<LogEntryRecord>();
    std::string description;
    ASSERT_EQ(ReadLogRecordBySerial(kClassStar, 0, record.get(), &description), 1);
    EXPECT_EQ(std::memcmp(&record->instrument, pocket.get(), sizeof *pocket), 0);
    EXPECT_STREQ(record->observer.name, "New Guy");
    EXPECT_STREQ(record->site.name, "Field");
    ASSERT_EQ(ReadLogRecordBySerial(kClassStar, 1, record.get(), &description), 1);
    EXPECT_STREQ(record->observer.name, "Ann");  // "(blank)" linked to Ann
    const std::string log = ReadFileBytes("ferrimo.log");
    EXPECT_NE(log.find("Logs: sc 9 num=1 count=2\nLog: Error finding V1.x stellar database entry (skipped)\n"
                       "\n**** Log Entry not imported:\nDate/time: 1999 12 31 21:36:00\nLocation: Home\n"
                       "Observer: Ann\nInstrument: Dob\nTarget Data: RA=1.909859 Dec=14.323945 Mag=  9.50\n"
                       "Conditions: clear\nDescription: \n****\n\nLog: 2 for sc 9\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Logs: sc 0 num=1 count=1\nLog: 1 for sc 0\n"), std::string::npos) << log;

    // A second process on the same folders: no site added, only the linked
    // names listed; linked again, the import stores nothing new.
    const std::string before = StoreState();
    EndProgramRun();
    ScriptedUi again;
    ScriptOpenLogsTab();
    ScriptCall([] {
        EXPECT_EQ(ListRows(kLog, kLogObserverListId), (Names{"(blank)"}));
        EXPECT_EQ(ListRows(kLog, kLogInstrumentListId), (Names{"Old Refractor"}));
    });
    ScriptSelectName(kLogInstrumentListId, "Old Refractor");
    ScriptClick(kLog, kLogLinkId);
    ScriptClick(kType, IDOK);
    ScriptSelectRowText("InstDlg", kInstrumentPickerListId, "Dob");
    ScriptClick("InstDlg", IDOK);
    ScriptSelectName(kLogObserverListId, "(blank)");
    ScriptClick(kLog, kLogLinkId);
    ScriptSelectRowText("ObserverDlg", kObserverListId, "Ann");
    ScriptClick("ObserverDlg", IDOK);
    ScriptClick(kLog, kLogImportId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptClick("FERRIMO", IDOK);
    ASSERT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(RecordedMessageBoxes().back().text, ImportedBox(6, 7, 1));
    EXPECT_TRUE(StoreState() == before);
}

TEST_F(LogTab, CancelAfterCreateKeepsTheRowAndTheObserver) {
    ScriptedUi ui;
    ScriptOpenLogsTab();
    for (int i = 0; i < 2; ++i) {
        ScriptSelectName(kLogObserverListId, "New Guy");
        ScriptClick(kLog, kLogCreateId);
        ScriptClick("ObserverDlg", IDCANCEL);
        ScriptExpect(kLog, kLogObserverListId, "rows", "", 3);
    }
    // A failed mapping keeps the row as well.
    ScriptCall([] { FailLogNameMapsForTest(1); });
    ScriptSelectName(kLogObserverListId, "TabName");
    ScriptClick(kLog, kLogLinkId);
    ScriptClick("ObserverDlg", IDOK);
    ScriptExpect(kLog, kLogObserverListId, "rows", "", 3);
    ScriptClick("FERRIMO", IDOK);
    ASSERT_EQ(RunFerrimo(), 0);
    uint16_t count = 0;
    StoreStream store = OpenObserverStore(&count);
    ASSERT_EQ(count, 3);  // Ann and two New Guys
    ObserverRecord o;
    ASSERT_EQ(ReadObserver(store.get(), 2, &o), 1);
    EXPECT_STREQ(o.name, "New Guy");
}

// A full disk under "Create New Entry": the action stops and the row stays,
// as when a store does not open, but the box and the log say why.
TEST_F(LogTab, AStoreThatFailsUnderCreateSaysSo) {
    ScriptedUi ui;
    ScriptOpenLogsTab();
    ScriptSelectName(kLogObserverListId, "New Guy");
    ScriptCall([] {
        StoreFaultReset();
        StoreFaultArm(1, kStoreFaultWritesFail, 0);
    });
    ScriptClick(kLog, kLogCreateId);
    ScriptAnswerBox(kScanTitle, IDOK, "An error occurred during import. See the ferrimo.log file for details.");
    ScriptCall([] { StoreFaultReset(); });
    ScriptExpect(kLog, kLogObserverListId, "rows", "", 3);
    ScriptClick("FERRIMO", IDOK);
    ASSERT_EQ(RunFerrimo(), 0);
    const std::string log = ReadFileBytes("ferrimo.log");
    const std::size_t at = log.find("Log: error storing the entry for New Guy\nLog: ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(": No space left on device\n", at), std::string::npos) << log;
    uint16_t count = 0;
    StoreStream store = OpenObserverStore(&count);
    EXPECT_EQ(count, 1);  // Ann alone
}

// "Create New Entry" of binoculars is one change: the new record, the
// dialog's rewrite of it on OK and the chart views it makes. A fault at the
// charts (the first write-side call after the chart source is chosen), in
// every mode, says so in the box and leaves every store as before the click
// once the next start has recovered; the row stays for another try.
class LogTabCreateFaults : public LogTab, public ::testing::WithParamInterface<int> {};

TEST_P(LogTabCreateFaults, LeaveTheStoresAsBeforeTheClick) {
    static std::string before;
    static int mode;
    mode = GetParam();
    ASSERT_TRUE(WriteChartTemplates("."));  // the new binoculars' chart is made from the shipped one
    ScriptedUi ui;
    ScriptOpenLogsTab();
    ScriptSelectName(kLogInstrumentListId, "Pocket");
    ScriptCall([] { before = StoreState() + WholeFileState("user/instr.bak"); });
    ScriptClick(kLog, kLogCreateId);
    ScriptCheck(kType, kInstTypeBinocularsId);
    ScriptClick(kType, IDOK);
    ScriptSelectRowText("BinocsDlg", kBinocsListControlId, "Pocket");
    ScriptClear("BinocsDlg", kBinocsApertureId);
    ScriptType("BinocsDlg", kBinocsApertureId, "63");
    ScriptClick("BinocsDlg", IDOK);
    ScriptCall([] {
        StoreFaultReset();
        StoreFaultArm(1, mode, 0);
    });
    ScriptClick("InstDefaultDlg", IDOK);
    ScriptAnswerBox(kScanTitle, IDOK, "An error occurred during import. See the ferrimo.log file for details.");
    ScriptCall([] {
        EXPECT_EQ(StoreFaultFired(), 1);
        StoreFaultReset();
        // What the next start finds.
        StoreRecover();
        EXPECT_TRUE(StoreState() + WholeFileState("user/instr.bak") == before);
        EXPECT_EQ(LeftoversInWorkFolder(), "");
        EXPECT_EQ(ListRows(kLog, kLogInstrumentListId), (Names{"Big Scope", "Old Refractor", "Pocket"}));
        EXPECT_EQ(MappedInstrumentCount(), 0u);
    });
    ScriptClick("FERRIMO", IDOK);
    ASSERT_EQ(RunFerrimo(), 0);
    const std::string log = ReadFileBytes("ferrimo.log");
    EXPECT_NE(log.find("Log: error storing the entry for Pocket\nLog: "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Each, LogTabCreateFaults,
                         ::testing::Values(kStoreFaultSingle, kStoreFaultCrash, kStoreFaultPowerLoss,
                                           kStoreFaultWritesFail),
                         FaultModeParamName);

// The commit point of "Create New Entry" is the removal of its journal.
// When the sync of the working folder after it fails (twice), and so does
// every open after it (no descriptor left), the entry stays made as a clean
// click makes it: its store, its backup and, for an instrument, its chart
// views; its row goes, with no error box; the next change (a Link) says in
// the log that the removal was not on the disk yet; the next start finds
// every file as made.
struct CommitSyncCase {
    const char* what;
    int list;
    const char* name;
    std::function<void()> dialogs;  // the script of the dialogs of Create
    std::vector<const char*> made;  // files the click makes
};

std::string CommitSyncCaseName(const ::testing::TestParamInfo<CommitSyncCase>& info) { return info.param.what; }
void PrintTo(const CommitSyncCase& c, std::ostream* out) { *out << c.what; }

const CommitSyncCase kCommitSyncCases[] = {
    {"observer",
     kLogObserverListId,
     "New Guy",
     [] {
         ScriptSelectRowText("ObserverDlg", kObserverListId, "New Guy");
         ScriptClick("ObserverDlg", IDOK);
     },
     {"user/observer.bak"}},
    {"instrument",
     kLogInstrumentListId,
     "Pocket",
     [] {
         ScriptCheck(kType, kInstTypeBinocularsId);
         ScriptClick(kType, IDOK);
         ScriptSelectRowText("BinocsDlg", kBinocsListControlId, "Pocket");
         ScriptClear("BinocsDlg", kBinocsApertureId);
         ScriptType("BinocsDlg", kBinocsApertureId, "63");
         ScriptClick("BinocsDlg", IDOK);
         ScriptClick("InstDefaultDlg", IDOK);
     },
     {"user/charts.bin", "user/instr.bak"}},
};

// Every file below "user" by its path, with its bytes.
std::map<std::string, std::string> UserFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator("user"))
        files[entry.path().generic_string()] = entry.is_directory() ? "<folder>" : ReadFileBytes(entry.path());
    return files;
}

class LogTabCommitSync : public LogTab, public ::testing::WithParamInterface<CommitSyncCase> {};

TEST_P(LogTabCommitSync, ACreateWhoseLastSyncFailsKeepsTheEntry) {
    const CommitSyncCase& c = GetParam();
    ASSERT_TRUE(WriteChartTemplates("."));
    for (const char* path : c.made) ASSERT_FALSE(fs::exists(path)) << path;
    const fs::path home = fs::current_path();
    const fs::path start = home.string() + "-start";
    fs::remove_all(start);
    fs::copy(home, start, fs::copy_options::recursive);
    // One run of the program from the folders as written: Create for the
    // case's row (the descriptors taken up at its commit when `exhaust`),
    // then a Link; then the next start. The user files it leaves.
    auto run = [&](bool exhaust) {
        for (const auto& entry : fs::directory_iterator(home)) fs::remove_all(entry.path());
        fs::copy(start, home, fs::copy_options::recursive);
        StoreChangeForgetFolder();
        static bool exhausted;
        static Names rows;
        exhausted = false;
        rows.clear();
        {
            ScriptedUi ui;
            ScriptOpenLogsTab();
            ScriptSelectName(c.list, c.name);
            ScriptCall([exhaust] {
                if (exhaust) ExhaustDescriptorsAtJournalClose();
            });
            ScriptClick(kLog, kLogCreateId);
            c.dialogs();
            ScriptCall([&c] {
                exhausted = DescriptorsExhausted();
                FreeExhaustedDescriptors();
                rows = ListRows(kLog, c.list);
            });
            ScriptSelectName(kLogObserverListId, "(blank)");
            ScriptClick(kLog, kLogLinkId);
            ScriptSelectRowText("ObserverDlg", kObserverListId, "Ann");
            ScriptClick("ObserverDlg", IDOK);
            ScriptClick("FERRIMO", IDOK);
            EXPECT_EQ(RunFerrimo(), 0);
        }
        FreeExhaustedDescriptors();
        EXPECT_EQ(exhausted, exhaust);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string(c.name)), 0) << "the row stays";
        const std::string log = ReadFileBytes("ferrimo.log");
        EXPECT_EQ(log.find("error storing the entry"), std::string::npos) << log;
        const std::string warning =
            "Journal: a change was committed, but the removal of its journal ferrimo.jnl is not on the disk yet "
            "(syncing the folder .: Too many open files); if the power goes before the next write of the folder, "
            "the next start rolls that change back whole\n";
        EXPECT_EQ(log.find(warning) != std::string::npos, exhaust) << log;
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryNone);
        EXPECT_EQ(LeftoversInWorkFolder(), "");
        return UserFiles();
    };
    const auto faulted = run(true);
    const auto clean = run(false);
    fs::remove_all(start);
    for (const char* path : c.made) EXPECT_TRUE(faulted.count(path)) << path << " is missing";
    EXPECT_TRUE(faulted == clean) << "the user files differ from those of a clean click";
}

INSTANTIATE_TEST_SUITE_P(Each, LogTabCommitSync, ::testing::ValuesIn(kCommitSyncCases), CommitSyncCaseName);

// The warning of such a commit, kept while no descriptor was left to open
// the log, is written when the program ends, also when no later change of
// the run comes to say it.
TEST_F(LogTab, AWarningKeptForTheLogIsWrittenWhenTheProgramEnds) {
    const CommitSyncCase& c = kCommitSyncCases[0];
    ASSERT_TRUE(WriteChartTemplates("."));
    StoreChangeForgetFolder();
    {
        ScriptedUi ui;
        ScriptOpenLogsTab();
        ScriptSelectName(c.list, c.name);
        ScriptCall([] { ExhaustDescriptorsAtJournalClose(); });
        ScriptClick(kLog, kLogCreateId);
        c.dialogs();
        ScriptCall([] {
            EXPECT_TRUE(DescriptorsExhausted());
            FreeExhaustedDescriptors();
        });
        ScriptClick("FERRIMO", IDOK);
        EXPECT_EQ(RunFerrimo(), 0);
    }
    FreeExhaustedDescriptors();
    const std::string log = ReadFileBytes("ferrimo.log");
    EXPECT_NE(log.find("Journal: a change was committed, but the removal of its journal ferrimo.jnl is not on the disk "
                       "yet (syncing the folder .: Too many open files)"),
              std::string::npos)
        << log;
}

TEST_F(LogTab, NamesThatDifferInCaseAreTwoRows) {
    std::filesystem::remove_all("v1/log");
    ASSERT_TRUE(WriteV1Logs({{1, {V1Log("John", "Naked Eye"), V1Log("JOHN", "Naked Eye"), V1Log("John", "Dob")}}}));
    ScriptedUi ui;
    ScriptOpenLogsTab();
    ScriptCall([] {
        Names rows = ListRows(kLog, kLogObserverListId);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (Names{"JOHN", "John"}));
        EXPECT_TRUE(ListRows(kLog, kLogInstrumentListId).empty());
    });
    ScriptClick("FERRIMO", IDOK);
    ASSERT_EQ(RunFerrimo(), 0);
}

TEST_F(LogTab, AScanErrorKeepsImportDisabled) {
    std::filesystem::remove("user/instr.bin");
    ScriptedUi ui;
    PrepareProgramRun();
    ScriptAcceptV1Folder();
    ScriptSelectTab("FERRIMO", kMainTabControlId, 3);
    // The error box in place of the explanation.
    ScriptAnswerBox("Noctivue 2 Log Import", IDOK,
                    "An error occurred during import. See the ferrimo.log file for details.");
    ScriptCall([] {
        ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(RecordedMessageBoxes()[0].text,
                  "An error occurred during import. See the ferrimo.log file for details.");
        EXPECT_EQ(RecordedMessageBoxes()[0].owner, TabChild);
        EXPECT_EQ(ListRows(kLog, kLogInstrumentListId), Names{});
        EXPECT_EQ(ListRows(kLog, kLogObserverListId), Names{});
        EXPECT_FALSE(ControlEnabled(kLog, kLogImportId));
    });
    ScriptClick("FERRIMO", IDOK);
    ASSERT_EQ(RunFerrimo(), 0);
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "Log: error opening instrument database\nLog: cannot open user/instr.bin: No such file or directory; "
              "make an instrument in the instrument dialogs first\n");
}

}  // namespace

namespace {

// The two lists stand inside their group boxes (a list as high as its whole
// rows), and their scroll bars show no arrows to use while every row fits.
TEST_F(LogTab, TheListsStandInsideTheirGroupBoxes) {
    ScriptedUi ui;
    ScriptOpenLogsTab();
    ScriptCall([] {
        HWND dialog = TabChild;
        ASSERT_NE(dialog, nullptr);
        std::vector<RECT> groups;
        for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
            char cls[16] = "";
            GetClassNameA(h, cls, sizeof cls);
            if (std::strcmp(cls, "Button") == 0 && (GetWindowLongA(h, GWL_STYLE) & 0xF) == BS_GROUPBOX) {
                RECT r;
                GetWindowRect(h, &r);
                groups.push_back(r);
            }
        }
        ASSERT_EQ(groups.size(), 2u);
        for (int id : {kLogInstrumentListId, kLogObserverListId}) {
            SCOPED_TRACE(id);
            RECT list;
            GetWindowRect(GetDlgItem(dialog, id), &list);
            bool inside = false;
            for (const RECT& g : groups)
                inside = inside ||
                         (list.left > g.left && list.right < g.right && list.top > g.top && list.bottom < g.bottom - 1);
            RECT client;
            GetClientRect(GetDlgItem(dialog, id), &client);
            EXPECT_TRUE(inside) << list.left << "," << list.top << "-" << list.right << "," << list.bottom << " client "
                                << client.bottom << " row " << SendDlgItemMessageA(dialog, id, LB_GETITEMHEIGHT, 0, 0)
                                << " group " << groups[0].top << "-" << groups[0].bottom;
        }
    });
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
    EXPECT_TRUE(ScriptFinish());
}

}  // namespace
